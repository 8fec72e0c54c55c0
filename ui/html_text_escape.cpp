#include "ui/html_text_escape.h"

#include <cstring>

namespace {

// The longest entity the escape inserts, "&nbsp;".
constexpr std::int32_t LONGEST_ENTITY = 6;

const char16_t* replacementFor(char16_t unit) {
  switch (unit) {
    case u'&': return u"&amp;";
    case u'<': return u"&#60;";
    case u'>': return u"&#62;";
    case u' ': return u"&nbsp; ";
    case u'\n': return u"<br>";
    default: return nullptr;
  }
}

std::int32_t unitLength(const char16_t* text) {
  std::int32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace

CWString* escapeHtmlText(const CWString& text) {
  // The rules never produce a unit that a later rule replaces except "&" (rule 1 runs first,
  // and the entities of rules 2 to 4 are not escaped again), so one pass gives the same text as
  // the five passes in order.
  std::int64_t size = 0;
  for (std::int32_t i = 0; i < text.length(); ++i) {
    const char16_t* r = replacementFor(*text.at(i));
    size += r != nullptr ? unitLength(r) : 1;
  }
  if (size > 0x7FFFFFF0) return nullptr;
  CWString* out = newWString(static_cast<std::int32_t>(size));
  if (out == nullptr) return nullptr;
  char16_t* dst = out->data();
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < text.length(); ++i) {
    const char16_t unit = *text.at(i);
    const char16_t* r = replacementFor(unit);
    if (r == nullptr) {
      dst[n++] = unit;
    } else {
      const std::int32_t rn = unitLength(r);
      std::memcpy(dst + n, r, sizeof(char16_t) * static_cast<std::size_t>(rn));
      n += rn;
    }
  }
  // A heap string takes its length from a copy; this one copies onto itself.
  out->copyToHeap(CWString::fromChars(dst, n));
  return out;
}

bool isInsideEntity(const CWString& escaped, std::int32_t pos) {
  if (pos <= 0 || pos >= escaped.length()) return false;
  const char16_t* units = escaped.data();
  // Look back for the "&" that would start an entity covering pos; a ";" met first means pos
  // lies after the end of any entity.
  for (std::int32_t i = pos - 1; i >= 0 && i >= pos - (LONGEST_ENTITY - 1); --i) {
    if (units[i] == u';') return false;
    if (units[i] == u'&') {
      for (std::int32_t j = pos; j < escaped.length() && j < i + LONGEST_ENTITY; ++j) {
        if (units[j] == u';') return true;
      }
      return false;
    }
  }
  return false;
}
