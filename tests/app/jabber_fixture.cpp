/*
 * Runs one test's private server, helper clients and the program, and keeps track of which client
 * lines the test has already used. SetUp makes the log folder and then starts the server;
 * startPeer launches a Python client against it and uses waitForPeer to see it signed in.
 * makeRoster is built from those two, while startApp and connectJabber drive the program. A
 * client's output collects in its seen list, and claimedLines, keyed by the client's address,
 * marks the lines that satisfied a wait, so that one line does not satisfy two.
 */
#include "tests/app/jabber_fixture.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace vux_test {

namespace {

std::string seenLines(const ChildProcess& peer) {
    std::string all;
    for (const auto& line : peer.seen) all += line + "\n";
    if (all.size() > 4000) all = "..." + all.substr(all.size() - 4000);
    return all;
}

}  // namespace

std::function<bool(const json&)> isPeerEvent(const std::string& event) {
    // Captures the name by value because the predicate outlives this call. It must be given a JSON
    // object, since value() throws on other kinds; waitForPeer checks that first.
    return [event](const json& line) { return line.value("event", std::string()) == event; };
}

std::function<bool(const json&)> isPresenceFrom(const std::string& jidPrefix, const std::string& type) {
    return [jidPrefix, type](const json& line) {
        // rfind from position 0 is a starts-with test, so "bob@localhost" also accepts
        // "bob@localhost/desk", a sender with a resource. An empty type lets every kind of
        // presence through.
        return line.value("event", std::string()) == "presence" &&
               line.value("from", std::string()).rfind(jidPrefix, 0) == 0 &&
               (type.empty() || line.value("type", std::string()) == type);
    };
}

std::function<bool(const json&)> isMessageFrom(const std::string& jidPrefix) {
    return [jidPrefix](const json& line) {
        return line.value("event", std::string()) == "message" &&
               line.value("from", std::string()).rfind(jidPrefix, 0) == 0;
    };
}

void JabberEndToEnd::SetUp() {
    // A skip returns from here with folder empty and server null, which is why TearDown tests
    // both.
    if (vuxProgram().empty()) GTEST_SKIP() << "the vux program is not built";
    if (access("/usr/bin/prosody", X_OK) != 0) GTEST_SKIP() << "prosody is not installed";
    char pattern[] = "/tmp/vux-peers-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    server = std::make_unique<ProsodyServer>();
    ASSERT_TRUE(server->start()) << (server->error.empty() ? "prosody did not start" : server->error);
}

void JabberEndToEnd::TearDown() {
    // The program and the clients go before the server they talk to. References handed out by
    // startPeer end with peers.clear().
    app.kill();
    peers.clear();
    if (server) server->stop();
    if (!folder.empty()) {
        if (HasFailure()) {
            std::fprintf(stderr, "peer logs kept in %s\n", folder.c_str());
        } else {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
}

std::vector<std::string> JabberEndToEnd::jabberAccount(const std::string& login, const std::string& password,
                                                       bool confirmExit) const {
    return {"Jabber_host:localhost",
            "Jabber_login:" + login,
            "Jabber_passwd:" + password,
            "Jabber_port:" + std::to_string(server ? server->tlsPort : 0),
            "Jabber_useSSL:1",
            "Attempts:0",
            std::string("ConfirmExit:") + (confirmExit ? "1" : "0")};
}

VuxOptions JabberEndToEnd::appOptions(const std::vector<std::string>& settings) const {
    return VuxOptions().withSettings(settings).withEnv("SSL_CERT_FILE", server ? server->caFile : "");
}

::testing::AssertionResult JabberEndToEnd::startApp(const std::vector<std::string>& settings) {
    return app.start(appOptions(settings));
}

ChildProcess& JabberEndToEnd::startPeer(const std::string& jid, const std::string& password) {
    // Held by pointer so that a client keeps its address when the vector grows: the returned
    // reference and the key in claimedLines both depend on it.
    peers.push_back(std::make_unique<ChildProcess>());
    ChildProcess& peer = *peers.back();
    std::string name = jid.substr(0, jid.find('@'));
    // The count keeps logs apart when one user signs in twice: the third client, for
    // bob@localhost, writes bob-3.log.
    EXPECT_TRUE(peer.start({"/usr/bin/python3", fixtureFolder() + "/xmpp_peer.py", jid, password,
                            std::to_string(server->plainPort)},
                           {}, folder + "/" + name + "-" + std::to_string(peers.size()) + ".log"));
    EXPECT_TRUE(waitForPeer(peer, isPeerEvent("session_start"), jid + " signed in"));
    return peer;
}

::testing::AssertionResult JabberEndToEnd::waitForPeer(ChildProcess& peer, const std::function<bool(const json&)>& match,
                                                        const std::string& what, json* found, int timeoutMs) {
    std::set<std::size_t>& claimed = claimedLines[&peer];
    auto accepts = [&](std::size_t index) {
        if (claimed.count(index) != 0) return false;
        // Parsing without exceptions turns a line that is not JSON into a discarded value, which
        // is passed over.
        json line = json::parse(peer.seen[index], nullptr, false);
        if (line.is_discarded() || !line.is_object() || !match(line)) return false;
        // Claimed only once it matches: a presence passed over while waiting for a message stays
        // available to a later wait.
        claimed.insert(index);
        if (found != nullptr) *found = line;
        return true;
    };
    // Lines read by earlier waits that none of them took count first.
    for (std::size_t i = 0; i < peer.seen.size(); ++i) {
        if (accepts(i)) return ::testing::AssertionSuccess();
    }
    // One deadline covers the whole wait, however many lines arrive: with 5000 ms, a refused line
    // after 1200 leaves 3800 for the next.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (!peer.readLine(static_cast<int>(left.count()))) break;
        if (accepts(peer.seen.size() - 1)) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "waited " << timeoutMs << " ms for " << what
                                         << "; the client's lines:\n" << seenLines(peer);
}

::testing::AssertionResult JabberEndToEnd::makeRoster(const std::string& owner, const std::string& ownerPassword,
                                                      const std::vector<RosterEntry>& entries) {
    ChildProcess& me = startPeer(owner, ownerPassword);
    int serial = 0;
    for (const RosterEntry& entry : entries) {
        // Names and groups of this fixture are plain words; no escaping is needed.
        std::string item = "<iq type='set' id='roster" + std::to_string(++serial) +
                           "'><query xmlns='jabber:iq:roster'><item jid='" + entry.jid + "' name='" + entry.name +
                           "'>" + (entry.group.empty() ? "" : "<group>" + entry.group + "</group>") +
                           "</item></query></iq>";
        me.send({{"op", "raw"}, {"xml", item}});
        if (auto r = waitForPeer(me, isPeerEvent("roster_push"), "the roster entry of " + entry.jid); !r) return r;
        ChildProcess& contact = startPeer(entry.jid, entry.password);
        // Both ways: each asks, the other grants.
        me.send({{"op", "subscribe"}, {"to", entry.jid}});
        // The contact grants only once the request has reached it, and asks back in the same turn.
        if (auto r = waitForPeer(contact, isPresenceFrom(owner, "subscribe"), "the request of " + owner); !r) return r;
        contact.send({{"op", "subscribed"}, {"to", owner}});
        contact.send({{"op", "subscribe"}, {"to", owner}});
        if (auto r = waitForPeer(me, isPresenceFrom(entry.jid, "subscribe"), "the request of " + entry.jid); !r) return r;
        me.send({{"op", "subscribed"}, {"to", entry.jid}});
        if (auto r = waitForPeer(contact, isPresenceFrom(owner, "subscribed"), owner + " granting"); !r) return r;
        contact.send({{"op", "quit"}});
        // Waits for the client to end so that the contact is offline afterwards; the tests expect
        // such contacts with the offline image until they start a client again.
        contact.wait(kWaitMs);
    }
    me.send({{"op", "quit"}});
    me.wait(kWaitMs);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult JabberEndToEnd::connectJabber(json* tree) {
    if (auto r = app.waitForMainWindow(); !r) return r;
    if (auto r = app.menu(1, {"Jabber", kJabberOnline}); !r) return r;
    json screen;
    auto r = app.waitForMainWindow(&screen);
    if (r && tree != nullptr) {
        // The pointer leads into the local screen, so the control is copied out; a missing tree
        // gives a null value, not a failure.
        const json* control = findControl(screen, kTreeId);
        *tree = control != nullptr ? *control : json(nullptr);
    }
    return r;
}

std::string JabberEndToEnd::peerLog(const ChildProcess& peer) const { return seenLines(peer); }

}  // namespace vux_test
