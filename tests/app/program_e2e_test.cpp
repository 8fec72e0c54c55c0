// The whole program as a person uses it: the real vux binary, headless, driven through its
// control socket; for the Jabber flows against a private prosody with slixmpp clients as the
// other people.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/app/jabber_fixture.h"
#include "tests/app/vux_app.h"

namespace {

using namespace vux_test;

constexpr int kAccountsTemplate = 123;
constexpr int kAddContactTemplate = 141;
constexpr int kAuthorizationTemplate = 143;
constexpr int kAboutTemplate = 186;
constexpr int kAboutCommand = 40053;
constexpr int kAddContactCommand = 40085;
constexpr int kRemoveContactCommand = 40043;
constexpr int kSaveAndConnectShown = 40270;
constexpr int kIdYes = 6;
// Tree images: 16 + the status image of the service and status; Jabber's run from 24.
constexpr int kJabberOfflineImage = 16 + 24;
constexpr int kJabberOnlineImage = 16 + 25;
constexpr int kJabberAwayImage = 16 + 29;

// The result points into screen, so the screen must outlive it. Null covers both a missing control
// and one without a "tree" entry.
const json* treeOf(const json& screen) {
    const json* tree = findControl(screen, kTreeId);
    return tree != nullptr && tree->contains("tree") ? &(*tree)["tree"] : nullptr;
}

// The tree item at the path shows this image.
std::function<bool(const json&)> itemShows(std::vector<std::string> path, int image) {
    return [path, image](const json& screen) {
        const json* tree = treeOf(screen);
        const json* item = tree != nullptr ? findTreeItem(*tree, path) : nullptr;
        // An item without an image reads as -1, which equals none of the image constants, so the
        // wait goes on.
        return item != nullptr && item->value("image", -1) == image;
    };
}

std::function<bool(const json&)> itemGone(std::vector<std::string> path) {
    return [path](const json& screen) {
        const json* tree = treeOf(screen);
        // The tree itself has to be there: otherwise a screen that has no tree at all would pass
        // for a removed contact.
        return tree != nullptr && findTreeItem(*tree, path) == nullptr;
    };
}

// ---- Without a server -------------------------------------------------------------------

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        if (vuxProgram().empty()) GTEST_SKIP() << "the vux program is not built";
    }
    VuxApp app;
};

TEST_F(Program, StartsIntoTheContactListAndAsksBeforeItExits) {
    ASSERT_TRUE(app.start());
    json screen = app.screen();
    EXPECT_EQ(screen.value("caption", std::string()), "Vux");
    EXPECT_EQ(screen.value("softkeys", json::array()).size(), 2u);
    ASSERT_NE(findControl(screen, kTreeId), nullptr) << screen.dump();

    // "No" keeps the program running; the question comes again the next time.
    ASSERT_TRUE(app.menu(2, {kExitCommand}));
    ASSERT_TRUE(app.waitForTemplate(kCheckboxTemplate, &screen));
    const json* dontAsk = findControl(screen, 1061);
    ASSERT_NE(dontAsk, nullptr) << screen.dump();
    // The fallback is true, the wrong answer, so a control that doesn't report its state fails
    // too.
    EXPECT_FALSE(dontAsk->value("checked", true)) << "the box starts unticked";
    // Ticked and then refused: the tick must not be remembered with a "No", because
    // exitWithConfirmation below counts on the question coming again.
    ASSERT_TRUE(app.check(1061, true));
    ASSERT_TRUE(app.softkey(2));
    ASSERT_TRUE(app.waitForMainWindow());
    EXPECT_TRUE(app.running());

    // "Yes" with the box ticked ends the program, and the file remembers not to ask.
    ASSERT_TRUE(app.exitWithConfirmation(true));
    EXPECT_EQ(app.setting("ConfirmExit"), "0") << tailOf(app.settingsPath());

    // A second run on the first one's settings is what shows that the answer was really stored:
    // nothing answers a question here, so one that appeared would keep the program from ending.
    VuxApp again;
    ASSERT_TRUE(again.start(VuxOptions().beside(app)));
    ASSERT_TRUE(again.menu(2, {kExitCommand}));
    EXPECT_EQ(again.waitForExit(), 0) << "no question: the program ends at once\n" << again.log();
}

TEST_F(Program, ASecondStartBringsTheFirstForwardAndEnds) {
    ASSERT_TRUE(app.start());
    // An open dialog of the first comes forward with its window.
    ASSERT_TRUE(app.menu(2, {kAboutCommand}));
    // The dialog has to be up before the second start; the same template is awaited again
    // afterwards to show that it is still open and now in front.
    ASSERT_TRUE(app.waitForTemplate(kAboutTemplate));

    VuxApp second;
    // This process is expected to end by itself, so start must not wait for it to come up.
    ASSERT_TRUE(second.start(VuxOptions().beside(app).withoutWaiting()));
    EXPECT_EQ(second.waitForExit(), 0) << second.log();

    ASSERT_TRUE(app.running()) << app.log();
    json screen;
    ASSERT_TRUE(app.waitForTemplate(kAboutTemplate, &screen));
    EXPECT_TRUE(screen.value("foreground", false));
    int mainWindows = 0;
    for (const json& window : app.windows()) {
        if (window.value("class", std::string()) == kMainWindowClass) ++mainWindows;
    }
    EXPECT_EQ(mainWindows, 1) << "the second start made no window of its own";
    ASSERT_TRUE(app.softkey(1));
    ASSERT_TRUE(app.waitForMainWindow());
    ASSERT_TRUE(app.exitWithConfirmation());
}

// ---- Against prosody --------------------------------------------------------------------

class JabberProgram : public JabberEndToEnd {};

TEST_F(JabberProgram, AccountSetUpInTheDialogConnectsAndShowsTheGroupedRosterLive) {
    // makeRoster ends its clients, so both contacts are offline until a test signs them in again.
    // Only bob is started here, which gives the tree one contact online and one offline to tell
    // apart.
    ASSERT_TRUE(makeRoster("alice@localhost", "alicepw",
                           {{"bob@localhost", "bobpw", "Bob", "Friends"}, {"carol@localhost", kCarolPassword, "Carol", "Work"}}));
    ChildProcess& bob = startPeer("bob@localhost", "bobpw");
    // No account is among the settings: everything about it has to come from the dialog below.
    ASSERT_TRUE(startApp({"WithGroups:1", "ConfirmExit:1"}));

    // The accounts dialog, as a person fills it in.
    ASSERT_TRUE(app.menu(2, {"Accounts", kJabberAccounts}));
    json screen;
    ASSERT_TRUE(app.waitForTemplate(kAccountsTemplate, &screen));
    const json* services = findControl(screen, 1002);
    ASSERT_NE(services, nullptr) << screen.dump();
    bool jabberShown = false;
    for (const json& item : services->value("items", json::array())) {
        if (item.value("selected", false)) jabberShown = item.value("text", std::string()) == "Jabber";
    }
    EXPECT_TRUE(jabberShown) << services->dump();
    ASSERT_TRUE(app.setText(1010, "alice@localhost"));
    ASSERT_TRUE(app.setText(1011, "alicepw"));
    ASSERT_TRUE(app.setText(1004, "localhost"));
    ASSERT_TRUE(app.setText(1007, std::to_string(server->tlsPort)));
    // The exit question also has a box numbered 1061; control ids tell boxes apart only within one
    // dialog.
    ASSERT_TRUE(app.check(1061, true));
    ASSERT_TRUE(app.menu(2, {kSaveAndConnectShown}));
    // The connect question: only this account.
    ASSERT_TRUE(app.waitForTemplate(kCheckboxTemplate));
    ASSERT_TRUE(app.softkey(1));

    // Signed in: bob hears of it, and the tree shows both groups with their contacts.
    ASSERT_TRUE(waitForPeer(bob, isPresenceFrom("alice@localhost", "available"), "alice's presence"));
    // Bob's client was told first, but the tree may follow later, so this waits. The checks below
    // use the screen it hands back, without asking the program again.
    ASSERT_TRUE(app.waitForScreen(itemShows({"Friends", "Bob"}, kJabberOnlineImage), "Bob online under Friends",
                                  &screen));
    const json* tree = treeOf(screen);
    ASSERT_NE(tree, nullptr);
    const json* carol = findTreeItem(*tree, {"Work", "Carol"});
    ASSERT_NE(carol, nullptr) << tree->dump();
    EXPECT_EQ(carol->value("image", -1), kJabberOfflineImage);
    for (const char* group : {"Friends", "Work"}) {
        const json* folder = findTreeItem(*tree, {group});
        ASSERT_NE(folder, nullptr) << group;
        int image = folder->value("image", -1);
        EXPECT_TRUE(image == 8 || image == 9) << group << ": a Jabber folder, not " << image;
    }

    // Presence changes from the other clients reach the tree.
    bob.send({{"op", "presence"}, {"show", "away"}, {"status", "lunch"}});
    ASSERT_TRUE(app.waitForScreen(itemShows({"Friends", "Bob"}, kJabberAwayImage), "Bob away"));
    // The reference isn't needed: peers owns the client and keeps it until TearDown. Carol's item
    // goes from image 40 to 41.
    startPeer("carol@localhost", kCarolPassword);
    ASSERT_TRUE(app.waitForScreen(itemShows({"Work", "Carol"}, kJabberOnlineImage), "Carol online"));

    // Disconnecting: the other side sees alice go, and her contacts leave the tree.
    ASSERT_TRUE(app.menu(1, {"Jabber", kJabberOffline}));
    // The type matters here: bob has seen alice's presence before, and a wait without a type would
    // accept any other presence of hers.
    ASSERT_TRUE(waitForPeer(bob, isPresenceFrom("alice@localhost", "unavailable"), "alice leaving"));
    ASSERT_TRUE(app.waitForScreen(itemGone({"Friends", "Bob"}), "Bob gone from the tree"));

    ASSERT_TRUE(app.exitWithConfirmation());
    auto saved = app.settings();
    EXPECT_EQ(saved["Jabber_login"], "alice@localhost");
    EXPECT_EQ(saved["Jabber_port"], std::to_string(server->tlsPort));
    EXPECT_EQ(saved["Jabber_useSSL"], "1");
    const std::string password = saved["Jabber_passwd"];
    // Both checks are needed: "fk1:alicepw" would pass the first and fail the second.
    EXPECT_EQ(password.rfind("fk1:", 0), 0u) << "protected with the key file: " << password;
    EXPECT_EQ(password.find("alicepw"), std::string::npos);
    struct stat key {};
    ASSERT_EQ(stat((app.configHome() + "/Vux/vux.key").c_str(), &key), 0) << "the key file";
    // The mask drops the file type bits: a regular file with mode 0100600 gives 0600, readable and
    // writable by its owner alone.
    EXPECT_EQ(key.st_mode & 0777, 0600u);
}

TEST_F(JabberProgram, AddsAndRemovesAContact) {
    ASSERT_TRUE(makeRoster("alice@localhost", "alicepw", {{"bob@localhost", "bobpw", "Bob", "Friends"}}));
    // Another client of alice's hears every change the program makes to her roster.
    ChildProcess& watcher = startPeer("alice@localhost", "alicepw");
    std::vector<std::string> settings = jabberAccount();
    settings.push_back("WithGroups:1");
    ASSERT_TRUE(startApp(settings));
    ASSERT_TRUE(connectJabber());
    ASSERT_TRUE(app.waitForScreen(itemShows({"Friends", "Bob"}, kJabberOfflineImage), "Bob listed under Friends"));

    ASSERT_TRUE(app.menu(2, {kAddContactCommand}));
    json screen;
    ASSERT_TRUE(app.waitForTemplate(kAddContactTemplate, &screen));
    const json* groups = findControl(screen, 1025);
    ASSERT_NE(groups, nullptr) << screen.dump();
    // The list is chosen from by position, so the position of "Friends" is looked up; -1 means
    // that it was not offered.
    int friends = -1;
    const json items = groups->value("items", json::array());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].value("text", std::string()) == "Friends") friends = static_cast<int>(i);
    }
    ASSERT_GE(friends, 0) << "the service's groups are offered: " << groups->dump();
    ASSERT_TRUE(app.setText(1013, "dave@localhost"));
    ASSERT_TRUE(app.setText(1014, "Dave"));
    ASSERT_TRUE(app.select(1025, friends));
    // Confirming waits until the list itself reports the choice, so that soft key 1 can't come
    // before the group has been taken over.
    ASSERT_TRUE(app.waitForScreen(
        [friends](const json& s) {
            const json* list = findControl(s, 1025);
            return list != nullptr && list->value("items", json::array())[friends].value("selected", false);
        },
        "the group chosen"));
    ASSERT_TRUE(app.softkey(1));
    ASSERT_TRUE(app.waitForScreen(itemShows({"Friends", "Dave"}, kJabberOfflineImage), "Dave added under Friends"));
    json push;
    // Builds a matcher for roster pushes that name dave. An empty subscription accepts any of
    // them; with "remove", the push from adding him doesn't match, and the wait goes on to the one
    // for his removal.
    auto pushFor = [](const std::string& subscription) {
        return [subscription](const json& line) {
            // contains() has to come first: operator[] on a const object requires the key to
            // exist.
            if (line.value("event", std::string()) != "roster_push" || !line.contains("items")) return false;
            const json& items = line["items"];
            return items.contains("dave@localhost") &&
                   (subscription.empty() || items["dave@localhost"].value("subscription", std::string()) == subscription);
        };
    };
    ASSERT_TRUE(waitForPeer(watcher, pushFor(""), "dave on alice's roster", &push));
    EXPECT_EQ(push["items"]["dave@localhost"].value("name", std::string()), "Dave") << push.dump();
    EXPECT_EQ(push["items"]["dave@localhost"].value("groups", json::array()), json::array({"Friends"})) << push.dump();

    // Removing asks first; yes takes the contact off the server's roster and the tree.
    ASSERT_TRUE(app.treeSelect(kTreeId, {"Friends", "Dave"}));
    // The remove command names no contact, so it depends on the selection; the tree has to show it
    // before the command is sent.
    ASSERT_TRUE(app.waitForScreen(
        [](const json& s) {
            const json* tree = treeOf(s);
            const json* dave = tree != nullptr ? findTreeItem(*tree, {"Friends", "Dave"}) : nullptr;
            return dave != nullptr && dave->value("selected", false);
        },
        "Dave selected"));
    ASSERT_TRUE(app.menu(2, {kRemoveContactCommand}));
    ASSERT_TRUE(app.waitForMessageBox());
    ASSERT_TRUE(app.answerMessageBox(kIdYes));
    json box;
    // The question's text and style are taken from the event recorded for it, once it has been
    // answered.
    ASSERT_TRUE(app.waitForEvent([](const json& e) { return e.value("kind", std::string()) == "messageBox"; },
                                 "the remove question answered", &box));
    EXPECT_EQ(box.value("style", 0), 36) << box.dump();
    EXPECT_NE(box.value("text", std::string()).find("dave@localhost"), std::string::npos) << box.dump();
    ASSERT_TRUE(app.waitForScreen(itemGone({"Friends", "Dave"}), "Dave removed"));
    // The tree is the program's own view; the watcher's line shows that the server's roster
    // changed as well.
    ASSERT_TRUE(waitForPeer(watcher, pushFor("remove"), "dave off alice's roster"));
    // The variable still holds the add dialog from above, so a fresh screen is fetched.
    screen = app.screen();
    const json* tree = treeOf(screen);
    ASSERT_NE(tree, nullptr);
    EXPECT_NE(findTreeItem(*tree, {"Friends", "Bob"}), nullptr) << "the others stay";
    ASSERT_TRUE(app.exitWithConfirmation());
}

// An authorisation request from carol, answered in the dialog either way.
struct AuthorizationCase {
    const char* name;
    int softkey;          // 1 accepts, 2 denies
    const char* answer;   // what carol receives
};

// googletest finds this by argument-dependent lookup, so it stays in the namespace of the type.
// Without it, a failing case would be printed as raw bytes.
void PrintTo(const AuthorizationCase& c, std::ostream* out) { *out << c.name; }

// JabberEndToEnd is already a ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class JabberAuthorization : public JabberEndToEnd, public ::testing::WithParamInterface<AuthorizationCase> {};

// Runs once for each case. No roster is made, so carol is a stranger to alice's account, and the
// program is connected before she asks.
TEST_P(JabberAuthorization, TheRequestIsAnsweredInTheDialog) {
    ChildProcess& carol = startPeer("carol@localhost", kCarolPassword);
    ASSERT_TRUE(startApp(jabberAccount()));
    ASSERT_TRUE(connectJabber());
    carol.send({{"op", "subscribe"}, {"to", "alice@localhost"}});

    json screen;
    ASSERT_TRUE(app.waitForTemplate(kAuthorizationTemplate, &screen));
    const json* text = findControl(screen, 1021);
    ASSERT_NE(text, nullptr) << screen.dump();
    EXPECT_NE(text->value("text", std::string()).find("carol@localhost"), std::string::npos) << text->dump();
    ASSERT_TRUE(app.softkey(GetParam().softkey));
    ASSERT_TRUE(app.waitForMainWindow());
    // The case's answer is the presence type carol must receive: soft key 1 gives "subscribed",
    // soft key 2 "unsubscribed".
    ASSERT_TRUE(waitForPeer(carol, isPresenceFrom("alice@localhost", GetParam().answer),
                            std::string("alice's answer ") + GetParam().answer));
    ASSERT_TRUE(app.exitWithConfirmation());
}

// The last argument names the cases, so they end in /Accepted and /Denied instead of /0 and /1.
INSTANTIATE_TEST_SUITE_P(Answers, JabberAuthorization,
                         ::testing::Values(AuthorizationCase{"Accepted", 1, "subscribed"},
                                           AuthorizationCase{"Denied", 2, "unsubscribed"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
