// A custom status made in the real program reaches the people on the other end: the custom
// status dialog of Jabber makes an away text, the status menu offers it under Away, and
// choosing it sends that presence to a contact's client through prosody.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/app/jabber_fixture.h"

namespace vux_test {
namespace {

constexpr int kCustomStatusesJabber = 40238;
constexpr int kListTemplate = 277;
constexpr int kEditTemplate = 278;
constexpr int kListTree = 1057;
constexpr int kEditText = 1058;
constexpr int kNewCommand = 40235;
constexpr int kFirstCustomCommand = 55555;

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string utf16le(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

class CustomStatusEndToEnd : public JabberEndToEnd {};

TEST_F(CustomStatusEndToEnd, AChosenCustomTextReachesTheContact) {
    const std::string text = "At the dentist & back at 3";
    ChildProcess& bob = startPeer("bob@localhost", kBobPassword);
    ASSERT_TRUE(makeRoster("alice@localhost", kAlicePassword, {{"bob@localhost", kBobPassword, "Bob", "Friends"}}));
    // Over TLS, trusting the test server's own authority.
    std::vector<std::string> settings = jabberAccount();
    for (std::string& record : settings) {
        if (record.rfind("Jabber_port:", 0) == 0) record = "Jabber_port:" + std::to_string(server->tlsPort);
        if (record.rfind("Jabber_useSSL:", 0) == 0) record = "Jabber_useSSL:1";
    }
    ASSERT_TRUE(app.start(VuxOptions().withSettings(settings).withEnv("SSL_CERT_FILE", server->caFile)));
    ASSERT_TRUE(connectJabber());
    // Signed in: the roster is on the contact list and bob's client sees alice come online.
    ASSERT_TRUE(app.waitForScreen(
        [](const json& s) {
            const json* tree = findControl(s, kTreeId);
            return tree != nullptr && findTreeItem((*tree)["tree"], {"Bob"}) != nullptr;
        },
        "bob on the contact list"));
    ASSERT_TRUE(waitForPeer(bob, isPresenceFrom("alice@localhost/"), "alice online"));

    // The custom statuses of Jabber: a new text under Away.
    ASSERT_TRUE(app.command(kCustomStatusesJabber));
    ASSERT_TRUE(app.waitForTemplate(kListTemplate));
    ASSERT_TRUE(app.treeSelect(kListTree, {"Away"}));
    ASSERT_TRUE(app.menu(2, {kNewCommand}));
    ASSERT_TRUE(app.waitForTemplate(kEditTemplate));
    ASSERT_TRUE(app.setText(kEditText, text));
    ASSERT_TRUE(app.softkey(1));
    json screen;
    ASSERT_TRUE(app.waitForScreen(
        [&](const json& s) {
            if (s["template"] != kListTemplate) return false;
            const json* tree = findControl(s, kListTree);
            return tree != nullptr && findTreeItem((*tree)["tree"], {"Away", text}) != nullptr;
        },
        "the new text under Away in the list", &screen));
    ASSERT_TRUE(app.softkey(1));  // Done
    ASSERT_TRUE(app.waitForMainWindow());

    // Written when the dialog closed, as the program will read it at its next start.
    const std::string file = fileBytes(app.configHome() + "/Vux/CustomStatuses.xml");
    EXPECT_EQ(file, utf16le("<statuses><transport name = 'Jabber'><status id = 'AWAY'>At the dentist &amp; back "
                            "at 3</status></transport></statuses>"));

    // Away is now a submenu: the stock item first, the custom text after it.
    ASSERT_TRUE(app.menu(1, {"Jabber", "Away", kFirstCustomCommand}));
    json presence;
    ASSERT_TRUE(waitForPeer(
        bob,
        [&](const json& line) {
            return isPresenceFrom("alice@localhost")(line) && line.value("show", std::string()) == "away" &&
                   line.value("status", std::string()) == text;
        },
        "alice away with the custom text", &presence));
    ASSERT_TRUE(app.waitForMainWindow());
    ASSERT_TRUE(app.exitWithConfirmation());
}

}  // namespace
}  // namespace vux_test
