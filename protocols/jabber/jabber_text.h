// Byte-level text helpers of the Jabber client: UTF-8 character boundaries, XML escaping and
// heap strings that grow up to a limit. Expat hands over UTF-8, and every cut made here lands
// on a character boundary so that what is stored or sent stays well-formed.
#pragma once

#include <cstdint>

#include "core/byte_string.h"

namespace jabber_text {

// The largest n <= min(length, limit) that does not split a UTF-8 sequence.
int32_t utf8FitLength(const char* bytes, int32_t length, int32_t limit);

// The entity that stands for `c` in XML text and attribute values (&quot; &amp; &apos; &lt;
// &gt;), or null when `c` stands for itself.
const char* xmlEntity(char c);
// The bytes `c` takes once escaped for XML text or attribute values.
int32_t escapedSize(char c);
// The longest prefix of the text, ending on a character boundary, whose escaped form has at
// most `limit` bytes.
int32_t escapedFitLength(const char* bytes, int32_t length, int32_t limit);

// Appends to a heap string, growing it (at least doubling) while its length stays within
// `maxLength`; what would pass `maxLength` is dropped at a character boundary. Returns false
// only when memory ran out. `heap` may be replaced by the growth.
bool appendBounded(CByteString*& heap, const char* bytes, int32_t length, int32_t maxLength);
// Empties a heap string.
void clearHeap(CByteString* heap);
// ASCII case-insensitive equality of two byte ranges.
bool equalsIgnoreCase(const CByteString& a, const CByteString& b);

}  // namespace jabber_text
