#include "ui/add_contact_dialog.h"

#include "ui/add_contact_dialog_host.h"
#include "ui/modal_window_host.h"

CDialogInstances CAddContactDialog::instances;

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
      caption.loadString(40122);
      if (!setUpFullScreen(dialog, MENU_BAR_ID, caption)) popModalWindow();
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == COMMAND_CANCEL) {
        popModalWindow();
        endDialog(0);
        return TRUE;
      }
      return FALSE;
    case WM_HOTKEY:
      return handleBackKey(message, wParam, lParam) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}
