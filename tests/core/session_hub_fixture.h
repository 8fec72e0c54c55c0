// The session hub under test: a real hub with a real settings store in a folder of its own,
// scripted sessions for every service, and a sink that records each operation the hub calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/con_info.h"
#include "core/contact_record.h"
#include "core/log_record.h"
#include "core/message_record.h"
#include "core/session_hub.h"
#include "core/settings.h"
#include "platform/user/clock.h"
#include "tests/core/scripted_session.h"
#include "tests/core/temp_config_home.h"
#include "ui/protocol_event_sink.h"

// Turns a code into its name so that failed expectations can be read. A code without a case here
// is written as a number, for example #13, so expected lines must use that form until a case is
// added.
inline std::string eventLabel(std::int32_t code) {
  switch (code) {
    case EVENT_CONTACT_ADDED: return "EVENT_CONTACT_ADDED";
    case EVENT_CONNECTION_LOST: return "EVENT_CONNECTION_LOST";
    case EVENT_CONNECTED: return "EVENT_CONNECTED";
    case EVENT_DISCONNECTED: return "EVENT_DISCONNECTED";
    case EVENT_AUTHORIZATION_REQUEST: return "EVENT_AUTHORIZATION_REQUEST";
    case EVENT_ACCOUNT_INCOMPLETE: return "EVENT_ACCOUNT_INCOMPLETE";
    case EVENT_SEND_EMPTY_TEXT: return "EVENT_SEND_EMPTY_TEXT";
    case EVENT_SEND_NO_RECIPIENT: return "EVENT_SEND_NO_RECIPIENT";
    case EVENT_ADD_CONTACT_INVALID: return "EVENT_ADD_CONTACT_INVALID";
    case EVENT_REMOVE_CONTACT_INVALID: return "EVENT_REMOVE_CONTACT_INVALID";
    case EVENT_RENAME_CONTACT_NO_ID: return "EVENT_RENAME_CONTACT_NO_ID";
    case EVENT_RENAME_CONTACT_NO_NAME: return "EVENT_RENAME_CONTACT_NO_NAME";
    case EVENT_CONNECTION_LOST_NOTICE: return "EVENT_CONNECTION_LOST_NOTICE";
    case EVENT_SIGNED_IN_ELSEWHERE: return "EVENT_SIGNED_IN_ELSEWHERE";
    default: return "#" + std::to_string(code);
  }
}

// Each call as "operation protocol [event]"; the event is named when the record carries one.
class RecordingSink : public CProtocolEventSink {
 public:
  // Full lines with protocol and event, for tests that check what an operation was given.
  std::vector<std::string> calls;
  // The bare operation names for the same calls, for tests that check just which operations ran
  // and in what order.
  std::vector<std::string> ops;
  // Events seen by onEventDispatched, kept apart because they are also reported when no user
  // interface operation follows.
  std::vector<std::string> dispatched;
  // Runs once, inside the next operation that carries a session's event, as a dialog's nested
  // loop would.
  std::function<void()> duringNextEvent;

  // Returns the lines since the last take and empties the list. The bare names are dropped too,
  // since both lists describe the same calls; the dispatched events stay.
  std::vector<std::string> take() {
    ops.clear();
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }
  // The counterpart of take: it returns the names and drops the full lines, so a test can use one
  // of the two for a given step, not both.
  std::vector<std::string> takeOps() {
    calls.clear();
    std::vector<std::string> out;
    out.swap(ops);
    return out;
  }
  std::vector<std::string> takeDispatched() {
    std::vector<std::string> out;
    out.swap(dispatched);
    return out;
  }

  void onEventDispatched(CProtocolRecord& r) override {
    dispatched.push_back(std::to_string(r.getProtocol()) + " " + eventLabel(r.getEventCode()));
  }
  // Adds a name but no full line, so a log event shows up in takeOps and not in take.
  void onLog(CLogRecord&) override { ops.push_back("onLog"); }
  void onContactAdded(CContactRecord& r) override { event("onContactAdded", r); }
  void onContactRemoved(CContactRecord& r) override { event("onContactRemoved", r); }
  void onMessageReceived(CMessageRecord& r) override { event("onMessageReceived", r); }
  void onContactStatusChanged(CContactRecord& r) override { event("onContactStatusChanged", r); }
  void onProtocolDisconnected(CContactRecord& r) override { event("onProtocolDisconnected", r); }
  void onConnectionLost(CContactRecord& r) override { event("onConnectionLost", r); }
  void onProtocolConnected(CContactRecord& r) override { event("onProtocolConnected", r); }
  void showInfoMessage(CMessageRecord& r) override { event("showInfoMessage", r); }
  void onAuthorizationRequest(CContactRecord& r) override { event("onAuthorizationRequest", r); }
  void onContactRenamed(CContactRecord& r) override { event("onContactRenamed", r); }
  void onGroupAdded(CContactRecord& r) override { event("onGroupAdded", r); }
  void onContactBlocked(CContactRecord& r) override { event("onContactBlocked", r); }
  void onContactAllowed(CContactRecord& r) override { event("onContactAllowed", r); }
  void onAccountIncomplete(CConInfo& r) override { event("onAccountIncomplete", r); }
  void showAlreadyInListMessage(CContactRecord& r) override { event("showAlreadyInListMessage", r); }
  void showAddContactFailedMessage(CContactRecord& r) override { event("showAddContactFailedMessage", r); }
  void showConnectionLostReport(CMessageRecord& r) override { event("showConnectionLostReport", r); }
  // This operation is given a protocol number and no record, so it writes its lines itself and
  // does not run duringNextEvent.
  void showSignedInElsewhereMessage(std::int32_t protocol) override {
    ops.push_back("showSignedInElsewhereMessage");
    calls.push_back("showSignedInElsewhereMessage " + std::to_string(protocol));
  }
  void showMissedMessagesMessage(CContactRecord& r) override { event("showMissedMessagesMessage", r); }
  void onStatusTextChanged(CContactRecord& r) override { event("onStatusTextChanged", r); }
  void onProtocolConnecting(CConInfo& r) override { event("onProtocolConnecting", r); }
  void showAuthorizationFailedReport(CContactRecord& r) override {
    event("showAuthorizationFailedReport", r);
  }
  void showNetworkErrorReport() override {
    ops.push_back("showNetworkErrorReport");
    calls.push_back("showNetworkErrorReport");
  }

 private:
  // A record with code 0 gives a line such as "onProtocolConnecting 3"; with a code it becomes
  // "onProtocolDisconnected 3 EVENT_DISCONNECTED". The line is stored before the nested action
  // runs, so the outer call comes before the calls it causes.
  void event(const char* op, CProtocolRecord& r) {
    ops.push_back(op);
    std::string line = std::string(op) + " " + std::to_string(r.getProtocol());
    if (r.getEventCode() != 0) line += " " + eventLabel(r.getEventCode());
    calls.push_back(line);
    if (duringNextEvent && r.getEventCode() != 0) {
      std::function<void()> run;
      // The action is moved out before it runs. It usually calls the hub, which calls this sink
      // again, and an action still in place would then start itself over.
      run.swap(duringNextEvent);
      run();
    }
  }
};

class SessionHubTest : public ::testing::Test {
 protected:
  // The hub is given pointers to the contacts and the settings, so both are declared before it and
  // are destroyed after it.
  SessionHubTest() : settings(std::make_unique<CSettings>()), hub(&contacts, settings.get()) {
    platform::resetWindowSystem();
    // With the virtual clock, time passes when a test calls advance, which makes timer limits
    // exact to the millisecond.
    platform::useVirtualClock();
    // The creator finds the script through this static pointer and returns no session without it,
    // so it is set before a test connects.
    SessionScript::current() = &script;
    // Relies on the service ids being consecutive, from ICQ as 1 to Google Talk as 6.
    for (std::int32_t p = PROTOCOL_ICQ; p <= PROTOCOL_GOOGLE_TALK; ++p) {
      hub.setSessionCreator(p, &SessionScript::create);
    }
    hub.setEventSink(&sink);
  }
  // Runs before the members are destroyed: the hub loses its sink first, so its own destruction
  // dispatches nothing to it. The static pointer is cleared because the script it points to is
  // about to go.
  ~SessionHubTest() override {
    hub.setEventSink(nullptr);
    SessionScript::current() = nullptr;
  }

  // An account of the service with a login, a password and ten attempts.
  static CConInfo account(std::int32_t protocol) {
    // The port depends on the service, for example 5003 for MSN, so accounts of different services
    // can be told apart.
    CConInfo made(protocol, "host.example"_bs, 5000 + protocol, "alice@example.org"_bs, "pw"_bs,
                  STATUS_ONLINE, 10);
    return made;
  }
  // The account as the settings store gives it, with the "Attempts" setting.
  CConInfo loaded(std::int32_t protocol) {
    // Goes through the store because the attempts of 10 in the made account are not what counts
    // here: loading takes the number from the "Attempts" setting.
    settings->storeAccount(account(protocol));
    CConInfo out;
    settings->loadAccount(out, protocol);
    return out;
  }
  // Runs the thread timers that fall due within ms of virtual time.
  static void advance(std::int32_t ms) { platform::advance(static_cast<std::uint64_t>(ms)); }

  // The order matters. The settings folder comes before the store, and the script and the sink
  // come before the hub, so a session deleted together with the hub can still write its line.
  TempConfigHome config;
  SessionScript script;
  RecordingSink sink;
  CContactArray contacts;
  std::unique_ptr<CSettings> settings;
  CSessionHub hub;
};
