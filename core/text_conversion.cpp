/*
 * Carries text between encodings with UTF-16 as the middle step: code-page bytes go through
 * codePageToWide and utf16ToUtf8 into a record, and come back through utf8ToUtf16 and
 * wideToCodePage. Both UTF-8 directions read their lead bytes, shifts and limits from one table.
 * The converters write straight into the destination's buffer up to its capacity and set the
 * length afterwards, while the record helpers size scratch strings so that this middle step does
 * not cut the text. The escapes, the trimming and replacing, and the id and e-mail checks work
 * unit by unit and share no state.
 */
#include "core/text_conversion.h"

#include "core/contact_record.h"
#include "core/message_record.h"
#include "core/session_codes.h"
#include "platform/kernel/kernel.h"

namespace {

// The UTF-8 sequence table of RFC 2279: leading-byte mask and value, shift, largest and
// smallest value of each length.
struct Utf8Row {
  std::uint32_t mask;
  std::uint32_t value;
  // Six bits for each continuation byte, so it is also how far the value moves right to leave the
  // lead byte's own bits.
  std::int32_t shift;
  // Serves twice: the encoder picks the first row whose limit holds the value, and the decoder
  // uses it as a mask to strip the lead byte's length bits.
  std::uint32_t largest;
  // A decoded value below this had a shorter form, so the sequence is overlong and refused.
  std::uint32_t smallest;
};
// A row's position is its sequence length: the loops count rows from 1 to 6, so the order must
// stay as it is.
constexpr Utf8Row UTF8_ROWS[] = {
    {0x80, 0x00, 0, 0x7F, 0x0},
    {0xE0, 0xC0, 6, 0x7FF, 0x80},
    {0xF0, 0xE0, 12, 0xFFFF, 0x800},
    {0xF8, 0xF0, 18, 0x1FFFFF, 0x10000},
    {0xFC, 0xF8, 24, 0x3FFFFFF, 0x200000},
    {0xFE, 0xFC, 30, 0x7FFFFFFF, 0x4000000},
};

// The two bytes after a '%', read from the right: the first non-digit ends the reading, and
// it and the byte left of it count nothing.
char hexPair(char high, char low) {
  auto digit = [](char c) -> std::int32_t {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  const std::int32_t right = digit(low);
  // For example "%4G" gives 0x00, while "%G4" gives 0x04 because only the left digit is dropped.
  if (right < 0) return 0;
  const std::int32_t left = digit(high);
  return static_cast<char>(left < 0 ? right : left * 16 + right);
}

bool needsUrlEscape(unsigned char c) {
  // A NUL byte has to be caught here, since the loop below stops at the list's own NUL without
  // comparing it.
  if (c < 0x20 || c == 0x7F) return true;
  for (const char* p = " \"{}|\\^~[]`#<>/?:@=&;%"; *p != 0; ++p) {
    if (c == static_cast<unsigned char>(*p)) return true;
  }
  return false;
}

std::int32_t unitLength(const char16_t* text) {
  std::int32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

UINT effectiveCodePage(std::int32_t codePage) {
  const UINT page = static_cast<UINT>(codePage);
  // The sign is tested first because a negative number would become a large page number in the
  // cast.
  return codePage > 0 && IsValidCodePage(page) ? page : GetACP();
}

// A heap string with a writable alias over it, deleted at the end of the scope.
template <typename S>
class ScratchString {
 public:
  // When the allocation fails the alias is an empty default string, so callers test ok() before
  // they use text().
  explicit ScratchString(std::int32_t capacity)
      : heap(S::newHeap(capacity)), alias(heap != nullptr ? S::aliasOf(*heap) : S()) {}
  ~ScratchString() { delete heap; }
  ScratchString(const ScratchString&) = delete;
  ScratchString& operator=(const ScratchString&) = delete;
  bool ok() const { return heap != nullptr; }
  S& text() { return alias; }

 private:
  // Must stay declared before alias: members are initialized in declaration order, and alias is
  // built from heap.
  S* heap;
  S alias;
};

// For a source of spaces only, start runs up to end, the second loop has nothing left to do, and
// dst becomes empty.
template <typename S, typename Unit>
void trimSpacesOf(const S& src, S& dst) {
  std::int32_t start = 0;
  std::int32_t end = src.length();
  while (start < end && *src.at(start) == static_cast<Unit>(' ')) ++start;
  while (end > start && *src.at(end - 1) == static_cast<Unit>(' ')) --end;
  dst.assignChars(src.at(start), end - start);
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void xmlUnescape(const CByteString& src, CByteString& dst) {
  // Clearing comes before src is read, so src and dst must be different strings.
  dst.clear();
  const char* s = src.data();
  const std::int32_t n = src.length();
  auto next = [&](std::int32_t i, const char* word, std::int32_t len) {
    for (std::int32_t k = 0; k < len; ++k) {
      if (s[i + 1 + k] != word[k]) return false;
    }
    return true;
  };
  std::int32_t i = 0;
  while (i < n) {
    if (s[i] == '&') {
      // The entity's last byte, normally ';', is skipped without being looked at.
      if (i + 3 < n && (next(i, "gt", 2) || next(i, "lt", 2))) {
        dst.appendChar(s[i + 1] == 'g' ? '>' : '<');
        i += 4;
        continue;
      }
      if (i + 4 < n && next(i, "amp", 3)) {
        dst.appendChar('&');
        i += 5;
        continue;
      }
      if (i + 5 < n && (next(i, "quot", 4) || next(i, "apos", 4))) {
        dst.appendChar(s[i + 1] == 'q' ? '"' : '\'');
        i += 6;
        continue;
      }
    }
    // An '&' that begins no known entity lands here as plain text. Output is not scanned again, so
    // "&amp;lt;" becomes "&lt;" and not "<".
    dst.appendChar(s[i]);
    ++i;
  }
}

CByteString* xmlEscape(const CByteString& src, bool keepApostrophe) {
  // Computed in 64 bits so that doubling a long source cannot overflow before the limit is tested.
  const std::int64_t start = static_cast<std::int64_t>(src.length()) * 2;
  if (start > INT32_MAX) return nullptr;
  CByteString* result = newByteString(static_cast<std::int32_t>(start));
  if (result == nullptr) return nullptr;
  for (std::int32_t i = 0; i < src.length(); ++i) {
    // Every entity is at most six bytes, so seven bytes of room always take the next one.
    if (result->capacity() - result->length() < 7) {
      // The added 7 matters for small strings: a one-byte source starts with capacity 2, and
      // doubling alone would give 4, still too little for "&quot;".
      const std::int64_t grown = static_cast<std::int64_t>(result->capacity()) * 2 + 7;
      CByteString* bigger =
          grown > INT32_MAX ? nullptr : result->growHeap(static_cast<std::int32_t>(grown));
      if (bigger == nullptr) {
        // When growing fails the old string still belongs to this function and must be freed here.
        delete result;
        return nullptr;
      }
      result = bigger;
    }
    // Made anew on each pass, because growing may have replaced the string that an earlier alias
    // pointed to.
    CByteString out = CByteString::aliasOf(*result);
    const char c = *src.at(i);
    switch (c) {
      case '"': out.append("&quot;"_bs); break;
      case '&': out.append("&amp;"_bs); break;
      case '<': out.append("&lt;"_bs); break;
      case '>': out.append("&gt;"_bs); break;
      case '\'':
        if (keepApostrophe) {
          out.appendChar(c);
        } else {
          out.append("&apos;"_bs);
        }
        break;
      default: out.appendChar(c); break;
    }
  }
  return result;
}

void urlEncode(const CByteString& src, CByteString& dst) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  for (std::int32_t i = 0; i < src.length(); ++i) {
    // The unsigned value keeps the shift from producing a negative index into HEX for bytes of
    // 0x80 and above.
    const auto c = static_cast<unsigned char>(*src.at(i));
    if (needsUrlEscape(c)) {
      const char escaped[3] = {'%', HEX[c >> 4], HEX[c & 0x0F]};
      dst.appendChars(escaped, 3);
    } else {
      dst.appendChar(static_cast<char>(c));
    }
  }
}

CByteString* urlDecode(const CByteString& src) {
  // Decoding only shortens text, so the source length is enough room.
  CByteString* result = newByteString(src.length());
  if (result == nullptr) return nullptr;
  CByteString out = CByteString::aliasOf(*result);
  // One pass that gives what searching again from the start after each decoding gives: the
  // text before the current '%' holds none, so a produced '%' is the next one found.
  const char* s = src.data();
  const std::int32_t n = src.length();
  for (std::int32_t i = 0; i < n; ++i) {
    char current = s[i];
    // "%2541" first gives '%' from "25", then takes "41" and yields 'A'. A '%' with fewer than two
    // bytes after it is kept literally.
    while (current == '%' && n - i - 1 >= 2) {
      current = hexPair(s[i + 1], s[i + 2]);
      i += 2;
    }
    out.appendChar(current);
  }
  return result;
}

std::int32_t utf8EncodeUnit(char* buffer, char16_t unit, std::int32_t room) {
  const std::uint32_t value = unit;
  std::int32_t length = 1;
  for (const Utf8Row& row : UTF8_ROWS) {
    if (value <= row.largest) {
      // Tested before the first write, so a sequence that does not fit leaves the buffer
      // untouched.
      if (length > room) return -1;
      // U+20AC falls in the third row: 0xE0 | 2 gives 0xE2, and the loop adds 0x82 and 0xAC.
      buffer[0] = static_cast<char>(row.value | (value >> row.shift));
      for (std::int32_t k = 1; k < length; ++k) {
        buffer[k] = static_cast<char>(0x80 | ((value >> (row.shift - 6 * k)) & 0x3F));
      }
      return length;
    }
    ++length;
  }
  return -1;
}

std::int32_t utf8EncodeCounted(char* buffer, const char16_t* units, std::int32_t count,
                               std::int32_t room) {
  std::int32_t written = 0;
  for (std::int32_t i = 0; i < count && room > 0; ++i) {
    const char16_t unit = units[i];
    if (unit < 0x80) {
      buffer[written++] = static_cast<char>(unit);
      --room;
      continue;
    }
    const std::int32_t n = utf8EncodeUnit(buffer + written, unit, room);
    if (n < 0) {
      // With room 2, U+20AC fails and leaves room 1, so a following 'a' is still written and then
      // the walk ends. Room only shrinks, by at least the bytes written, so output stays within
      // the buffer.
      --room;
    } else {
      written += n;
      room -= n;
    }
  }
  return written;
}

std::int32_t utf8Encode(char* buffer, const char16_t* units, std::int32_t room) {
  return utf8EncodeCounted(buffer, units, unitLength(units), room);
}

std::int32_t utf8DecodeSequence(char16_t* unit, const char* bytes, std::int32_t count) {
  if (count <= 0) return -1;
  const std::uint32_t lead = static_cast<unsigned char>(bytes[0]);
  std::uint32_t value = lead;
  std::int32_t length = 0;
  for (const Utf8Row& row : UTF8_ROWS) {
    ++length;
    if ((lead & row.mask) == row.value) {
      // For E2 82 AC the accumulated value is 0xE20AC, and the mask leaves 0x20AC.
      value &= row.largest;
      // C0 80 would decode to 0, which is below the row's 0x80, and is refused.
      if (value < row.smallest) return -1;
      *unit = static_cast<char16_t>(value & 0xFFFF);
      return length;
    }
    if (count <= length) return -1;
    // The XOR turns a continuation byte 10xxxxxx into its six payload bits; with other top bits
    // something remains under 0xC0.
    const std::uint32_t next = static_cast<unsigned char>(bytes[length]) ^ 0x80;
    if ((next & 0xC0) != 0) return -1;
    value = (value << 6) | next;
  }
  return -1;
}

std::int32_t utf8Decode(char16_t* units, const char* bytes, std::int32_t length,
                        std::int32_t room) {
  std::int32_t written = 0;
  std::int32_t i = 0;
  while (i < length && written < room) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      units[written++] = b;
      ++i;
      continue;
    }
    char16_t unit = 0;
    const std::int32_t n = utf8DecodeSequence(&unit, bytes + i, length - i);
    if (n < 0) {
      // Moving on by one byte lets decoding resume at the next valid lead byte. Each step writes
      // at most one unit, so the output has no more units than the input has bytes.
      ++i;
    } else {
      units[written++] = unit;
      i += n;
    }
  }
  return written;
}

bool utf16ToUtf8(const CWString& src, CByteString& dst) {
  // The result is true even when the text was cut, so callers cannot detect a cut from it.
  dst.setLength(utf8EncodeCounted(dst.data(), src.data(), src.length(), dst.capacity()));
  return true;
}

void CByteString::assignUtf8(const CWString& wide) { utf16ToUtf8(wide, *this); }

bool utf8ToUtf16(const CByteString& src, CWString& dst) {
  dst.setLength(utf8Decode(dst.data(), src.data(), src.length(), dst.capacity()));
  return true;
}

void ucs2BigEndianToUtf8(const CByteString& src, CByteString& dst) {
  char* out = dst.data();
  std::int32_t room = dst.capacity();
  std::int32_t written = 0;
  for (std::int32_t i = 0; i + 1 < src.length() && room > 0; i += 2) {
    const auto unit = static_cast<char16_t>((static_cast<unsigned char>(*src.at(i)) << 8) |
                                            static_cast<unsigned char>(*src.at(i + 1)));
    const std::int32_t n = utf8EncodeCounted(out + written, &unit, 1, room);
    written += n;
    // A unit that did not fit wrote 0 bytes but is still charged one, which keeps the room rule
    // the same as in a single utf8EncodeCounted call.
    room -= n > 0 ? n : 1;
  }
  dst.setLength(written);
}

void codePageToWide(const CByteString& src, CWString& dst, std::int32_t codePage) {
  const int n = MultiByteToWideChar(effectiveCodePage(codePage), MB_PRECOMPOSED, src.data(),
                                    src.length(), dst.data(), dst.capacity());
  dst.setLength(n > 0 ? n : 0);
}

void wideToCodePage(const CWString& src, CByteString& dst, std::int32_t codePage) {
  const int n = WideCharToMultiByte(effectiveCodePage(codePage), WC_COMPOSITECHECK | WC_DEFAULTCHAR,
                                    src.data(), src.length(), dst.data(), dst.capacity(), "?",
                                    nullptr);
  dst.setLength(n > 0 ? n : 0);
}

void setMessageTextUtf8(const CByteString& text, CMessageRecord& message) {
  message.setText(text);
}

void setMessageTextFromCodePage(const CByteString& text, CMessageRecord& message,
                                std::int32_t codePage) {
  const std::int64_t wideRoom = static_cast<std::int64_t>(text.length()) * 2;
  // The wide text has at most wideRoom units, so this limit also keeps the multiplication by 3
  // below within 32 bits. On an early return the message keeps its old text.
  if (wideRoom > INT32_MAX / 3) return;
  ScratchString<CWString> wide(static_cast<std::int32_t>(wideRoom));
  if (!wide.ok()) return;
  codePageToWide(text, wide.text(), codePage);
  // Three bytes hold the UTF-8 of any unit, so the whole text arrives; the message's text
  // grows to take it rather than being cut.
  ScratchString<CByteString> utf8(wide.text().length() * 3);
  if (!utf8.ok()) return;
  utf16ToUtf8(wide.text(), utf8.text());
  message.setText(utf8.text());
}

void setContactGroupFromCodePage(const CByteString& text, CContactRecord& contact,
                                 std::int32_t codePage) {
  // Keeps the UTF-8 size, three bytes per unit, within 32 bits; a longer text leaves the group
  // unchanged.
  if (text.length() > INT32_MAX / 3) return;
  ScratchString<CWString> wide(text.length());
  ScratchString<CByteString> utf8(text.length() * 3);
  if (!wide.ok() || !utf8.ok()) return;
  codePageToWide(text, wide.text(), codePage);
  utf16ToUtf8(wide.text(), utf8.text());
  contact.setGroupName(utf8.text());
}

void messageTextToCodePage(CByteString& dst, const CMessageRecord& message,
                           std::int32_t codePage) {
  const CByteString& text = message.text();
  // One unit per source byte is enough, because UTF-8 decoding yields no more units than bytes.
  ScratchString<CWString> wide(text.length());
  if (!wide.ok()) {
    // Without this, dst would keep its earlier contents and pass for the message's text.
    dst.clear();
    return;
  }
  utf8ToUtf16(text, wide.text());
  wideToCodePage(wide.text(), dst, codePage);
}

void contactNameToWide(CWString& dst, const CContactRecord& contact) {
  utf8ToUtf16(contact.getName(), dst);
}

void contactGroupToCodePage(CByteString& dst, const CContactRecord& contact,
                            std::int32_t codePage) {
  // A group name of up to GROUP_CAPACITY bytes fits here, since each byte yields at most one unit.
  CWStringBuf<CContactRecord::GROUP_CAPACITY> wide;
  utf8ToUtf16(contact.getGroupName(), wide);
  wideToCodePage(wide, dst, codePage);
  dst.terminate();
}

void trimSpaces(const CWString& src, CWString& dst) { trimSpacesOf<CWString, char16_t>(src, dst); }

void trimSpaces(const CByteString& src, CByteString& dst) {
  trimSpacesOf<CByteString, char>(src, dst);
}

void replaceAll(CWString& text, const char16_t* pattern, const char16_t* replacement) {
  const std::int32_t patternLength = unitLength(pattern);
  const std::int32_t replacementLength = unitLength(replacement);
  // An empty pattern would match everywhere without moving i forward.
  if (patternLength == 0) return;
  // Built apart because text is still being read; with the same capacity, the final assign cuts
  // nothing more.
  ScratchString<CWString> result(text.capacity());
  if (!result.ok()) return;
  CWString& out = result.text();
  const char16_t* s = text.data();
  const std::int32_t n = text.length();
  std::int32_t i = 0;
  while (i < n && out.length() < out.capacity()) {
    bool match = i + patternLength <= n;
    for (std::int32_t k = 0; match && k < patternLength; ++k) match = s[i + k] == pattern[k];
    if (match) {
      const std::int32_t room = out.capacity() - out.length();
      // With room for 2 units, a replacement "abcd" contributes "ab" and the loop ends.
      out.appendChars(replacement, replacementLength < room ? replacementLength : room);
      i += patternLength;
    } else {
      out.appendChars(s + i, 1);
      ++i;
    }
  }
  text.assign(out);
}

std::int32_t maxAccountIdLength(std::int32_t protocol) {
  switch (protocol) {
    case PROTOCOL_ICQ: return 20;
    case PROTOCOL_YAHOO: return 87;
    case PROTOCOL_AOL:
    case PROTOCOL_MSN:
    case PROTOCOL_JABBER:
    case PROTOCOL_GOOGLE_TALK: return 320;
    // An unlisted protocol gets this general limit instead of being refused.
    default: return 100;
  }
}

bool isInvalidAccountId(const CByteString& id, bool strict, std::int32_t protocol) {
  const std::int32_t n = id.length();
  // Both limits are inclusive. Strict ids may be one character shorter but must pass the character
  // checks below: "ab1" is accepted, "1ab" is not.
  if (n < (strict ? 3 : 4) || n > maxAccountIdLength(protocol)) return true;
  if (!strict) return false;
  if (!isAsciiLetter(*id.at(0))) return true;
  for (std::int32_t i = 0; i < n; ++i) {
    const char c = *id.at(i);
    if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != ' ') return true;
  }
  return false;
}

bool isInvalidEmail(const CByteString& text) {
  const char* s = text.data();
  const std::int32_t n = text.length();
  const std::int32_t at = text.findChar('@');
  // Requires an '@' with at least one character on each side.
  if (at <= 0 || at + 1 >= n) return true;
  if (s[at - 1] == '.' || s[at + 1] == '.') return true;
  bool dotAfter = false;
  for (std::int32_t i = at + 1; i < n; ++i) {
    if (s[i] == '@') return true;
    if (s[i] == '.' && i >= at + 2) dotAfter = true;
  }
  if (!dotAfter) return true;
  if (!isAsciiLetter(s[n - 1]) && !isAsciiDigit(s[n - 1])) return true;
  // Covers the whole text, so doubled dots are refused before the '@' as well.
  for (std::int32_t i = 0; i < n; ++i) {
    const char c = s[i];
    if (c == '/' || c == '"' || c == '&' || c == ':' || c == '\\') return true;
    if (c == '.' && i + 1 < n && s[i + 1] == '.') return true;
  }
  return false;
}
