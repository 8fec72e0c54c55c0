/*
 * Runs a stream socket against a server on the loopback address, plain and with TLS, and checks
 * name resolution. As in real use, two threads share a socket: runWorker() connects and receives
 * on a thread of its own while the test queues data or asks for a close. Tests that send wait for
 * the connected promise first, because sends are refused before the connect is done. finish() then
 * collects what the worker saw: the connect result, the received bytes and the reason the loop
 * ended.
 */
#include "platform/net/net.h"

#include "tests/fixtures/net/loopback_server.h"

#include <gtest/gtest.h>

#include <future>
#include <map>

namespace {

using vux::net::ConnectResult;
using vux::net::ReceiveResult;
using vux::net::StreamSocket;
using vux::test::LoopbackServer;
using vux::test::ServerConnection;
using vux::test::TestCertificates;

// Upper limit for waits that should end quickly, generous so that a loaded machine does not fail a
// test.
constexpr auto kBound = std::chrono::seconds(20);

std::uint32_t loopback()
{
    return vux::net::hostToNetwork32(0x7F000001u);
}

// What one worker run saw: the connect result, the bytes, and how the receive loop ended.
struct RunResult {
    ConnectResult connect = ConnectResult::Failed;
    std::string bytes;
    // Data is never stored as an ending, because the loop goes on for it. Finding it here means
    // that the receive loop was never entered.
    ReceiveResult end = ReceiveResult::Data;
};

// Runs the worker side on a thread of its own, as the socket layer does.
std::future<RunResult> runWorker(std::shared_ptr<StreamSocket> socket, std::uint32_t address, int port,
                                 std::string host, std::promise<void>* connected = nullptr)
{
    // Everything is captured by copy, so the worker holds its own reference to the socket. Only
    // the promise is shared by pointer: it must outlive the worker, which holds in the tests
    // because it is declared before the future, and the future of std::async waits for the thread
    // when destroyed.
    return std::async(std::launch::async, [=] {
        RunResult run;
        run.connect = socket->connect(address, static_cast<std::uint16_t>(port), host);
        // Signalled whether or not the connect worked, so a test waiting on it does not hang when
        // the connection is refused. The real result is in run.connect.
        if (connected != nullptr) {
            connected->set_value();
        }
        if (run.connect != ConnectResult::Connected) {
            return run;
        }
        std::uint8_t buffer[1024];
        for (;;) {
            std::size_t length = 0;
            ReceiveResult result = socket->receive(buffer, sizeof buffer, length);
            if (result != ReceiveResult::Data) {
                run.end = result;
                return run;
            }
            EXPECT_GT(length, 0u);
            EXPECT_LE(length, sizeof buffer);
            run.bytes.append(reinterpret_cast<const char*>(buffer), length);
        }
    });
}

RunResult finish(std::future<RunResult>& future)
{
    // A timeout is recorded as a failure, but get() still waits for the worker to end.
    EXPECT_EQ(future.wait_for(kBound), std::future_status::ready);
    return future.get();
}

TEST(StreamSocket, ExchangesBytesWithAPlainServerUntilThePeerCloses)
{
    std::string request;
    LoopbackServer server([&](ServerConnection& connection) {
        // The request is stored before the reply is written, so it is complete by the time the
        // worker has received the reply and the close.
        request = connection.readExactly(5);
        connection.write("hello, worker");
    });
    auto socket = StreamSocket::create();
    ASSERT_TRUE(socket);
    std::promise<void> connected;
    auto future = runWorker(socket, loopback(), server.port(), "127.0.0.1", &connected);
    connected.get_future().wait();
    // Two sends of 2 and 3 bytes reach the server as one run of 5, since a stream keeps the order
    // but not the boundaries.
    EXPECT_TRUE(socket->queueSend("ab", 2));
    EXPECT_TRUE(socket->queueSend("cde", 3));
    RunResult run = finish(future);
    EXPECT_EQ(run.connect, ConnectResult::Connected);
    EXPECT_EQ(run.bytes, "hello, worker");
    EXPECT_EQ(run.end, ReceiveResult::PeerClosed);
    EXPECT_EQ(request, "abcde");
}

TEST(StreamSocket, WritesLargeSendsWholeAndInOrderWhenTheKernelTakesThemInParts)
{
    // Several megabytes in a few sends overflow the socket buffers, so the worker has to
    // finish partial writes while the server reads slowly.
    std::string expected;
    // Counting numbers make each stretch of the text different, so a lost, repeated or swapped
    // part shows up in the comparison. A single repeated character would hide a swap.
    for (int i = 0; expected.size() < 3 * 1024 * 1024; ++i) {
        expected += std::to_string(i) + ",";
    }
    std::string got;
    LoopbackServer server([&](ServerConnection& connection) {
        got = connection.readExactly(expected.size());
        connection.write("done");
    });
    auto socket = StreamSocket::create();
    std::promise<void> connected;
    auto future = runWorker(socket, loopback(), server.port(), "127.0.0.1", &connected);
    connected.get_future().wait();
    std::size_t third = expected.size() / 3;
    EXPECT_TRUE(socket->queueSend(expected.data(), third));
    EXPECT_TRUE(socket->queueSend(expected.data() + third, third));
    // The last send takes the remainder of the division. With 3145733 bytes the parts are 1048577,
    // 1048577 and 1048579.
    EXPECT_TRUE(socket->queueSend(expected.data() + 2 * third, expected.size() - 2 * third));
    RunResult run = finish(future);
    EXPECT_EQ(run.bytes, "done");
    EXPECT_EQ(got.size(), expected.size());
    // Compared through a bool so that a mismatch does not print megabytes of text.
    EXPECT_TRUE(got == expected);
}

TEST(StreamSocket, RefusesSendsBeforeConnectAndBeyondTheQueueLimit)
{
    auto socket = StreamSocket::create();
    EXPECT_FALSE(socket->queueSend("x", 1)); // not connected yet

    // The server sends nothing and waits for the client to close, so the worker can only end
    // through requestClose() below.
    LoopbackServer server([&](ServerConnection& connection) { connection.waitForClientClose(); });
    std::promise<void> connected;
    auto future = runWorker(socket, loopback(), server.port(), "127.0.0.1", &connected);
    connected.get_future().wait();
    // One byte over the limit is refused in a single call, even though the queue is still empty.
    std::string tooMuch(StreamSocket::kMaxQueuedBytes + 1, 'x');
    EXPECT_FALSE(socket->queueSend(tooMuch.data(), tooMuch.size()));
    socket->requestClose();
    EXPECT_FALSE(socket->queueSend("x", 1));
    RunResult run = finish(future);
    // Closed tells a close asked for on this side from PeerClosed, which reports one by the
    // server.
    EXPECT_EQ(run.end, ReceiveResult::Closed);
}

TEST(StreamSocket, ConnectToAClosedPortOrNoAddressFails)
{
    auto refused = StreamSocket::create();
    // No promise is passed, since nothing is sent and the connect result is all that matters.
    auto future = runWorker(refused, loopback(), vux::test::unusedLoopbackPort(), "127.0.0.1");
    EXPECT_EQ(finish(future).connect, ConnectResult::Failed);

    auto unresolved = StreamSocket::create();
    // With no address there is nothing to wait for, so connect() runs directly on the test's
    // thread.
    EXPECT_EQ(unresolved->connect(vux::net::kNoAddress, 5222, "nowhere"), ConnectResult::Failed);
}

TEST(StreamSocket, LocalCloseWakesAWorkerBlockedInItsWaitAndItEndsQuietly)
{
    std::promise<void> serverDone;
    LoopbackServer server([&](ServerConnection& connection) {
        connection.waitForClientClose();
        serverDone.set_value();
    });
    auto socket = StreamSocket::create();
    std::promise<void> connected;
    auto future = runWorker(socket, loopback(), server.port(), "127.0.0.1", &connected);
    connected.get_future().wait();
    // No data is on its way, so the worker would stay in its wait if the request did not wake it.
    socket->requestClose();
    RunResult run = finish(future);
    EXPECT_EQ(run.end, ReceiveResult::Closed);
    EXPECT_TRUE(socket->closing());
    // Nothing is posted for a closing stream.
    bool posted = false;
    EXPECT_FALSE(socket->postUnlessClosing([&] { posted = true; }));
    EXPECT_FALSE(posted);
    // The worker's lambda held a second reference, so its run has to be finished before this one
    // can be the last.
    socket.reset(); // the last holder closes the descriptor, and the server sees the close
    EXPECT_EQ(serverDone.get_future().wait_for(kBound), std::future_status::ready);
}

TEST(StreamSocket, APeerResetEndsTheReceiveWithAFailure)
{
    LoopbackServer server([&](ServerConnection& connection) {
        // Reading one byte first puts the reset after the connect and the first send, so the
        // failure belongs to the receive loop and not to the connect.
        connection.readExactly(1);
        connection.reset();
    });
    auto socket = StreamSocket::create();
    std::promise<void> connected;
    auto future = runWorker(socket, loopback(), server.port(), "127.0.0.1", &connected);
    connected.get_future().wait();
    socket->queueSend("x", 1);
    RunResult run = finish(future);
    // The reset may surface while the worker reads or while it writes, depending on timing, so
    // both endings are accepted.
    EXPECT_TRUE(run.end == ReceiveResult::ReceiveFailed || run.end == ReceiveResult::SendFailed);
}

TEST(StreamSocket, FinishedIsSeenByTheWaitingOwner)
{
    auto socket = StreamSocket::create();
    // A wait of 0 returns at once and shows that a new socket does not count as finished.
    EXPECT_FALSE(socket->waitFinished(0));
    std::thread worker([socket] { socket->markFinished(); });
    EXPECT_TRUE(socket->waitFinished(20000));
    worker.join();
}

TEST(Resolver, DottedAddressesBypassTheResolverAndNamesUseTheInjectedOne)
{
    std::map<std::string, std::uint32_t> table{{"chat.example", vux::net::hostToNetwork32(0x0A000001u)}};
    int asked = 0;
    // The resolver refers to table and asked by reference, so it has to be removed again, as done
    // below, before they go out of scope.
    vux::net::setResolver([&](const std::string& host) {
        ++asked;
        auto found = table.find(host);
        return found == table.end() ? vux::net::kNoAddress : found->second;
    });
    EXPECT_EQ(vux::net::resolveHost("127.0.0.1"), loopback());
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(vux::net::resolveHost("chat.example"), vux::net::hostToNetwork32(0x0A000001u));
    EXPECT_EQ(vux::net::resolveHost("missing.example"), vux::net::kNoAddress);
    EXPECT_EQ(vux::net::resolveHost(""), vux::net::kNoAddress);
    // Only the two real names were passed on. The dotted address is converted directly, and the
    // empty name fails without a question.
    EXPECT_EQ(asked, 2);
    vux::net::setResolver({});
    EXPECT_TRUE(vux::net::isDottedAddress("10.1.2.3"));
    EXPECT_FALSE(vux::net::isDottedAddress("localhost"));
}

// TLS: which certificate and which expected host make the handshake pass.
struct TlsCase {
    const char* name;
    // cert and key are pointers to members, not texts, so the list of cases can be built when the
    // tests are registered, without creating any certificates. The values are read through
    // TestCertificates::instance() when a case runs.
    std::string TestCertificates::*cert;
    std::string TestCertificates::*key;
    const char* host;
    bool passes;
};

class StreamSocketTls : public ::testing::TestWithParam<TlsCase> {};

TEST_P(StreamSocketTls, AcceptsOnlyATrustedValidCertificateIssuedForTheHost)
{
    const TestCertificates& certs = TestCertificates::instance();
    const TlsCase& tc = GetParam();
    LoopbackServer server(
        [&](ServerConnection& connection) {
            std::string got = connection.readExactly(4);
            connection.write("pong:" + got);
        },
        certs.*tc.cert, certs.*tc.key);
    auto socket = StreamSocket::create();
    // TLS is switched on before the connect because the handshake is part of it: a bad certificate
    // shows up as a failed connect and not as a failed receive.
    ASSERT_TRUE(socket->enableTls());
    std::promise<void> connected;
    // The address is loopback in every case. Only the host text and the certificate vary, so the
    // outcome depends on the match between them and not on where the connection goes.
    auto future = runWorker(socket, loopback(), server.port(), tc.host, &connected);
    connected.get_future().wait();
    // The result is left unchecked because the cases that should fail have no connection to send
    // on.
    socket->queueSend("ping", 4);
    RunResult run = finish(future);
    if (tc.passes) {
        EXPECT_EQ(run.connect, ConnectResult::Connected);
        EXPECT_EQ(run.bytes, "pong:ping");
        EXPECT_EQ(run.end, ReceiveResult::PeerClosed);
    } else {
        EXPECT_EQ(run.connect, ConnectResult::Failed);
        // No bytes may come through when the certificate is refused, not even a reply that the
        // server has already written.
        EXPECT_EQ(run.bytes, "");
    }
}

// The first three cases share one certificate and differ in the expected host; the others keep
// localhost and change the certificate. The last argument turns each name into part of the test
// name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Certificates, StreamSocketTls,
    ::testing::Values(
        TlsCase{"RightHostName", &TestCertificates::goodCert, &TestCertificates::goodKey, "localhost", true},
        TlsCase{"RightAddress", &TestCertificates::goodCert, &TestCertificates::goodKey, "127.0.0.1", true},
        TlsCase{"OtherHostName", &TestCertificates::goodCert, &TestCertificates::goodKey, "other.example", false},
        TlsCase{"WrongHostCertificate", &TestCertificates::wrongHostCert, &TestCertificates::wrongHostKey,
                "localhost", false},
        TlsCase{"UnknownCa", &TestCertificates::unknownCaCert, &TestCertificates::unknownCaKey, "localhost",
                false},
        TlsCase{"Expired", &TestCertificates::expiredCert, &TestCertificates::expiredKey, "localhost", false}),
    [](const ::testing::TestParamInfo<TlsCase>& info) { return std::string(info.param.name); });

// Encryption adds a layer that can stop in the middle of a write, so the large transfer is
// repeated here with 2 MB in two halves, the second taking the odd byte if there is one.
TEST(StreamSocketTlsData, WritesLargeSendsWholeOverTls)
{
    const TestCertificates& certs = TestCertificates::instance();
    std::string payload;
    for (int i = 0; payload.size() < 2 * 1024 * 1024; ++i) {
        payload += std::to_string(i) + ";";
    }
    std::string got;
    LoopbackServer server(
        [&](ServerConnection& connection) {
            got = connection.readExactly(payload.size());
            connection.write("done");
        },
        certs.goodCert, certs.goodKey);
    auto socket = StreamSocket::create();
    ASSERT_TRUE(socket->enableTls());
    std::promise<void> connected;
    auto future = runWorker(socket, loopback(), server.port(), "127.0.0.1", &connected);
    connected.get_future().wait();
    EXPECT_TRUE(socket->queueSend(payload.data(), payload.size() / 2));
    EXPECT_TRUE(socket->queueSend(payload.data() + payload.size() / 2, payload.size() - payload.size() / 2));
    RunResult run = finish(future);
    EXPECT_EQ(run.bytes, "done");
    EXPECT_TRUE(got == payload);
}

TEST(StreamSocketTlsData, DeliversLargeReplyInPiecesAndHandlesBufferedPlaintext)
{
    const TestCertificates& certs = TestCertificates::instance();
    // 100000 bytes need at least 98 receives into the worker's 1024 byte buffer. A TLS record can
    // carry up to 16384 bytes, so after one receive decrypted data may remain inside the library
    // where waiting on the descriptor does not show it. The socket has to hand that out before it
    // waits again, or the reply would stall.
    std::string reply(100000, 'r');
    LoopbackServer server(
        [&](ServerConnection& connection) {
            connection.readExactly(3);
            connection.write(reply);
        },
        certs.goodCert, certs.goodKey);
    auto socket = StreamSocket::create();
    ASSERT_TRUE(socket->enableTls());
    std::promise<void> connected;
    auto future = runWorker(socket, loopback(), server.port(), "localhost", &connected);
    connected.get_future().wait();
    socket->queueSend("get", 3);
    RunResult run = finish(future);
    EXPECT_EQ(run.bytes.size(), reply.size());
    // The end of the stream is reported only after all buffered data has been delivered, as the
    // size check above confirms.
    EXPECT_EQ(run.end, ReceiveResult::PeerClosed);
}

} // namespace
