#include "ui/smiley_set.h"

#include <cstring>
#include <new>

#include "core/process_globals.h"
#include "core/session_codes.h"
#include "platform/gdi/gdi.h"
#include "ui/html_text_escape.h"

namespace {

// Text grows by at most a token per two units; beyond this the substitution stops growing it.
constexpr std::int64_t MAX_UNITS = 0x7FFFFFF0 / 2;

// The text being worked on: a buffer of units that grows as tokens replace codes.
class CGrowingText {
 public:
  CGrowingText() = default;
  CGrowingText(const CGrowingText&) = delete;
  CGrowingText& operator=(const CGrowingText&) = delete;
  ~CGrowingText() { delete[] units; }

  bool assign(const char16_t* from, std::int32_t n) {
    if (!reserve(n)) return false;
    if (n > 0) std::memcpy(units, from, sizeof(char16_t) * static_cast<std::size_t>(n));
    length = n;
    return true;
  }

  // Replaces n units at pos by m units of with.
  bool replace(std::int32_t pos, std::int32_t n, const char16_t* with, std::int32_t m) {
    const std::int64_t grown = static_cast<std::int64_t>(length) - n + m;
    if (grown > MAX_UNITS || !reserve(static_cast<std::int32_t>(grown))) return false;
    std::memmove(units + pos + m, units + pos + n,
                 sizeof(char16_t) * static_cast<std::size_t>(length - pos - n));
    if (m > 0) std::memcpy(units + pos, with, sizeof(char16_t) * static_cast<std::size_t>(m));
    length = static_cast<std::int32_t>(grown);
    return true;
  }

  std::int32_t find(const CWString& needle, std::int32_t from) const {
    const std::int32_t n = needle.length();
    if (n == 0) return -1;
    for (std::int32_t i = from; i + n <= length; ++i) {
      if (std::memcmp(units + i, needle.data(), sizeof(char16_t) * static_cast<std::size_t>(n)) ==
          0) {
        return i;
      }
    }
    return -1;
  }

  CWString view() const { return CWString::fromChars(units, length); }

  CWString* toHeap() const {
    CWString* out = newWString(length);
    if (out != nullptr) out->copyToHeap(view());
    return out;
  }

 private:
  bool reserve(std::int32_t n) {
    if (n <= room) return true;
    const std::int64_t want = static_cast<std::int64_t>(n) + n / 2 + 16;
    const std::int32_t size = want > MAX_UNITS ? n : static_cast<std::int32_t>(want);
    char16_t* grown = new (std::nothrow) char16_t[static_cast<std::size_t>(size)];
    if (grown == nullptr) return false;
    if (length > 0) std::memcpy(grown, units, sizeof(char16_t) * static_cast<std::size_t>(length));
    delete[] units;
    units = grown;
    room = size;
    return true;
  }

  char16_t* units = nullptr;
  std::int32_t length = 0;
  std::int32_t room = 0;
};

// Replaces every occurrence of each pair's escaped code, pair after pair. False when out of
// memory.
bool substituteTable(CGrowingText& text, const CSmileyTable& table) {
  for (std::int32_t p = 0; p < table.count; ++p) {
    const CSmileyCode& pair = table.pairs[p];
    CWString* code = escapeHtmlText(CWString::fromCString(pair.code));
    if (code == nullptr) return false;
    CWStringBuf<48> token;
    if (const CSmileyPicture* picture = smileyPicture(pair.picture)) {
      token.assign(u"<img src = "_ws);
      token.append(CWString::fromCString(picture->name));
      token.append(u">"_ws);
    }

    bool ok = true;
    std::int32_t at = text.find(*code, 0);
    while (at >= 0) {
      const CWString current = text.view();
      if (isInsideEntity(current, at) || isInsideEntity(current, at + code->length())) {
        at = text.find(*code, at + 1);
        continue;
      }
      if (!text.replace(at, code->length(), token.data(), token.length())) {
        ok = false;
        break;
      }
      at = text.find(*code, at + token.length());
    }
    delete code;
    if (!ok) return false;
  }
  return true;
}

}  // namespace

CSmileySet::CSmileySet() {
  const HINSTANCE instance = appInstanceHandle();
  for (std::int32_t i = 0; i < SMILEY_PICTURE_COUNT; ++i) {
    const CSmileyPicture* picture = smileyPicture(i);
    pictures[i].name.assign(CWString::fromCString(picture->name));
    pictures[i].bitmap = LoadBitmapW(instance, MAKEINTRESOURCEW(picture->bitmapId));
  }
}

CSmileySet::~CSmileySet() {
  for (CPictureEntry& entry : pictures) {
    if (entry.bitmap != nullptr) DeleteObject(entry.bitmap);
    entry.bitmap = nullptr;
  }
}

HBITMAP CSmileySet::findBitmap(const CWString& name) const {
  for (std::int32_t i = SMILEY_PICTURE_COUNT - 1; i >= 0; --i) {
    if (pictures[i].name.compare(name) == 0) return pictures[i].bitmap;
  }
  return nullptr;
}

CWString* CSmileySet::substitute(const CWString& text, std::int32_t service) {
  CGrowingText work;
  if (!work.assign(text.data(), text.length())) return nullptr;
  if (!substituteTable(work, smileyTableFor(service))) return nullptr;
  if (!substituteTable(work, commonSmileyTable())) return nullptr;
  return work.toHeap();
}
