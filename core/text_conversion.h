// Conversions between the program's three text forms (UTF-8 in records, UTF-16 in windows,
// 8-bit text in a code page on some wires), the XML entity and URL escapes, window-text
// trimming and replacing, and the plausibility checks of account ids and e-mail addresses.
//
// UTF-16 is handled unit by unit (no surrogate pairs): a code point above U+FFFF decodes to its
// low 16 bits, and each surrogate unit encodes on its own as three bytes. Results written into
// an existing string are cut at its capacity; functions that return a heap string hand it to
// the caller, who deletes it.
#pragma once

#include <cstdint>

#include "core/byte_string.h"
#include "core/wide_string.h"

class CContactRecord;
class CMessageRecord;

// XML entities: &gt; &lt; &amp; &quot; &apos;.
void xmlUnescape(const CByteString& src, CByteString& dst);
// Never cut; null only when memory is exhausted.
CByteString* xmlEscape(const CByteString& src, bool keepApostrophe);

// Appends src to dst with control bytes, space, '"' and { } | \ ^ ~ [ ] ` # < > / ? : @ = & ; %
// written as %XX; bytes 0x80 and above stay as they are.
void urlEncode(const CByteString& src, CByteString& dst);
// A '%' that a decoding produces is decoded again with the two bytes after it.
CByteString* urlDecode(const CByteString& src);

// One unit as UTF-8; the bytes written, or -1 when more than room are needed.
std::int32_t utf8EncodeUnit(char* buffer, char16_t unit, std::int32_t room);
// Up to the NUL (or count units). A sequence that no longer fits is left out but uses up one
// byte of room, and the walk goes on. Returns the bytes written.
std::int32_t utf8Encode(char* buffer, const char16_t* units, std::int32_t room);
std::int32_t utf8EncodeCounted(char* buffer, const char16_t* units, std::int32_t count,
                               std::int32_t room);
// One sequence whose leading byte is 0x80 or more, read from at most count bytes: its length,
// or -1 for a bad leading or continuation byte, input ending within it, or an overlong form.
std::int32_t utf8DecodeSequence(char16_t* unit, const char* bytes, std::int32_t count);
// Bytes that start no valid sequence are skipped. Returns the units written (at most room).
std::int32_t utf8Decode(char16_t* units, const char* bytes, std::int32_t length,
                        std::int32_t room);

bool utf16ToUtf8(const CWString& src, CByteString& dst);
bool utf8ToUtf16(const CByteString& src, CWString& dst);
// Big-endian 16-bit units (an odd last byte is ignored) as UTF-8, with utf8Encode's room rule.
void ucs2BigEndianToUtf8(const CByteString& src, CByteString& dst);

// A code page the platform does not accept (0 included) means the system's. The destination's
// whole capacity is used; when the result does not fit, it is left empty.
void codePageToWide(const CByteString& src, CWString& dst, std::int32_t codePage);
void wideToCodePage(const CWString& src, CByteString& dst, std::int32_t codePage);

void setMessageTextUtf8(const CByteString& text, CMessageRecord& message);
void setMessageTextFromCodePage(const CByteString& text, CMessageRecord& message,
                                std::int32_t codePage);
void setContactGroupFromCodePage(const CByteString& text, CContactRecord& contact,
                                 std::int32_t codePage);
void messageTextToCodePage(CByteString& dst, const CMessageRecord& message,
                           std::int32_t codePage);
void contactNameToWide(CWString& dst, const CContactRecord& contact);
// NUL-terminated when there is room.
void contactGroupToCodePage(CByteString& dst, const CContactRecord& contact,
                            std::int32_t codePage);

// Only 0x20 counts as a space; tabs and other blanks stay.
void trimSpaces(const CWString& src, CWString& dst);
void trimSpaces(const CByteString& src, CByteString& dst);
// Every occurrence that lies wholly within the text, scanning on after each inserted
// replacement; the result is cut at the text's capacity. An empty pattern changes nothing.
void replaceAll(CWString& text, const char16_t* pattern, const char16_t* replacement);

std::int32_t maxAccountIdLength(std::int32_t protocol);
bool isInvalidAccountId(const CByteString& id, bool strict, std::int32_t protocol);
bool isInvalidEmail(const CByteString& text);
