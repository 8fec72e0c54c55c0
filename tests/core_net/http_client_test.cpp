/*
 * Drives an HTTP client through its callbacks and checks what its owner is handed, first with
 * bytes fed by hand, then over TLS from a loopback server. By hand the order is start,
 * onConnected, the response bytes one at a time, then onClosed, while a fake transport records
 * what the client asks of it. With a server, results arrive only while the message loop is pumped.
 * Both ways use the same recording owner, which keeps the header pairs of each response and counts
 * failures, so a request that ends twice shows up in the totals.
 */
#include "core/http_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/http_connection.h"
#include "platform/net/net.h"
#include "tests/core_net/socket_test_support.h"
#include "tests/fixtures/net/loopback_server.h"

namespace {

using vux::test::LoopbackServer;
using vux::test::pumpUntil;
using vux::test::ServerConnection;
using vux::test::TestCertificates;

using Headers = std::vector<std::pair<std::string, std::string>>;

// Passes the length on, so a zero byte inside the value does not cut the copy short.
std::string text(const CByteString& s) { return std::string(s.data(), static_cast<std::size_t>(s.length())); }

// An owner as the login is one: fixed path and header lines, every response recorded.
class TestClient : public CHttpClient {
 public:
  void buildRequestPath(CByteString& out) override { out.assignChars(path.data(), static_cast<std::int32_t>(path.size())); }
  void buildRequestHeaders(CByteString& out) override {
    out.assignChars(lines.data(), static_cast<std::int32_t>(lines.size()));
  }
  // The response is recorded before the hook runs: hooks look at responses.size() to know which
  // response they are in, and may call start again from inside this call.
  void onResponse() override {
    Headers got;
    for (std::int32_t i = 0; i < headers.getCount(); ++i) got.emplace_back(text(headers.nameAt(i)), text(headers.valueAt(i)));
    responses.push_back(got);
    if (onResponseHook) onResponseHook();
  }
  void onFailed() override { ++failures; }

  // Meant for use from onResponseHook, while the header list still belongs to the response being
  // handed over.
  std::int32_t indexOf(const char* name) const { return headers.indexOf(CByteString::fromCString(name)); }

  std::string path = "/first";
  // Must hold the closing empty line itself, since the fake transport appends nothing after these
  // lines.
  std::string lines = "Host: localhost\r\nConnection: Keep-Alive\r\n\r\n";
  std::vector<Headers> responses;
  int failures = 0;
  // Empty unless a test sets it; onResponse checks first because calling an empty std::function
  // throws.
  std::function<void()> onResponseHook;
};

// Stands in for the HTTPS connection when a test feeds the response bytes itself.
class FakeTransport : public CHttpTransport {
 public:
  void setPort(std::int32_t) override {}
  void setHost(const CWString&) override {}
  // Only counts. Nothing calls back, so the test plays the connection's part and calls onConnected
  // and onClosed itself.
  void open() override { ++opens; }
  void close() override { ++closes; }
  void sendGet(const CByteString& path, const CByteString& headers) override {
    sent = "GET " + text(path) + " HTTP/1.1\r\n" + text(headers);
  }
  int opens = 0;
  int closes = 0;
  std::string sent;
};

class HttpParseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pointer is kept so that tests can read the counts and the sent text; the fixture itself
    // does not delete it.
    transport = new FakeTransport;
    client.setTransport(transport);
  }
  void receive(const std::string& bytes) {
    for (char c : bytes) client.onByte(static_cast<std::uint8_t>(c));
  }
  vux::test::SocketTargetWindow window;
  TestClient client;
  FakeTransport* transport = nullptr;
};

// Responses that end with the server's close; what the owner is handed.
struct ParseCase {
  // Becomes the end of the test's name, so it must be unique in the table and made of letters and
  // digits.
  const char* name;
  std::string bytes;
  int responses;  // 0: the request fails
  Headers first;
};

class HttpParse : public HttpParseTest, public ::testing::WithParamInterface<ParseCase> {};

// No case here carries a Content-Length, so the close is what ends the response. Each request must
// end one way only: a case with 1 response wants 0 failures, a case with 0 wants exactly 1.
TEST_P(HttpParse, HandsTheHeaderFieldsOrFailsTheRequest) {
  const ParseCase& tc = GetParam();
  client.start();
  client.onConnected();
  receive(tc.bytes);
  client.onClosed();
  EXPECT_EQ(static_cast<int>(client.responses.size()), tc.responses);
  EXPECT_EQ(client.failures, tc.responses == 0 ? 1 : 0);
  if (tc.responses > 0) {
    EXPECT_EQ(client.responses[0], tc.first);
  }
}

// A field name ends at a colon followed by a space. In "Bad:x\r\nName: v" the first such pair
// comes after Name, so the name runs across the line end. A value needs its line end: "B: cut" is
// dropped while A is kept. A status line without a line end is no response at all.
INSTANTIATE_TEST_SUITE_P(
    Responses, HttpParse,
    ::testing::Values(
        ParseCase{"OneHeader", "HTTP/1.1 302 Found\r\nLocation: x\r\n\r\n", 1, {{"Location", "x"}}},
        ParseCase{"LeadingBlanksSkipped", "\r\n  \r\nHTTP/1.1 200 OK\r\nA: 1\r\nB: two words\r\n\r\n", 1,
                  {{"A", "1"}, {"B", "two words"}}},
        ParseCase{"NotHttp", "XTTP/1.1 200 OK\r\nA: 1\r\n\r\n", 0, {}},
        ParseCase{"ColonWithoutSpaceIsNoSeparator", "HTTP/1.1 200 OK\r\nBad:x\r\nName: v\r\n\r\n", 1,
                  {{"Bad:x\r\nName", "v"}}},
        ParseCase{"StatusLineWithoutLineEnd", "HTTP/1.1 200 OK", 0, {}},
        ParseCase{"ValueWithoutLineEnd", "HTTP/1.1 200 OK\r\nA: 1\r\nB: cut", 1, {{"A", "1"}}},
        ParseCase{"NothingReceived", "", 0, {}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST_F(HttpParseTest, SendsTheRequestBytesExactlyAndMatchesNamesCaseSensitively) {
  client.start();
  EXPECT_EQ(transport->opens, 1);
  EXPECT_EQ(client.getState(), HTTP_CLIENT_CONNECTING);
  client.onConnected();
  EXPECT_EQ(client.getState(), HTTP_CLIENT_REQUEST_SENT);
  EXPECT_EQ(transport->sent, "GET /first HTTP/1.1\r\nHost: localhost\r\nConnection: Keep-Alive\r\n\r\n");
  client.onResponseHook = [&] {
    EXPECT_EQ(client.indexOf("Location"), 0);
    EXPECT_EQ(client.indexOf("location"), -1);
  };
  receive("HTTP/1.1 302 Found\r\nLocation: /next\r\n\r\n");
  client.onClosed();
  // Also proves that the hook ran; without a response its two look-ups would be skipped unnoticed.
  ASSERT_EQ(client.responses.size(), 1u);
}

TEST_F(HttpParseTest, AResponseEndsAtItsContentLengthWithoutWaitingForTheClose) {
  client.start();
  client.onConnected();
  // Three of the five body bytes: the response must stay open until "lo" brings the count to 5.
  receive("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX: y\r\n\r\nhel");
  EXPECT_TRUE(client.responses.empty());
  receive("lo");
  ASSERT_EQ(client.responses.size(), 1u);
  EXPECT_EQ(client.responses[0], (Headers{{"Content-Length", "5"}, {"X", "y"}}));
  EXPECT_EQ(transport->closes, 1);
  client.onClosed();  // a late close of the ended request changes nothing
  EXPECT_EQ(client.responses.size(), 1u);
  EXPECT_EQ(client.failures, 0);
}

// The last of the 12 body bytes ends the first response, so the second start runs inside receive.
// The body contains a colon and a space on purpose: if it stayed in the buffer, it would turn up
// as a header field of the second response.
TEST_F(HttpParseTest, AfterARedirectOnlyTheNewResponseIsParsedEvenWhenTheFirstHadABody) {
  client.onResponseHook = [&] {
    if (client.responses.size() == 1) {
      client.path = "/second";
      client.start();
    }
  };
  client.start();
  client.onConnected();
  receive("HTTP/1.1 302 Found\r\nLocation: /second\r\nContent-Length: 12\r\n\r\nmoved: here!");
  ASSERT_EQ(client.responses.size(), 1u);
  client.onConnected();
  // Searching backwards from position 0 can only match at the very start, which makes this a
  // prefix check.
  EXPECT_EQ(transport->sent.rfind("GET /second HTTP/1.1\r\n", 0), 0u);
  receive("HTTP/1.1 200 OK\r\nSet: cookie\r\n\r\n");
  client.onClosed();
  ASSERT_EQ(client.responses.size(), 2u);
  EXPECT_EQ(client.responses[1], (Headers{{"Set", "cookie"}}));
  EXPECT_EQ(client.failures, 0);
}

TEST_F(HttpParseTest, AResponseCutAtTheBufferLimitEndsTheRequestOnce) {
  client.start();
  client.onConnected();
  // 17 bytes of status line, 3 of "X: " and 3000 of value make 3020, which has to be at least the
  // capacity for the limit to be reached.
  receive("HTTP/1.1 200 OK\r\nX: " + std::string(3000, 'a'));
  EXPECT_EQ(client.getResponse().length(), HTTP_RESPONSE_CAPACITY);
  client.onClosed();
  // Either outcome is accepted, but not both and not neither.
  EXPECT_EQ(client.responses.size() + static_cast<std::size_t>(client.failures), 1u);
  EXPECT_EQ(transport->closes, 1);
}

TEST_F(HttpParseTest, ARequestWithoutAnEndedResponseFailsAfterThirtySeconds) {
  client.start();
  client.onConnected();
  receive("HTTP/1.1 200 OK\r\n");  // a keep-alive server that stops here and never closes
  // One millisecond short of the limit, then onto it, so the timeout is pinned to the exact
  // millisecond.
  vux::test::advanceClock(CHttpClient::kResponseTimeoutMs - 1);
  EXPECT_EQ(client.failures, 0);
  vux::test::advanceClock(1);
  EXPECT_EQ(client.failures, 1);
  EXPECT_EQ(transport->closes, 1);
  client.onClosed();
  // A second full period passes to show that no timer of the failed request is left to fire.
  vux::test::advanceClock(CHttpClient::kResponseTimeoutMs);
  EXPECT_EQ(client.failures, 1);
  EXPECT_TRUE(client.responses.empty());
}

// Against a local HTTPS server, through the real socket layer.
class HttpsClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestCertificates::instance();
    dataConnection.setPauses(0, 0);
    vux::net::setResolver([](const std::string& host) {
      return host == "localhost" ? vux::net::hostToNetwork32(0x7F000001u) : vux::net::kNoAddress;
    });
    client.createConnection();
    client.setHost(u"localhost"_ws);
  }
  void TearDown() override { vux::net::setResolver({}); }

  // Stays true after the first outcome, as the counts are never reset; a second request in the
  // same test needs its own condition.
  bool ended() const { return client.failures > 0 || !client.responses.empty(); }

  vux::test::SocketTargetWindow window;
  TestClient client;
};

TEST_F(HttpsClientTest, FollowsARedirectFromAKeepAliveServerWhoseFirstResponseHasABody) {
  std::vector<std::string> requests;
  LoopbackServer server(
      [&](ServerConnection& peer) {
        // Each run of the handler answers one request and then waits, so the second request has to
        // come over a new connection.
        requests.push_back(peer.readUntil("\r\n\r\n"));
        if (requests.size() == 1) {
          peer.write("HTTP/1.1 302 Found\r\nLocation: /second\r\nContent-Length: 10\r\n\r\n0123456789");
        } else {
          peer.write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nX-Page: second\r\n\r\n");
        }
        peer.waitForClientClose();  // keep-alive: the server never closes first
      },
      TestCertificates::instance().goodCert, TestCertificates::instance().goodKey);
  client.setPort(server.port());
  client.onResponseHook = [&] {
    if (client.responses.size() == 1) {
      client.path = "/second";
      client.start();
    }
  };
  client.start();
  ASSERT_TRUE(pumpUntil([&] { return client.responses.size() == 2 || client.failures > 0; }));
  EXPECT_EQ(client.failures, 0);
  ASSERT_EQ(client.responses.size(), 2u);
  EXPECT_EQ(client.responses[0][0], (std::pair<std::string, std::string>{"Location", "/second"}));
  EXPECT_EQ(client.responses[1][1], (std::pair<std::string, std::string>{"X-Page", "second"}));
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], "GET /first HTTP/1.1\r\nHost: localhost\r\nConnection: Keep-Alive\r\n\r\n");
  EXPECT_EQ(requests[1].rfind("GET /second HTTP/1.1\r\n", 0), 0u);
}

struct EndCase {
  const char* name;
  std::string reply;  // sent, then the server closes
};

class HttpsClientEnd : public HttpsClientTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(HttpsClientEnd, AServerThatClosesWithoutAResponseFailsTheRequestOnce) {
  LoopbackServer server(
      [&](ServerConnection& peer) {
        peer.readUntil("\r\n\r\n");
        if (!GetParam().reply.empty()) peer.write(GetParam().reply);
      },
      TestCertificates::instance().goodCert, TestCertificates::instance().goodKey);
  client.setPort(server.port());
  client.start();
  ASSERT_TRUE(pumpUntil([&] { return ended(); }));
  // Handles what is still queued, so that a second ending would be counted before the checks.
  vux::test::pumpPending();
  EXPECT_EQ(client.failures, 1);
  EXPECT_TRUE(client.responses.empty());
}

INSTANTIATE_TEST_SUITE_P(Replies, HttpsClientEnd,
                         ::testing::Values(EndCase{"Nothing", ""}, EndCase{"Malformed", "garbage\r\n\r\nmore"}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(HttpsClientTest, ARefusedOrUntrustedConnectFailsTheRequestOnce) {
  client.setPort(vux::test::unusedLoopbackPort());
  client.start();
  ASSERT_TRUE(pumpUntil([&] { return ended(); }));
  EXPECT_EQ(client.failures, 1);

  // The server offers a complete response, so an empty list means that the certificate stopped the
  // request before any of it was handed over.
  LoopbackServer untrusted([&](ServerConnection& peer) { peer.write("HTTP/1.1 200 OK\r\n\r\n"); },
                           TestCertificates::instance().unknownCaCert, TestCertificates::instance().unknownCaKey);
  client.setPort(untrusted.port());
  client.start();
  ASSERT_TRUE(pumpUntil([&] { return client.failures == 2; }));
  vux::test::pumpPending();
  EXPECT_TRUE(client.responses.empty());
}

}  // namespace
