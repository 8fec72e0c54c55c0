// CLogRecord: one diagnostic line, made for the record whose protocol it concerns.
#pragma once

#include <cstdint>

#include "core/byte_string.h"
#include "core/contact_record.h"
#include "core/protocol_record.h"

// Carries one log text through the event path as a CProtocolRecord. The protocol is copied from
// the owner once, at construction, and is 0 without an owner; getOwner returns the borrowed
// pointer, so the owner must outlive its use.
class CLogRecord : public CProtocolRecord {
 public:
  static constexpr std::int32_t TEXT_CAPACITY = 1700;

  explicit CLogRecord(CContactRecord* ownerRecord)
      : CProtocolRecord(ownerRecord != nullptr ? ownerRecord->getProtocol() : 0),
        owner(ownerRecord) {}
  CLogRecord(const CLogRecord&) = delete;
  CLogRecord& operator=(const CLogRecord&) = delete;
  ~CLogRecord() { owner = nullptr; }

  void setText(const CByteString& value) { text.assign(value); }
  const CByteString& getText() const { return text; }
  CContactRecord* getOwner() const { return owner; }

 private:
  CByteStringBuf<TEXT_CAPACITY> text;
  CContactRecord* owner;
};
