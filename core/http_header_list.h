// The header fields of one HTTP response.
#pragma once

#include <cstdint>

#include "core/byte_string.h"
#include "core/pointer_array.h"
#include "core/string_scanner.h"

// Both buffers are part of the pair, so each field takes over 2000 bytes however short its text;
// pairs are therefore created on the heap.
struct CHttpHeader {
  CByteStringBuf<1000> name;
  CByteStringBuf<1000> value;
};

class CHttpHeaderList : public virtual CStringScanner {
 public:
  CHttpHeaderList() = default;
  CHttpHeaderList(const CHttpHeaderList&) = delete;
  CHttpHeaderList& operator=(const CHttpHeaderList&) = delete;
  ~CHttpHeaderList();

  void setPendingName(const CByteString& text);
  void setPendingValue(const CByteString& text);
  // Hands the pending pair to the list; without one it does nothing, so a second call adds no
  // entry.
  void commitPending();
  // Exact match of length and bytes: upper and lower case differ.
  std::int32_t indexOf(const CByteString& name) const;
  CByteString valueAt(std::int32_t index) const;
  std::int32_t getCount() const { return pairs.top() + 1; }
  const CByteString& nameAt(std::int32_t index) const;
  void clear();

 private:
  CHttpHeader& pendingPair();

  CPointerArray<CHttpHeader*> pairs;
  // Null between a commit and the next setPending call.
  CHttpHeader* pending = nullptr;
};
