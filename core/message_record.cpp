/*
 * Manages a message's heap text alongside its plain fields. The constructors allocate the text and
 * setText replaces the string when a longer value arrives. The pointer may be null after a failed
 * allocation, so writers go through ensureText, which tries again, while text() falls back to a
 * shared empty string.
 */
#include "core/message_record.h"

CMessageRecord::CMessageRecord() : textHeap(newByteString(INITIAL_TEXT_CAPACITY)) {}

CMessageRecord::CMessageRecord(const CContactRecord& peer)
    : CProtocolRecord(peer.getProtocol()), textHeap(newByteString(INITIAL_TEXT_CAPACITY)) {
  contact.assign(peer);
}

CMessageRecord::CMessageRecord(const CMessageRecord& other)
    : CProtocolRecord(other.protocol),
      codePage(other.codePage),
      textHeap(newByteString(other.textHeap != nullptr ? other.textHeap->capacity()
                                                       : INITIAL_TEXT_CAPACITY)),
      messageBoxFlags(other.messageBoxFlags),
      contact(other.contact),
      timestamp(other.timestamp) {
  // The base class owns eventCode, so it cannot stand in the initializer list. The contact's code
  // is set explicitly to match the source.
  eventCode = other.eventCode;
  contact.setEventCode(other.contact.getEventCode());
  setText(other.text());
}

CMessageRecord::~CMessageRecord() { delete textHeap; }

void CMessageRecord::assign(const CMessageRecord& other) {
  if (this == &other) return;
  eventCode = other.eventCode;
  messageBoxFlags = other.messageBoxFlags;
  setText(other.text());
  contact.assign(other.contact);
  timestamp.assign(other.timestamp);
  codePage = other.codePage;
}

bool CMessageRecord::ensureText() {
  if (textHeap == nullptr) textHeap = newByteString(INITIAL_TEXT_CAPACITY);
  return textHeap != nullptr;
}

void CMessageRecord::setText(const CByteString& value) {
  if (!ensureText()) return;
  // The string grows but does not shrink: after a 2000-byte text, a 10-byte one reuses the same
  // 2000-byte string.
  if (value.length() > textHeap->capacity()) {
    CByteString* grown = newByteString(value.length());
    if (grown == nullptr) return;  // the old text stays rather than a cut one
    delete textHeap;
    textHeap = grown;
  }
  textHeap->copyToHeap(value);
}

CByteString CMessageRecord::getText() {
  if (!ensureText()) return CByteString();
  return CByteString::aliasOf(*textHeap);
}

const CByteString& CMessageRecord::text() const {
  static const CByteString empty;
  return textHeap != nullptr ? *textHeap : empty;
}
