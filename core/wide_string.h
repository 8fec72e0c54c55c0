// CWString: the program's string of UTF-16 code units (window texts, resource strings, file
// names), and CWStringBuf<N>, its form with N units of storage inside the object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/byte_string.h"
#include "core/counted_string.h"

template <std::int32_t N>
class CWStringBuf;

class CWString : public CCountedString<char16_t, CWString> {
 public:
  constexpr CWString() = default;
  CWString(const CWString& other) = default;
  // A copy of a buffer is a view of it; of a temporary buffer it would dangle at once.
  template <std::int32_t N>
  CWString(CWStringBuf<N>&&) = delete;

  // A NUL-terminated UTF-16 text, cut at the capacity.
  void assignCString(const char16_t* text);
  // Each byte becomes one unit of the same value; no code-page conversion.
  void assignBytes(const CByteString& bytes);
  // The last unit whose low 8 bits equal those of c, or -1.
  std::int32_t findLastChar(char16_t c) const;

  // Loads string resource id from the resource library: at most capacity - 1 units and a NUL.
  // Returns the units loaded, which is also the new length; 0 when the id does not exist.
  std::int32_t loadString(std::int32_t id);

  void initAliasRaw(char16_t* buffer, std::int32_t length, std::int32_t capacity) {
    initRawAlias(buffer, length, capacity);
  }
  void initViewOf(const CWString& other) { initView(other.data(), other.length()); }

  friend constexpr CWString operator""_ws(const char16_t* text, std::size_t n);

 private:
  constexpr CWString(const char16_t* text, std::int32_t n, StringKind k)
      : CCountedString(text, n, k) {}
};

// A constant UTF-16 string in read-only data: u"Error"_ws.
constexpr CWString operator""_ws(const char16_t* text, std::size_t n) {
  return CWString(text, static_cast<std::int32_t>(n), STRING_KIND_LITERAL);
}

// A heap string of capacity n units, length 0; null when n < 0 or memory is exhausted.
inline CWString* newWString(std::int32_t n) { return CWString::newHeap(n); }

template <std::int32_t N>
class CWStringBuf : public CWString {
  static_assert(N > 0, "a string buffer needs room");

 public:
  CWStringBuf() { initInline(storage, N); }
  CWStringBuf(const CWStringBuf& other) : CWStringBuf() { assign(other); }
  CWStringBuf(const CWString& other) : CWStringBuf() { assign(other); }
  CWStringBuf& operator=(const CWStringBuf& other) {
    assign(other);
    return *this;
  }
  CWStringBuf& operator=(const CWString& other) {
    assign(other);
    return *this;
  }

 private:
  char16_t storage[N];
};
