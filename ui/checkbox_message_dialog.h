// CCheckboxMessageDialog: a question with two answers on the soft keys (commands 40075 and
// 40078) and a check box under it, such as "do not ask again".
#pragma once

#include <cstdint>

#include "core/wide_string.h"
#include "ui/dialog.h"
#include "ui/dialog_instances.h"

class CCheckboxMessageDialog : public CDialog {
 public:
  static constexpr std::int32_t TEMPLATE_ID = 285;
  static constexpr std::int32_t TEXT_ITEM = 1071;
  static constexpr std::int32_t CHECKBOX_ITEM = 1061;
  static constexpr std::int32_t COMMAND_YES = 40075;
  static constexpr std::int32_t COMMAND_NO = 40078;

  // The texts are copied and cut to one unit less than their room.
  CCheckboxMessageDialog(const CWString& caption, std::int32_t menuBarId);
  ~CCheckboxMessageDialog() override;

  void setText(const CWString& value);
  void setCheckboxText(const CWString& value);
  // Runs the dialog modally; -1 when it could not be shown.
  INT_PTR run();
  // The check box when the dialog ended; false when it never ran.
  bool isChecked() const { return checked; }
  // True for command 40075, false for 40078 and when the dialog never ran.
  bool result() const { return answeredYes; }

  // The class's current object (the newest one still open), or null.
  static CCheckboxMessageDialog* current();
  // Makes dialog the current object again (it is the top of the modal window stack).
  static void makeCurrent(CCheckboxMessageDialog* dialog);

  static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  INT_PTR handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void finish(bool yes);

  static CDialogInstances instances;

  CWStringBuf<100> caption;
  CWStringBuf<200> text;
  CWStringBuf<200> checkboxText;
  bool checked = false;
  bool answeredYes = false;
  std::int32_t menuBarId;
};
