/*
 * Appends, searches, edits and formats text held as a pointer, a length and a capacity. The
 * operations that change the text check that it is writable, and those that change its length
 * record the new one through storeLength(). Text that does not fit is generally refused whole,
 * while assignLowBytes() cuts it. Numbers are first built in a stack array, and formatArgs() turns
 * each directive into one append, so a piece that fails leaves the earlier ones in place.
 */
#include "core/byte_string.h"

#include <cstring>
#include <functional>
#include <new>

#include "core/wide_string.h"

namespace {

constexpr const char* LOWER_DIGITS = "0123456789abcdef";
constexpr const char* UPPER_DIGITS = "0123456789ABCDEF";

// Returns 0 for an unknown code, which makes the callers append nothing. Codes 0 and 1 mean
// something only to appendPadded().
std::uint32_t baseOfRadixCode(std::int32_t radix) {
  switch (radix) {
    case CByteString::RADIX_DECIMAL: return 10;
    case CByteString::RADIX_HEX: return 16;
    default: return 0;
  }
}

// Treats both ranges as half-open, so ranges that merely touch do not overlap and an empty one
// never does. std::less gives a defined order even for pointers into unrelated buffers.
bool overlaps(const char* a, std::int32_t aLength, const char* b, std::int32_t bLength) {
  std::less<const char*> before;
  return aLength > 0 && bLength > 0 && before(a, b + bLength) && before(b, a + aLength);
}

}  // namespace

void CByteString::appendChar(char c) { appendChars(&c, 1); }

void CByteString::appendLowBytes(const CWString& wide) {
  if (!isWritable()) return;
  const std::int32_t n = wide.length();
  // The sum is taken in 64 bits so that two large lengths cannot overflow past the check.
  if (static_cast<std::int64_t>(count) + n > cap) return;
  const char16_t* units = wide.data();
  for (std::int32_t i = 0; i < n; ++i) chars[count + i] = static_cast<char>(units[i] & 0xFF);
  storeLength(count + n);
}

void CByteString::assignLowBytes(const CWString& wide) {
  if (!isWritable()) return;
  const std::int32_t n = wide.length() < cap ? wide.length() : cap;
  const char16_t* units = wide.data();
  for (std::int32_t i = 0; i < n; ++i) chars[i] = static_cast<char>(units[i] & 0xFF);
  storeLength(n);
}

// Fills the array from its end, since the lowest digit comes out first: 255 in base 16 puts 'f' at
// 63 and 62 and appends those two. The loop runs at least once, so zero gives "0".
void CByteString::appendDigits(std::uint64_t value, std::uint32_t base, const char* digits) {
  char text[64];
  std::int32_t first = 64;
  do {
    text[--first] = digits[value % base];
    value /= base;
  } while (value != 0);
  appendChars(text + first, 64 - first);
}

void CByteString::appendUnsigned(std::uint64_t value, std::int32_t radix) {
  const std::uint32_t base = baseOfRadixCode(radix);
  if (base != 0) appendDigits(value, base, LOWER_DIGITS);
}

void CByteString::appendUnsignedUpper(std::uint64_t value, std::int32_t radix) {
  const std::uint32_t base = baseOfRadixCode(radix);
  if (base != 0) appendDigits(value, base, UPPER_DIGITS);
}

// Here radix is an index into bases, not the base itself. The value 5 with PADDED_BINARY and width
// 8 gives "00000101"; 300 in decimal with width 2 appends nothing. The 32 characters hold any
// value even in binary.
void CByteString::appendPadded(std::uint32_t value, std::int32_t radix, std::int32_t width) {
  static constexpr std::uint32_t bases[] = {2, 8, 10, 16};
  if (radix < 0 || radix > 3 || width <= 0 || !isWritable()) return;
  if (static_cast<std::int64_t>(count) + width > cap) return;
  const std::uint32_t base = bases[radix];
  char text[32];
  std::int32_t first = 32;
  do {
    text[--first] = LOWER_DIGITS[value % base];
    value /= base;
  } while (value != 0);
  const std::int32_t digits = 32 - first;
  if (digits > width) return;
  std::memset(chars + count, '0', static_cast<std::size_t>(width - digits));
  std::memcpy(chars + count + (width - digits), text + first, static_cast<std::size_t>(digits));
  storeLength(count + width);
}

void CByteString::assignDecimal(std::int64_t value) {
  clear();
  appendDecimal(value);
}

// The text is emptied before the radix is looked at, so an unknown code leaves an empty string.
void CByteString::assignUnsignedUpper(std::uint64_t value, std::int32_t radix) {
  clear();
  appendUnsignedUpper(value, radix);
}

std::int32_t CByteString::parseDecimal(std::int32_t* out) const {
  if (count == 0) return 0;
  // Unsigned on purpose: long or non-digit texts wrap instead of overflowing.
  std::uint32_t value = 0;
  std::uint32_t weight = 1;
  for (std::int32_t i = count - 1; i >= 0; --i) {
    // A byte below '0' wraps to a negative digit modulo 2^32: '-' counts as -3, so in "-1" it adds
    // -30 to the 1.
    const std::uint32_t digit = static_cast<std::uint8_t>(chars[i]) - std::uint32_t{'0'};
    value += digit * weight;
    weight *= 10;
  }
  const auto result = static_cast<std::int32_t>(value);
  if (out != nullptr) *out = result;
  return result;
}

std::int32_t CByteString::findFrom(std::int32_t start, const CByteString& needle) const {
  // A start equal to the length fails even for an empty needle, so nothing is ever found in an
  // empty string. Otherwise an empty needle matches at start.
  if (start < 0 || start >= count) return -1;
  const std::int32_t n = needle.length();
  if (n == 0) return start;
  const char* first = needle.data();
  for (std::int32_t i = start; i + n <= count; ++i) {
    // Jumps to the next place where the first byte matches, searching only positions where the
    // whole needle still fits, which keeps memcmp in bounds. With length 10, needle length 3 and i
    // at 4, it looks at the four positions 4 to 7.
    const void* hit = std::memchr(chars + i, *first, static_cast<std::size_t>(count - n - i + 1));
    if (hit == nullptr) return -1;
    i = static_cast<std::int32_t>(static_cast<const char*>(hit) - chars);
    if (std::memcmp(chars + i, first, static_cast<std::size_t>(n)) == 0) return i;
  }
  return -1;
}

std::int32_t CByteString::findChar(char c) const {
  if (count == 0) return -1;
  const void* hit = std::memchr(chars, c, static_cast<std::size_t>(count));
  return hit == nullptr ? -1 : static_cast<std::int32_t>(static_cast<const char*>(hit) - chars);
}

void CByteString::erase(std::int32_t pos, std::int32_t n) {
  // A range reaching past the end is refused, not shortened. Comparing with count - pos avoids the
  // overflow that pos + n could have.
  if (!isWritable() || pos < 0 || pos >= count || n < 0 || n > count - pos) return;
  std::memmove(chars + pos, chars + pos + n, static_cast<std::size_t>(count - pos - n));
  storeLength(count - n);
}

void CByteString::replace(std::int32_t pos, std::int32_t n, const CByteString& other) {
  // A pos equal to the length with n of 0 is accepted and inserts at the end.
  if (!isWritable() || pos < 0 || n < 0 || n > count - pos) return;
  const std::int32_t insert = other.length();
  const std::int64_t newLength = static_cast<std::int64_t>(count) - n + insert;
  if (newLength > cap) return;
  // The replacement may be a view into this very text, which the move below would shift.
  const char* source = other.data();
  char* copy = nullptr;
  // Compared with the whole capacity, not just the current length, because a growing text also
  // writes beyond its old end.
  if (overlaps(source, insert, chars, cap)) {
    copy = new (std::nothrow) char[static_cast<std::size_t>(insert)];
    if (copy == nullptr) return;
    std::memcpy(copy, source, static_cast<std::size_t>(insert));
    source = copy;
  }
  const std::int32_t tail = count - pos - n;
  if (tail > 0) {
    // The tail must move before the new bytes are written, or a longer replacement would overwrite
    // it. In "abcdef", replacing 2 bytes at 1 with "WXYZ" moves "def" from 3 to 5 and gives
    // "aWXYZdef".
    std::memmove(chars + pos + insert, chars + pos + n, static_cast<std::size_t>(tail));
  }
  if (insert > 0) std::memcpy(chars + pos, source, static_cast<std::size_t>(insert));
  delete[] copy;
  storeLength(static_cast<std::int32_t>(newLength));
}

void CByteString::fill(char c) {
  if (isWritable() && count > 0) std::memset(chars, c, static_cast<std::size_t>(count));
}

// Each %S, %s, %d or %x uses up one argument even when its sort does not match, so later
// directives keep their own arguments. Unknown directives and "%%" use none.
void CByteString::formatArgs(const CByteString& pattern, const FormatArg* args,
                             std::size_t argCount, bool restart) {
  if (restart) clear();
  std::size_t next = 0;
  auto take = [&]() -> const FormatArg* { return next < argCount ? &args[next++] : nullptr; };
  const char* p = pattern.data();
  const std::int32_t n = pattern.length();
  for (std::int32_t i = 0; i < n; ++i) {
    if (p[i] != '%') {
      appendChar(p[i]);
      continue;
    }
    // A lone '%' at the end of the pattern is dropped.
    if (i + 1 == n) return;
    const char directive = p[++i];
    switch (directive) {
      case '%':
        appendChar('%');
        break;
      case 'S': {
        const FormatArg* arg = take();
        if (arg != nullptr && arg->sort == FormatArg::STRING && arg->string != nullptr) {
          append(*arg->string);
        }
        break;
      }
      case 's': {
        const FormatArg* arg = take();
        if (arg != nullptr && arg->sort == FormatArg::TEXT && arg->text != nullptr) {
          append(fromCString(arg->text));
        }
        break;
      }
      case 'd': {
        const FormatArg* arg = take();
        if (arg != nullptr && arg->sort == FormatArg::INTEGER) {
          appendDecimal(static_cast<std::int32_t>(arg->integer));
        }
        break;
      }
      case 'x': {
        const FormatArg* arg = take();
        if (arg != nullptr && arg->sort == FormatArg::INTEGER) {
          // The value is cut to 32 bits and then sign-extended to 64, so -1 appears as sixteen 'f'
          // digits.
          const std::int64_t widened = static_cast<std::int32_t>(arg->integer);
          appendUnsigned(static_cast<std::uint64_t>(widened), RADIX_HEX);
        }
        break;
      }
      default:
        if (!restart) return;
        appendChar(directive);
        break;
    }
  }
}

CByteString* CByteString::clone() const {
  // The capacity is the current length, so the copy has no room for appending.
  CByteString* copy = newByteString(count);
  if (copy != nullptr) copy->copyToHeap(*this);
  return copy;
}
