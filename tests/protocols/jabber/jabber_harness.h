// A Jabber session on a connection that records what it sends, under a real session hub whose
// event sink records every event, so tests can feed exact server bytes and read back both.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/con_info.h"
#include "protocols/jabber/jabber_protocol.h"

struct RecordedEvent {
  int code = 0;
  std::string contactId, name, group, groupId, statusText, text;
  int status = -1;
  // What the session had sent when the event was dispatched.
  std::string sentBefore;
};

class JabberHarness {
 public:
  JabberHarness(int protocol, const std::string& login, const std::string& password,
                bool useSsl = false, int status = 1, const std::string& statusText = "",
                int serverPort = 0);
  ~JabberHarness();

  // The session connected: the stream header goes out.
  void connected();
  // Delivers server bytes in pieces of at most `piece` bytes, as the connection would.
  void feed(const std::string& bytes, size_t piece = 255);
  // Everything sent since the last call.
  std::string takeSent();
  std::string allSent() const { return sent; }
  // Connects, answers the login with the given pre-authentication fields and roster, and
  // clears what was sent and recorded so far.
  void signIn(const std::string& roster = "<query xmlns='jabber:iq:roster'/>");

  bool connectionClosed() const;
  // With a server port: delivers the server's bytes until `done` holds; false on time-out.
  bool pump(const std::function<bool()>& done, int timeoutMs = 15000);
  // Pumps until an event with the code (and contact, when given) is recorded; null on time-out.
  // The pointer is valid until the next event is recorded.
  const RecordedEvent* waitForEvent(int code, const std::string& contactId = "",
                                    int timeoutMs = 15000);
  int disconnectReason() { return session->getDisconnectReason(); }

  CJabberProtocol* session = nullptr;
  CConInfo* account = nullptr;
  std::vector<RecordedEvent> events;
  std::string sent;
  std::string received;  // from a real server
  size_t taken = 0;

  struct Parts;
  std::unique_ptr<Parts> parts;
};

// Server texts.
std::string streamHeader(const std::string& id = "3EE948B0",
                         const std::string& from = "example.org");
std::string preAuthAnswer(const std::string& fields);
