/*
 * Searches and slices byte strings by index, clamping positions that lie outside the text.
 */
#include "core/string_scanner.h"

#include <cstring>

std::int32_t CStringScanner::find(const CByteString& pattern, std::int32_t start,
                                  const CByteString& text) const {
  std::int32_t n = pattern.length();
  if (n <= 0) return -1;
  if (start < 0) start = 0;
  // The bound keeps memcmp inside the text, so a start past the end gives -1.
  for (std::int32_t i = start; i + n <= text.length(); ++i) {
    if (std::memcmp(text.data() + i, pattern.data(), static_cast<std::size_t>(n)) == 0) return i;
  }
  return -1;
}

void CStringScanner::copyRange(CByteString& target, std::int32_t from, std::int32_t to,
                               const CByteString& source) const {
  if (from < 0) from = 0;
  if (to > source.length()) to = source.length();
  std::int32_t n = to - from;
  if (n > 2500) n = 2500;
  // An inverted range, such as from 10 to 4, empties target.
  if (n <= 0) {
    target.clear();
    return;
  }
  target.assignChars(source.data() + from, n);
}
