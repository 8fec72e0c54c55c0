/*
 * Runs a modal question whose answer and check box state outlive its window: the caller sets the
 * texts, calls run and then reads the stored results. The static dialog procedure finds the object
 * through the class's shared instance list and hands it each message. Either command, or the
 * release of Escape, ends in finish.
 */
#include "ui/checkbox_message_dialog.h"

#include "platform/controls/controls.h"
#include "platform/shell/shell.h"
#include "ui/modal_window_host.h"

CDialogInstances CCheckboxMessageDialog::instances;

namespace {

// The source is shortened before the assignment, so a text longer than the buffer loses its end.
void copyCut(CWString& target, const CWString& source) {
  target.assign(source.left(target.capacity() - 1));
}

}  // namespace

CCheckboxMessageDialog::CCheckboxMessageDialog(const CWString& captionText, std::int32_t menuBar)
    : menuBarId(menuBar) {
  copyCut(caption, captionText);
  instances.add(this);
}

CCheckboxMessageDialog::~CCheckboxMessageDialog() { instances.remove(this); }

void CCheckboxMessageDialog::setText(const CWString& value) { copyCut(text, value); }

void CCheckboxMessageDialog::setCheckboxText(const CWString& value) {
  copyCut(checkboxText, value);
}

INT_PTR CCheckboxMessageDialog::run() { return runModalAsThis(TEMPLATE_ID, dialogProc); }

CCheckboxMessageDialog* CCheckboxMessageDialog::current() {
  return static_cast<CCheckboxMessageDialog*>(instances.current());
}

void CCheckboxMessageDialog::makeCurrent(CCheckboxMessageDialog* dialog) { instances.add(dialog); }

INT_PTR CALLBACK CCheckboxMessageDialog::dialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                    LPARAM lParam) {
  CDialog* object = objectFor(dialog, message, instances.current());
  if (object == nullptr) return FALSE;
  return static_cast<CCheckboxMessageDialog*>(object)->handleMessage(dialog, message, wParam,
                                                                     lParam);
}

INT_PTR CCheckboxMessageDialog::handleMessage(HWND dialog, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      if (!setUpFullScreen(dialog, menuBarId, caption)) return TRUE;
      // Back is this dialog's "no": the bar hands it over instead of leaving the dialog.
      SendMessageW(menuBar(), SHCMBM_OVERRIDEKEY, VK_ESCAPE,
                   static_cast<LPARAM>(((SHMBOF_NODEFAULT | SHMBOF_NOTIFY) << 16) |
                                       (SHMBOF_NODEFAULT | SHMBOF_NOTIFY)));
      // The controls get their texts only here, so both setters must be called before run.
      SetDlgItemTextW(dialog, TEXT_ITEM, text.cStr());
      SetDlgItemTextW(dialog, CHECKBOX_ITEM, checkboxText.cStr());
      CheckDlgButton(dialog, CHECKBOX_ITEM, BST_UNCHECKED);
      return TRUE;
    }
    case WM_COMMAND: {
      const WORD command = LOWORD(wParam);
      // A click on the check box arrives here too, as 1061, and gets FALSE; 40075 passes true to
      // finish and 40078 passes false.
      if (command != COMMAND_YES && command != COMMAND_NO) return FALSE;
      finish(command == COMMAND_YES);
      return TRUE;
    }
    case WM_KEYUP:
      if (wParam != VK_ESCAPE) return FALSE;
      finish(false);
      return TRUE;
    case WM_HOTKEY:
      return handleBackKey(message, wParam, lParam) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

void CCheckboxMessageDialog::finish(bool yes) {
  if (hwnd() == nullptr) return;
  // The box must be read while its window still exists; isChecked returns this copy after run.
  checked = IsDlgButtonChecked(hwnd(), CHECKBOX_ITEM) == BST_CHECKED;
  answeredYes = yes;
  popModalWindow();
  // The object outlives its dialog, so it leaves the list here and not only in the destructor;
  // current() then stops returning it.
  instances.remove(this);
  endDialog(0);
}
