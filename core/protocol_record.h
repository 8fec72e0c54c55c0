// CProtocolRecord: what every record carries, so that any record can travel as an event to
// CSessionHub::dispatchEvent: the service it belongs to and, while it travels, what happened.
#pragma once

#include <cstdint>

class CProtocolRecord {
 public:
  CProtocolRecord() = default;
  explicit CProtocolRecord(std::int32_t protocolId) : protocol(protocolId) {}

  void setProtocol(std::int32_t protocolId) { protocol = protocolId; }
  std::int32_t getProtocol() const { return protocol; }
  void setEventCode(std::int32_t code) { eventCode = code; }
  std::int32_t getEventCode() const { return eventCode; }

 protected:
  CProtocolRecord(const CProtocolRecord&) = default;
  CProtocolRecord& operator=(const CProtocolRecord&) = default;
  ~CProtocolRecord() = default;

  std::int32_t protocol = 0;
  std::int32_t eventCode = 0;
};
