// The part of CByteString and CWString that does not care whether a character is a byte or a
// UTF-16 unit. Both strings are counted (a NUL is an ordinary character) and never grow a buffer
// by themselves: an assignment that does not fit is cut at the capacity, an append that does not
// fit does nothing at all. Nothing here fails loudly; callers check lengths where it matters.
#pragma once

#include <cstdint>

#include "core/string_kind.h"

template <typename Unit, typename Self>
class CCountedString {
 public:
  using UnitType = Unit;

  constexpr std::int32_t length() const { return count; }
  constexpr bool isEmpty() const { return count == 0; }
  constexpr StringKind kind() const { return static_cast<StringKind>(strKind); }
  // Room for characters; 0 for views and literals, which are never written.
  constexpr std::int32_t capacity() const { return cap; }

  // Views and literals hand out their pointer too; their characters must not be written.
  constexpr const Unit* data() const { return chars; }
  Unit* data() { return chars; }
  // Unchecked, as pointer arithmetic is.
  const Unit* at(std::int32_t i) const { return chars + i; }
  Unit* at(std::int32_t i) { return chars + i; }

  void setLength(std::int32_t n);
  void clear() { setLength(0); }
  void assignChars(const Unit* source, std::int32_t n);
  void assign(const Self& other) { assignChars(other.data(), other.length()); }
  void appendChars(const Unit* source, std::int32_t n);
  void append(const Self& other) { appendChars(other.data(), other.length()); }
  void appendDecimal(std::int64_t value);
  void toLowerAscii();

  // Stores a NUL after the text when there is room; a full string gets none, so cStr() of a
  // full string (or of a view) is not terminated.
  void terminate();
  const Unit* cStr() {
    terminate();
    return chars;
  }

  // The shorter string orders first; equal lengths compare as unsigned values. -1, 0 or 1.
  std::int32_t compare(const Self& other) const;
  std::int32_t compareIgnoreCase(const Self& other) const;
  friend bool operator==(const Self& a, const Self& b) { return a.compare(b) == 0; }

  // Views into this string; they copy nothing and must not outlive it. Positions outside the
  // text give an empty view.
  Self left(std::int32_t n) const;
  Self right(std::int32_t n) const;
  Self midFrom(std::int32_t i) const;
  Self mid(std::int32_t i, std::int32_t n) const;

  static Self fromCString(const Unit* text);
  static Self fromChars(const Unit* text, std::int32_t n);
  // An alias writes a heap string: its characters, its capacity, and its length follows.
  static Self aliasOf(Self& heap);
  static Self copyAlias(const Self& alias);

  void initEmptyView();
  void initView(const Unit* text, std::int32_t n);
  // The capacity is kept within the parent's buffer.
  void initAlias(Self& parent, std::int32_t capacity);

  // Heap strings (newByteString, newWString, clone) are owned by their creator, who deletes
  // them; deleting one frees its buffer.
  void copyToHeap(const Self& other);
  // Returns this string when it already holds n characters; otherwise a new heap string of
  // capacity n with the same text, deleting this one. Null (and this one kept) when memory is
  // exhausted or this is not a heap string.
  Self* growHeap(std::int32_t n);
  void freeHeap();
  static Self* newHeap(std::int32_t n);

 protected:
  constexpr CCountedString() = default;
  constexpr CCountedString(const Unit* text, std::int32_t n, StringKind k)
      : count(n), strKind(k), chars(const_cast<Unit*>(text)) {}
  // A copy never owns: views and literals stay what they are, aliases stay aliases of the same
  // buffer, and a copy of an inline or heap string is a view of its characters.
  CCountedString(const CCountedString& other);
  CCountedString& operator=(const CCountedString&) = delete;
  constexpr ~CCountedString() {
    if (strKind == STRING_KIND_HEAP) releaseHeap();
  }

  void initInline(Unit* storage, std::int32_t n) {
    count = 0;
    strKind = STRING_KIND_INLINE;
    cap = n;
    chars = storage;
    parentString = nullptr;
  }
  void initRawAlias(Unit* buffer, std::int32_t n, std::int32_t capacity);
  bool isWritable() const { return strKind == STRING_KIND_INLINE || strKind == STRING_KIND_ALIAS; }
  // Sets the length, and an alias's parent's with it.
  void storeLength(std::int32_t n);
  void releaseHeap();

  static constexpr Unit emptyUnits[1] = {};

  std::int32_t count = 0;
  std::int32_t strKind = STRING_KIND_VIEW;
  std::int32_t cap = 0;
  Unit* chars = const_cast<Unit*>(emptyUnits);
  Self* parentString = nullptr;
};
