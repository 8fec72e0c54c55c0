// CByteString: the program's string of 8-bit bytes (UTF-8, text in a code page, or raw protocol
// data), and CByteStringBuf<N>, its form with N bytes of storage inside the object.
//
//   CByteStringBuf<128> key;
//   key.format("%s_%S"_bs, prefix, &name);   // pieces that do not fit are skipped
//   CByteString head = key.left(4);          // a view: copies nothing
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/counted_string.h"

class CWString;
template <std::int32_t N>
class CByteStringBuf;

class CByteString : public CCountedString<char, CByteString> {
 public:
  // One argument of the formatter: a string (%S), a NUL-terminated text (%s) or an integer
  // (%d, %x). A directive whose argument is missing or of another sort appends nothing.
  class FormatArg {
   public:
    enum Sort { NONE, STRING, TEXT, INTEGER };
    FormatArg() = default;
    FormatArg(const CByteString* s) : sort(STRING), string(s) {}
    FormatArg(const CByteString& s) : sort(STRING), string(&s) {}
    FormatArg(const char* t) : sort(TEXT), text(t) {}
    template <typename T>
      requires std::integral<T> || std::is_enum_v<T>
    FormatArg(T v) : sort(INTEGER), integer(static_cast<std::int64_t>(v)) {}

    Sort sort = NONE;
    const CByteString* string = nullptr;
    const char* text = nullptr;
    std::int64_t integer = 0;
  };

  // Radix codes of appendUnsigned and appendUnsignedUpper.
  static constexpr std::int32_t RADIX_DECIMAL = 2;
  static constexpr std::int32_t RADIX_HEX = 3;
  // Radix codes of appendPadded: 2, 8, 10 and 16.
  static constexpr std::int32_t PADDED_BINARY = 0;
  static constexpr std::int32_t PADDED_OCTAL = 1;
  static constexpr std::int32_t PADDED_DECIMAL = 2;
  static constexpr std::int32_t PADDED_HEX = 3;

  constexpr CByteString() = default;
  CByteString(const CByteString& other) = default;
  // A copy of a buffer is a view of it; of a temporary buffer it would dangle at once.
  template <std::int32_t N>
  CByteString(CByteStringBuf<N>&&) = delete;

  void appendChar(char c);
  // Each unit gives its low 8 bits; no code-page conversion.
  void assignLowBytes(const CWString& wide);
  void appendLowBytes(const CWString& wide);
  // The UTF-8 form of the wide string, cut at the capacity (core/text_conversion.h).
  void assignUtf8(const CWString& wide);

  void appendUnsigned(std::uint64_t value, std::int32_t radix);
  void appendUnsignedUpper(std::uint64_t value, std::int32_t radix);
  // Exactly width characters, left-padded with '0'; nothing when the digits need more.
  void appendPadded(std::uint32_t value, std::int32_t radix, std::int32_t width);
  void assignDecimal(std::int64_t value);
  void assignUnsignedUpper(std::uint64_t value, std::int32_t radix);

  // Reads the text as decimal digits from the right, each byte minus '0', without a sign and
  // without checking the characters, in wrapping 32-bit arithmetic ("12x" gives 192, "-1" gives
  // -29). Stores the value through out (when not null) and returns it; an empty string returns
  // 0 and leaves out alone.
  std::int32_t parseDecimal(std::int32_t* out) const;

  std::int32_t find(const CByteString& needle) const { return findFrom(0, needle); }
  std::int32_t findFrom(std::int32_t start, const CByteString& needle) const;
  std::int32_t findChar(char c) const;

  void erase(std::int32_t pos, std::int32_t n);
  void replace(std::int32_t pos, std::int32_t n, const CByteString& other);
  void fill(char c);

  // Directives: %% a '%', %S a CByteString, %s a NUL-terminated text, %d a signed 32-bit value,
  // %x a signed 32-bit value sign-extended and shown in lower-case hexadecimal. Each piece is
  // appended on its own, all or nothing. format() empties the string first and drops the '%'
  // of an unknown directive; appendFormat() stops at one.
  template <typename... Args>
  void format(const CByteString& pattern, const Args&... args) {
    const FormatArg list[sizeof...(Args) + 1] = {FormatArg(args)..., FormatArg()};
    formatArgs(pattern, list, sizeof...(Args), true);
  }
  template <typename... Args>
  void appendFormat(const CByteString& pattern, const Args&... args) {
    const FormatArg list[sizeof...(Args) + 1] = {FormatArg(args)..., FormatArg()};
    formatArgs(pattern, list, sizeof...(Args), false);
  }
  void formatArgs(const CByteString& pattern, const FormatArg* args, std::size_t argCount,
                  bool restart);

  // A new heap string whose capacity is this length, holding a copy; null without memory.
  CByteString* clone() const;

  void initAliasRaw(char* buffer, std::int32_t length, std::int32_t capacity) {
    initRawAlias(buffer, length, capacity);
  }
  void initViewOf(const CByteString& other) { initView(other.data(), other.length()); }

  friend constexpr CByteString operator""_bs(const char* text, std::size_t n);

 private:
  constexpr CByteString(const char* text, std::int32_t n, StringKind k)
      : CCountedString(text, n, k) {}
  void appendDigits(std::uint64_t value, std::uint32_t base, const char* digits);
};

// A constant string in read-only data: "USR"_bs. Embedded NULs count.
constexpr CByteString operator""_bs(const char* text, std::size_t n) {
  return CByteString(text, static_cast<std::int32_t>(n), STRING_KIND_LITERAL);
}

// A heap string of capacity n, length 0; null when n < 0 or memory is exhausted.
inline CByteString* newByteString(std::int32_t n) { return CByteString::newHeap(n); }

template <std::int32_t N>
class CByteStringBuf : public CByteString {
  static_assert(N > 0, "a string buffer needs room");

 public:
  CByteStringBuf() { initInline(storage, N); }
  // Copies are cut at N, like every assignment.
  CByteStringBuf(const CByteStringBuf& other) : CByteStringBuf() { assign(other); }
  CByteStringBuf(const CByteString& other) : CByteStringBuf() { assign(other); }
  CByteStringBuf& operator=(const CByteStringBuf& other) {
    assign(other);
    return *this;
  }
  CByteStringBuf& operator=(const CByteString& other) {
    assign(other);
    return *this;
  }

 private:
  char storage[N];
};
