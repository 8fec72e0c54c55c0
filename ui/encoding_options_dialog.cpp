#include "ui/encoding_options_dialog.h"

CDialogInstances CEncodingOptionsDialog::instances;

CEncodingOptionsDialog::CEncodingOptionsDialog() { instances.add(this); }

CEncodingOptionsDialog::~CEncodingOptionsDialog() { instances.remove(this); }

INT_PTR CEncodingOptionsDialog::run() { return runModalAsThis(TEMPLATE_ID, dialogProc); }

CEncodingOptionsDialog* CEncodingOptionsDialog::current() { return static_cast<CEncodingOptionsDialog*>(instances.current()); }

INT_PTR CALLBACK CEncodingOptionsDialog::dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  CDialog* object = objectFor(dialog, message, instances.current());
  if (object == nullptr) return FALSE;
  return static_cast<CEncodingOptionsDialog*>(object)->handleMessage(dialog, message, wParam, lParam);
}

INT_PTR CEncodingOptionsDialog::handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      CWStringBuf<50> caption;
      caption.loadString(40122);
      setUpFullScreen(dialog, MENU_BAR_ID, caption);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == COMMAND_OK || LOWORD(wParam) == COMMAND_CANCEL) {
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
