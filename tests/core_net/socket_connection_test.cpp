/*
 * Tests a client socket connection from open to its end: what its owner is told, in which order,
 * and that an attempt reports its end no more than once. The connection's worker runs on a thread
 * of its own and posts messages to the main window, and they reach the recording sink when a test
 * pumps the queue. Each message names the worker and the attempt it belongs to, which lets
 * messages of a closed attempt be told from those of the next. Several tests post such messages
 * themselves, to fix an order that real threads would leave to chance. The name resolver is shared
 * by the process, so it is set before each test and cleared after it.
 */
#include "core/socket_connection.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>

#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/connection_socket.h"
#include "core/data_connection.h"
#include "core/socket_worker.h"
#include "platform/net/net.h"
#include "tests/core_net/socket_test_support.h"
#include "tests/fixtures/net/loopback_server.h"

namespace {

using vux::test::LoopbackServer;
using vux::test::pumpUntil;
using vux::test::ServerConnection;
using vux::test::TestCertificates;

// Records what a connection tells its owner, in order.
class RecordingSink : public CConnectionEventSink {
 public:
  void onConnected() override {
    log.push_back("connected");
    ++connected;
    if (onConnectedHook) onConnectedHook();
  }
  // Logs kind and reason as "event kind/reason", so "event 2/2" is kind 2 with reason 2.
  void onEvent(std::int32_t kind, std::int32_t reason) override {
    log.push_back("event " + std::to_string(kind) + "/" + std::to_string(reason));
    ++events;
    lastReason = reason;
  }
  void onResolved(std::uint32_t address) override { resolved = address; }
  void onData(const CByteString& piece) override {
    // Copies the piece, because it is only a view of the received chunk and must not be kept
    // beyond this call.
    pieces.push_back(std::string(piece.data(), static_cast<std::size_t>(piece.length())));
    bytes += pieces.back();
    // Runs after the piece is recorded, so a hook that sees pieces.size() == 1 is inside the first
    // delivery.
    if (onDataHook) onDataHook();
  }
  // Adds to the same string as onData, so bytes holds the whole stream whichever way it is
  // delivered; byteCalls and pieces tell the two ways apart.
  void onByte(std::uint8_t byte) override {
    ++byteCalls;
    bytes.push_back(static_cast<char>(byte));
    if (onByteHook) onByteHook();
  }

  // Holds connects and events only. Data is left out, so the first and last entries show how the
  // connection began and ended.
  std::vector<std::string> log;
  std::vector<std::string> pieces;
  std::string bytes;
  int connected = 0;
  int events = 0;
  int byteCalls = 0;
  std::int32_t lastReason = 0;
  // Zero also means that no address has been reported yet, which is what the resolve test waits
  // on.
  std::uint32_t resolved = 0;
  std::function<void()> onConnectedHook;
  std::function<void()> onDataHook;
  std::function<void()> onByteHook;
};

class SocketConnectionTest : public ::testing::Test {
 protected:
  // No test asks a real resolver.
  void SetUp() override {
    dataConnection.setPauses(0, 0);
    vux::net::setResolver([](const std::string& host) {
      return host == "localhost" ? vux::net::hostToNetwork32(0x7F000001u) : vux::net::kNoAddress;
    });
  }
  // Drops the function before the next test; one test installs a resolver that refers to its own
  // local variables.
  void TearDown() override { vux::net::setResolver({}); }

  // A chunk size of 0 delivers byte by byte through onByte, a positive one through onData in
  // pieces of at most that size. The connection keeps a pointer to the sink, so tests declare the
  // sink first and it is destroyed last. The default host is numeric and works although the
  // resolver above knows only localhost.
  std::unique_ptr<CSocketConnection> make(RecordingSink& sink, std::int32_t chunkSize, int port,
                                          const char* host = "127.0.0.1") {
    std::unique_ptr<CSocketConnection> connection(createSocketConnection(&sink, chunkSize));
    connection->setHost(CByteString::fromCString(host));
    connection->setPort(port);
    return connection;
  }

  // Posts a message to the connection's worker as if its thread had sent it.
  static void postAsWorker(CSocketConnection& connection, UINT message, LPARAM param) {
    // The attempt is read at the time of posting, so the message belongs to the attempt open now,
    // even if it is handled after a close.
    const CSocketWorker& worker = workerOf(connection);
    PostMessageW(mainWindowHandle(), message, socketMessageTarget(worker.getId(), worker.getAttempt()), param);
  }

  static SocketChunk* chunkOf(const std::string& text) {
    // The buffer has the full chunk size whatever the text, and the text must fit into it; the
    // chunk's length field carries the real count.
    auto* data = new std::uint8_t[SOCKET_CHUNK_SIZE];
    std::memcpy(data, text.data(), text.size());
    return new SocketChunk{static_cast<std::int32_t>(text.size()), data};
  }

  // The worker is found through the registry: the newest one belongs to the newest connection.
  static const CSocketWorker& workerOf(CSocketConnection&) {
    CSocketWorker* last = nullptr;
    // The registry is walked under its lock, with next moving the key on until it is 0. At least
    // one worker must be registered, since the result is dereferenced. The reference is used after
    // the lock is released, so it is good only while its connection lives.
    socketListLock.lock();
    std::uint32_t key = allSockets.headKey();
    while (key != 0) {
      CSocketWorker* worker = allSockets.next(&key);
      if (worker != nullptr) last = worker;
    }
    socketListLock.unlock();
    return *last;
  }

  // Outlives the connections, which are local to the test bodies.
  vux::test::SocketTargetWindow target;
};

TEST_F(SocketConnectionTest, DeliversBytesInOrderBetweenConnectAndThePeersClose) {
  std::string request;
  LoopbackServer server([&](ServerConnection& peer) {
    request = peer.readExactly(4);
    peer.write("first;");
    peer.write("second");
  });
  RecordingSink sink;
  auto connection = make(sink, 0, server.port());
  // Sends from inside the connected callback, the first moment at which a send can succeed.
  sink.onConnectedHook = [&] {
    EXPECT_TRUE(connection->isConnected());
    EXPECT_EQ(connection->send("ping"_bs), 4);
  };
  ASSERT_TRUE(connection->open());
  // open only starts the attempt; the connect is reported later, through the queue.
  EXPECT_FALSE(connection->isConnected());
  ASSERT_TRUE(pumpUntil([&] { return sink.events > 0; }));
  EXPECT_EQ(request, "ping");
  EXPECT_EQ(sink.bytes, "first;second");
  // "first;" and "second" are 6 bytes each, and with chunk size 0 every byte is one call.
  EXPECT_EQ(sink.byteCalls, 12);
  EXPECT_TRUE(sink.pieces.empty());
  EXPECT_EQ(sink.log.front(), "connected");
  EXPECT_EQ(sink.log.back(), "event 2/2");
  EXPECT_EQ(sink.connected, 1);
  EXPECT_EQ(sink.events, 1);
  EXPECT_FALSE(connection->isConnected());
}

TEST_F(SocketConnectionTest, ChunkSizeCutsEachReceivedChunkIntoPieces) {
  RecordingSink sink;
  // Port 1 is a placeholder, replaced by the server's port before open.
  auto connection = make(sink, 255, 1);
  // A connected state is all deliver needs; the pieces are views of the chunk.
  LoopbackServer server([&](ServerConnection& peer) { peer.waitForClientClose(); });
  connection->setPort(server.port());
  connection->open();
  ASSERT_TRUE(pumpUntil([&] { return sink.connected > 0; }));
  std::string chunk(600, 'a');
  // The letters repeat every 26 bytes and 255 is no multiple of 26, so a lost or swapped piece
  // changes the text.
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>('a' + i % 26);
  // Called directly, without the queue, so the pieces can be checked at once: 600 bytes give 255,
  // 255 and 90.
  connection->deliver(reinterpret_cast<const std::uint8_t*>(chunk.data()), 600);
  ASSERT_EQ(sink.pieces.size(), 3u);
  EXPECT_EQ(sink.pieces[0].size(), 255u);
  EXPECT_EQ(sink.pieces[1].size(), 255u);
  EXPECT_EQ(sink.pieces[2].size(), 90u);
  EXPECT_EQ(sink.bytes, chunk);
  EXPECT_EQ(sink.byteCalls, 0);
}

TEST_F(SocketConnectionTest, LargeTransfersArriveWholeThroughTheRealWorker) {
  std::string payload;
  // Counting numbers make every stretch of the text different, so a missing or misplaced part
  // cannot go unnoticed.
  for (int i = 0; payload.size() < 200000; ++i) payload += std::to_string(i) + " ";
  std::string echoed;
  LoopbackServer server([&](ServerConnection& peer) {
    // Nothing is echoed until the whole payload has arrived, so the send must complete without any
    // reply to help it along.
    echoed = peer.readExactly(payload.size());
    peer.write(echoed);
  });
  RecordingSink sink;
  auto connection = make(sink, 255, server.port());
  sink.onConnectedHook = [&] {
    CByteString view = CByteString::fromChars(payload.data(), static_cast<std::int32_t>(payload.size()));
    EXPECT_EQ(connection->send(view), static_cast<std::int32_t>(payload.size()));
  };
  connection->open();
  ASSERT_TRUE(pumpUntil([&] { return sink.events > 0; }));
  EXPECT_TRUE(echoed == payload);
  EXPECT_TRUE(sink.bytes == payload);
  // Only the upper bound is fixed: how the stream falls into received chunks varies from run to
  // run, and each chunk ends with a shorter piece when it does not divide evenly.
  for (const std::string& piece : sink.pieces) EXPECT_LE(piece.size(), 255u);
}

TEST_F(SocketConnectionTest, FailuresEndTheConnectionWithExactlyOneErrorEvent) {
  RecordingSink refusedSink;
  auto refused = make(refusedSink, 0, vux::test::unusedLoopbackPort());
  refused->open();
  ASSERT_TRUE(pumpUntil([&] { return refusedSink.events > 0; }));

  // A send before the connect completed fails on the socket and ends the attempt the same way.
  LoopbackServer server([&](ServerConnection& peer) { peer.waitForClientClose(); });
  RecordingSink earlySink;
  auto early = make(earlySink, 0, server.port());
  early->open();
  // The connect cannot have been reported yet, because nothing has pumped the queue since open. A
  // failed send returns 0 and its error still arrives as an event.
  EXPECT_EQ(early->send("too soon"_bs), 0);
  ASSERT_TRUE(pumpUntil([&] { return earlySink.events > 0; }));

  // Let any late message of either attempt arrive: none may add a second event.
  RecordingSink probeSink;
  LoopbackServer probeServer([&](ServerConnection& peer) { peer.write("x"); });
  auto probe = make(probeSink, 0, probeServer.port());
  probe->open();
  ASSERT_TRUE(pumpUntil([&] { return probeSink.events > 0; }));

  for (RecordingSink* sink : {&refusedSink, &earlySink}) {
    // Holds for the early sender too: its server does accept connections, but the attempt was
    // already over.
    EXPECT_EQ(sink->connected, 0);
    EXPECT_EQ(sink->events, 1);
    EXPECT_EQ(sink->lastReason, CONNECTION_EVENT_ERROR);
  }
}

TEST_F(SocketConnectionTest, AHostTooLongForTheWorkerFailsInsteadOfReachingThePreviousHost) {
  LoopbackServer server([&](ServerConnection& peer) { peer.waitForClientClose(); });
  RecordingSink sink;
  auto connection = make(sink, 0, server.port());
  connection->open();
  ASSERT_TRUE(pumpUntil([&] { return sink.connected == 1; }));
  // The server counts its accept on its own thread, which may come after the client's connect.
  ASSERT_TRUE(pumpUntil([&] { return server.accepted() == 1; }));
  connection->close();

  // Makes a host name of 120 + 8 = 128 characters.
  std::string longHost(120, 'h');
  longHost += ".example";
  connection->setHost(CByteString::fromCString(longHost.c_str()));
  // open still returns true; the refusal of the name comes later as an event. The close above adds
  // none, so the one event expected belongs to this attempt.
  EXPECT_TRUE(connection->open());
  ASSERT_TRUE(pumpUntil([&] { return sink.events > 0; }));
  EXPECT_EQ(sink.events, 1);
  EXPECT_EQ(sink.lastReason, CONNECTION_EVENT_ERROR);
  EXPECT_EQ(sink.connected, 1);
  // The count is still the one from the first connect, so the second open did not go to the old
  // host.
  EXPECT_EQ(server.accepted(), 1);
}

TEST_F(SocketConnectionTest, AfterCloseNothingOfThatAttemptReachesTheSink) {
  LoopbackServer server([&](ServerConnection& peer) { peer.waitForClientClose(); });
  RecordingSink sink;
  auto connection = make(sink, 0, server.port());
  connection->open();
  ASSERT_TRUE(pumpUntil([&] { return sink.connected == 1; }));

  // Data, a close and an error of this attempt are already queued when the owner closes.
  postAsWorker(*connection, WM_SOCKET_DATA, reinterpret_cast<LPARAM>(chunkOf("late")));
  postAsWorker(*connection, WM_SOCKET_CLOSED, 0);
  postAsWorker(*connection, WM_SOCKET_ERROR, SOCKET_FAILURE_RECEIVE);
  connection->close();
  vux::test::pumpPending();
  EXPECT_EQ(sink.bytes, "");
  EXPECT_EQ(sink.events, 0);
}

TEST_F(SocketConnectionTest, ALateCloseOfThePreviousAttemptDoesNotEndTheReopenedConnection) {
  // Runs once for each connection. The first sends nothing and is closed by the client, so only
  // the second, which sends "two", gets a reply.
  LoopbackServer server([&](ServerConnection& peer) {
    std::string got = peer.readExactly(3);
    if (got == "two") peer.write("ok");
    peer.waitForClientClose();
  });
  RecordingSink sink;
  auto connection = make(sink, 0, server.port());
  connection->open();
  ASSERT_TRUE(pumpUntil([&] { return sink.connected == 1; }));
  const CSocketWorker& worker = workerOf(*connection);
  // Taken before the close, so that it goes on naming the first attempt after the connection has
  // been reopened.
  WPARAM firstAttempt = socketMessageTarget(worker.getId(), worker.getAttempt());
  connection->close();
  connection->send("one"_bs);  // nothing is open: the failure is for no attempt and is dropped

  connection->open();
  PostMessageW(mainWindowHandle(), WM_SOCKET_CLOSED, firstAttempt, 0);
  PostMessageW(mainWindowHandle(), WM_SOCKET_ERROR, firstAttempt, SOCKET_FAILURE_RECEIVE);
  PostMessageW(mainWindowHandle(), WM_SOCKET_DATA, firstAttempt, reinterpret_cast<LPARAM>(chunkOf("stale")));
  // Setting the hook after open is not too late, as onConnected can only arrive once the queue is
  // pumped.
  sink.onConnectedHook = [&] { connection->send("two"_bs); };
  // Waits for exactly "ok"; a delivered "stale" would keep this from ever becoming true.
  ASSERT_TRUE(pumpUntil([&] { return sink.bytes == "ok"; }));
  EXPECT_EQ(sink.events, 0);
  EXPECT_TRUE(connection->isConnected());
  EXPECT_EQ(sink.connected, 2);
}

TEST_F(SocketConnectionTest, ChunksDispatchedDuringANestedLoopAreDeliveredAfterTheCurrentOneInOrder) {
  LoopbackServer server([&](ServerConnection& peer) { peer.waitForClientClose(); });
  RecordingSink sink;
  auto connection = make(sink, 255, server.port());
  connection->open();
  ASSERT_TRUE(pumpUntil([&] { return sink.connected == 1; }));

  std::vector<std::string> seenInsideFirst;
  sink.onDataHook = [&] {
    // The hook also runs for B and C; without this check they would post more chunks in turn.
    if (sink.pieces.size() != 1) return;
    // A message box opened from the handler runs the loop while more data arrives.
    postAsWorker(*connection, WM_SOCKET_DATA, reinterpret_cast<LPARAM>(chunkOf("B")));
    postAsWorker(*connection, WM_SOCKET_DATA, reinterpret_cast<LPARAM>(chunkOf("C")));
    vux::test::pumpPending();
    // Taken after the nested loop has handled both messages: B and C must be waiting until the
    // delivery of A returns.
    seenInsideFirst = sink.pieces;
  };
  postAsWorker(*connection, WM_SOCKET_DATA, reinterpret_cast<LPARAM>(chunkOf("A")));
  ASSERT_TRUE(pumpUntil([&] { return sink.pieces.size() == 3; }));
  EXPECT_EQ(seenInsideFirst, std::vector<std::string>{"A"});
  EXPECT_EQ(sink.pieces, (std::vector<std::string>{"A", "B", "C"}));
}

// The close comes during the first byte of "xyz", so it must drop the rest of the current chunk, y
// and z, as well as the queued "later".
TEST_F(SocketConnectionTest, ClosingFromInsideADeliveryDropsWhatIsStillQueued) {
  LoopbackServer server([&](ServerConnection& peer) { peer.waitForClientClose(); });
  RecordingSink sink;
  auto connection = make(sink, 0, server.port());
  connection->open();
  ASSERT_TRUE(pumpUntil([&] { return sink.connected == 1; }));
  sink.onByteHook = [&] {
    if (sink.byteCalls != 1) return;
    postAsWorker(*connection, WM_SOCKET_DATA, reinterpret_cast<LPARAM>(chunkOf("later")));
    vux::test::pumpPending();  // queued behind the current chunk
    connection->close();
  };
  postAsWorker(*connection, WM_SOCKET_DATA, reinterpret_cast<LPARAM>(chunkOf("xyz")));
  ASSERT_TRUE(pumpUntil([&] { return sink.byteCalls >= 1; }));
  vux::test::pumpPending();
  EXPECT_EQ(sink.bytes, "x");
  EXPECT_EQ(sink.events, 0);
}

TEST_F(SocketConnectionTest, LossOfTheDataConnectionFailsEveryOpenConnection) {
  LoopbackServer server([&](ServerConnection& peer) { peer.waitForClientClose(); });
  RecordingSink first, second, idle;
  auto a = make(first, 0, server.port());
  auto b = make(second, 0, server.port());
  auto c = make(idle, 0, server.port());
  a->open();
  ASSERT_TRUE(pumpUntil([&] { return first.connected == 1; }));
  b->open();  // may still be connecting: it fails as well
  // Set beforehand so that the check below shows failAllSockets clearing it.
  networkNoticeShown = true;
  failAllSockets();
  EXPECT_FALSE(networkNoticeShown.load());
  ASSERT_TRUE(pumpUntil([&] { return first.events == 1 && second.events == 1; }));
  EXPECT_EQ(first.lastReason, CONNECTION_EVENT_NETWORK_LOST);
  EXPECT_EQ(second.lastReason, CONNECTION_EVENT_NETWORK_LOST);
  vux::test::pumpPending();
  // The third connection was never opened, so there is nothing to fail and it hears nothing.
  EXPECT_EQ(idle.events, 0);
}

TEST_F(SocketConnectionTest, ResolveOnlyRunReportsTheAddress) {
  vux::net::setResolver([](const std::string& host) {
    return host == "chat.example" ? vux::net::hostToNetwork32(0x0A000005u) : vux::net::kNoAddress;
  });
  RecordingSink sink;
  // Drives a worker directly, without a connection around it. The address handed on is 0x0A000005,
  // which is 10.0.0.5.
  struct ResolveWorker : CSocketWorker {
    explicit ResolveWorker(RecordingSink& s) : sink(s) {}
    ~ResolveWorker() = default;
    void onResolved() override { sink.onResolved(getResolvedAddress()); }
    void onError(std::int32_t) override { ++errors; }
    RecordingSink& sink;
    int errors = 0;
  } worker(sink);
  // Must be set before connect, as must the window that the result is posted to. With it the run
  // ends after the look-up, so port 0 is never used.
  worker.resolveOnly = true;
  worker.setWindow(mainWindowHandle());
  worker.connect("chat.example", 0);
  ASSERT_TRUE(pumpUntil([&] { return sink.resolved != 0; }));
  EXPECT_EQ(sink.resolved, vux::net::hostToNetwork32(0x0A000005u));
  EXPECT_EQ(worker.errors, 0);
}

TEST_F(SocketConnectionTest, AThreadStillResolvingOutlivesItsConnectionAndPostsNothing) {
  // The look-up cannot be interrupted: close gives up waiting and the thread ends alone later.
  std::promise<void> release;
  // A shared future is copied into the resolver, so the blocked thread waits on its own copy.
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> asked{false};
  vux::net::setResolver([&, released](const std::string&) {
    asked = true;
    released.wait();
    return vux::net::hostToNetwork32(0x7F000001u);
  });
  LoopbackServer server([&](ServerConnection& peer) { peer.write("must not arrive"); });
  RecordingSink sink;
  auto connection = make(sink, 0, server.port(), "slow.example");
  connection->open();
  ASSERT_TRUE(pumpUntil([&] { return asked.load(); }));  // the start may wait for the data connection
  connection.reset();  // closes and deletes the worker while its thread is blocked
  // Only now does the look-up return, with the address of a server that would answer. The sink
  // must stay empty even so.
  release.set_value();
  // Another connection's full run shows that the queue has moved on past anything late.
  RecordingSink probeSink;
  LoopbackServer probeServer([&](ServerConnection& peer) { peer.write("x"); });
  // The probe uses a numeric address and needs no resolver.
  vux::net::setResolver({});
  auto probe = make(probeSink, 0, probeServer.port());
  probe->open();
  ASSERT_TRUE(pumpUntil([&] { return probeSink.events > 0; }));
  EXPECT_EQ(sink.connected, 0);
  EXPECT_EQ(sink.events, 0);
  EXPECT_EQ(sink.bytes, "");
}

TEST_F(SocketConnectionTest, TheProcessEndsCleanlyWhileWorkerAndStatusThreadsStillRun) {
  // Runs the block in a freshly started copy of the test program instead of a plain fork, which
  // matters because threads are involved.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // std::exit destroys static objects but not the locals of this block, so the worker's thread is
  // still inside the look-up while the globals go away. Exit code 3 means that the look-up was
  // never reached, 0 that the process got through its shutdown.
  EXPECT_EXIT(
      {
        vux::test::SocketTargetWindow window;
        std::atomic<bool> asked{false};
        vux::net::setResolver([&](const std::string&) {
          asked = true;
          for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));  // never answers
          return vux::net::kNoAddress;
        });
        RecordingSink sink;
        auto* connection = createSocketConnection(&sink, 0);  // never deleted, as at exit
        connection->setHost("slow.example"_bs);
        connection->setPort(5222);
        connection->open();
        if (!pumpUntil([&] { return asked.load(); })) std::_Exit(3);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SocketConnectionTest, AnOpenThatCannotMakeItsSocketReportsTheErrorLaterThroughTheQueue) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Needs a process of its own, because lowering the descriptor limit would hit the other tests
  // too. With 64 as the limit and each free descriptor taken, open must return false without
  // calling the sink. The descriptors are then released and the queue pumped, which must bring
  // exactly one error event. Exit code 0 stands for all of this together.
  EXPECT_EXIT(
      {
        vux::test::SocketTargetWindow window;
        RecordingSink sink;
        std::unique_ptr<CSocketConnection> connection(createSocketConnection(&sink, 0));
        connection->setHost("127.0.0.1"_bs);
        connection->setPort(1);
        // Use up every descriptor the process may have, so that no socket can be made.
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 64;
        setrlimit(RLIMIT_NOFILE, &limit);
        std::vector<int> used;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) used.push_back(fd);
        bool opened = connection->open();
        int eventsInsideOpen = sink.events;
        for (int fd : used) ::close(fd);
        pumpUntil([&] { return sink.events > 0; });
        vux::test::pumpPending();
        bool right = !opened && eventsInsideOpen == 0 && sink.events == 1 &&
                     sink.lastReason == CONNECTION_EVENT_ERROR && sink.connected == 0;
        std::_Exit(right ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// TLS: the right host passes; any other certificate fails the connect exactly once.
struct TlsCase {
  const char* name;
  // Pointers to members let the table choose a certificate without creating any while the table is
  // built; the test applies them to the shared instance.
  std::string TestCertificates::*cert;
  std::string TestCertificates::*key;
  const char* host;
  bool passes;
};

class SocketConnectionTls : public SocketConnectionTest, public ::testing::WithParamInterface<TlsCase> {};

TEST_P(SocketConnectionTls, ConnectsOnlyToACertificateValidForTheHost) {
  const TestCertificates& certs = TestCertificates::instance();
  const TlsCase& tc = GetParam();
  LoopbackServer server([&](ServerConnection& peer) { peer.write("secure hello"); },
                        certs.*tc.cert, certs.*tc.key);
  RecordingSink sink;
  auto connection = make(sink, 0, server.port(), tc.host);
  connection->useSsl();
  // True in the failing cases as well, since the certificate is judged only after the connect has
  // begun.
  ASSERT_TRUE(connection->open());
  ASSERT_TRUE(pumpUntil([&] { return sink.events > 0; }));
  vux::test::pumpPending();
  // One event either way: the server's close after a good connect, or the error when the
  // certificate is refused.
  EXPECT_EQ(sink.events, 1);
  if (tc.passes) {
    EXPECT_EQ(sink.connected, 1);
    EXPECT_EQ(sink.bytes, "secure hello");
    EXPECT_EQ(sink.lastReason, CONNECTION_EVENT_CLOSED);
  } else {
    EXPECT_EQ(sink.connected, 0);
    // The server's greeting must not reach the owner when its certificate was refused.
    EXPECT_EQ(sink.bytes, "");
    EXPECT_EQ(sink.lastReason, CONNECTION_EVENT_ERROR);
  }
}

// The host is localhost in each row and only the certificate changes: valid, issued for another
// name, from an unknown authority, or expired.
INSTANTIATE_TEST_SUITE_P(
    Certificates, SocketConnectionTls,
    ::testing::Values(
        TlsCase{"RightHost", &TestCertificates::goodCert, &TestCertificates::goodKey, "localhost", true},
        TlsCase{"WrongHost", &TestCertificates::wrongHostCert, &TestCertificates::wrongHostKey, "localhost", false},
        TlsCase{"UnknownCa", &TestCertificates::unknownCaCert, &TestCertificates::unknownCaKey, "localhost", false},
        TlsCase{"Expired", &TestCertificates::expiredCert, &TestCertificates::expiredKey, "localhost", false}),
    [](const ::testing::TestParamInfo<TlsCase>& info) { return std::string(info.param.name); });

}  // namespace
