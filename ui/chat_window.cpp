/*
 * Runs the chat dialog: the list of open conversations, the text box, the history view and the
 * selected contact's status icon. openIds holds the contact ids per service, and a list entry's
 * item data names the service and the index in its array, so arrays and entries have to change
 * together. Opening or selecting a conversation sets currentList, which renderCurrent hands to the
 * view. Static procedures receive the messages and find the object through chatWindowInstance. The
 * mode decides whether layout shows the text box or the list.
 */
#include "ui/chat_window.h"

#include <new>

#include "core/con_info.h"
#include "core/process_globals.h"
#include "core/session_codes.h"
#include "core/settings.h"
#include "core/text_conversion.h"
#include "platform/controls/controls.h"
#include "platform/shell/shell.h"
#include "ui/chat_view.h"
#include "ui/chat_window_host.h"
#include "ui/conversation_manager.h"
#include "ui/conversation_message_list.h"
#include "ui/smiley_picker.h"

namespace {

// The window constructed last. The static window procedures get no object pointer and depend on
// this one.
CChatWindow* chatWindowInstance = nullptr;

// The text box holds at most this many units of a message.
constexpr int SEND_TEXT_UNITS = 1021;
constexpr int TEXT_BOX_HEIGHT = 40;
constexpr int ICON_STRIP_WIDTH = 16;
constexpr int ICON_SIZE = 16;
constexpr WPARAM INPUT_MODE_PREDICTIVE = 1;
// layout sends these flags twice in one parameter: the low word says which flags are meant, the
// high word gives their values.
constexpr UINT OVERRIDE_FLAGS = SHMBOF_NODEFAULT | SHMBOF_NOTIFY;

// Packs both numbers into 32 bits, service low and index high: service 2 with index 3 gives
// 0x00030002. The readers undo it with & 0xFFFF and >> 16, so both values must lie between 0 and
// 65535.
constexpr LPARAM itemData(std::int32_t protocol, std::int32_t index) {
  return static_cast<LPARAM>(static_cast<std::uint32_t>(protocol & 0xFFFF) |
                             (static_cast<std::uint32_t>(index & 0xFFFF) << 16));
}

// Where a service's ids are kept: MSN, Yahoo!, ICQ, AOL, Jabber, Google Talk.
int slotOf(std::int32_t protocol) {
  switch (protocol) {
    case PROTOCOL_MSN: return 0;
    case PROTOCOL_YAHOO: return 1;
    case PROTOCOL_ICQ: return 2;
    case PROTOCOL_AOL: return 3;
    case PROTOCOL_JABBER: return 4;
    case PROTOCOL_GOOGLE_TALK: return 5;
    default: return -1;
  }
}

// The order in which the list is filled.
constexpr std::int32_t LIST_ORDER[6] = {PROTOCOL_ICQ,   PROTOCOL_AOL,    PROTOCOL_MSN,
                                        PROTOCOL_YAHOO, PROTOCOL_JABBER, PROTOCOL_GOOGLE_TALK};

int windowWidth(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect.right - rect.left;
}

int windowHeight(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect.bottom - rect.top;
}

}  // namespace

CChatWindow::CChatWindow(CConversationManager* conversations, CChatWindowHost* chatHost)
    : manager(conversations), host(chatHost) {
  // Set before show creates the window, because dialogProc relies on it from the first message on.
  chatWindowInstance = this;
}

CChatWindow::~CChatWindow() {
  // Comes first because closing still uses the view to drop its list.
  close();
  delete picker;
  picker = nullptr;
  delete view;
  view = nullptr;
  if (statusIcon != nullptr) DestroyIcon(statusIcon);
  statusIcon = nullptr;
  for (CStrArray& ids : openIds) ids.resize(0);
  // A window constructed later may have taken the place, and its pointer must stay.
  if (chatWindowInstance == this) chatWindowInstance = nullptr;
}

CChatWindow* CChatWindow::current() { return chatWindowInstance; }

CChatWindowHost* CChatWindow::hostNow() const {
  // The host given at construction comes before the application's. The result can be null, so
  // callers test it.
  return host != nullptr ? host : applicationChatWindowHost();
}

CStrArray* CChatWindow::idsOf(std::int32_t protocol) {
  // Null for a service without a slot. Callers that got the service from a successful selected may
  // skip the test, as selected has made it.
  const int slot = slotOf(protocol);
  return slot < 0 ? nullptr : &openIds[slot];
}

const CStrArray* CChatWindow::openIdsOf(std::int32_t protocol) const {
  const int slot = slotOf(protocol);
  return slot < 0 ? nullptr : &openIds[slot];
}

bool CChatWindow::isOpen() const { return hwnd() != nullptr; }

bool CChatWindow::isForeground() const {
  return isOpen() && GetForegroundWindow() == hwnd();
}

bool CChatWindow::hasNoConversations() const {
  for (const CStrArray& ids : openIds) {
    // top is the index of the last id and lies below 0 for an empty array.
    if (ids.top() >= 0) return false;
  }
  return true;
}

// ---- Showing and laying out -------------------------------------------------------------

void CChatWindow::show() {
  if (!isOpen()) {
    if (createModelessAsThis(TEMPLATE_ID, &CChatWindow::dialogProc) == nullptr) return;
    ShowWindow(hwnd(), SW_SHOW);
    // A view from an earlier opening is replaced, since its windows were children of the previous
    // dialog.
    delete view;
    view = new (std::nothrow) CChatView();
    if (view != nullptr) view->create(hwnd());
    // The picker was built with the old window handle and has to be made again. If none was ever
    // opened, openSmileyPicker creates it at first use.
    if (picker != nullptr) {
      delete picker;
      picker = new (std::nothrow) CSmileyPicker(hwnd(), this);
    }
  }
  // initialise has already laid out the controls, but the view did not exist then and gets its
  // size here.
  layout();
  renderCurrent();
}

bool CChatWindow::initialise(HWND dialog) {
  CWStringBuf<64> title;
  title.loadString(STRING_TITLE);
  if (!setUpFullScreen(dialog, mode == MODE_WRITING ? MENU_BAR_WRITING : MENU_BAR_LIST, title)) {
    return false;
  }
  menuBarWindow = CDialog::menuBar();
  edit = GetDlgItem(dialog, EDIT_ID);
  listCompanion = GetDlgItem(dialog, LIST_COMPANION_ID);
  list = GetDlgItem(dialog, LIST_ID);

  RECT client{};
  GetClientRect(dialog, &client);
  const int width = client.right - client.left;
  const int companionWidth = listCompanion != nullptr ? windowWidth(listCompanion) : 0;
  const int companionHeight = listCompanion != nullptr ? windowHeight(listCompanion) : 0;
  if (list != nullptr) {
    // With a client width of 240 and a companion 20 wide, the list gets 240 - 20 - 16 = 204 and
    // spans 16 to 220. The strip on its left is left free for the status icon.
    MoveWindow(list, ICON_STRIP_WIDTH, 0, width - companionWidth - ICON_STRIP_WIDTH,
               companionHeight, FALSE);
  }
  if (listCompanion != nullptr) {
    MoveWindow(listCompanion, width - companionWidth, 0, companionWidth, companionHeight, FALSE);
  }
  if (edit != nullptr) {
    MoveWindow(edit, ICON_STRIP_WIDTH, 0, width - ICON_STRIP_WIDTH, TEXT_BOX_HEIGHT, FALSE);
  }

  if (edit != nullptr) {
    // The old procedure is saved before the new one is installed, because editProc passes messages
    // to DefWindowProcW while oldEditProc is null. The list below follows the same order.
    oldEditProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWL_WNDPROC));
    SetWindowLongPtrW(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CChatWindow::editProc));
  }
  if (list != nullptr) {
    oldListProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(list, GWL_WNDPROC));
    SetWindowLongPtrW(list, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CChatWindow::listProc));
  }

  // The id arrays outlive the window, so a reopened dialog gets its entries back from them. The
  // services named in LIST_ORDER have a slot, hence no null test on ids.
  for (std::int32_t protocol : LIST_ORDER) {
    CStrArray* ids = idsOf(protocol);
    for (std::int32_t j = 0; j <= ids->top(); ++j) {
      const CByteStringBuf<128>* id = ids->cell(j);
      if (id != nullptr) addEntry(*id, protocol, j);
    }
  }
  SetWindowTextW(dialog, title.cStr());
  layout();
  return true;
}

void CChatWindow::layout() {
  if (!isOpen()) return;
  const HWND dialog = hwnd();
  // The two modes use different menu bars, so the bar is destroyed and made anew for each layout.
  if (menuBarWindow != nullptr) DestroyWindow(menuBarWindow);
  menuBarWindow = nullptr;
  SHMENUBARINFO bar{};
  bar.cbSize = kMenuBarInfoPhoneSize;
  bar.hwndParent = dialog;
  bar.nToolBarId = static_cast<UINT>(mode == MODE_WRITING ? MENU_BAR_WRITING : MENU_BAR_LIST);
  bar.hInstRes = resourceLibraryHandle();
  if (SHCreateMenuBar(&bar) == FALSE || bar.hwndMB == nullptr) {
    // A window without its menu bar does not stay open. This is why showConversation and showList
    // ask isOpen again after show.
    close();
    return;
  }
  menuBarWindow = bar.hwndMB;
  // Back comes to the dialog, which hands it to the focused control.
  SendMessageW(menuBarWindow, SHCMBM_OVERRIDEKEY, VK_ESCAPE,
               static_cast<LPARAM>(OVERRIDE_FLAGS | (OVERRIDE_FLAGS << 16)));

  RECT client{};
  GetClientRect(dialog, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  if (mode == MODE_WRITING) {
    if (listCompanion != nullptr) ShowWindow(listCompanion, SW_HIDE);
    if (list != nullptr) ShowWindow(list, SW_HIDE);
    // The view takes what the text box leaves: in a client area 268 high it starts at 40 and is
    // 228 high.
    if (view != nullptr) view->resize(0, TEXT_BOX_HEIGHT, width, height - TEXT_BOX_HEIGHT);
    CSettings* settings = hostNow() != nullptr ? hostNow()->settings() : nullptr;
    if (edit != nullptr && settings != nullptr && settings->getT9()) {
      SendMessageW(edit, EM_SETINPUTMODE, 0, INPUT_MODE_PREDICTIVE);
    }
    if (edit != nullptr) {
      ShowWindow(edit, SW_SHOW);
      SetFocus(edit);
    }
  } else {
    if (edit != nullptr) ShowWindow(edit, SW_HIDE);
    if (listCompanion != nullptr) ShowWindow(listCompanion, SW_SHOW);
    if (list != nullptr) {
      ShowWindow(list, SW_SHOW);
      SetFocus(list);
    }
    const int listHeight = list != nullptr ? windowHeight(list) : 0;
    // The view overlaps the list by one unit and reaches one past the bottom. With a client height
    // of 268 and a list 24 high it starts at 23, is 246 high and ends at 269.
    if (view != nullptr) view->resize(0, listHeight - 1, width, height - listHeight + 2);
  }
  paintIconStrip();
}

void CChatWindow::close() {
  // Read before CDialog::close, since isOpen depends on the window handle.
  const bool wasOpen = isOpen();
  CDialog::close();
  // With these handles null, the other methods and the two control procedures see that the
  // controls are gone. openIds is left as it is, so closing the window does not end the
  // conversations.
  menuBarWindow = nullptr;
  edit = nullptr;
  list = nullptr;
  listCompanion = nullptr;
  oldEditProc = nullptr;
  oldListProc = nullptr;
  currentList = nullptr;
  if (wasOpen && view != nullptr) view->setList(nullptr);
}

// ---- The conversation list --------------------------------------------------------------

std::int32_t CChatWindow::addEntry(const CByteString& contactId, std::int32_t protocol,
                                   std::int32_t index) {
  // With the window closed there is no list, and -1 means that no entry was made. The id stays in
  // its array and initialise tries again at the next opening.
  if (manager == nullptr || list == nullptr) return -1;
  const CContactRecord* contact = manager->findOpenChat(contactId, protocol);
  if (contact == nullptr) return -1;
  // A contact without a name is listed under its id.
  const CByteString& label = contact->getName().isEmpty() ? contact->getContactId()
                                                          : contact->getName();
  CWString* heap = newWString(label.length() + 1);
  if (heap == nullptr) return -1;
  CWString text = CWString::aliasOf(*heap);
  utf8ToUtf16(label, text);
  const LRESULT entry = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.cStr()));
  delete heap;
  // Covers both LB_ERR and LB_ERRSPACE, which are negative.
  if (entry < 0) return -1;
  // The position comes from the list box, because a sorted one may insert the text anywhere and
  // not just at the end.
  SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(entry), itemData(protocol, index));
  return static_cast<std::int32_t>(entry);
}

std::int32_t CChatWindow::addConversation(const CByteString& contactId, std::int32_t protocol) {
  CStrArray* ids = idsOf(protocol);
  if (ids == nullptr) return -1;
  // There is no search for duplicates here; openConversation looks for the id before it calls. The
  // result is the entry's position in the list, not this index, and can be -1 although the id was
  // stored.
  const std::int32_t index = ids->append(contactId);
  return addEntry(*ids->cell(index), protocol, index);
}

void CChatWindow::addConversation(const CContactRecord& contact) {
  addConversation(contact.getContactId(), contact.getProtocol());
}

// True promises that the service has an array and that the index leads to an existing cell, so
// callers use the cell without another test. On false the outputs may already have been written.
bool CChatWindow::selected(std::int32_t& protocol, std::int32_t& index) const {
  if (list == nullptr) return false;
  const LRESULT entry = SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (entry < 0) return false;
  const LRESULT data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(entry), 0);
  if (data == LB_ERR) return false;
  protocol = static_cast<std::int32_t>(data & 0xFFFF);
  index = static_cast<std::int32_t>((static_cast<std::uint32_t>(data) >> 16) & 0xFFFF);
  const CStrArray* ids = openIdsOf(protocol);
  return ids != nullptr && index <= ids->top() && ids->cell(index) != nullptr;
}

bool CChatWindow::selectByData(std::int32_t protocol, std::int32_t index) {
  if (list == nullptr) return false;
  // Entries of several services share the list, so a position in it says nothing about the array
  // index and the item data is searched. If nothing matches, the old selection remains.
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT entry = 0; entry < count; ++entry) {
    if (SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(entry), 0) ==
        itemData(protocol, index)) {
      SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(entry), 0);
      return true;
    }
  }
  return false;
}

CContactRecord* CChatWindow::currentContact() {
  std::int32_t protocol = 0;
  std::int32_t index = 0;
  if (manager == nullptr || !selected(protocol, index)) return nullptr;
  return manager->findOpenChat(*idsOf(protocol)->cell(index), protocol);
}

bool CChatWindow::currentContactId(CByteString& out) {
  std::int32_t protocol = 0;
  std::int32_t index = 0;
  if (!isOpen() || !selected(protocol, index)) return false;
  out.assign(*idsOf(protocol)->cell(index));
  return true;
}

bool CChatWindow::shownConversation(std::int32_t& protocol, CByteString& contactId) const {
  // Local variables take the values first, so the caller's outputs stay untouched when the result
  // is false.
  std::int32_t service = 0;
  std::int32_t index = 0;
  if (!isOpen() || !selected(service, index)) return false;
  protocol = service;
  contactId.assign(*openIdsOf(service)->cell(index));
  return true;
}

void CChatWindow::openConversation(const CByteString& contactId, std::int32_t protocol) {
  CStrArray* ids = idsOf(protocol);
  if (ids == nullptr || manager == nullptr) return;
  // The id as the array keeps it: the caller's may be an element that closing moves.
  const CByteStringBuf<128> id(contactId);
  std::int32_t found = -1;
  for (std::int32_t i = 0; i <= ids->top(); ++i) {
    const CByteStringBuf<128>* cell = ids->cell(i);
    if (cell != nullptr && cell->compare(id) == 0) {
      found = i;
      break;
    }
  }
  if (found < 0) {
    const std::int32_t entry = addConversation(id, protocol);
    if (entry >= 0 && list != nullptr) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(entry), 0);
  } else {
    selectByData(protocol, found);
  }
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the icon, the message list and the display are brought
  // up to date here by hand.
  if (const CContactRecord* contact = manager->findOpenChat(id, protocol)) loadStatusIcon(*contact);
  currentList = manager->getMessageList(id, protocol);
  // Shown in the window in front, its messages are seen, as when the user selects it.
  if (isForeground()) manager->clearUnread(id, protocol);
  renderCurrent();
}

void CChatWindow::onSelectionChanged() {
  std::int32_t protocol = 0;
  std::int32_t index = 0;
  if (manager == nullptr || !selected(protocol, index)) return;
  const CByteStringBuf<128> id(*idsOf(protocol)->cell(index));
  currentList = manager->getMessageList(id, protocol);
  manager->clearUnread(id, protocol);
  if (const CContactRecord* contact = manager->findOpenChat(id, protocol)) loadStatusIcon(*contact);
  renderCurrent();
}

void CChatWindow::selectFirst() {
  if (list == nullptr) return;
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  // Called directly, because selecting by message does not notify the dialog. With an empty list
  // selected fails and nothing changes.
  onSelectionChanged();
}

void CChatWindow::renderCurrent() {
  if (currentList == nullptr || view == nullptr) return;
  // Handing over the same list again keeps the view's record of what it shows, so
  // renderConversation can still append just the new messages.
  view->setList(currentList);
  view->renderConversation();
}

void CChatWindow::renderHistory() { renderCurrent(); }

void CChatWindow::showConversation(const CContactRecord& contact) {
  // The mode is set before show, as initialise and layout choose the menu bar and the visible
  // controls by it.
  setMode(MODE_WRITING);
  show();
  if (!isOpen()) return;
  openConversation(contact.getContactId(), contact.getProtocol());
}

void CChatWindow::showList() {
  setMode(MODE_LIST);
  show();
  if (isOpen()) selectFirst();
}

// Takes a position in the list, not an array index. Example: a service has A, B and C at 0, 1 and
// 2, and B is closed. C is copied to index 1, its entry's data changes from 2 to 1, and index 2 is
// removed. So a single entry needs new data, whatever the number of conversations.
void CChatWindow::closeConversation(std::int32_t entry) {
  if (list == nullptr || manager == nullptr) return;
  // Read before the deletion below, after which this position belongs to another entry or to none.
  const LRESULT data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(entry), 0);
  if (data == LB_ERR) return;
  const std::int32_t protocol = static_cast<std::int32_t>(data & 0xFFFF);
  const std::int32_t index =
      static_cast<std::int32_t>((static_cast<std::uint32_t>(data) >> 16) & 0xFFFF);
  SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(entry), 0);
  CStrArray* ids = idsOf(protocol);
  if (ids == nullptr || index > ids->top()) return;

  const CByteStringBuf<128> id(ids->cellAt(index));
  // The history goes with the conversation; nothing may keep showing it.
  if (currentList != nullptr && currentList == manager->getMessageList(id, protocol)) {
    currentList = nullptr;
    if (view != nullptr) view->setList(nullptr);
  }
  // Follows the comparison above, which still needs the manager to find the list of this
  // conversation.
  manager->closeConversation(id, protocol);

  const std::int32_t last = ids->top();
  if (index == last) {
    ids->removeAt(index);
    if (hasNoConversations()) {
      // The last conversation of all services is gone, so the window closes with it.
      SendMessageW(list, LB_RESETCONTENT, 0, 0);
      close();
    } else {
      // The closed entry may have been the selected one, so another gets selected and shown.
      selectFirst();
    }
    return;
  }
  // The service's last conversation moves into the hole.
  const CByteStringBuf<128> moved(ids->cellAt(last));
  ids->cellAt(index) = moved;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT other = 0; other < count; ++other) {
    // The old index still identifies the moved conversation's entry at this point, since its item
    // data has not been changed yet.
    if (SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(other), 0) ==
        itemData(protocol, last)) {
      SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(other), itemData(protocol, index));
      break;
    }
  }
  // Removed after its copy is in the hole. Taking the last element leaves the other indexes as
  // they are.
  ids->removeAt(last);
  // Selects the moved conversation and shows its history in place of the closed one.
  openConversation(moved, protocol);
}

void CChatWindow::removeConversation(const CByteString& contactId, std::int32_t protocol) {
  CStrArray* ids = idsOf(protocol);
  if (ids == nullptr || manager == nullptr) return;
  // Works by contact id and also with the window closed. If an entry shows the conversation,
  // closeConversation does the whole job; otherwise the steps below do it without the list.
  std::int32_t found = -1;
  for (std::int32_t i = 0; i <= ids->top(); ++i) {
    const CByteStringBuf<128>* cell = ids->cell(i);
    if (cell != nullptr && cell->compare(contactId) == 0) {
      found = i;
      break;
    }
  }
  if (found < 0) return;
  if (isOpen() && list != nullptr) {
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT entry = 0; entry < count; ++entry) {
      if (SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(entry), 0) ==
          itemData(protocol, found)) {
        closeConversation(static_cast<std::int32_t>(entry));
        return;
      }
    }
  }
  // No entry shows it: the conversation leaves the array directly.
  const CByteStringBuf<128> id(ids->cellAt(found));
  // From here on the copy in id is used, because contactId may refer to the very cell that goes
  // away.
  ids->removeAt(found);
  if (isOpen() && list != nullptr) {
    // Entries of later ids now point one too far.
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT entry = 0; entry < count; ++entry) {
      const LRESULT data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(entry), 0);
      const std::int32_t service = static_cast<std::int32_t>(data & 0xFFFF);
      const std::int32_t index =
          static_cast<std::int32_t>((static_cast<std::uint32_t>(data) >> 16) & 0xFFFF);
      if (data != LB_ERR && service == protocol && index > found) {
        // Here the later ids move down by one, unlike in closeConversation. After removing index 1
        // of four, the entries with 2 and 3 become 1 and 2.
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(entry), itemData(protocol, index - 1));
      }
    }
  }
  if (currentList != nullptr && currentList == manager->getMessageList(id, protocol)) {
    currentList = nullptr;
    if (view != nullptr) view->setList(nullptr);
  }
  manager->closeConversation(id, protocol);
}

// ---- Status icon ------------------------------------------------------------------------

std::int32_t CChatWindow::statusIconFor(std::int32_t protocol, std::int32_t status, bool blocked) {
  // Gives the resource id of the icon, computed where the numbers run in sequence and listed where
  // they do not. ICQ has no case of its own, so its status 5 gives 230 + 5 = 235, while AOL's
  // status 5 gives 239.
  switch (protocol) {
    case PROTOCOL_AOL:
      switch (status) {
        case 0: return 237;
        case 1: return 238;
        case 5: return 239;
        case 6: return 240;
        default: return 230 + status;
      }
    case PROTOCOL_MSN:
      // Being blocked comes before the status and counts for MSN alone: 270 for status 0, else
      // 271. Unblocked, status 3 gives 241 + 3 = 244.
      if (blocked) return status == 0 ? 270 : 271;
      return 241 + status;
    case PROTOCOL_YAHOO:
      switch (status) {
        case 0: return 248;
        case 1: return 249;
        case 2: return 250;
        case 4: return 251;
        case 5: return 252;
        default: return 230 + status;
      }
    case PROTOCOL_JABBER: return 254 + status;
    case PROTOCOL_GOOGLE_TALK:
      switch (status) {
        case 0: return 272;
        case 1: return 273;
        case 2: return 274;
        case 5: return 275;
        default: return 230 + status;
      }
    default: return 230 + status;
  }
}

void CChatWindow::loadStatusIcon(const CContactRecord& contact) {
  // LoadImageW without LR_SHARED makes an icon that the window has to destroy itself, so the old
  // one is released before its handle is overwritten. If loading fails the handle is null and
  // paintIconStrip draws nothing.
  if (statusIcon != nullptr) DestroyIcon(statusIcon);
  iconId = statusIconFor(contact.getProtocol(), contact.getStatus(), contact.blocked);
  statusIcon = static_cast<HICON>(LoadImageW(appInstanceHandle(), MAKEINTRESOURCEW(iconId),
                                             IMAGE_ICON, ICON_SIZE, ICON_SIZE, 0));
  paintIconStrip();
}

void CChatWindow::onContactStatusChanged(const CByteString& contactId, std::int32_t protocol) {
  std::int32_t service = 0;
  std::int32_t index = 0;
  // The strip shows the selected contact alone. A change of another contact is ignored here, as
  // its icon is loaded when it gets selected.
  if (manager == nullptr || !selected(service, index)) return;
  if (service != protocol || idsOf(service)->cell(index)->compare(contactId) != 0) return;
  if (const CContactRecord* contact = manager->findOpenChat(contactId, protocol)) {
    loadStatusIcon(*contact);
  }
}

void CChatWindow::onContactStatusChanged(const CContactRecord& contact) {
  onContactStatusChanged(contact.getContactId(), contact.getProtocol());
}

void CChatWindow::paintIconStrip() {
  if (!isOpen() || statusIcon == nullptr) return;
  const HDC hdc = GetDC(hwnd());
  if (hdc == nullptr) return;
  RECT client{};
  GetClientRect(hwnd(), &client);
  // Fills the whole client area, so the icon has to be drawn afterwards.
  FillRect(hdc, &client, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // A width and height of 0 without DI_DEFAULTSIZE draw the icon in its actual size.
  DrawIconEx(hdc, 0, 0, statusIcon, 0, 0, 0, nullptr, DI_NORMAL);
  ReleaseDC(hwnd(), hdc);
}

// ---- Sending ----------------------------------------------------------------------------

bool CChatWindow::isServiceConnected(std::int32_t protocol) {
  CChatWindowHost* chatHost = hostNow();
  // State 2 counts as connected. Without a host no service does, and sending is refused.
  return chatHost != nullptr && chatHost->connectionState(protocol) == 2;
}

void CChatWindow::post(std::int32_t stringId, std::int32_t style) {
  CChatWindowHost* chatHost = hostNow();
  if (chatHost == nullptr) return;
  CWStringBuf<256> text;
  text.loadString(stringId);
  chatHost->postInfoMessage(text, style);
}

void CChatWindow::showNotConnected(std::int32_t protocol) {
  CChatWindowHost* chatHost = hostNow();
  if (chatHost == nullptr) return;
  CWStringBuf<256> text;
  text.loadString(STRING_NOT_CONNECTED_BEFORE);
  text.append(chatHost->protocolName(protocol));
  CWStringBuf<64> after;
  after.loadString(STRING_NOT_CONNECTED_AFTER);
  text.append(after);
  chatHost->postInfoMessage(text, STYLE_WARNING);
}

void CChatWindow::send() {
  const CContactRecord* shown = currentContact();
  if (shown == nullptr || manager == nullptr) return;
  // A copy: showing a message runs a loop in which the open chats may change.
  const CContactRecord contact(*shown);
  const std::int32_t protocol = contact.getProtocol();
  if (!isServiceConnected(protocol)) {
    showNotConnected(protocol);
    return;
  }
  if (protocol == PROTOCOL_MSN) {
    // isServiceConnected has just succeeded, which it cannot do without a host.
    CSettings* settings = hostNow()->settings();
    if (settings != nullptr) {
      CConInfo account;
      settings->loadAccount(account, PROTOCOL_MSN);
      // Sending over MSN is refused when the account loaded from the settings has the invisible
      // status.
      if (account.getStatus() == STATUS_INVISIBLE) {
        post(STRING_MSN_INVISIBLE, STYLE_ERROR);
        return;
      }
    }
  }
  if (edit == nullptr) return;
  // One unit more than the limit for the terminating NUL, which the count given to GetWindowTextW
  // includes.
  char16_t typed[SEND_TEXT_UNITS + 1] = {};
  const int length = GetWindowTextW(edit, typed, SEND_TEXT_UNITS + 1);
  // Cuts spaces at both ends. Two spaces, "hi" and one space have length 5; begin ends at 2 and
  // end at 4, so two units are sent. Text of nothing but spaces makes both equal and counts as
  // empty.
  int begin = 0;
  int end = length < 0 ? 0 : length;
  while (begin < end && typed[begin] == u' ') ++begin;
  while (end > begin && typed[end - 1] == u' ') --end;
  if (begin == end) {
    post(STRING_EMPTY_TEXT, STYLE_ERROR);
    return;
  }
  CWStringBuf<CConversationManager::SEND_TEXT_CAPACITY> text;
  text.assignChars(typed + begin, end - begin);
  if (manager->sendChatMessage(contact, text)) {
    // The box is emptied after a successful send only; otherwise the text stays for another try.
    // edit is tested again because close sets it to null.
    if (edit != nullptr) SetWindowTextW(edit, u"");
    renderCurrent();
  }
}

// ---- Smileys ----------------------------------------------------------------------------

void CChatWindow::openSmileyPicker() {
  const CContactRecord* contact = currentContact();
  if (contact == nullptr || !isOpen()) return;
  // Made at first use and kept until show replaces it or the window object is destroyed.
  if (picker == nullptr) picker = new (std::nothrow) CSmileyPicker(hwnd(), this);
  if (picker != nullptr) picker->show(static_cast<ProtocolId>(contact->getProtocol()));
}

void CChatWindow::insertText(const CWString& text) {
  if (edit == nullptr) return;
  CWString* heap = newWString(text.length() + 1);
  if (heap == nullptr) return;
  CWString copy = CWString::aliasOf(*heap);
  copy.assign(text);
  // Replaces the selected text, or inserts at the caret if nothing is selected. FALSE means that
  // the edit control cannot undo it.
  SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(copy.cStr()));
  delete heap;
}

void CChatWindow::scrollHistory(int direction) {
  if (view != nullptr) view->scroll(direction);
}

// ---- Window procedures ------------------------------------------------------------------

INT_PTR CChatWindow::dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  CDialog* object = objectFor(dialog, message, chatWindowInstance);
  // Messages for an object other than the current chat window are left unhandled.
  if (object == nullptr || object != static_cast<CDialog*>(chatWindowInstance)) return FALSE;
  return chatWindowInstance->handleDialogMessage(dialog, message, wParam, lParam);
}

INT_PTR CChatWindow::handleDialogMessage(HWND dialog, UINT message, WPARAM wParam,
                                         LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      initialise(dialog);
      return TRUE;
    case WM_ACTIVATE:
      // Coming to the front with the focus still in a control brings no WM_SETFOCUS here.
      if (LOWORD(wParam) == 0) return 0;
      [[fallthrough]];
    case WM_SETFOCUS: {
      std::int32_t protocol = 0;
      std::int32_t index = 0;
      // A conversation that is selected when the window comes to the front counts as read.
      if (manager != nullptr && selected(protocol, index)) {
        manager->clearUnread(*idsOf(protocol)->cell(index), protocol);
      }
      return 0;
    }
    case WM_PAINT: {
      // Painting starts with the erase, which draws the icon strip.
      PAINTSTRUCT paint{};
      // The BeginPaint and EndPaint pair marks the area as painted; without it Windows would keep
      // sending WM_PAINT.
      if (BeginPaint(dialog, &paint) != nullptr) EndPaint(dialog, &paint);
      return 1;
    }
    case WM_ERASEBKGND:
      paintIconStrip();
      // A dialog procedure passes most results through DWL_MSGRESULT. The 1 tells Windows that the
      // background is erased, so it does not paint over the icon.
      SetWindowLongPtrW(dialog, DWL_MSGRESULT, 1);
      return 1;
    case WM_KEYUP:
      return (wParam == VK_UP || wParam == VK_DOWN) ? 1 : 0;
    case WM_VSCROLL:
      return 1;
    case WM_COMMAND: {
      const WORD id = LOWORD(wParam);
      if (id == LIST_ID && HIWORD(wParam) == LBN_SELCHANGE) {
        if (isOpen()) onSelectionChanged();
        return 1;
      }
      switch (id) {
        case COMMAND_LIST_MODE:
          mode = MODE_LIST;
          // layout merely hides the text box, so a text begun there is still present on return to
          // writing mode.
          layout();
          return 1;
        case COMMAND_SEND:
          send();
          return 1;
        case COMMAND_CLOSE_CONVERSATION:
          if (list != nullptr) {
            const LRESULT entry = SendMessageW(list, LB_GETCURSEL, 0, 0);
            // LB_GETCURSEL gives -1 when nothing is selected, and then nothing is closed.
            if (entry >= 0) closeConversation(static_cast<std::int32_t>(entry));
          }
          return 1;
        case COMMAND_CLOSE_WINDOW:
          close();
          return 1;
        case COMMAND_SMILEYS:
          openSmileyPicker();
          return 1;
        default:
          return 0;
      }
    }
    case WM_HOTKEY:
      return handleBackKey(message, wParam, lParam) ? 1 : 0;
    default:
      return 0;
  }
}

LRESULT CChatWindow::editProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CChatWindow* self = chatWindowInstance;
  // Once close has cleared the fields, late messages of the control go to the default procedure
  // and not through a null pointer. listProc has the same guard.
  if (self == nullptr || self->edit != window || self->oldEditProc == nullptr) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return self->handleEditMessage(window, message, wParam, lParam);
}

LRESULT CChatWindow::handleEditMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WNDPROC previous = oldEditProc;
  if (message == WM_KEYDOWN && wParam == VK_RETURN) {
    CChatWindowHost* chatHost = hostNow();
    CSettings* settings = chatHost != nullptr ? chatHost->settings() : nullptr;
    // Without this setting, Enter goes on to the edit control like other keys.
    if (settings != nullptr && settings->getSendByEnter()) {
      send();
      return 0;
    }
  }
  if (message == WM_KEYUP && (wParam == VK_UP || wParam == VK_DOWN)) {
    // The arrow keys page through the history on release; 1 means up and -1 down.
    scrollHistory(wParam == VK_UP ? 1 : -1);
    return 0;
  }
  return CallWindowProcW(previous, window, message, wParam, lParam);
}

LRESULT CChatWindow::listProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CChatWindow* self = chatWindowInstance;
  if (self == nullptr || self->list != window || self->oldListProc == nullptr) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return self->handleListMessage(window, message, wParam, lParam);
}

LRESULT CChatWindow::handleListMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN) {
    if (wParam == VK_RETURN) {
      // Enter on an entry opens the text box for that contact, but only while its service is
      // connected. Otherwise the user gets the warning and the list stays.
      const CContactRecord* contact = currentContact();
      if (contact == nullptr) return 0;
      const std::int32_t protocol = contact->getProtocol();
      if (isServiceConnected(protocol)) {
        mode = MODE_WRITING;
        layout();
      } else {
        showNotConnected(protocol);
      }
      return 0;
    }
    // The selection moves only by the list's other keys and by taps.
    if (wParam == VK_UP || wParam == VK_DOWN) return 0;
  }
  if (message == WM_KEYUP) {
    // Back closes the window in list mode when the list has the focus and receives the key's
    // release.
    if (wParam == VK_ESCAPE && mode == MODE_LIST) {
      close();
    } else if (wParam == VK_UP) {
      scrollHistory(1);
    } else if (wParam == VK_DOWN) {
      scrollHistory(-1);
    }
    // Key releases end here and do not reach the list box's own procedure.
    return 0;
  }
  return CallWindowProcW(oldListProc, window, message, wParam, lParam);
}
