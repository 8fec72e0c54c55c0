/*
 * Fits UTF-8 text into byte limits, counts its escaped size and appends it to growing heap
 * strings. Escaped sizes are counted from the entities themselves, so the two cannot disagree.
 * Both the escaped fit and the bounded append leave the final cut to utf8FitLength. No state is
 * kept between calls.
 */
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
  // Here limit < length, so bytes[n] is readable: it is the first byte dropped, and a continuation
  // byte there means the cut splits a character.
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
  // The loop counts single bytes and may stop inside a character. For "a<b" with limit 4, "&lt;"
  // would make 5, so n is 1.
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
    // Still holds `needed`, since `take` was fitted to the room left: length 90, take 30, capacity
    // 100, maximum 150 gives 200, cut to 150.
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

bool equalsIgnoreCase(const CByteString& a, const CByteString& b) {
  return a.compareIgnoreCase(b) == 0;
}

}  // namespace jabber_text
