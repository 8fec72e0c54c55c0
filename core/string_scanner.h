// The two text operations the HTTP response parser uses.
#pragma once

#include <cstdint>

#include "core/byte_string.h"

class CStringScanner {
 public:
  // Index of the first occurrence of pattern lying wholly within text at or after start, or
  // -1; an empty pattern never matches.
  std::int32_t find(const CByteString& pattern, std::int32_t start, const CByteString& text) const;
  // The bytes from index from up to to of source (at most 2500), cut at target's capacity.
  void copyRange(CByteString& target, std::int32_t from, std::int32_t to, const CByteString& source) const;
};
