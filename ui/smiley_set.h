// CSmileySet: the smiley pictures of one HTML message view and the replacement of typed smiley
// codes in escaped message text by picture tokens.
#pragma once

#include <cstdint>

#include "core/wide_string.h"
#include "platform/types.h"
#include "ui/smiley_tables.h"

class CSmileySet {
 public:
  CSmileySet();
  CSmileySet(const CSmileySet&) = delete;
  CSmileySet& operator=(const CSmileySet&) = delete;
  virtual ~CSmileySet();

  // The bitmap of the picture with exactly this name (searched from the last picture back), or
  // null. The set keeps ownership.
  HBITMAP findBitmap(const CWString& name) const;

  // Text already escaped for the view (escapeHtmlText) with every code of the service's table,
  // then of the common table, replaced by "<img src = Name>". A code is never matched across
  // the edge of an entity that the escape put in, so "<)" stays an escaped "<" and ")".
  // Answers a new heap string (free with delete), or null when out of memory.
  static CWString* substitute(const CWString& text, std::int32_t service);

 private:
  struct CPictureEntry {
    CWStringBuf<32> name;
    HBITMAP bitmap = nullptr;
  };

  CPictureEntry pictures[SMILEY_PICTURE_COUNT];
};
