// CQuietEventSink: an event sink that lets every event pass without doing anything. Sinks that
// watch the dispatch as a whole (onEventDispatched) or only a few events derive from it and
// override what they need.
#pragma once

#include <cstdint>

#include "ui/protocol_event_sink.h"

class CQuietEventSink : public CProtocolEventSink {
 public:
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
  void onProtocolConnecting(CConInfo&) override {}
  void showAuthorizationFailedReport(CContactRecord&) override {}
  void showNetworkErrorReport() override {}
};
