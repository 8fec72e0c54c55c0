/*
 * Drives CDataConnection through a scripted connection manager. A test calls establish, waits
 * until the status thread has asked for the connection, then pushes statuses and waits until the
 * thread has taken them. What this does to sockets arrives as messages to a recording window, and
 * these must be pumped before a test reads them. Idle workers act as the sockets that are told to
 * start or to fail. One test goes through the global dataConnection, since that is the one a
 * connecting worker asks.
 */
#include "core/data_connection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/socket_worker.h"
#include "platform/connmgr/connmgr.h"
#include "tests/core_net/socket_test_support.h"

namespace {

using vux::connmgr::ScriptedBackend;
using vux::test::pumpUntil;
using vux::test::RecordingWindow;

// A worker that only sits in the registry with a state; its messages go to the recorder.
class IdleWorker : public CSocketWorker {
 public:
  explicit IdleWorker(HWND window) { setWindow(window); }
  ~IdleWorker() = default;
  void onError(std::int32_t) override {}
  // Combines the worker's id with its current attempt, the same value a socket message carries, so
  // a recorded message can be matched to this worker.
  WPARAM target() const { return socketMessageTarget(getId(), getAttempt()); }
};

class DataConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backend is set before the connection exists, and TearDown destroys the connection before
    // taking the backend away, so the status thread is joined while its backend is still in place.
    vux::connmgr::setBackend(script);
    connection = std::make_unique<CDataConnection>();
    connection->setPauses(0, 0);
  }
  void TearDown() override {
    connection.reset();  // stops and joins its status thread
    vux::connmgr::setBackend(nullptr);
  }

  void establish() { connection->establish(u"http://www.example.com/", false); }

  // Waits until the status thread has taken every pushed status (and then the messages it
  // posted are in the queue), then runs them into the recorder.
  void settle() {
    ASSERT_TRUE(script->waitConsumed());
    vux::test::pumpPending();
  }

  // Returns the targets in the order the messages arrived, which the start-order test relies on. A
  // param of -1 means any, so that value cannot itself be searched for.
  std::vector<WPARAM> recorded(UINT message, LPARAM param = -1) const {
    std::vector<WPARAM> targets;
    for (const auto& entry : recorder.entries) {
      if (entry.message == message && (param == -1 || entry.param == param)) targets.push_back(entry.target);
    }
    return targets;
  }

  std::shared_ptr<ScriptedBackend> script = std::make_shared<ScriptedBackend>();
  std::unique_ptr<CDataConnection> connection;
  RecordingWindow recorder;
};

TEST_F(DataConnectionTest, TheRequestCarriesTheFixedConnectionInfo) {
  connection->establish(u"http://www.example.com/", true);
  ASSERT_TRUE(script->waitEstablished(1));
  CONNMGR_CONNECTIONINFO info = script->establishCalls()[0];
  // Written as a number instead of sizeof, so a change in the structure's layout fails here even
  // if the code under test fills in sizeof.
  EXPECT_EQ(info.cbSize, 64u);
  EXPECT_EQ(info.dwParams, CONNMGR_PARAM_GUIDDESTNET);
  EXPECT_EQ(info.dwFlags, CONNMGR_FLAG_PROXY_HTTP);
  EXPECT_EQ(info.dwPriority, CONNMGR_PRIORITY_USERINTERACTIVE);
  EXPECT_EQ(info.bExclusive, FALSE);
  EXPECT_EQ(info.bDisabled, FALSE);
  EXPECT_EQ(std::memcmp(&info.guidDestNet, &kInternetDestination, sizeof(GUID)), 0);
  EXPECT_EQ(info.hWnd, nullptr);
  EXPECT_EQ(info.ulMaxCost, 0u);
  EXPECT_EQ(script->mapUrlCalls(), std::vector<std::u16string>{u"http://www.example.com/"});
  EXPECT_TRUE(connection->getWantsHttpProxy());
}

// Each row: statuses played one by one, then what the object and the thread look like.
struct StatusCase {
  // Becomes part of the test's name, so it must be unique and use only letters, digits and
  // underscores, as GoogleTest demands.
  const char* name;
  std::vector<DWORD> statuses;
  bool connected;
  bool busy;
  bool released;  // the thread ended and released the connection
  // The value passed when the connection is released; compared only in rows where released is
  // true.
  LONG cache;
  bool socketsFailed;
  bool socketsStarted;
};

class DataConnectionStatus : public DataConnectionTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(DataConnectionStatus, FollowsTheStatusTable) {
  const StatusCase& tc = GetParam();
  // Queued before the request, so one socket is waiting and every row can show whether it was
  // started, failed, both or neither.
  IdleWorker waiting(recorder.handle());
  waiting.queueForDataConnection();
  establish();
  ASSERT_TRUE(script->waitEstablished(1));
  for (DWORD status : tc.statuses) {
    script->push(status);
    // Waiting after each push makes sure that the thread has taken one status before the next is
    // played.
    ASSERT_TRUE(script->waitConsumed());
  }
  settle();
  EXPECT_EQ(connection->isConnected(), tc.connected);
  EXPECT_EQ(connection->isBusy(), tc.busy);
  if (tc.released) {
    ASSERT_TRUE(script->waitReleased(1));
    EXPECT_EQ(script->releaseCaches(), std::vector<LONG>{tc.cache});
  } else {
    // In these rows the thread must still be alive, waiting for the next status and holding its
    // connection.
    EXPECT_TRUE(script->threadWaiting());
    EXPECT_TRUE(script->releaseCaches().empty());
  }
  EXPECT_EQ(recorded(WM_SOCKET_ERROR, SOCKET_FAILURE_NETWORK_LOST).size(), tc.socketsFailed ? 1u : 0u);
  EXPECT_EQ(recorded(WM_SOCKET_START).size(), tc.socketsStarted ? 1u : 0u);
  EXPECT_EQ(static_cast<DWORD>(connection->getLastStatus()), tc.statuses.back());
}

// What 0x26 does depends on the state before it. After 0x10 the thread stays and reports busy, and
// another 0x10 brings the connection back; while still connecting, it ends the request as a
// failure. The second 0x10 starts no socket, because the first already emptied the waiting list.
// The cache value is 1 only where an established connection ends with 0x20; the other releases
// pass 0.
INSTANTIATE_TEST_SUITE_P(
    Statuses, DataConnectionStatus,
    ::testing::Values(
        StatusCase{"WaitingThenConnected", {0x40, 0x42, 0x10}, true, false, false, 0, false, true},
        StatusCase{"ConnectedThenDisconnected", {0x40, 0x42, 0x10, 0x20}, false, false, true, 1, true, true},
        StatusCase{"WaitingForPhoneWhileUp", {0x10, 0x26}, false, true, false, 0, true, true},
        StatusCase{"WaitingForPhoneWhileConnecting", {0x40, 0x26}, false, false, true, 0, true, false},
        StatusCase{"BackAfterWaitingForPhone", {0x10, 0x26, 0x10}, true, false, false, 0, true, true},
        StatusCase{"FailureStatus", {0x21}, false, false, true, 0, true, false},
        StatusCase{"LastFailureStatus", {0x40, 0x2C}, false, false, true, 0, true, false},
        StatusCase{"SuspendedChangesNothing", {0x11}, false, true, false, 0, false, false},
        StatusCase{"WaitingToDisconnectChangesNothing", {0x10, 0x80, 0x81, 0x00}, true, false, false, 0, false,
                   true}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST_F(DataConnectionTest, WorkersQueuedWhileDownStartNewestFirst) {
  IdleWorker a(recorder.handle()), b(recorder.handle()), c(recorder.handle());
  a.queueForDataConnection();
  b.queueForDataConnection();
  c.queueForDataConnection();
  EXPECT_EQ(a.getState(), SOCKET_STATE_WAITING_FOR_NETWORK);
  establish();
  ASSERT_TRUE(script->waitEstablished(1));
  script->push(CONNMGR_STATUS_CONNECTED);
  settle();
  EXPECT_EQ(recorded(WM_SOCKET_START), (std::vector<WPARAM>{c.target(), b.target(), a.target()}));
  // Starting takes the workers off the list, so a later connected status does not start them
  // again.
  EXPECT_TRUE(waitingSockets.isEmpty());
}

TEST_F(DataConnectionTest, TenSocketsWhileDownMakeOneRequest) {
  // Real workers connect while the data connection is down: each queues and asks for it.
  vux::connmgr::setBackend(script);
  std::vector<std::unique_ptr<IdleWorker>> workers;
  CDataConnection& global = dataConnection;
  global.setPauses(0, 0);
  global.stop();  // an earlier test may have left it up
  // The global object keeps its state from one test to the next, so it has to come to rest first;
  // if it were still busy or connected, the workers would not trigger the one request counted
  // below.
  ASSERT_TRUE(pumpUntil([&] { return !global.isConnected() && !global.isBusy(); }));
  for (int i = 0; i < 10; ++i) {
    workers.push_back(std::make_unique<IdleWorker>(recorder.handle()));
    // A true result does not mean connected: the worker is only queued until the data connection
    // is up.
    EXPECT_TRUE(workers.back()->connect("127.0.0.1", 1));
  }
  // The first worker's request makes the global connection busy, and establish does nothing while
  // busy, so the other nine only join the queue.
  ASSERT_TRUE(script->waitEstablished(1));
  EXPECT_TRUE(global.isBusy());
  script->push(CONNMGR_STATUS_WAITINGFORNETWORK);
  settle();
  EXPECT_EQ(script->establishCalls().size(), 1u);
  // Losing the network fails every worker, the waiting ones included, with the network code.
  networkNoticeShown = true;
  script->push(CONNMGR_STATUS_DISCONNECTED);
  ASSERT_TRUE(script->waitReleased(1));
  vux::test::pumpPending();
  EXPECT_EQ(recorded(WM_SOCKET_ERROR, SOCKET_FAILURE_NETWORK_LOST).size(), 10u);
  EXPECT_FALSE(networkNoticeShown.load());
  // The waiting list is global and outlives the test, so no worker may still be in it when the
  // workers are destroyed.
  for (auto& worker : workers) worker->close();
  EXPECT_TRUE(waitingSockets.isEmpty());
}

TEST_F(DataConnectionTest, AFailedStatusQueryEndsTheRequestLikeAFailure) {
  IdleWorker waiting(recorder.handle());
  waiting.queueForDataConnection();
  establish();
  ASSERT_TRUE(script->waitEstablished(1));
  script->push(CONNMGR_STATUS_WAITINGCONNECTION);
  script->pushQueryFailure(E_FAIL);
  ASSERT_TRUE(script->waitReleased(1));
  vux::test::pumpPending();
  EXPECT_EQ(script->releaseCaches(), std::vector<LONG>{0});
  // The error code of the failed query is kept where the last status would be, so a caller sees
  // the cause and not the earlier waiting status.
  EXPECT_EQ(connection->getLastStatus(), E_FAIL);
  EXPECT_FALSE(connection->isBusy());
  EXPECT_EQ(recorded(WM_SOCKET_ERROR, SOCKET_FAILURE_NETWORK_LOST), std::vector<WPARAM>{waiting.target()});
}

TEST_F(DataConnectionTest, FailuresToMapOrEstablishFailTheWaitingSockets) {
  IdleWorker waiting(recorder.handle());
  waiting.queueForDataConnection();
  script->setMapUrlResult(E_INVALIDARG);
  // A URL that cannot be mapped fails inside the call: the error is returned and the message for
  // the waiting socket is already posted, so one pump is enough to see it.
  EXPECT_EQ(connection->establish(u"http://www.example.com/", false), E_INVALIDARG);
  EXPECT_FALSE(connection->isBusy());
  vux::test::pumpPending();
  EXPECT_EQ(recorded(WM_SOCKET_ERROR, SOCKET_FAILURE_NETWORK_LOST).size(), 1u);

  script->setMapUrlResult(S_OK);
  script->setEstablishResult(E_FAIL);
  EXPECT_EQ(connection->establish(nullptr, false), S_OK);  // the stored URL is used again
  // Here establish has already returned S_OK and the refusal comes later from the status thread,
  // so the test pumps until it shows. The count is two because the mapping failure above left the
  // first message.
  ASSERT_TRUE(pumpUntil([&] { return recorded(WM_SOCKET_ERROR, SOCKET_FAILURE_NETWORK_LOST).size() == 2; }));
  EXPECT_TRUE(script->releaseCaches().empty());  // no connection was obtained
  EXPECT_EQ(script->mapUrlCalls().size(), 2u);
}

TEST_F(DataConnectionTest, ANewRequestStopsAndJoinsThePreviousThreadAndOnlyOneRuns) {
  establish();
  ASSERT_TRUE(script->waitEstablished(1));
  script->push(CONNMGR_STATUS_CONNECTED);
  settle();
  ASSERT_TRUE(connection->isConnected());
  // An explicit stop ends the waiting thread; it releases its connection with no failure.
  connection->stop();
  ASSERT_TRUE(script->waitReleased(1));
  EXPECT_FALSE(connection->isConnected());
  establish();
  // The script counts over its whole life, so the second request is awaited as number 2.
  ASSERT_TRUE(script->waitEstablished(2));
  script->push(CONNMGR_STATUS_CONNECTED);
  settle();
  EXPECT_TRUE(connection->isConnected());
  // The one release belongs to the stopped thread; the second still holds its connection.
  EXPECT_EQ(script->releaseCaches().size(), 1u);
  EXPECT_TRUE(recorded(WM_SOCKET_ERROR).empty());
}

TEST_F(DataConnectionTest, WhileBusyEstablishDoesNothing) {
  establish();
  ASSERT_TRUE(script->waitEstablished(1));
  // S_OK does not mean that a new request was made. The other URL is dropped, both before the
  // first status and after a waiting one, as the counts of one below show.
  EXPECT_EQ(connection->establish(u"http://other.example/", false), S_OK);
  script->push(CONNMGR_STATUS_WAITINGFORRESOURCE);
  settle();
  EXPECT_EQ(connection->establish(u"http://other.example/", false), S_OK);
  EXPECT_EQ(script->establishCalls().size(), 1u);
  EXPECT_EQ(script->mapUrlCalls().size(), 1u);
  script->push(CONNMGR_STATUS_CONNECTED);
  settle();
  EXPECT_FALSE(connection->isProxyConfigured());  // no provider answers: sockets connect directly
}

TEST_F(DataConnectionTest, AReportedProxyIsNotedButItsCredentialsAreClearedAtOnce) {
  PROXY_CONFIG answer{};
  answer.dwType = CONNMGR_FLAG_PROXY_HTTP;
  answer.dwEnable = 1;
  // The sizes here and below include the terminating NUL, so each field holds a complete string.
  std::memcpy(answer.szProxyServer, u"proxy:8080", sizeof(u"proxy:8080"));
  std::memcpy(answer.szUsername, "bob", 4);
  std::memcpy(answer.szPassword, "secret", 7);
  script->setProxyAnswer(answer);
  establish();
  ASSERT_TRUE(script->waitEstablished(1));
  script->push(CONNMGR_STATUS_CONNECTED);
  settle();
  EXPECT_TRUE(connection->isProxyConfigured());
  const PROXY_CONFIG& kept = connection->getProxyConfig();
  EXPECT_EQ(std::u16string(kept.szProxyServer), u"proxy:8080");
  // The whole arrays are checked, since clearing just the first byte would make the strings look
  // empty while the rest of the name and password stayed in memory.
  for (BYTE b : kept.szUsername) EXPECT_EQ(b, 0);
  for (BYTE b : kept.szPassword) EXPECT_EQ(b, 0);
}

}  // namespace
