// A scripted protocol session for tests of the session hub and of what drives it: it records
// every operation the hub calls as a line of text ("MSN#2 keepAlive"), and the test makes it
// report what a real session would (a sign-in, a lost connection, an event from its parser).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/con_info.h"
#include "core/contact_record.h"
#include "core/im_protocol.h"
#include "core/message_record.h"
#include "core/session_codes.h"
#include "core/session_hub.h"

class CScriptedSession;

// What all scripted sessions of one test did, in order.
struct SessionScript {
  std::vector<std::string> lines;
  // Every session made, newest last; entries of deleted sessions must not be used.
  std::vector<CScriptedSession*> sessions;
  std::int32_t made = 0;

  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(lines);
    return out;
  }

  // The creator the hub calls; set `current` before the hub makes sessions.
  static SessionScript*& current() {
    static SessionScript* script = nullptr;
    return script;
  }
  static CImProtocol* create(CSessionHub* hub, CConInfo* account);
};

class CScriptedSession : public CImProtocol {
 public:
  CScriptedSession(SessionScript& owner, CSessionHub* sessionHub, CConInfo* sessionAccount)
      : script(owner), hub(sessionHub), account(sessionAccount), serial(++owner.made), living(true) {
    CWString name = hub->protocolName(account->getProtocol());
    for (std::int32_t i = 0; i < name.length(); ++i) tag += static_cast<char>(*name.at(i));
    tag += "#" + std::to_string(serial);
    note("made");
  }
  ~CScriptedSession() override {
    living = false;
    note("deleted");
  }

  void connect() override { note("connect"); }
  void setStatusWithText(std::int32_t status, const CByteString& text) override {
    note("setStatusWithText " + std::to_string(status) + " " + str(text));
  }
  void setStatus(std::int32_t status) override { note("setStatus " + std::to_string(status)); }
  std::int32_t sendMessage(const CMessageRecord& message) override {
    note("sendMessage " + str(message.getContact().getContactId()) + " " + str(message.text()));
    return 1;
  }
  CContactArray getGroupList() override { return CContactArray(); }
  void answerAddRequest(const CContactRecord& request) override {
    note("answerAddRequest " + str(request.getContactId()) + " " +
         std::to_string(request.getEventCode()));
  }
  void requestAuthorization(const CContactRecord&) override {}
  void addContact(const CContactRecord& contact) override {
    note("addContact " + str(contact.getContactId()));
  }
  void removeContact(const CContactRecord& contact) override {
    note("removeContact " + str(contact.getContactId()));
  }
  void renameContact(const CContactRecord& contact) override {
    note("renameContact " + str(contact.getContactId()) + " " + str(contact.getName()));
  }
  void addGroup(const CContactRecord&) override {}
  std::int32_t getDisconnectReason() override { return reason; }
  void setDisconnectReason(std::int32_t status) override {
    if (reason != DISCONNECTION_STATUS_NONE) return;
    reason = status;
    hub->onSessionDisconnected();
  }
  void blockContact(const CContactRecord&) override {}
  void unblockContact(const CContactRecord&) override {}
  void reserved16() override {}
  void reserved17() override {}
  void keepAlive() override { note("keepAlive"); }
  bool needsReconnect() override { return reconnectWanted; }

  // What a real session's connection and parser would do.
  void report(std::int32_t status) { setDisconnectReason(status); }
  void signIn() { raise(EVENT_CONNECTED); }
  void raise(std::int32_t code, const char* contactId = "") {
    CContactRecord record(account->getProtocol());
    record.setContactId(CByteString::fromCString(contactId));
    record.setEventCode(code);
    hub->dispatchEvent(record);
  }
  // Raises an event as a parser does in the middle of its input, then goes on using its own
  // state, which a session deleted meanwhile would no longer have.
  void raiseThenTouch(std::int32_t code) {
    raise(code);
    note("touched after the event as " + str(account->getLogin()));
  }
  bool alive() const { return living; }

  bool reconnectWanted = false;
  CConInfo* sessionAccount() const { return account; }

 private:
  static std::string str(const CByteString& s) {
    return std::string(s.data(), static_cast<std::size_t>(s.length()));
  }
  void note(const std::string& what) { script.lines.push_back(tag + " " + what); }

  SessionScript& script;
  CSessionHub* hub;
  CConInfo* account;
  std::int32_t serial;
  std::string tag;
  std::int32_t reason = DISCONNECTION_STATUS_NONE;
  bool living;
};

inline CImProtocol* SessionScript::create(CSessionHub* hub, CConInfo* account) {
  SessionScript* script = current();
  if (script == nullptr) return nullptr;
  auto* session = new CScriptedSession(*script, hub, account);
  script->sessions.push_back(session);
  return session;
}
