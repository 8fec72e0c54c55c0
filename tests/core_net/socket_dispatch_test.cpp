/*
 * Hands socket messages straight to dispatchSocketMessage, with no window in between, and checks
 * which worker callbacks follow. ProbeWorker logs each callback as a string, and the WPARAM built
 * from its id and attempt decides whether a message is meant for it. The LPARAM of a data message
 * is a heap chunk that passes to the dispatcher, so each dispatch gets a fresh one and the tests
 * never free it. The last test leaves the dispatcher aside and checks the length limit of the host
 * name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/socket_worker.h"
#include "tests/core_net/socket_test_support.h"

namespace {

// Records which of its operations the dispatcher calls.
class ProbeWorker : public CSocketWorker {
 public:
  ProbeWorker() {
    // An attempt of its own without a thread: its one connect failure is posted to no window.
    reportConnectFailure();
  }
  ~ProbeWorker() = default;
  void onResolved() override { calls.push_back("resolved"); }
  void onData(const std::uint8_t* bytes, std::int32_t length) override {
    calls.push_back("data " + std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)));
  }
  void onConnected() override { calls.push_back("connected"); }
  void onClosed() override { calls.push_back("closed"); }
  void onError(std::int32_t code) override { calls.push_back("error " + std::to_string(code)); }
  // Reads the attempt at the time of the call, so a value saved before reportConnectFailure() goes
  // on naming the earlier attempt.
  WPARAM target() const { return socketMessageTarget(getId(), getAttempt()); }
  std::vector<std::string> calls;
};

// The buffer is SOCKET_CHUNK_SIZE bytes whatever the text, which must fit in it. The length leaves
// out the closing zero, so "ab" gives 2.
SocketChunk* chunkOf(const char* text) {
  auto* data = new std::uint8_t[SOCKET_CHUNK_SIZE];
  std::size_t length = std::strlen(text);
  std::memcpy(data, text, length);
  return new SocketChunk{static_cast<std::int32_t>(length), data};
}

LPARAM paramFor(UINT message) {
  if (message == WM_SOCKET_DATA) return reinterpret_cast<LPARAM>(chunkOf("ab"));
  if (message == WM_SOCKET_ERROR) return SOCKET_FAILURE_RECEIVE;
  if (message == WM_SOCKET_RESOLVED) return 0x0100007F;
  return 0;
}

// Which messages each state accepts; a refused data message is freed (the sanitizer build
// reports a leak otherwise).
TEST(SocketDispatch, EachMessageIsActedOnOnlyInTheStatesThatAcceptIt) {
  struct Row {
    UINT message;
    const char* call;
    bool idle, started, waiting, connected;
  };
  const Row rows[] = {
      {WM_SOCKET_DATA, "data ab", false, false, false, true},
      {WM_SOCKET_CONNECTED, "connected", false, true, false, false},
      {WM_SOCKET_ERROR, "error 2", false, true, true, true},
      {WM_SOCKET_CLOSED, "closed", false, true, false, true},
      {WM_SOCKET_RESOLVED, "resolved", true, true, true, true},
  };
  const SocketState states[] = {SOCKET_STATE_IDLE, SOCKET_STATE_STARTED, SOCKET_STATE_WAITING_FOR_NETWORK,
                                SOCKET_STATE_CONNECTED};
  for (const Row& row : rows) {
    const bool accepts[] = {row.idle, row.started, row.waiting, row.connected};
    for (int s = 0; s < 4; ++s) {
      // A new worker for each pair of message and state, so calls logged for one pair cannot show
      // up in the next.
      ProbeWorker worker;
      worker.setState(states[s]);
      dispatchSocketMessage(row.message, worker.target(), paramFor(row.message));
      std::vector<std::string> expected;
      if (accepts[s]) expected.push_back(row.call);
      EXPECT_EQ(worker.calls, expected) << "message " << row.message << " in state " << states[s];
    }
  }
}

TEST(SocketDispatch, MessagesOfAnotherAttemptOrOfAWorkerThatIsGoneAreDroppedAndTheirChunksFreed) {
  ProbeWorker worker;
  worker.setState(SOCKET_STATE_CONNECTED);
  WPARAM earlier = worker.target();
  worker.reportConnectFailure();  // a new attempt
  // Connected accepts both data and closed, so only the old attempt number can explain why the
  // next two messages are dropped.
  worker.setState(SOCKET_STATE_CONNECTED);
  dispatchSocketMessage(WM_SOCKET_DATA, earlier, reinterpret_cast<LPARAM>(chunkOf("old")));
  dispatchSocketMessage(WM_SOCKET_CLOSED, earlier, 0);
  dispatchSocketMessage(WM_SOCKET_DATA, socketMessageTarget(worker.getId() + 1000, 1),
                        reinterpret_cast<LPARAM>(chunkOf("nobody")));
  dispatchSocketMessage(WM_SOCKET_DATA, 0, reinterpret_cast<LPARAM>(chunkOf("no worker")));
  EXPECT_TRUE(worker.calls.empty());
  dispatchSocketMessage(WM_SOCKET_DATA, worker.target(), reinterpret_cast<LPARAM>(chunkOf("new")));
  EXPECT_EQ(worker.calls, std::vector<std::string>{"data new"});
}

TEST(SocketDispatch, ResolvedCarriesTheAddressFoundByTheThread) {
  ProbeWorker worker;
  dispatchSocketMessage(WM_SOCKET_RESOLVED, worker.target(), 0x0A00000A);
  EXPECT_EQ(worker.getResolvedAddress(), 0x0A00000Au);
  EXPECT_EQ(worker.calls, std::vector<std::string>{"resolved"});
}

TEST(SocketWorker, SetHostKeepsTheOldHostWhenTheNewOneDoesNotFit) {
  ProbeWorker worker;
  worker.setHost("chat.example");
  // 100 characters are refused and 99 are taken below: the limit leaves room for the closing zero
  // in 100 bytes.
  worker.setHost(std::string(100, 'x').c_str());
  EXPECT_STREQ(worker.getHost(), "chat.example");
  worker.setHost(std::string(99, 'y').c_str());
  EXPECT_EQ(std::strlen(worker.getHost()), 99u);
}

}  // namespace
