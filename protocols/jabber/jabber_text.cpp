#include "protocols/jabber/jabber_text.h"

namespace jabber_text {

namespace {

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

const char* xmlEntity(char c) {
  switch (c) {
    case '"':
      return "&quot;";
    case '&':
      return "&amp;";
    case '\'':
      return "&apos;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    default:
      return nullptr;
  }
}

int32_t utf8FitLength(const char* bytes, int32_t length, int32_t limit) {
  if (limit < 0) return 0;
  if (length <= limit) return length;
  int32_t n = limit;
  // Never step back over more than a sequence's worth of bytes: invalid input of many
  // continuation bytes is cut where the limit says.
  for (int32_t back = 0; n > 0 && back < 4 && isContinuation(bytes[n]); ++back) --n;
  return isContinuation(bytes[n]) ? limit : n;
}

int32_t escapedSize(char c) {
  const char* entity = xmlEntity(c);
  if (entity == nullptr) return 1;
  int32_t n = 0;
  while (entity[n] != '\0') ++n;
  return n;
}

int32_t escapedFitLength(const char* bytes, int32_t length, int32_t limit) {
  int32_t used = 0;
  int32_t n = 0;
  while (n < length && used + escapedSize(bytes[n]) <= limit) used += escapedSize(bytes[n++]);
  return utf8FitLength(bytes, length, n);
}

bool appendBounded(CByteString*& heap, const char* bytes, int32_t length, int32_t maxLength) {
  if (heap == nullptr || length <= 0) return heap != nullptr;
  int32_t room = maxLength - heap->length();
  int32_t take = utf8FitLength(bytes, length, room < 0 ? 0 : room);
  if (take <= 0) return true;
  int32_t needed = heap->length() + take;
  if (needed > heap->capacity()) {
    int32_t grown = heap->capacity() * 2;
    if (grown < needed) grown = needed;
    if (grown > maxLength) grown = maxLength;
    CByteString* bigger = heap->growHeap(grown);
    if (bigger == nullptr) return false;
    heap = bigger;
  }
  CByteString writer = CByteString::aliasOf(*heap);
  writer.appendChars(bytes, take);
  return true;
}

void clearHeap(CByteString* heap) {
  if (heap == nullptr) return;
  CByteString writer = CByteString::aliasOf(*heap);
  writer.clear();
}

void utf8ToWide(const CByteString& src, CWString& dst) {
  dst.clear();
  const auto* bytes = reinterpret_cast<const unsigned char*>(src.data());
  const int32_t length = src.length();
  int32_t i = 0;
  while (i < length) {
    uint32_t lead = bytes[i];
    int32_t size = lead < 0x80             ? 1
                   : (lead & 0xE0) == 0xC0 ? 2
                   : (lead & 0xF0) == 0xE0 ? 3
                   : (lead & 0xF8) == 0xF0 ? 4
                                           : 0;
    if (size == 0 || i + size > length) {
      ++i;
      continue;
    }
    uint32_t value = size == 1 ? lead : lead & (0x7F >> size);
    bool valid = true;
    for (int32_t k = 1; k < size; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) valid = false;
      value = (value << 6) | (bytes[i + k] & 0x3F);
    }
    static const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!valid || value < smallest[size] || value > 0x10FFFF ||
        (value >= 0xD800 && value <= 0xDFFF)) {
      ++i;
      continue;
    }
    char16_t units[2];
    int32_t count = 1;
    if (value >= 0x10000) {
      units[0] = static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
      units[1] = static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
      count = 2;
    } else {
      units[0] = static_cast<char16_t>(value);
    }
    if (dst.length() + count > dst.capacity()) return;
    dst.appendChars(units, count);
    i += size;
  }
}

bool equalsIgnoreCase(const CByteString& a, const CByteString& b) {
  return a.compareIgnoreCase(b) == 0;
}

}  // namespace jabber_text
