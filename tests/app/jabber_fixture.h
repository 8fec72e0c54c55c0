// End-to-end tests of vux against a real Jabber server: a private prosody on 127.0.0.1 for each
// test (users alice, bob and carol on "localhost", passwords below), slixmpp clients as the people
// on the other end, and the real program driven through VuxApp.
//
//   class ChatEndToEnd : public vux_test::JabberEndToEnd {};
//   TEST_F(ChatEndToEnd, ...) {
//     ChildProcess& bob = startPeer("bob@localhost", "bobpw");
//     ASSERT_TRUE(makeRoster("alice@localhost", "alicepw", {{"bob@localhost", "bobpw", "Bob", "Friends"}}));
//     ASSERT_TRUE(startApp(jabberAccount()));                  // alice's account, not connected
//     ASSERT_TRUE(connectJabber());                             // status menu: Jabber, Online
//     ASSERT_TRUE(waitForPeer(bob, isPresenceFrom("alice@localhost"), "alice online"));
//     bob.send({{"op", "message"}, {"to", "alice@localhost"}, {"body", "hi"}});
//     ...
//   }
//
// A test is skipped (with the reason) when the program is not built or prosody is not
// installed; a server that is installed but does not start is a failure.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/app/vux_app.h"
#include "tests/protocols/jabber/child_process.h"
#include "tests/protocols/jabber/prosody_server.h"

namespace vux_test {

// The fixture's users on "localhost".
inline constexpr const char* kAlicePassword = "alicepw";
inline constexpr const char* kBobPassword = "bobpw";
inline constexpr const char* kCarolPassword = "a&b<c>\"d";

// Jabber's service id and its status menu commands.
inline constexpr int kJabber = 5;
inline constexpr int kJabberOnline = 40159;
inline constexpr int kJabberAway = 40160;
inline constexpr int kJabberOffline = 40164;
inline constexpr int kJabberAccounts = 40165;

// A contact of a roster made before the program signs in.
struct RosterEntry {
    std::string jid;
    std::string password;  // the contact's own, so it can grant the subscription
    std::string name;
    std::string group;
};

class JabberEndToEnd : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Settings records of a Jabber account on the test server: over TLS (the program never
    // sends a password over a plain connection), no reconnection attempts, no exit question
    // unless asked for. Add records with push_back.
    std::vector<std::string> jabberAccount(const std::string& login = "alice@localhost",
                                           const std::string& password = kAlicePassword,
                                           bool confirmExit = false) const;
    // Starts the program with these settings records, trusting the test server's certificate
    // authority (SSL_CERT_FILE) and nothing else.
    ::testing::AssertionResult startApp(const std::vector<std::string>& settings);
    VuxOptions appOptions(const std::vector<std::string>& settings) const;

    // A second client signed in (waits for its session); its events are JSON lines:
    // session_start, message {from, body}, presence {from, type, show, status}, roster_push.
    ChildProcess& startPeer(const std::string& jid, const std::string& password);
    // Gives `owner` these contacts with the names and groups, each subscribed both ways and
    // confirmed by the contact's own client, all before vux signs in.
    ::testing::AssertionResult makeRoster(const std::string& owner, const std::string& ownerPassword,
                                          const std::vector<RosterEntry>& entries);
    // Waits for a line of the peer that the predicate accepts: the first one that no earlier
    // wait took, read before or during this wait.
    ::testing::AssertionResult waitForPeer(ChildProcess& peer, const std::function<bool(const json&)>& match,
                                           const std::string& what, json* found = nullptr, int timeoutMs = kWaitMs);

    // Connects Jabber through the status soft key (Status, Jabber, Online) and waits until the
    // tree shows the Jabber root; the tree control is returned in `tree`.
    ::testing::AssertionResult connectJabber(json* tree = nullptr);

    std::string peerLog(const ChildProcess& peer) const;

    std::unique_ptr<ProsodyServer> server;
    std::vector<std::unique_ptr<ChildProcess>> peers;
    VuxApp app;
    std::string folder;  // for the peers' logs
    std::map<const ChildProcess*, std::set<std::size_t>> claimedLines;
};

// Matchers of peer lines.
std::function<bool(const json&)> isPeerEvent(const std::string& event);
std::function<bool(const json&)> isPresenceFrom(const std::string& jidPrefix, const std::string& type = "");
std::function<bool(const json&)> isMessageFrom(const std::string& jidPrefix);

}  // namespace vux_test
