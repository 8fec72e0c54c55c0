#include "ui/custom_status.h"

void CCustomStatus::setText(const CWString& value) {
  std::int32_t n = value.length();
  if (n > MAX_TEXT_UNITS) {
    n = MAX_TEXT_UNITS;
    // A high surrogate whose partner would be cut off goes too.
    const char16_t last = *value.at(n - 1);
    if (last >= 0xD800 && last <= 0xDBFF) --n;
  }
  text.assignChars(value.data(), n);
}
