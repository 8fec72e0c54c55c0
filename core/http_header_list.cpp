/*
 * Builds the header fields one pair at a time: the name and value go into a pending pair, and
 * commitPending moves its pointer into the list. Lookups by index or name see committed pairs
 * only. The list owns both kinds, and clear frees them.
 */
#include "core/http_header_list.h"

CHttpHeaderList::~CHttpHeaderList() { clear(); }

CHttpHeader& CHttpHeaderList::pendingPair() {
  // Created on first use, so setting a name twice before the commit overwrites the same pair.
  if (pending == nullptr) pending = new CHttpHeader;
  return *pending;
}

void CHttpHeaderList::setPendingName(const CByteString& text) { pendingPair().name.assign(text); }

void CHttpHeaderList::setPendingValue(const CByteString& text) { pendingPair().value.assign(text); }

void CHttpHeaderList::commitPending() {
  if (pending == nullptr) return;
  pairs.append(pending);
  pending = nullptr;
}

std::int32_t CHttpHeaderList::indexOf(const CByteString& name) const {
  for (std::int32_t i = 0; i <= pairs.top(); ++i) {
    CHttpHeader* const* pair = pairs.cell(i);
    if (pair != nullptr && *pair != nullptr && (*pair)->name.compare(name) == 0) return i;
  }
  return -1;
}

CByteString CHttpHeaderList::valueAt(std::int32_t index) const {
  CHttpHeader* const* pair = pairs.cell(index);
  CByteString view;
  if (pair != nullptr && *pair != nullptr) {
    view.initViewOf((*pair)->value);
  } else {
    view.initEmptyView();
  }
  return view;
}

// The reference points into the stored pair and dies with clear; a missing pair gives a static
// empty name instead.
const CByteString& CHttpHeaderList::nameAt(std::int32_t index) const {
  static const CByteStringBuf<1> none;
  CHttpHeader* const* pair = pairs.cell(index);
  if (pair != nullptr && *pair != nullptr) return (*pair)->name;
  return none;
}

void CHttpHeaderList::clear() {
  for (std::int32_t i = 0; i <= pairs.top(); ++i) {
    CHttpHeader** pair = pairs.cell(i);
    if (pair != nullptr) {
      delete *pair;
      *pair = nullptr;
    }
  }
  pairs.resize(0);
  delete pending;
  pending = nullptr;
}
