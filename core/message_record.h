// CMessageRecord: one message or notice, and the event record of message events. Its text is a
// heap string that grows to whatever is set, so a message is never cut; the peer is an embedded
// contact record.
#pragma once

#include <cstdint>

#include "core/byte_string.h"
#include "core/contact_record.h"
#include "core/date_time.h"
#include "core/protocol_record.h"

class CMessageRecord : public CProtocolRecord {
 public:
  static constexpr std::int32_t INITIAL_TEXT_CAPACITY = 1500;

  CMessageRecord();
  // The protocol is the peer's; the embedded contact is assigned, so its event code is 0.
  explicit CMessageRecord(const CContactRecord& peer);
  // Copies every field, protocol and event code included, into a text of its own.
  CMessageRecord(const CMessageRecord& other);
  // Takes everything but the protocol, which the target keeps.
  CMessageRecord& operator=(const CMessageRecord& other) {
    assign(other);
    return *this;
  }
  ~CMessageRecord();

  void assign(const CMessageRecord& other);

  // The text is copied whole; a longer text than the capacity replaces the heap string by one
  // of exactly that length.
  void setText(const CByteString& value);
  // A writable alias of the text: writes change it within its current capacity. Valid until
  // the next setText or the record's end.
  CByteString getText();
  const CByteString& text() const;
  void clearText() { setText(CByteString()); }

  void setContact(const CContactRecord& peer) { contact.assign(peer); }
  CContactRecord& getContact() { return contact; }
  const CContactRecord& getContact() const { return contact; }

  void setCodePage(std::int32_t value) { codePage = value; }
  std::int32_t getCodePage() const { return codePage; }
  // 0 means the information icon.
  void setMessageBoxFlags(std::int32_t value) { messageBoxFlags = value; }
  std::int32_t getMessageBoxFlags() const { return messageBoxFlags; }

  void setTimestamp(const CDateTime& value) { timestamp.assign(value); }
  void getTimestamp(CDateTime& out) const { out.assign(timestamp); }
  void setTimestampNow() { timestamp.now(); }

 private:
  bool ensureText();

  std::int32_t codePage = 0;
  CByteString* textHeap = nullptr;
  std::int32_t messageBoxFlags = 0;
  CContactRecord contact;
  CDateTime timestamp;
};
