/*
 * Lets the user choose a status type and type a text, and hands both back to the caller without
 * changing the store. The caller sets the type, the text and the item being replaced before run(),
 * because initialise() fills the controls from them. accept() checks the input and keeps the
 * dialog open until it passes. After run() the caller asks isAccepted() before it uses getType()
 * and getText().
 */
#include "ui/custom_status_edit_dialog.h"

#include "core/session_codes.h"
#include "platform/controls/controls.h"
#include "ui/application.h"
#include "ui/custom_status_dialog.h"
#include "ui/custom_status_store.h"

CDialogInstances CCustomStatusEditDialog::instances;

namespace {

constexpr std::int32_t CAPTION_STRING = 40122;
constexpr std::int32_t STYLE_INFORMATION = 64;
constexpr std::int32_t STYLE_WARNING = 48;

// Only 0x20 counts as a space.
bool onlySpaces(const CWString& text) {
  // An empty text also answers true, so accept() tests for that case first. A tab or a line break
  // counts as text.
  for (std::int32_t i = 0; i < text.length(); ++i) {
    if (*text.at(i) != u' ') return false;
  }
  return true;
}

}  // namespace

CCustomStatusEditDialog::CCustomStatusEditDialog(std::int32_t service, CApplication* app)
    : protocol(service), application(app) {
  instances.add(this);
}

CCustomStatusEditDialog::~CCustomStatusEditDialog() {
  instances.remove(this);
  application = nullptr;
}

void CCustomStatusEditDialog::setInitialText(const CWString& text) {
  // Passing through a CCustomStatus applies the same cut as the store's texts: of 300 units 254
  // stay, or 253 when the 254th is a high surrogate.
  CCustomStatus cut;
  cut.setText(text);
  initialText.assign(cut.text);
}

void CCustomStatusEditDialog::setType(std::int32_t value) { type = value; }

void CCustomStatusEditDialog::setReplacedItem(HTREEITEM item) { replacedItem = item; }

INT_PTR CCustomStatusEditDialog::run() { return runModalAsThis(TEMPLATE_ID, dialogProc); }

CWString CCustomStatusEditDialog::getText() const {
  // A text that accept() refused is held here too, so a result alone does not mean that the user's
  // input was accepted.
  return CWString::fromChars(resultText.data(), resultText.length());
}

CCustomStatusEditDialog* CCustomStatusEditDialog::current() {
  return static_cast<CCustomStatusEditDialog*>(instances.current());
}

INT_PTR CALLBACK CCustomStatusEditDialog::dialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                     LPARAM lParam) {
  CDialog* object = objectFor(dialog, message, instances.current());
  if (object == nullptr) return FALSE;
  return static_cast<CCustomStatusEditDialog*>(object)->handleMessage(dialog, message, wParam,
                                                                      lParam);
}

INT_PTR CCustomStatusEditDialog::handleMessage(HWND dialog, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // The focus is set here, so the dialog manager must not move it.
      return initialise(dialog) ? FALSE : TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case COMMAND_OK: accept(); return TRUE;
        case COMMAND_CANCEL: cancel(); return TRUE;
        default: return FALSE;
      }
    case WM_HOTKEY:
      return handleBackKey(message, wParam, lParam) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

bool CCustomStatusEditDialog::initialise(HWND dialog) {
  caption.loadString(CAPTION_STRING);
  if (!setUpFullScreen(dialog, MENU_BAR_ID, caption)) return false;
  typeList = GetDlgItem(dialog, TYPE_LIST_ITEM);
  textEdit = GetDlgItem(dialog, TEXT_ITEM);
  if (typeList == nullptr || textEdit == nullptr) {
    endDialog(-1);
    return false;
  }
  // The store keeps 254 units of a text; the box takes no more, so nothing is cut unseen.
  SendMessageW(textEdit, EM_LIMITTEXT, CCustomStatus::MAX_TEXT_UNITS, 0);
  SetWindowTextW(textEdit, initialText.cStr());

  std::int32_t types[CCustomStatusDialog::MAX_TYPES] = {};
  const std::int32_t typeCount = CCustomStatusDialog::offeredTypes(protocol, types);
  // The first row is selected when the preset type is not among those offered, as for a new status
  // without a selection in the tree.
  LRESULT selection = 0;
  bool preselected = false;
  for (std::int32_t i = 0; i < typeCount; ++i) {
    CWStringBuf<CCustomStatusStore::TYPE_NAME_CAPACITY> name;
    name.assign(CCustomStatusStore::statusTypeName(types[i]));
    const LRESULT index =
        SendMessageW(typeList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.cStr()));
    // A negative index reports that the row was not added, so there is nothing to attach a type
    // to.
    if (index < 0) continue;
    // The row carries its type, so accept() need not derive it from the row's position.
    SendMessageW(typeList, LB_SETITEMDATA, static_cast<WPARAM>(index), types[i]);
    if (!preselected && types[i] == type) {
      selection = index;
      preselected = true;
    }
  }
  SendMessageW(typeList, LB_SETCURSEL, static_cast<WPARAM>(selection), 0);

  if (protocol == PROTOCOL_AOL) {
    // AOL has one type only: the list shows it but cannot be changed.
    SetWindowLongW(typeList, GWL_STYLE, GetWindowLongW(typeList, GWL_STYLE) | WS_DISABLED);
    EnableWindow(typeList, FALSE);
    // A disabled window cannot take the keyboard, so the focus goes to the text box instead.
    SetFocus(textEdit);
  } else {
    SetFocus(typeList);
  }
  return true;
}

void CCustomStatusEditDialog::accept() {
  if (hwnd() == nullptr) return;
  // Read one unit more than is kept, so that a cut never splits a character.
  char16_t buffer[CCustomStatus::TEXT_CAPACITY + 1] = {};
  // The size includes the NUL: 256 cells take at most 255 units. With all 255 present, setText()
  // sees that the text is too long and cuts it to 254, or to 253 if a surrogate pair would be
  // split.
  const int units = GetWindowTextW(textEdit, buffer, CCustomStatus::TEXT_CAPACITY + 1);
  CCustomStatus entered;
  entered.setText(CWString::fromChars(buffer, units > 0 ? units : 0));
  resultText.assign(entered.text);

  CCustomStatusStore* statuses = storeInUse;
  if (statuses == nullptr && application != nullptr) statuses = application->customStatusStore();
  if (resultText.length() == 0) {
    if (application != nullptr) application->postInfoMessage(STRING_EMPTY_TEXT, STYLE_INFORMATION);
    return;
  }
  if (onlySpaces(resultText)) {
    // Selects the whole text, so that the next key typed replaces the spaces.
    SendMessageW(textEdit, EM_SETSEL, 0, -1);
    SetFocus(textEdit);
    return;
  }
  const LRESULT selected = SendMessageW(typeList, LB_GETCURSEL, 0, 0);
  // With no row selected the list answers a negative number and the type becomes NO_TYPE. That
  // skips the check for room, and CCustomStatusDialog then drops the result.
  const std::int32_t chosen =
      selected >= 0
          ? static_cast<std::int32_t>(SendMessageW(typeList, LB_GETITEMDATA,
                                                   static_cast<WPARAM>(selected), 0))
          : NO_TYPE;
  // The custom status file has a fixed size; a text it has no room for is refused here rather
  // than lost later.
  if (statuses != nullptr && chosen != NO_TYPE &&
      !statuses->fits(chosen, resultText, protocol, replacedItem)) {
    if (application != nullptr) application->postInfoMessage(STRING_FILE_FULL, STYLE_WARNING);
    return;
  }
  // Set only after every check has passed; until then getType() still gives the preset.
  type = chosen;
  accepted = true;
  // Taken out before the dialog ends, so that current() no longer answers an object that is
  // closing.
  instances.remove(this);
  endDialog(0);
}

void CCustomStatusEditDialog::cancel() {
  if (hwnd() == nullptr) return;
  // Leaves accepted as it is, so the caller sees no accepted input and keeps its entry.
  instances.remove(this);
  endDialog(0);
}
