/*
 * Takes over the Back key for the option dialogs and moves values between their controls and plain
 * bools and integers, where a null control reads as unchecked or 0 and ignores writes.
 */
#include "ui/common_options_dialog.h"

#include "core/wide_string.h"
#include "platform/controls/controls.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"

namespace options_dialog {

namespace {

// Nine characters are read, so that no value overflows.
constexpr std::int32_t NUMBER_UNITS = 9;

}  // namespace

void overrideBackKey(HWND menuBar) {
  SendMessageW(menuBar, SHCMBM_OVERRIDEKEY, VK_ESCAPE,
               static_cast<LPARAM>(((SHMBOF_NODEFAULT | SHMBOF_NOTIFY) << 16) |
                                   (SHMBOF_NODEFAULT | SHMBOF_NOTIFY)));
}

bool isChecked(HWND box) {
  return box != nullptr && SendMessageW(box, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED);
}

void setCheck(HWND box, bool checked) {
  if (box != nullptr) SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Parsing stops at the first character that is not a digit: "-12ab" sets the sign, builds 1 and
// then 12, and returns -12. A sign uses up one of the nine characters, and longer text is cut, so
// "1234567890" gives 123456789.
std::int32_t readNumber(HWND box) {
  WCHAR text[NUMBER_UNITS + 1] = {};
  if (box == nullptr) return 0;
  GetWindowTextW(box, text, NUMBER_UNITS + 1);
  std::int32_t i = 0;
  bool negative = false;
  if (text[0] == u'-' || text[0] == u'+') {
    negative = text[0] == u'-';
    i = 1;
  }
  std::int32_t value = 0;
  for (; i < NUMBER_UNITS && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
  }
  return negative ? -value : value;
}

void writeNumber(HWND box, std::int32_t value) {
  CWStringBuf<16> text;
  text.appendDecimal(value);
  if (box != nullptr) SetWindowTextW(box, text.cStr());
}

}  // namespace options_dialog
