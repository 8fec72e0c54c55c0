// The Jabber session against a real server: prosody on loopback, a second real client
// (slixmpp) on the other end, and vux driven through vux-probe, which runs the real settings
// store, hub, session and socket layer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "prosody_server.h"

namespace {

using nlohmann::json;

// The protocol number the commands carry for a Jabber account; the Google Talk test passes 6 in
// the same field.
constexpr int JABBER = 5;

// Tries two build layouts in turn. With VUX_BINARY_DIR=/b the candidates are
// /b/tools/vux-probe/vux-probe and then /b/tools/vux-probe; without the variable both are taken
// relative to the current directory.
std::string probePath() {
  const char* binary = std::getenv("VUX_BINARY_DIR");
  std::string base = std::string(binary != nullptr ? binary : ".") + "/tools/vux-probe";
  for (const std::string& candidate : {base + "/vux-probe", base}) {
    struct stat info {};
    // A directory with search permission also passes access(X_OK). When tools/vux-probe is a
    // folder with no binary in it, the regular-file test keeps that folder from being returned as
    // the program.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  // An empty path stands for "not built"; SetUp turns it into a skip, so no test body runs with
  // it.
  return "";
}

// Predicate for the probe's output lines. A line without "event" counts as 0 and so matches no
// nonzero code. It does not suit the second client's lines: those hold event names as strings, and
// json::value throws when a string is asked for as a number.
auto event(int code) {
  return [code](const json& line) { return line.value("event", 0) == code; };
}
// Captures the contact by copy, because the predicate outlives the argument it was built from. A
// line without a contactId compares as an empty string.
auto eventFor(int code, const std::string& contact) {
  return [code, contact](const json& line) {
    return line.value("event", 0) == code && line.value("contactId", std::string()) == contact;
  };
}
auto call(const std::string& name) {
  return [name](const json& line) { return line.value("call", std::string()) == name; };
}

// The server is shared by the whole suite, while the home folder, the probes and the second
// clients belong to one test. Roster changes on the server can therefore outlast the test that
// made them.
class JabberServerTest : public ::testing::Test {
 protected:
  // Runs once before the first test. A missing prosody leaves server null, which SetUp reports as
  // a skip; a failed start is kept as text, which SetUp reports as a failure of each test.
  static void SetUpTestSuite() {
    if (access("/usr/bin/prosody", X_OK) != 0) return;
    server = new ProsodyServer;
    // A non-empty startError is the failure flag, so the fallback text matters: without it a
    // failed start with no message would look like success.
    if (!server->start())
      startError = server->error.empty() ? "prosody did not start" : server->error;
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  // The skips come before the folder is made, so a skipped test leaves nothing on disk. A fatal
  // failure here keeps the test body from running.
  void SetUp() override {
    if (probePath().empty()) GTEST_SKIP() << "vux-probe is not built";
    if (server == nullptr) GTEST_SKIP() << "prosody is not installed";
    ASSERT_TRUE(startError.empty()) << startError;
    // mkdtemp writes the final name over the six X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vux-probe-home-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home = pattern;
  }
  // Also runs after a skip or a fatal failure. The process objects go first because their settings
  // and logs lie inside home; home is still empty if SetUp stopped before creating it.
  void TearDown() override {
    probes.clear();
    peers.clear();
    if (!home.empty()) std::system(("rm -rf " + home).c_str());
  }

  // A vux-probe whose settings file holds the given records (CR-ended, as the program writes).
  ChildProcess& startProbe(const std::vector<std::string>& records, bool trustTestCa = true) {
    // The count of probes so far numbers the folder: the first probe of a test gets config0, the
    // next config1. Tests that start several probes thus keep their settings apart.
    std::string config = home + "/config" + std::to_string(probes.size());
    std::system(("mkdir -p " + config + "/Vux").c_str());
    std::ofstream file(config + "/Vux/vux.cfg", std::ios::binary);
    for (const auto& record : records) file << record << '\r';
    // Closed before the start so that the records are on disk when the child reads them.
    file.close();
    std::map<std::string, std::string> env = {{"XDG_CONFIG_HOME", config}, {"HOME", home}};
    // SSL_CERT_FILE names the certificate authorities the child trusts. Leaving it out is how a
    // test gets a server certificate that fails verification.
    if (trustTestCa) env["SSL_CERT_FILE"] = server->caFile;
    probes.push_back(std::make_unique<ChildProcess>());
    EXPECT_TRUE(probes.back()->start({probePath()}, env, home + "/probe.log"));
    // The reference stays good when more probes are added, since the vector moves the pointers and
    // not the objects. It ends with TearDown.
    return *probes.back();
  }

  // Returns once the client reports session_start, so callers can count on it being online. The
  // checks are EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
  // value.
  ChildProcess& startPeer(const std::string& jid, const std::string& password) {
    peers.push_back(std::make_unique<ChildProcess>());
    ChildProcess& peer = *peers.back();
    EXPECT_TRUE(peer.start({"/usr/bin/python3", fixtureFolder() + "/xmpp_peer.py", jid, password,
                            std::to_string(server->plainPort)},
                           {}, home + "/peer.log"));
    EXPECT_TRUE(peer.waitFor([](const json& l) { return l.value("event", "") == "session_start"; }))
        << "the second client did not sign in";
    return peer;
  }

  // Settings records for one account. The host stays localhost even for logins at
  // digest.localhost, and the port follows the ssl flag, so the two cannot disagree. Tests lean on
  // the single attempt and on the 5-second keep-alive.
  std::vector<std::string> account(const std::string& login, const std::string& password,
                                   bool ssl) {
    return {"Jabber_host:localhost",
            "Jabber_login:" + login,
            "Jabber_passwd:" + password,
            "Jabber_port:" + std::to_string(ssl ? server->tlsPort : server->plainPort),
            std::string("Jabber_useSSL:") + (ssl ? "1" : "0"),
            "Attempts:1",
            "KeepAlive:1",
            "KeepAliveInterval:5"};
  }

  // Without a text the "text" key is left out altogether instead of being sent empty.
  static json connect(const std::string& text = "") {
    json line = {{"op", "connect"}, {"protocol", JABBER}, {"status", 1}};
    if (!text.empty()) line["text"] = text;
    return line;
  }

  // Joins what the child has printed so far, for failure messages and for the search for the
  // password.
  static std::string seen(const ChildProcess& p) {
    std::string all;
    for (const auto& l : p.seen) all += l + "\n";
    return all;
  }

  static ProsodyServer* server;
  static std::string startError;
  std::string home;
  // Held by pointer so that the references handed out by startProbe and startPeer survive growth
  // of the vectors.
  std::vector<std::unique_ptr<ChildProcess>> probes, peers;
};

ProsodyServer* JabberServerTest::server = nullptr;
std::string JabberServerTest::startError;

// Follows one contact through its whole life: added, authorized, seen away, written to in both
// directions, listed again after a new sign-in, renamed and removed. The steps build on each
// other, so their order matters. bob signs in first to be online when the subscription request
// reaches him.
TEST_F(JabberServerTest, SignsInOverSslAndTalksWithASecondClient) {
  ChildProcess& bob = startPeer("bob@localhost", "bobpw");
  ChildProcess& vux = startProbe(account("alice@localhost", "alicepw", true));

  vux.send(connect("Ready \xC3\xA9"));
  ASSERT_TRUE(vux.waitFor(event(8))) << seen(vux);
  // Adding bob: the roster result comes back, then the subscription request goes to bob.
  vux.send({{"op", "add"},
            {"protocol", JABBER},
            {"contact", "bob@localhost"},
            {"name", "Bob & Co \xC3\xA9"},
            {"group", "Friends \xC3\xBC"}});
  // The name holds an ampersand and a two-byte character, so equality shows that escaping and
  // UTF-8 survive the trip to the server and back.
  auto added = vux.waitFor(eventFor(2, "bob@localhost"));
  ASSERT_TRUE(added) << seen(vux);
  EXPECT_EQ(added->value("name", ""), "Bob & Co \xC3\xA9");
  EXPECT_EQ(added->value("group", ""), "Friends \xC3\xBC");
  ASSERT_TRUE(bob.waitFor([](const json& l) {
    return l.value("event", "") == "presence" && l.value("type", "") == "subscribe";
  })) << seen(bob);

  // bob accepts and asks back; vux answers the request.
  bob.send({{"op", "subscribed"}, {"to", "alice@localhost"}});
  bob.send({{"op", "subscribe"}, {"to", "alice@localhost"}});
  // Code 12 is bob's request. The answer waits for it, because there is nothing to accept earlier.
  ASSERT_TRUE(vux.waitFor(eventFor(12, "bob@localhost"))) << seen(vux);
  vux.send(
      {{"op", "answer"}, {"protocol", JABBER}, {"contact", "bob@localhost"}, {"accept", true}});
  // bob hears the answer and, now subscribed, vux's presence with the text it signed in with.
  bool subscribed = false, present = false;
  // The two stanzas may come in either order, so the flags gather over several lines and the wait
  // ends when both are set.
  ASSERT_TRUE(bob.waitFor([&](const json& l) {
    if (l.value("event", "") != "presence") return false;
    subscribed = subscribed || l.value("type", "") == "subscribed";
    // rfind with position 0 is a prefix test: anything after "alice@localhost/Vux" in the address
    // is accepted.
    present = present || (l.value("from", "").rfind("alice@localhost/Vux", 0) == 0 &&
                          l.value("status", "") == "Ready \xC3\xA9");
    return subscribed && present;
  })) << seen(bob);

  // Presence with a status text that needs escaping.
  bob.send({{"op", "presence"}, {"show", "away"}, {"status", "gone <fishing> \xC3\xA9"}});
  // Other presence from bob can arrive as event 5 as well, so the status is part of the condition.
  // The default of -1 keeps a line without a status from matching.
  auto away = vux.waitFor([](const json& l) {
    return l.value("event", 0) == 5 && l.value("contactId", "") == "bob@localhost" &&
           l.value("status", -1) == 5;
  });
  ASSERT_TRUE(away) << seen(vux);
  EXPECT_EQ(away->value("statusText", ""), "gone <fishing> \xC3\xA9");

  // Messages both ways, with markup and non-ASCII text, and one of 3000 characters.
  bob.send(
      {{"op", "message"}, {"to", "alice@localhost"}, {"body", "hello & <b>alice</b> \xC3\xA9"}});
  auto incoming = vux.waitFor(eventFor(4, "bob@localhost"));
  ASSERT_TRUE(incoming) << seen(vux);
  EXPECT_EQ(incoming->value("text", ""), "hello & <b>alice</b> \xC3\xA9");

  // The text contains all five characters that XML predefines entities for, plus a two-byte one.
  vux.send({{"op", "send"},
            {"protocol", JABBER},
            {"contact", "bob@localhost"},
            {"text", "a<b>&c\"d' \xC3\xBC"}});
  auto reply = bob.waitFor([](const json& l) { return l.value("event", "") == "message"; });
  ASSERT_TRUE(reply) << seen(bob);
  EXPECT_EQ(reply->value("body", ""), "a<b>&c\"d' \xC3\xBC");
  EXPECT_EQ(reply->value("from", "").rfind("alice@localhost", 0), 0u);

  std::string big;
  // Each round adds three characters in four bytes, so the text is 4000 bytes of UTF-8 before the
  // 1000 "<" are escaped.
  for (int i = 0; i < 1000; ++i) big += "x<\xC3\xA9";  // 3000 characters
  vux.send({{"op", "send"}, {"protocol", JABBER}, {"contact", "bob@localhost"}, {"text", big}});
  // The condition is the same as for the short message, so this relies on waitFor not offering a
  // line again once it has matched.
  auto bigReply = bob.waitFor([](const json& l) { return l.value("event", "") == "message"; });
  ASSERT_TRUE(bigReply) << seen(bob);
  EXPECT_EQ(bigReply->value("body", ""), big);

  // A keep-alive goes out meanwhile (5 s is the shortest period the hub takes); the session stays
  // up.
  vux.send({{"op", "wait"}, {"ms", 6000}});
  // The pause of 6000 ms is longer than the 5-second interval from account(), so a keep-alive
  // falls due within it. The message then proves that the stream is still usable.
  vux.send(
      {{"op", "send"}, {"protocol", JABBER}, {"contact", "bob@localhost"}, {"text", "still here"}});
  ASSERT_TRUE(bob.waitFor([](const json& l) { return l.value("body", "") == "still here"; }))
      << seen(bob);

  // A new sign-in brings the roster with its names and groups.
  vux.send({{"op", "disconnect"}, {"protocol", JABBER}});
  vux.send(connect());
  // This event stems from the roster the server stored, not from the add command, whose own event
  // was matched further up.
  auto listed = vux.waitFor(eventFor(2, "bob@localhost"));
  ASSERT_TRUE(listed) << seen(vux);
  EXPECT_EQ(listed->value("name", ""), "Bob & Co \xC3\xA9");
  EXPECT_EQ(listed->value("group", ""), "Friends \xC3\xBC");

  vux.send({{"op", "rename"},
            {"protocol", JABBER},
            {"contact", "bob@localhost"},
            {"name", "Robert \xE2\x82\xAC"}});
  auto renamed = vux.waitFor(eventFor(16, "bob@localhost"));
  ASSERT_TRUE(renamed) << seen(vux);
  EXPECT_EQ(renamed->value("name", ""), "Robert \xE2\x82\xAC");
  vux.send({{"op", "remove"}, {"protocol", JABBER}, {"contact", "bob@localhost"}});
  ASSERT_TRUE(vux.waitFor(eventFor(3, "bob@localhost"))) << seen(vux);

  vux.send({{"op", "quit"}});
  // The exit code is checked too: a probe that crashes or hangs while quitting fails the test even
  // if the conversation went well.
  EXPECT_EQ(vux.wait(10000), 0);
  EXPECT_EQ(seen(vux).find("alicepw"), std::string::npos) << "the password showed in the output";
}

TEST_F(JabberServerTest, GoogleTalkAccountUsesSslAndTheGoogleRosterExtension) {
  // Google Talk accounts always use SSL; the roster change carries Google's extension, which a
  // standard server ignores.
  ChildProcess& vux =
      startProbe({"Google_host:localhost", "Google_login:alice@localhost", "Google_passwd:alicepw",
                  "Google_port:" + std::to_string(server->tlsPort), "Attempts:1"});
  // The records hold no SSL switch and the port is the TLS one, so the sign-in can succeed only if
  // SSL is used without being asked for.
  vux.send({{"op", "connect"}, {"protocol", 6}, {"status", 5}, {"text", "out"}});
  ASSERT_TRUE(vux.waitFor(event(8))) << seen(vux);
  vux.send({{"op", "add"}, {"protocol", 6}, {"contact", "carol@localhost"}, {"name", "Carol"}});
  auto added = vux.waitFor(eventFor(2, "carol@localhost"));
  ASSERT_TRUE(added) << seen(vux);
  EXPECT_EQ(added->value("protocol", 0), 6);
  vux.send({{"op", "quit"}});
  EXPECT_EQ(vux.wait(10000), 0);
}

// Each row gets its own probe and settings. The rows cover the digest over SSL, the digest over a
// plain connection with a long input, and a wrong password.
TEST_F(JabberServerTest, DigestLogins) {
  const struct {
    const char* login;
    const char* password;
    bool ssl;
    bool accepted;
  } cases[] = {
      {"alice@digest.localhost", "Calli0pe", true, true},
      // 36-character stream id + 35 bytes: past the 64 bytes an input was once cut to.
      {"long@digest.localhost", "Th1s-password-is-35-bytes-long-1234", false, true},
      {"alice@digest.localhost", "wrong", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.login + std::string(" / ") + c.password);
    ChildProcess& vux = startProbe(account(c.login, c.password, c.ssl));
    vux.send(connect());
    // Waits for either outcome, so a row that ends the wrong way fails in the comparison below at
    // once instead of running into the timeout.
    auto outcome = vux.waitFor([](const json& l) {
      return l.value("event", 0) == 8 || l.value("call", "") == "showAuthorizationFailedReport";
    });
    ASSERT_TRUE(outcome) << seen(vux);
    // A line about the failure report has no "event" and yields 0, which makes the left side
    // false, as the row with the wrong password expects.
    EXPECT_EQ(outcome->value("event", 0) == 8, c.accepted) << seen(vux);
    vux.send({{"op", "quit"}});
    EXPECT_EQ(vux.wait(10000), 0);
  }
}

TEST_F(JabberServerTest, PlainPasswordIsNeverSentOverAPlainConnection) {
  // The stock server module offers only the password form.
  ChildProcess& vux = startProbe(account("alice@localhost", "alicepw", false));
  vux.send(connect());
  ASSERT_TRUE(vux.waitFor(call("showAuthorizationFailedReport"))) << seen(vux);
  // The server's log is searched as a second witness besides the probe's own output.
  std::ifstream log(server->folder + "/prosody.log");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("alicepw"), std::string::npos);
  // Searches the raw text of the line. The comma after the 8 keeps longer codes such as 80 from
  // matching, and it needs "event" to be followed by another key.
  for (const auto& line : vux.seen) EXPECT_EQ(line.find("\"event\":8,"), std::string::npos) << line;
}

TEST_F(JabberServerTest, UntrustedCertificateFailsTheConnection) {
  // The false leaves SSL_CERT_FILE unset, so the setup differs from a working SSL sign-in only in
  // the trust.
  ChildProcess& vux = startProbe(account("alice@localhost", "alicepw", true), false);
  vux.send(connect());
  // The one attempt fails as well, then the hub gives up.
  ASSERT_TRUE(vux.waitFor(event(6), 30000)) << seen(vux);
  for (const auto& line : vux.seen) EXPECT_EQ(line.find("\"event\":8,"), std::string::npos) << line;
}

TEST_F(JabberServerTest, ServerEndingTheStreamLeadsToAReconnect) {
  ChildProcess& vux = startProbe(account("alice@localhost", "alicepw", true));
  vux.send(connect());
  ASSERT_TRUE(vux.waitFor(event(8))) << seen(vux);
  // Another sign-in with the same resource makes the server end vux's stream.
  ChildProcess& other = startPeer("alice@localhost/Vux", "alicepw");
  (void)other;
  // The first event 8 was matched above, so a second one has to come from a new sign-in. startPeer
  // returned only after the other client's session had begun, so the conflict already exists here.
  ASSERT_TRUE(vux.waitFor(event(8), 30000)) << "no reconnection\n" << seen(vux);
}

}  // namespace
