// CApplicationEventSink: the user interface's side of the session hub. It shows the message
// boxes and error reports that events call for itself and forwards the rest to the
// application's handlers. Boxes have no owner window and the program's caption.
#pragma once

#include <cstdint>

#include "core/wide_string.h"
#include "ui/protocol_event_sink.h"

class CApplication;
class CErrorReport;

class CApplicationEventSink : public CProtocolEventSink {
 public:
  static constexpr std::int32_t CAPTION_CAPACITY = 30;
  static constexpr std::int32_t STRING_ACCOUNT_INCOMPLETE_BEFORE = 40227;
  static constexpr std::int32_t STRING_ACCOUNT_INCOMPLETE_AFTER = 40228;
  static constexpr std::int32_t STRING_AUTHORIZATION_FAILED_BEFORE = 40128;
  static constexpr std::int32_t STRING_AUTHORIZATION_FAILED_AFTER = 40129;
  static constexpr std::int32_t STRING_ALREADY_LISTED = 40153;
  static constexpr std::int32_t STRING_ADD_FAILED = 40121;
  static constexpr std::int32_t STRING_CONNECTION_LOST_BEFORE = 40126;
  static constexpr std::int32_t STRING_CONNECTION_LOST_AFTER = 40127;
  static constexpr std::int32_t STRING_SIGNED_IN_ELSEWHERE_BEFORE = 40133;
  static constexpr std::int32_t STRING_SIGNED_IN_ELSEWHERE_AFTER = 40132;
  static constexpr std::int32_t STRING_MISSED_MESSAGES_BEFORE = 40170;
  static constexpr std::int32_t STRING_MISSED_MESSAGES_AFTER = 40172;
  static constexpr std::int32_t STRING_NETWORK_ERROR = 40259;

  explicit CApplicationEventSink(CApplication* owner);

  void onLog(CLogRecord& record) override;
  void onContactAdded(CContactRecord& record) override;
  void onContactRemoved(CContactRecord& record) override;
  void onMessageReceived(CMessageRecord& record) override;
  void onContactStatusChanged(CContactRecord& record) override;
  void onProtocolDisconnected(CContactRecord& record) override;
  void onConnectionLost(CContactRecord& record) override;
  void onProtocolConnected(CContactRecord& record) override;
  void showInfoMessage(CMessageRecord& record) override;
  void onAuthorizationRequest(CContactRecord& record) override;
  void onContactRenamed(CContactRecord& record) override;
  void onGroupAdded(CContactRecord& record) override;
  void onContactBlocked(CContactRecord& record) override;
  void onContactAllowed(CContactRecord& record) override;
  void onAccountIncomplete(CConInfo& account) override;
  void showAlreadyInListMessage(CContactRecord& record) override;
  void showAddContactFailedMessage(CContactRecord& record) override;
  void showConnectionLostReport(CMessageRecord& record) override;
  void showSignedInElsewhereMessage(std::int32_t protocol) override;
  void showMissedMessagesMessage(CContactRecord& record) override;
  void onStatusTextChanged(CContactRecord& record) override;
  void onProtocolConnecting(CConInfo& account) override;
  void showAuthorizationFailedReport(CContactRecord& record) override;
  void showNetworkErrorReport() override;

  // True only while the user interface changes one service's status at the user's request.
  void setInteractive(bool on) { interactive = on; }
  bool isInteractive() const { return interactive; }
  CApplication* application() const { return owner; }
  // Null drops every forwarded event from now on.
  void setOwner(CApplication* application) { owner = application; }

  // "ICQ", "AOL", "MSN", "Yahoo!", "Jabber", "Google Talk", else "UNKNOWN".
  static CWString protocolDisplayName(std::int32_t protocol);
  // A box without owner with the program's caption; the button chosen.
  static int showMessageBox(const CWString& text, std::int32_t style);
  // The error details dialog over the report, on the main window's modal window stack.
  void runErrorReport(const CErrorReport& report);

 private:
  bool interactive = false;
  CApplication* owner;
};
