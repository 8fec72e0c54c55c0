// CProbeSink: the event sink of vux-probe. It writes one JSON object per line for every event
// the hub dispatches and for every sink call that is not an event, and flushes each line at
// once, so a driving test can read the session's progress as it happens.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "ui/protocol_event_sink.h"

class CByteString;
class CWString;

class CProbeSink : public CProtocolEventSink {
 public:
  explicit CProbeSink(std::ostream& output) : out(output) {}

  void onEventDispatched(CProtocolRecord& record) override;

  // Events are written by onEventDispatched; the operations themselves add nothing.
  void onLog(CLogRecord&) override {}
  void onContactAdded(CContactRecord&) override {}
  void onContactRemoved(CContactRecord&) override {}
  void onMessageReceived(CMessageRecord&) override {}
  void onContactStatusChanged(CContactRecord&) override {}
  void onProtocolDisconnected(CContactRecord&) override {}
  void onConnectionLost(CContactRecord&) override {}
  void onProtocolConnected(CContactRecord&) override {}
  void showInfoMessage(CMessageRecord&) override {}
  void onAuthorizationRequest(CContactRecord&) override {}
  void onContactRenamed(CContactRecord&) override {}
  void onGroupAdded(CContactRecord&) override {}
  void onContactBlocked(CContactRecord&) override {}
  void onContactAllowed(CContactRecord&) override {}
  void onAccountIncomplete(CConInfo&) override {}
  void showAlreadyInListMessage(CContactRecord&) override {}
  void showAddContactFailedMessage(CContactRecord&) override {}
  void showConnectionLostReport(CMessageRecord&) override {}
  void showSignedInElsewhereMessage(std::int32_t) override {}
  void showMissedMessagesMessage(CContactRecord&) override {}
  void onStatusTextChanged(CContactRecord&) override {}

  void onProtocolConnecting(CConInfo& account) override;
  void showAuthorizationFailedReport(CContactRecord& record) override;
  void showNetworkErrorReport() override;

  // One line {"error":text}; the driver reports bad input lines through it.
  void writeError(const std::string& text);

  // The enumerator's name of an event code; empty for a value that is no event.
  static const char* eventName(std::int32_t code);

 private:
  void writeLine(const std::string& json);

  std::ostream& out;
};

// UTF-8 text of a string of bytes, with every byte sequence that is not UTF-8 replaced, so the
// output always stays valid JSON.
std::string probeText(const CByteString& bytes);
std::string probeText(const CWString& units);
