#include "ui/sound_options_dialog.h"

CDialogInstances CSoundOptionsDialog::instances;

CSoundOptionsDialog::CSoundOptionsDialog() { instances.add(this); }

CSoundOptionsDialog::~CSoundOptionsDialog() { instances.remove(this); }

INT_PTR CSoundOptionsDialog::run() { return runModalAsThis(TEMPLATE_ID, dialogProc); }

CSoundOptionsDialog* CSoundOptionsDialog::current() { return static_cast<CSoundOptionsDialog*>(instances.current()); }

INT_PTR CALLBACK CSoundOptionsDialog::dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  CDialog* object = objectFor(dialog, message, instances.current());
  if (object == nullptr) return FALSE;
  return static_cast<CSoundOptionsDialog*>(object)->handleMessage(dialog, message, wParam, lParam);
}

INT_PTR CSoundOptionsDialog::handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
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
