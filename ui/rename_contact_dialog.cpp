#include "ui/rename_contact_dialog.h"

#include "core/text_conversion.h"
#include "platform/controls/controls.h"
#include "ui/common_options_dialog.h"
#include "ui/accounts_dialog_host.h"

CDialogInstances CRenameContactDialog::instances;

namespace {

constexpr std::int32_t kCaptionString = 40122;
constexpr std::int32_t kNameRefusedString = 40245;
// The new name is read with room for this many units, the terminating NUL included.
constexpr int kNameRoom = 104;

}  // namespace

CRenameContactDialog::CRenameContactDialog(const CContactRecord& record, CAccountsDialogHost* app)
    : contact(record), application(app) {
  instances.add(this);
}

CRenameContactDialog::~CRenameContactDialog() {
  instances.remove(this);
  application = nullptr;
}

INT_PTR CRenameContactDialog::run() { return runModalAsThis(TEMPLATE_ID, dialogProc); }

CRenameContactDialog* CRenameContactDialog::current() {
  return static_cast<CRenameContactDialog*>(instances.current());
}

INT_PTR CALLBACK CRenameContactDialog::dialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
  CDialog* object = objectFor(dialog, message, instances.current());
  if (object == nullptr) return FALSE;
  return static_cast<CRenameContactDialog*>(object)->handleMessage(dialog, message, wParam,
                                                                   lParam);
}

INT_PTR CRenameContactDialog::handleMessage(HWND dialog, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      initialise(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case COMMAND_OK:
          accept();
          return TRUE;
        case COMMAND_CANCEL:
          endDialog(0);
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

bool CRenameContactDialog::initialise(HWND dialog) {
  caption.loadString(kCaptionString);
  if (!setUpFullScreen(dialog, MENU_BAR_ID, caption)) return false;
  options_dialog::overrideBackKey(menuBar());

  CWStringBuf<CContactRecord::CONTACT_ID_CAPACITY + 1> id;
  id.assignBytes(contact.getContactId());
  SetDlgItemTextW(dialog, CONTACT_ID_ITEM, id.cStr());
  CWStringBuf<CContactRecord::NAME_CAPACITY + 1> name;
  utf8ToUtf16(contact.getName(), name);
  SetDlgItemTextW(dialog, NAME_ITEM, name.cStr());
  SetDlgItemTextW(dialog, NEW_NAME_ITEM, name.cStr());
  return true;
}

void CRenameContactDialog::accept() {
  HWND edit = GetDlgItem(hwnd(), NEW_NAME_ITEM);
  // A name longer than the box is read with is refused as too long rather than cut.
  const bool fitsBox = GetWindowTextLengthW(edit) < kNameRoom;
  char16_t buffer[kNameRoom] = {};
  const int units = GetWindowTextW(edit, buffer, kNameRoom);
  const CWString typed = CWString::fromChars(buffer, units);
  CWStringBuf<kNameRoom> trimmed;
  trimSpaces(typed, trimmed);

  // The record keeps NAME_CAPACITY bytes of UTF-8: a longer name would lose its end (or be
  // cut inside a character), so it counts as too long as well.
  CByteStringBuf<kNameRoom * 3> utf8;  // room for every unit the box gives
  utf16ToUtf8(trimmed, utf8);
  if (!fitsBox || trimmed.isEmpty() ||
      trimmed.length() > maxAccountIdLength(contact.getProtocol()) ||
      utf8.length() > CContactRecord::NAME_CAPACITY) {
    if (application != nullptr) application->postInfoMessage(kNameRefusedString, MB_ICONEXCLAMATION);
    return;
  }
  contact.setName(utf8);
  confirmed = true;
  endDialog(0);
}
