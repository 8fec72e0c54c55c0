/*
 * Runs the modal form that turns the user's input into one contact record. initialise lists the
 * connected services and ends in onProtocolSelected, which refits the form and the group list to
 * the chosen service and runs again at each new choice. accept reads the boxes, checks them and
 * writes the record only when nothing is refused. OK and Cancel both leave through finish, so the
 * caller tells them apart by the confirmed flag. setContact has to come before run, since the
 * record fills the form at start-up.
 */
#include "ui/add_contact_dialog.h"

#include "core/con_info.h"
#include "core/session_codes.h"
#include "core/settings.h"
#include "core/text_conversion.h"
#include "platform/controls/controls.h"
#include "ui/common_options_dialog.h"
#include "ui/add_contact_dialog_host.h"
#include "ui/modal_window_host.h"

CDialogInstances CAddContactDialog::instances;

namespace {

constexpr std::int32_t kCaptionString = 40122;
constexpr std::int32_t kNoGroupString = 40130;
constexpr std::int32_t kInvalidIdString = 40131;
constexpr std::int32_t kNotAnEmailString = 40244;
constexpr std::int32_t kNameTooLongString = 40245;
constexpr std::int32_t kOwnAccountString = 40220;
constexpr std::int32_t kNotLatin1String = 40290;

constexpr WPARAM kInputModeNumbers = 2;
constexpr WPARAM kInputModeText = 3;

// The id and the nickname are read with room for 149 units; longer texts are refused.
constexpr std::int32_t kTextRoom = 150;
constexpr std::int32_t kGroupNameUnits = 150;

// Contacts that belong to no group of the service sit in this one; it is not offered.
constexpr CByteString kUnsortedGroupId = "***Unsorted_Vux_group_id***<.><.>"_bs;

// Indexed by protocol code minus one, so the order must follow the codes from PROTOCOL_ICQ to
// PROTOCOL_GOOGLE_TALK.
const char16_t* const kServiceNames[] = {u"ICQ", u"AOL", u"MSN", u"Yahoo!", u"Jabber",
                                         u"Google Talk"};

bool hasNickname(std::int32_t protocol) {
  return protocol == PROTOCOL_ICQ || protocol == PROTOCOL_MSN || protocol == PROTOCOL_JABBER ||
         protocol == PROTOCOL_GOOGLE_TALK;
}

bool offersNoGroup(std::int32_t protocol) {
  return protocol == PROTOCOL_JABBER || protocol == PROTOCOL_GOOGLE_TALK;
}

bool isLatin1(const CWString& text) {
  for (std::int32_t i = 0; i < text.length(); ++i) {
    if (*text.at(i) > 0xFF) return false;
  }
  return true;
}

// A box's whole text, when it fits room units with the NUL.
struct BoxText {
  CWStringBuf<kTextRoom> text;
  bool fits = true;
};

// With room for 150 units, a text of 149 fits; one of 150 clears fits and comes back as its first
// 149 units, so callers must check fits before they keep the text.
void readBox(HWND box, BoxText& out) {
  out.fits = GetWindowTextLengthW(box) < kTextRoom;
  char16_t buffer[kTextRoom] = {};
  const int units = GetWindowTextW(box, buffer, kTextRoom);
  out.text.assign(CWString::fromChars(buffer, units));
}

// An AOL id passes if it is valid either as an e-mail address or as an account id; the rules
// further down are for the other services.
bool isInvalidContactId(const CByteString& id, std::int32_t protocol) {
  if (protocol == PROTOCOL_AOL) {
    return isInvalidEmail(id) && isInvalidAccountId(id, true, protocol);
  }
  if (id.length() > maxAccountIdLength(protocol)) return true;
  if (id.findChar(' ') >= 0) return true;
  if (protocol == PROTOCOL_JABBER) {
    for (const char* c = " \"\\'&:<>"; *c != 0; ++c) {
      if (id.findChar(*c) >= 0) return true;
    }
  }
  return false;
}

}  // namespace

CAddContactDialog::CAddContactDialog(CAddContactDialogHost* owner) : mainWindow(owner) {
  instances.add(this);
}

CAddContactDialog::~CAddContactDialog() {
  instances.remove(this);
  mainWindow = nullptr;
}

void CAddContactDialog::setContact(const CContactRecord& record) { contact.assign(record); }

INT_PTR CAddContactDialog::run() { return runModalAsThis(TEMPLATE_ID, dialogProc); }

CAddContactDialog* CAddContactDialog::current() {
  return static_cast<CAddContactDialog*>(instances.current());
}

INT_PTR CALLBACK CAddContactDialog::dialogProc(HWND dialog, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  CDialog* object = objectFor(dialog, message, instances.current());
  if (object == nullptr) return FALSE;
  return static_cast<CAddContactDialog*>(object)->handleMessage(dialog, message, wParam, lParam);
}

INT_PTR CAddContactDialog::handleMessage(HWND dialog, UINT message, WPARAM wParam,
                                         LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      if (!initialise(dialog)) popModalWindow();
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case PROTOCOL_LIST_ITEM:
          if (HIWORD(wParam) == LBN_SELCHANGE) onProtocolSelected();
          return TRUE;
        case COMMAND_OK:
          accept();
          return TRUE;
        case COMMAND_CANCEL:
          finish();
          return TRUE;
        default:
          return FALSE;
      }
    case WM_HOTKEY:
      return handleBackKey(message, wParam, lParam) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

bool CAddContactDialog::initialise(HWND dialog) {
  caption.loadString(kCaptionString);
  if (!setUpFullScreen(dialog, MENU_BAR_ID, caption)) return false;
  options_dialog::overrideBackKey(menuBar());

  groupList = GetDlgItem(dialog, GROUP_LIST_ITEM);
  nicknameEdit = GetDlgItem(dialog, NICKNAME_ITEM);
  contactIdEdit = GetDlgItem(dialog, CONTACT_ID_ITEM);
  protocolList = GetDlgItem(dialog, PROTOCOL_LIST_ITEM);

  SendMessageW(protocolList, LB_RESETCONTENT, 0, 0);
  for (std::int32_t protocol = PROTOCOL_ICQ; protocol <= PROTOCOL_GOOGLE_TALK; ++protocol) {
    if (mainWindow == nullptr || !mainWindow->isProtocolConnected(protocol)) continue;
    const LRESULT index = SendMessageW(protocolList, LB_ADDSTRING, 0,
                                       reinterpret_cast<LPARAM>(kServiceNames[protocol - 1]));
    if (index >= 0) {
      // The row carries its protocol code because row numbers shift with the connected services:
      // with only MSN and Jabber connected, Jabber is row 1.
      SendMessageW(protocolList, LB_SETITEMDATA, static_cast<WPARAM>(index), protocol);
    }
  }

  if (contact.getContactId().isEmpty()) {
    SendMessageW(protocolList, LB_SETCURSEL, 0, 0);
  } else {
    CWStringBuf<CContactRecord::CONTACT_ID_CAPACITY + 1> id;
    id.assignBytes(contact.getContactId());
    SetWindowTextW(contactIdEdit, id.cStr());
    const LRESULT count = SendMessageW(protocolList, LB_GETCOUNT, 0, 0);
    // A service that is not connected has no row, so nothing gets selected and selectedProtocol
    // gives 0 until the user picks a row.
    for (LRESULT i = 0; i < count && i < 6; ++i) {
      if (SendMessageW(protocolList, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) ==
          contact.getProtocol()) {
        SendMessageW(protocolList, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        break;
      }
    }
  }
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the first refit has to be called directly.
  onProtocolSelected();
  return true;
}

std::int32_t CAddContactDialog::selectedProtocol() const {
  const LRESULT index = SendMessageW(protocolList, LB_GETCURSEL, 0, 0);
  if (index < 0) return 0;
  const LRESULT data = SendMessageW(protocolList, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  return data == LB_ERR ? 0 : static_cast<std::int32_t>(data);
}

void CAddContactDialog::onProtocolSelected() {
  const std::int32_t protocol = selectedProtocol();
  SendMessageW(contactIdEdit, EM_SETINPUTMODE, 0,
               protocol == PROTOCOL_ICQ ? kInputModeNumbers : kInputModeText);
  const int show = hasNickname(protocol) ? SW_SHOW : SW_HIDE;
  ShowWindow(nicknameEdit, show);
  ShowWindow(GetDlgItem(hwnd(), NICKNAME_LABEL_ITEM), show);
  fillGroups(protocol);
}

// Row n of the list and cell n of groupIds must stand for the same group, as accept looks up the
// id by row number. Both are therefore emptied and extended together, and a list box that sorted
// its rows would break the pairing.
void CAddContactDialog::fillGroups(std::int32_t protocol) {
  SendMessageW(groupList, LB_RESETCONTENT, 0, 0);
  groupIds.resize(0);
  CContactMap* groups = mainWindow != nullptr ? mainWindow->groupMap(protocol) : nullptr;
  if (groups != nullptr) {
    std::int32_t cursor = groups->first();
    CByteStringBuf<128> key;
    CContactRecord group;
    while (cursor != 0 && groups->next(cursor, &key, &group)) {
      if (group.getGroupId() == kUnsortedGroupId) continue;
      // The record is the last contact listed in the group; its group name names the group.
      CWStringBuf<kGroupNameUnits + 1> name;
      utf8ToUtf16(group.getGroupName(), name);
      CWStringBuf<kGroupNameUnits + 1> cut;
      // accept reads the name back for ICQ and AOL into a buffer of this size; a longer one would
      // not fit and would be stored as an empty group name.
      cut.assign(name.left(kGroupNameUnits));
      SendMessageW(groupList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(cut.cStr()));
      groupIds.append(group.getGroupId());
    }
  }
  if (offersNoGroup(protocol)) {
    SendMessageW(groupList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    groupIds.append(CByteString());
  }
  SendMessageW(groupList, LB_SETCURSEL, 0, 0);
}

// The checks run from the group list to the user's own account, and each refusal returns before
// contact is touched, so the dialog stays open with the record as it was.
void CAddContactDialog::accept() {
  // top is the last index, negative when there are no groups. Jabber and Google Talk have at least
  // the empty row and so pass.
  if (groupIds.top() < 0) {
    showMessage(kNoGroupString, MB_ICONHAND);
    return;
  }
  const std::int32_t protocol = selectedProtocol();
  BoxText nickname;
  BoxText id;
  readBox(nicknameEdit, nickname);
  readBox(contactIdEdit, id);

  // The id travels one byte per character: a character beyond Latin-1 would become another
  // one, and so another contact.
  if (!isLatin1(id.text)) {
    showMessage(kNotLatin1String, MB_ICONEXCLAMATION);
    return;
  }
  CByteStringBuf<kTextRoom> idBytes;
  idBytes.assignLowBytes(id.text);
  // An empty id names nobody.
  if (!id.fits || idBytes.isEmpty() || isInvalidContactId(idBytes, protocol)) {
    showMessage(kInvalidIdString, MB_ICONHAND);
    return;
  }
  if ((protocol == PROTOCOL_MSN || protocol == PROTOCOL_GOOGLE_TALK) && isInvalidEmail(idBytes)) {
    showMessage(kNotAnEmailString, MB_ICONEXCLAMATION);
    return;
  }

  // A UTF-16 unit takes at most three bytes in UTF-8, so the 149 units that readBox can return
  // need at most 447 of these 450 bytes.
  CByteStringBuf<kTextRoom * 3> name;  // room for every unit the box gives
  utf16ToUtf8(nickname.text, name);
  // An empty nickname is no error: the id takes its place. For a typed one the limits count UTF-8
  // bytes, not characters, so an accented Latin letter uses two.
  if (name.isEmpty()) {
    // The id as the name, in the UTF-8 that names are kept in, whole characters only.
    CByteStringBuf<CContactRecord::NAME_CAPACITY> idName;
    utf16ToUtf8(id.text, idName);
    name.assign(idName);
  } else if (!nickname.fits || name.length() > maxAccountIdLength(protocol) ||
             name.length() > CContactRecord::NAME_CAPACITY) {
    // The record keeps NAME_CAPACITY bytes: a longer name would lose its end.
    showMessage(kNameTooLongString, MB_ICONEXCLAMATION);
    return;
  }

  CSettings* settings = mainWindow != nullptr ? mainWindow->accountSettings() : nullptr;
  if (settings != nullptr) {
    CConInfo own;
    settings->loadAccount(own, protocol);
    CWStringBuf<CConInfo::LOGIN_CAPACITY> login;
    login.assignBytes(own.getLogin());
    // The id is not empty at this point, so an account with an empty login matches nothing.
    if (login == id.text) {
      showMessage(kOwnAccountString, MB_ICONEXCLAMATION);
      return;
    }
  }

  // The mail domain is dropped from a Yahoo! id: with the default domain, a name of three
  // characters followed by @yahoo.com has the suffix at 3 and is cut to length 3. An id without
  // the suffix stays whole.
  if (protocol == PROTOCOL_YAHOO) {
    CByteStringBuf<CSettings::RECORD_LIMIT> domain;
    if (settings != nullptr) settings->getString("YahooMailDomain"_bs, domain);
    if (domain.isEmpty()) domain.assign("yahoo.com"_bs);
    CByteStringBuf<CSettings::RECORD_LIMIT + 1> suffix;
    suffix.assign("@"_bs);
    suffix.append(domain);
    const std::int32_t at = idBytes.find(suffix);
    if (at >= 0) idBytes.setLength(at);
  }

  LRESULT groupIndex = SendMessageW(groupList, LB_GETCURSEL, 0, 0);
  // No selection gives -1, which falls back to row 0; that row exists because an empty group list
  // was refused above.
  if (groupIndex < 0 || groupIndex > groupIds.top()) groupIndex = 0;
  const std::int32_t index = static_cast<std::int32_t>(groupIndex);

  contact.setProtocol(protocol);
  contact.setName(name);
  contact.setContactId(idBytes);
  const CByteStringBuf<128>* groupId = groupIds.cell(index);
  contact.setGroupId(groupId != nullptr ? CByteString(*groupId) : CByteString());
  // ICQ and AOL contacts take the group name from the list row. MSN contacts keep the group name
  // the record already has, and the rest use the group id as the name, which is why setGroupId
  // comes first.
  if (protocol == PROTOCOL_ICQ || protocol == PROTOCOL_AOL) {
    char16_t buffer[kGroupNameUnits + 1] = {};
    const LRESULT units = SendMessageW(groupList, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    // The buffer has one more unit for the NUL. LB_ERR is negative and fails this test too,
    // leaving the zeroed buffer and so an empty name.
    if (units >= 0 && units <= kGroupNameUnits) {
      SendMessageW(groupList, LB_GETTEXT, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(buffer));
    }
    CByteStringBuf<256> groupName;
    utf16ToUtf8(CWString::fromCString(buffer), groupName);
    contact.setGroupName(groupName);
  } else if (protocol != PROTOCOL_MSN) {
    contact.setGroupName(contact.getGroupId());
  }
  // Set before finish, with the record complete, because the caller reads both once the modal loop
  // ends.
  confirmed = true;
  finish();
}

// Without a window there is nothing to pop or end, so the call does nothing. The dialog result is
// 0 for OK and Cancel alike.
void CAddContactDialog::finish() {
  if (hwnd() == nullptr) return;
  popModalWindow();
  endDialog(0);
}

void CAddContactDialog::showMessage(std::int32_t stringId, std::int32_t style) {
  if (mainWindow != nullptr) mainWindow->postInfoMessage(stringId, style);
}
