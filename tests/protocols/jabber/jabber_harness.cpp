/*
 * Places a CJabberProtocol session between a recording connection below and a recording event sink
 * above. Server bytes enter through feed, or through pump from a server on the loopback address;
 * what the session writes is appended to `sent`, and what the hub dispatches is copied into
 * `events`. The connection is made by a factory function that receives just a sink and a chunk
 * size, so file-level variables carry the harness and port into it and the new connection out. The
 * constructor sets them before connect() and collects the connection right after.
 */
#include "jabber_harness.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "core/contact_record.h"
#include "core/message_record.h"
#include "core/session_codes.h"
#include "core/session_hub.h"
#include "core/socket_connection.h"
#include "platform/kernel/utf.h"
#include "ui/quiet_event_sink.h"

namespace {

// The harness built last. A connection copies this pointer when it is made, so an older harness in
// the same test keeps its own recording after a second one is built.
JabberHarness* current = nullptr;

std::string str(const CByteString& s) {
  return std::string(s.data(), static_cast<size_t>(s.length()));
}

std::string utf8Of(const CWString& wide) {
  return platform::utf16ToUtf8(
      std::u16string_view(wide.data(), static_cast<size_t>(wide.length())));
}

// The session's connection. Everything sent is kept; with a server port it also talks to a
// real server over plain TCP on 127.0.0.1, and pump() hands what arrives to the session in
// pieces of the chunk size, as the socket layer does.
class RecordingConnection : public CSocketConnection {
 public:
  RecordingConnection(CConnectionEventSink* sink, int32_t chunkSize)
      : CSocketConnection(sink, chunkSize), owner(sink), pieceSize(chunkSize) {}
  ~RecordingConnection() override { closeSocket(); }
  bool open() override {
    opened = true;
    // Without a port no socket exists and `fd` stays -1: send() then merely records, and bytes
    // arrive through feed.
    if (serverPort == 0) return true;
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(serverPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      closeSocket();
      return false;
    }
    return true;
  }
  void close() override {
    // Set by close() alone. When the server ends the connection, pump closes the socket but leaves
    // this flag to whoever calls close() in response.
    closed = true;
    closeSocket();
  }
  int32_t send(const CByteString& data) override {
    // Recorded before the socket write, so `sent` holds the data even when that write fails and 0
    // is returned.
    if (harness != nullptr) harness->sent += str(data);
    if (fd >= 0) {
      size_t done = 0;
      while (done < static_cast<size_t>(data.length())) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test program.
        ssize_t n =
            ::send(fd, data.data() + done, static_cast<size_t>(data.length()) - done, MSG_NOSIGNAL);
        if (n <= 0) return 0;
        done += static_cast<size_t>(n);
      }
    }
    return data.length();
  }
  int32_t sendData(const CByteString& data) override { return send(data); }

  // Delivers what the server sends until `done` holds or the time is up; false on time-out.
  bool pump(const std::function<bool()>& done, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Tested before the socket, so a condition that already holds succeeds even without a server.
    // It is tested again after a whole received block, not after each piece.
    while (!done()) {
      if (fd < 0) return false;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[1024];
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) {
        // `fd` is already -1 when the owner hears of the end, so a close() call in answer does
        // nothing more to the socket. The next round tests `done` once more before giving up.
        closeSocket();
        owner->onEvent(2, CONNECTION_EVENT_CLOSED);
        continue;
      }
      if (harness != nullptr) harness->received.append(buffer, static_cast<size_t>(n));
      // With a piece size of 255, a block of 600 bytes goes out as 255, 255 and 90. The test of
      // `fd` drops the rest when the session closes the connection while handling a piece.
      for (ssize_t at = 0; at < n && fd >= 0; at += pieceSize) {
        ssize_t size = std::min<ssize_t>(pieceSize, n - at);
        owner->onData(CByteString::fromChars(buffer + at, static_cast<int32_t>(size)));
      }
    }
    return true;
  }

  bool opened = false;
  bool closed = false;
  int serverPort = 0;
  JabberHarness* harness = nullptr;

 private:
  void closeSocket() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  CConnectionEventSink* owner;
  int32_t pieceSize;
  int fd = -1;
};

int nextServerPort = 0;

RecordingConnection* lastConnection = nullptr;

CSocketConnection* makeRecordingConnection(CConnectionEventSink* sink, int32_t chunkSize) {
  lastConnection = new RecordingConnection(sink, chunkSize);
  lastConnection->serverPort = nextServerPort;
  lastConnection->harness = current;
  return lastConnection;
}

class RecordingSink : public CQuietEventSink {
 public:
  explicit RecordingSink(JabberHarness* owner) : harness(owner) {}

  void onEventDispatched(CProtocolRecord& record) override {
    if (record.getEventCode() == EVENT_LOG) return;  // the hub's diagnostics
    RecordedEvent event;
    event.code = record.getEventCode();
    // A copy taken at dispatch lets a test prove that something was written before the event, not
    // just by the end.
    event.sentBefore = harness->sent;
    const CContactRecord* contact = nullptr;
    if (event.code == EVENT_MESSAGE_RECEIVED) {
      auto& message = static_cast<CMessageRecord&>(record);
      event.text = str(message.text());
      contact = &message.getContact();
    } else if (event.code != EVENT_LOG && event.code != EVENT_ACCOUNT_INCOMPLETE &&
               event.code != EVENT_INFO_MESSAGE && event.code != EVENT_CONNECTION_LOST_NOTICE) {
      // The cast relies on every code not excluded above arriving with a CContactRecord; a code
      // with another record type has to join the exclusions. Excluded events keep empty contact
      // fields and status -1.
      contact = &static_cast<CContactRecord&>(record);
    }
    if (contact != nullptr) {
      event.contactId = str(contact->getContactId());
      event.name = str(contact->getName());
      event.group = str(contact->getGroupName());
      event.groupId = str(contact->getGroupId());
      event.status = contact->getStatus();
      event.statusText = utf8Of(contact->getStatusText());
    }
    harness->events.push_back(event);
  }


 private:
  JabberHarness* harness;
};

CByteString view(const std::string& s) {
  return CByteString::fromChars(s.data(), static_cast<int32_t>(s.size()));
}

}  // namespace

struct JabberHarness::Parts {
  explicit Parts(JabberHarness* owner) : sink(owner), hub(&contacts, nullptr) {
    hub.setEventSink(&sink);
  }
  // The hub holds pointers to `contacts` and `sink`, so it is declared after both and destroyed
  // before them.
  CContactArray contacts;
  RecordingSink sink;
  CSessionHub hub;
  RecordingConnection* connection = nullptr;
};

JabberHarness::JabberHarness(int protocol, const std::string& login, const std::string& password,
                             bool useSsl, int status, const std::string& statusText, int serverPort)
    : parts(std::make_unique<Parts>(this)) {
  // Has to precede connect(), as the factory copies it into the connection.
  current = this;
  account = new CConInfo(protocol, "example.org"_bs, protocol == PROTOCOL_GOOGLE_TALK ? 5223 : 5222,
                         view(login), view(password), status, 10);
  account->setUseSsl(useSsl);
  account->setStatusText(view(statusText));
  session = new CJabberProtocol(&parts->hub, makeRecordingConnection);
  session->init(account);
  nextServerPort = serverPort;
  session->connect();
  nextServerPort = 0;
  parts->connection = lastConnection;
}

bool JabberHarness::pump(const std::function<bool()>& done, int timeoutMs) {
  return parts->connection->pump(done, timeoutMs);
}

const RecordedEvent* JabberHarness::waitForEvent(int code, const std::string& contactId,
                                                 int timeoutMs) {
  // Lives across calls of the predicate, so an event is examined once. Starting at 0 also finds
  // events recorded before the wait, so a repeated wait returns the same event until `events` is
  // cleared.
  size_t from = 0;
  const RecordedEvent* found = nullptr;
  pump(
      [&] {
        for (; from < events.size(); ++from) {
          if (events[from].code == code &&
              (contactId.empty() || events[from].contactId == contactId)) {
            found = &events[from];
            return true;
          }
        }
        return false;
      },
      timeoutMs);
  return found;
}

JabberHarness::~JabberHarness() {
  // The session goes first: it was given `account` and the hub, and the hub lives in `parts`,
  // which is destroyed after this body.
  delete session;
  delete account;
  if (current == this) current = nullptr;
}

void JabberHarness::connected() { session->onConnected(); }

void JabberHarness::feed(const std::string& bytes, size_t piece) {
  // `piece` must be above zero, or the offset would never advance.
  for (size_t offset = 0; offset < bytes.size(); offset += piece) {
    if (parts->connection->closed) return;  // a closed connection delivers nothing more
    std::string part = bytes.substr(offset, piece);
    session->onData(view(part));
  }
}

std::string JabberHarness::takeSent() {
  std::string fresh = sent.substr(taken);
  // Moves a mark and erases nothing, so allSent() and `sentBefore` still cover the whole session.
  taken = sent.size();
  return fresh;
}

bool JabberHarness::connectionClosed() const { return parts->connection->closed; }

void JabberHarness::signIn(const std::string& roster) {
  // The answers follow the order of the login, with the ids of the requests they answer:
  // VuxPreauth, Vuxauth, Vuxroster.
  connected();
  feed(streamHeader());
  feed(preAuthAnswer("<username/><password/><digest/><resource/>"));
  feed("<iq type='result' id='Vuxauth'/>");
  // Drops the events of the login but, standing before the roster answer, keeps those the roster
  // raises.
  events.clear();
  takeSent();
  feed("<iq type='result' id='Vuxroster'>" + roster + "</iq>");
  // Skips the presence sent in answer to the roster, so the next takeSent() starts with the test's
  // own output.
  taken = sent.size();
}

// The stream element stays open because it encloses all later stanzas. Its id matters to the
// login: the digest is computed from it.
std::string streamHeader(const std::string& id, const std::string& from) {
  return "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
         "xmlns:stream='http://etherx.jabber.org/streams' "
         "id='" +
         id + "' from='" + from + "'>";
}

std::string preAuthAnswer(const std::string& fields) {
  return "<iq type='result' id='VuxPreauth'><query xmlns='jabber:iq:auth'>" + fields +
         "</query></iq>";
}
