/*
 * Implements counted strings for bytes and UTF-16 units, where a string's kind decides what may be
 * done to it. Inline strings and aliases take writes within their capacity, while views and
 * literals only point at characters held elsewhere. Heap strings own their buffer and are filled
 * through an alias or copyToHeap; the ordinary write methods ignore them. An alias passes its new
 * length on to its heap parent, so the parent must outlive it.
 */
#include "core/counted_string.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "core/byte_string.h"
#include "core/wide_string.h"

namespace {

// The source may overlap the target, as when a string is assigned a view of its own text, so this
// needs memmove.
template <typename Unit>
void moveUnits(Unit* to, const Unit* from, std::int32_t n) {
  if (n > 0) std::memmove(to, from, static_cast<std::size_t>(n) * sizeof(Unit));
}

template <typename Unit>
Unit lowerAscii(Unit c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<Unit>(c - 'A' + 'a') : c;
}

template <typename Unit>
using UnsignedUnit = std::make_unsigned_t<Unit>;

}  // namespace

template <typename Unit, typename Self>
CCountedString<Unit, Self>::CCountedString(const CCountedString& other) {
  switch (other.strKind) {
    case STRING_KIND_ALIAS:
    case STRING_KIND_VIEW:
    case STRING_KIND_LITERAL:
      count = other.count;
      strKind = other.strKind;
      cap = other.cap;
      chars = other.chars;
      parentString = other.parentString;
      break;
    // Inline and heap sources land here. The member defaults leave the copy a view of capacity 0,
    // so its destructor does not free the source's buffer a second time.
    default:
      count = other.count;
      chars = other.chars;
      break;
  }
}

// The kind stays heap: a second release finds emptyUnits and deletes nothing.
template <typename Unit, typename Self>
void CCountedString<Unit, Self>::releaseHeap() {
  if (chars != emptyUnits) delete[] chars;
  chars = const_cast<Unit*>(emptyUnits);
  cap = 0;
  count = 0;
}

template <typename Unit, typename Self>
void CCountedString<Unit, Self>::storeLength(std::int32_t n) {
  count = n;
  if (strKind == STRING_KIND_ALIAS && parentString != nullptr) parentString->count = n;
}

// Raising the length fills nothing in; the added characters are whatever the buffer already holds.
template <typename Unit, typename Self>
void CCountedString<Unit, Self>::setLength(std::int32_t n) {
  if (n < 0 || !isWritable()) return;
  storeLength(n < cap ? n : cap);
}

template <typename Unit, typename Self>
void CCountedString<Unit, Self>::assignChars(const Unit* source, std::int32_t n) {
  if (n < 0 || !isWritable()) return;
  if (n > cap) n = cap;
  moveUnits(chars, source, n);
  storeLength(n);
}

template <typename Unit, typename Self>
void CCountedString<Unit, Self>::appendChars(const Unit* source, std::int32_t n) {
  if (n < 0 || !isWritable()) return;
  // The sum is taken in 64 bits so that a large n cannot wrap and pass the test. With count 8 and
  // capacity 10, n = 2 fits and n = 3 leaves the text as it was.
  if (static_cast<std::int64_t>(count) + n > cap) return;
  moveUnits(chars + count, source, n);
  storeLength(count + n);
}

template <typename Unit, typename Self>
void CCountedString<Unit, Self>::appendDecimal(std::int64_t value) {
  Unit digits[21];
  std::int32_t first = 21;
  // Negating as unsigned also works for INT64_MIN, whose magnitude does not fit in a signed 64-bit
  // value.
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  // Digits are stored from the end backwards, and the loop runs at least once so that 0 gives "0".
  // For -305 it stores 5, 0 and 3, then the sign goes in front; first is 17 and four characters
  // are appended.
  do {
    digits[--first] = static_cast<Unit>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--first] = '-';
  appendChars(digits + first, 21 - first);
}

template <typename Unit, typename Self>
void CCountedString<Unit, Self>::toLowerAscii() {
  if (!isWritable()) return;
  for (std::int32_t i = 0; i < count; ++i) chars[i] = lowerAscii(chars[i]);
}

template <typename Unit, typename Self>
void CCountedString<Unit, Self>::terminate() {
  // Heap strings are let through although isWritable refuses them, so cStr() works on them too.
  // The NUL is not counted in the length.
  if (!isWritable() && strKind != STRING_KIND_HEAP) return;
  if (count < cap) chars[count] = 0;
}

template <typename Unit, typename Self>
std::int32_t CCountedString<Unit, Self>::compare(const Self& other) const {
  // Length decides before content, so "b" orders before "aa"; this is not dictionary order.
  if (count != other.count) return count < other.count ? -1 : 1;
  if constexpr (sizeof(Unit) == 1) {
    // memcmp compares bytes as unsigned values, which is the order wanted.
    const int order =
        count > 0 ? std::memcmp(chars, other.chars, static_cast<std::size_t>(count)) : 0;
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
  } else {
    for (std::int32_t i = 0; i < count; ++i) {
      auto a = static_cast<UnsignedUnit<Unit>>(chars[i]);
      auto b = static_cast<UnsignedUnit<Unit>>(other.chars[i]);
      if (a != b) return a < b ? -1 : 1;
    }
    return 0;
  }
}

template <typename Unit, typename Self>
std::int32_t CCountedString<Unit, Self>::compareIgnoreCase(const Self& other) const {
  // Lowering ASCII letters never changes a length, so unequal lengths settle the result without
  // reading the text.
  if (count != other.count) return count < other.count ? -1 : 1;
  for (std::int32_t i = 0; i < count; ++i) {
    auto a = static_cast<UnsignedUnit<Unit>>(lowerAscii(chars[i]));
    auto b = static_cast<UnsignedUnit<Unit>>(lowerAscii(other.chars[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

template <typename Unit, typename Self>
Self CCountedString<Unit, Self>::fromChars(const Unit* text, std::int32_t n) {
  Self view;
  view.initView(text, n);
  return view;
}

template <typename Unit, typename Self>
Self CCountedString<Unit, Self>::fromCString(const Unit* text) {
  std::int32_t n = 0;
  if (text != nullptr) {
    while (text[n] != 0 && n < INT32_MAX) ++n;
  }
  return fromChars(text, n);
}

template <typename Unit, typename Self>
Self CCountedString<Unit, Self>::left(std::int32_t n) const {
  if (n < 0) n = 0;
  return fromChars(chars, n < count ? n : count);
}

template <typename Unit, typename Self>
Self CCountedString<Unit, Self>::right(std::int32_t n) const {
  if (n < 0) n = 0;
  if (n > count) n = count;
  // For "hello" and n = 2 the view starts at index 3 and shows "lo".
  return fromChars(chars + (count - n), n);
}

template <typename Unit, typename Self>
Self CCountedString<Unit, Self>::midFrom(std::int32_t i) const {
  if (i < 0 || i > count) return Self();
  return fromChars(chars + i, count - i);
}

template <typename Unit, typename Self>
Self CCountedString<Unit, Self>::mid(std::int32_t i, std::int32_t n) const {
  if (i < 0 || i > count || n < 0) return Self();
  // Comparing n with count - i avoids the overflow that i + n could have: on a 5-character text,
  // mid(2, INT32_MAX) gives the last 3.
  return fromChars(chars + i, n < count - i ? n : count - i);
}

template <typename Unit, typename Self>
void CCountedString<Unit, Self>::initEmptyView() {
  initView(nullptr, 0);
}

template <typename Unit, typename Self>
void CCountedString<Unit, Self>::initView(const Unit* text, std::int32_t n) {
  // An owned buffer is freed before its pointer is overwritten, so text must not point into this
  // string's own heap buffer.
  if (strKind == STRING_KIND_HEAP) releaseHeap();
  if (text == nullptr || n < 0) {
    text = emptyUnits;
    n = 0;
  }
  count = n;
  strKind = STRING_KIND_VIEW;
  cap = 0;
  chars = const_cast<Unit*>(text);
  parentString = nullptr;
}

template <typename Unit, typename Self>
void CCountedString<Unit, Self>::initRawAlias(Unit* buffer, std::int32_t n, std::int32_t capacity) {
  if (buffer == nullptr) {
    initEmptyView();
    return;
  }
  if (strKind == STRING_KIND_HEAP) releaseHeap();
  if (capacity < 0) capacity = 0;
  if (n < 0) n = 0;
  count = n < capacity ? n : capacity;
  strKind = STRING_KIND_ALIAS;
  cap = capacity;
  chars = buffer;
  parentString = nullptr;
}

template <typename Unit, typename Self>
void CCountedString<Unit, Self>::initAlias(Self& parent, std::int32_t capacity) {
  // Only another heap string can be a parent. In other cases this becomes an empty view, on which
  // later writes do nothing.
  if (parent.strKind != STRING_KIND_HEAP || &parent == this) {
    initEmptyView();
    return;
  }
  // A larger capacity than the parent's buffer would let writes run past it.
  if (capacity > parent.cap) capacity = parent.cap;
  initRawAlias(parent.chars, parent.count, capacity);
  // Set last, because initRawAlias clears the parent link.
  parentString = &parent;
}

// The alias keeps pointers to the heap string and its buffer. After growHeap has replaced that
// string, or freeHeap has emptied it, a new alias must be made.
template <typename Unit, typename Self>
Self CCountedString<Unit, Self>::aliasOf(Self& heap) {
  Self alias;
  alias.initAlias(heap, heap.cap);
  return alias;
}

template <typename Unit, typename Self>
Self CCountedString<Unit, Self>::copyAlias(const Self& alias) {
  if (alias.strKind != STRING_KIND_ALIAS) return Self();
  return Self(alias);
}

template <typename Unit, typename Self>
void CCountedString<Unit, Self>::copyToHeap(const Self& other) {
  // Text that does not fit is refused whole rather than cut, and the old text stays.
  if (strKind != STRING_KIND_HEAP || other.count > cap) return;
  moveUnits(chars, other.chars, other.count);
  count = other.count;
}

template <typename Unit, typename Self>
Self* CCountedString<Unit, Self>::newHeap(std::int32_t n) {
  if (n < 0) return nullptr;
  // Capacity 0 still allocates one unit, so the string has a buffer of its own to delete; cap
  // remains 0.
  Unit* buffer = new (std::nothrow) Unit[n > 0 ? n : 1];
  if (buffer == nullptr) return nullptr;
  Self* heap = new (std::nothrow) Self;
  if (heap == nullptr) {
    delete[] buffer;
    return nullptr;
  }
  heap->strKind = STRING_KIND_HEAP;
  heap->cap = n;
  heap->chars = buffer;
  return heap;
}

template <typename Unit, typename Self>
Self* CCountedString<Unit, Self>::growHeap(std::int32_t n) {
  if (strKind != STRING_KIND_HEAP) return nullptr;
  Self* self = static_cast<Self*>(this);
  if (cap >= n) return self;
  Self* grown = newHeap(n);
  if (grown == nullptr) return nullptr;
  moveUnits(grown->chars, chars, count);
  grown->count = count;
  // The old object is gone from here on, so callers must replace every pointer to it with the
  // returned one. On failure it is still theirs to delete.
  delete self;
  return grown;
}

// Frees the characters only; the string object itself still has to be deleted by its creator.
template <typename Unit, typename Self>
void CCountedString<Unit, Self>::freeHeap() {
  if (strKind == STRING_KIND_HEAP) releaseHeap();
}

// The member definitions are visible only in this source, so a string over another unit type needs
// its own instantiation here.
template class CCountedString<char, CByteString>;
template class CCountedString<char16_t, CWString>;
