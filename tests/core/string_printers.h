// Lets GoogleTest show the program's strings in failure messages.
#pragma once

#include <ostream>
#include <string>

#include "core/byte_string.h"
#include "core/wide_string.h"

inline std::string toStdString(const CByteString& s) {
  return std::string(s.data(), static_cast<std::size_t>(s.length()));
}

inline std::u16string toStdU16(const CWString& s) {
  return std::u16string(s.data(), static_cast<std::size_t>(s.length()));
}

inline void PrintTo(const CByteString& s, std::ostream* os) { *os << '"' << toStdString(s) << '"'; }

inline void PrintTo(const CWString& s, std::ostream* os) {
  *os << "u\"";
  for (char16_t c : toStdU16(s)) {
    if (c >= 0x20 && c < 0x7F) {
      *os << static_cast<char>(c);
    } else {
      *os << "\\u" << std::hex << static_cast<unsigned>(c) << std::dec;
    }
  }
  *os << '"';
}
