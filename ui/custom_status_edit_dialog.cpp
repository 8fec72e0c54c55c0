#include "ui/custom_status_edit_dialog.h"

CDialogInstances CCustomStatusEditDialog::instances;

CCustomStatusEditDialog::CCustomStatusEditDialog(std::int32_t service, CApplication* app)
    : protocol(service), application(app) {
  instances.add(this);
}

CCustomStatusEditDialog::~CCustomStatusEditDialog() { instances.remove(this); }

void CCustomStatusEditDialog::setInitialText(const CWString& text) {
  initialText.assign(text.left(CCustomStatus::MAX_TEXT_UNITS));
}

void CCustomStatusEditDialog::setType(std::int32_t value) { type = value; }

void CCustomStatusEditDialog::setReplacedItem(HTREEITEM item) { replacedItem = item; }

INT_PTR CCustomStatusEditDialog::run() { return runModalAsThis(TEMPLATE_ID, dialogProc); }

CWString CCustomStatusEditDialog::getText() const {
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
      caption.loadString(40122);
      setUpFullScreen(dialog, MENU_BAR_ID, caption);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == COMMAND_CANCEL || LOWORD(wParam) == COMMAND_OK) {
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
