/*
 * Fills wide strings from NUL-terminated or byte text and searches them backwards.
 */
#include "core/wide_string.h"

void CWString::assignCString(const char16_t* text) { assign(fromCString(text)); }

void CWString::assignBytes(const CByteString& bytes) {
  if (!isWritable()) return;
  const std::int32_t n = bytes.length() < cap ? bytes.length() : cap;
  const char* source = bytes.data();
  // Going through uint8_t makes byte 0xE9 the unit 0x00E9; a signed char would extend to 0xFFE9.
  for (std::int32_t i = 0; i < n; ++i) chars[i] = static_cast<std::uint8_t>(source[i]);
  storeLength(n);
}

std::int32_t CWString::findLastChar(char16_t c) const {
  for (std::int32_t i = count - 1; i >= 0; --i) {
    if ((chars[i] & 0xFF) == (c & 0xFF)) return i;
  }
  return -1;
}
