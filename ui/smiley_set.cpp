/*
 * Replaces typed smiley codes in escaped message text by picture tokens and looks up the bitmap
 * for a picture's name. substitute copies the text into a growing buffer and runs the service's
 * table over it, then the common one, pair after pair, skipping matches that would cut an entity.
 * The escaped codes and tokens are prepared once and shared by later calls; a table that could not
 * be prepared is worked out pair by pair instead. The token carries the same name that findBitmap
 * searches for, which ties the two halves together.
 */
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
    // Replacing the 3 units of ":-)" at position 4 of a 10-unit text by the 23 units of "<img src
    // = AmusedSmile>" gives 30 units; the 3-unit tail moves from 7 to 27.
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
    // An empty code would match at every position and keep replaceAll from ending.
    if (n == 0) return -1;
    const char16_t* code = needle.data();
    const char16_t first = code[0];
    const std::size_t restBytes = sizeof(char16_t) * static_cast<std::size_t>(n - 1);
    for (std::int32_t i = from; i + n <= length; ++i) {
      if (units[i] == first && std::memcmp(units + i + 1, code + 1, restBytes) == 0) return i;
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
    // Half as much again plus 16 spares a reallocation for each token: 100 units get room for 166.
    // Near the limit just the needed size is taken.
    const std::int64_t want = static_cast<std::int64_t>(n) + n / 2 + 16;
    const std::int32_t size = want > MAX_UNITS ? n : static_cast<std::int32_t>(want);
    char16_t* grown = new (std::nothrow) char16_t[static_cast<std::size_t>(size)];
    // The old buffer is still in place here, so a failed growth leaves the text unchanged.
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

void makeToken(const CSmileyCode& pair, CWString& token) {
  // A pair without a picture keeps an empty token, so its code is deleted from the text. The
  // longest names have 15 units, making a token of 27, well within the 48 its callers provide.
  token.clear();
  if (const CSmileyPicture* picture = smileyPicture(pair.picture)) {
    token.assign(u"<img src = "_ws);
    token.append(CWString::fromCString(picture->name));
    token.append(u">"_ws);
  }
}

// Replaces every occurrence of the escaped code that does not cut an entity. False when out of
// memory.
bool replaceAll(CGrowingText& text, const CWString& code, const CWString& token) {
  std::int32_t at = text.find(code, 0);
  while (at >= 0) {
    // Taken anew on each pass, because replace changes the text and may move it to another buffer.
    const CWString current = text.view();
    // In "&lt;)" the code ";)" is found at 3, but its first unit belongs to the entity, so it is
    // no wink. The search then moves on by one unit only, to catch an overlapping match.
    if (isInsideEntity(current, at) || isInsideEntity(current, at + code.length())) {
      at = text.find(code, at + 1);
      continue;
    }
    if (!text.replace(at, code.length(), token.data(), token.length())) return false;
    // The search goes on behind the token. An empty token leaves it at the same place, where the
    // next code may now stand.
    at = text.find(code, at + token.length());
  }
  return true;
}

// One table's codes escaped and its tokens built, once for the whole run of the program.
struct CPreparedPair {
  CWString* code = nullptr;
  CWStringBuf<48> token;
};

class CPreparedTables {
 public:
  CPreparedTables() {
    add(commonSmileyTable());
    // With the common table these five fill the six slots. Google Talk needs none, as it uses the
    // MSN table and find compares the address of the pairs.
    for (std::int32_t protocol : {PROTOCOL_ICQ, PROTOCOL_AOL, PROTOCOL_MSN, PROTOCOL_YAHOO,
                                  PROTOCOL_JABBER}) {
      add(smileyTableFor(protocol));
    }
  }
  CPreparedTables(const CPreparedTables&) = delete;
  CPreparedTables& operator=(const CPreparedTables&) = delete;
  ~CPreparedTables() {
    for (CEntry& entry : entries) release(entry);
  }

  // The prepared pairs of the table, or null when it could not be prepared.
  const CPreparedPair* find(const CSmileyTable& table) const {
    // The empty table of an unknown service yields null, and the caller's fallback loop then runs
    // zero times.
    for (const CEntry& entry : entries) {
      if (entry.table == table.pairs && entry.count == table.count) return entry.prepared;
    }
    return nullptr;
  }

 private:
  struct CEntry {
    const CSmileyCode* table = nullptr;
    std::int32_t count = 0;
    CPreparedPair* prepared = nullptr;
  };

  void add(const CSmileyTable& table) {
    if (used == TABLE_SLOTS || table.pairs == nullptr || table.count <= 0) return;
    CEntry& entry = entries[used];
    entry.prepared = new (std::nothrow) CPreparedPair[static_cast<std::size_t>(table.count)];
    if (entry.prepared == nullptr) return;
    // Set before the loop so that release can walk the whole array after a failure; codes not
    // reached are null, which delete accepts.
    entry.count = table.count;
    for (std::int32_t p = 0; p < table.count; ++p) {
      CPreparedPair& pair = entry.prepared[p];
      pair.code = escapeHtmlText(CWString::fromCString(table.pairs[p].code));
      if (pair.code == nullptr) {
        release(entry);
        return;
      }
      makeToken(table.pairs[p], pair.token);
    }
    // The entry is listed only once complete. After a failure the slot stays free for the next
    // table.
    entry.table = table.pairs;
    ++used;
  }

  static void release(CEntry& entry) {
    if (entry.prepared != nullptr) {
      for (std::int32_t p = 0; p < entry.count; ++p) delete entry.prepared[p].code;
    }
    delete[] entry.prepared;
    entry = CEntry();
  }

  static constexpr std::int32_t TABLE_SLOTS = 6;
  CEntry entries[TABLE_SLOTS];
  std::int32_t used = 0;
};

const CPreparedTables& preparedTables() {
  // Built on the first call and kept until the program ends.
  static const CPreparedTables tables;
  return tables;
}

// Replaces every occurrence of each pair's escaped code, pair after pair. False when out of
// memory.
bool substituteTable(CGrowingText& text, const CSmileyTable& table) {
  if (const CPreparedPair* prepared = preparedTables().find(table)) {
    for (std::int32_t p = 0; p < table.count; ++p) {
      if (!replaceAll(text, *prepared[p].code, prepared[p].token)) return false;
    }
    return true;
  }
  // Does the same work with a temporary code and token for each pair, so a failed preparation
  // costs time but not the replacement.
  for (std::int32_t p = 0; p < table.count; ++p) {
    CWString* code = escapeHtmlText(CWString::fromCString(table.pairs[p].code));
    if (code == nullptr) return false;
    CWStringBuf<48> token;
    makeToken(table.pairs[p], token);
    const bool ok = replaceAll(text, *code, token);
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
  // Null means either an unknown name or a bitmap that failed to load.
  for (std::int32_t i = SMILEY_PICTURE_COUNT - 1; i >= 0; --i) {
    if (pictures[i].name.compare(name) == 0) return pictures[i].bitmap;
  }
  return nullptr;
}

CWString* CSmileySet::substitute(const CWString& text, std::int32_t service) {
  CGrowingText work;
  if (!work.assign(text.data(), text.length())) return nullptr;
  // The service's table goes first and so decides shared codes: "8-)" is SMILEY_HELLO for ICQ,
  // although the common table has it as SMILEY_THOUGHTFUL.
  if (!substituteTable(work, smileyTableFor(service))) return nullptr;
  if (!substituteTable(work, commonSmileyTable())) return nullptr;
  return work.toHeap();
}
