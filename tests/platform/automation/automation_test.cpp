/*
 * Drives windows through JSON requests and checks both the answers and what the windows received.
 * Most tests call handleRequest on their own thread through ask(); the last two go through the
 * control socket with a client thread. Input requests such as check or select are carried out
 * later by the message loop, so a test calls runUntilIdle() before it looks at the controls or at
 * g_commands and g_notifications, which recordingDialog fills. A modal loop blocks the test, so
 * requests made while one runs come from the modal idle hook or from a client thread.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/automation/automation.h"
#include "platform/controls/controls.h"
#include "platform/resource/resource.h"
#include "platform/user/clock.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "tests/platform/automation/control_client.h"

namespace {

using nlohmann::json;

// The raw JSON requests below write these ids as plain numbers, 1061 for kCheck for example, so a
// change here has to be made there too.
constexpr WORD kCheck = 1061;
constexpr WORD kList = 1000;
constexpr WORD kEdit = 1011;
constexpr WORD kTree = 1057;
constexpr WORD kPassword = 1012;

// Globals because a dialog procedure has no test object to write to. SetUp clears both, and
// openModeless clears them again once its own setup messages are through.
std::vector<std::pair<WORD, WORD>> g_commands;  // (id, notification)
std::vector<UINT> g_notifications;

// The id given to EndDialog becomes the result of a modal dialog, which is how the socket test can
// tell its client's IDOK from the fallback IDCANCEL.
INT_PTR CALLBACK recordingDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: return TRUE;
        case WM_COMMAND:
            g_commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        case WM_NOTIFY:
            g_notifications.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
            return TRUE;
        default: return FALSE;
    }
}

// Builds the template in memory, so the tests need no resource file. The password has six
// characters, which the test of the masked text counts on.
std::vector<std::uint8_t> dialogBytes() {
    vux::resource::DialogTemplate t;
    t.style = WS_POPUP;
    t.width = 240;
    t.height = 260;
    t.caption = u"Options";
    t.items = {
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 4, 4, 200, 20, kCheck, u"BUTTON", u"Sound"},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 4, 30, 200, 60, kList, u"LISTBOX", u""},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 4, 100, 200, 20, kEdit, u"EDIT", u"hello"},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 4, 130, 200, 100, kTree, u"SysTreeView32", u""},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_PASSWORD, 0, 4, 234, 200, 20, kPassword, u"EDIT",
         u"s3cret"},
    };
    return vux::resource::encodeDialogTemplate(t);
}

// An answer that is not valid JSON makes parse throw, which fails the test at once.
json ask(const std::string& request) { return json::parse(platform::automation::handleRequest(request)); }

// The returned handle can serve as the parent of further items. TVI_LAST keeps the order of the
// calls, so children[1] is the second one added.
HTREEITEM addTreeItem(HWND tree, HTREEITEM parent, const char16_t* text) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<LPWSTR>(text);
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

class AutomationTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::useVirtualClock();
        InitCommonControls();
        g_commands.clear();
        g_notifications.clear();
        bytes = dialogBytes();
    }
    void TearDown() override {
        // The hook goes first: hooks in these tests capture locals by reference, and those are
        // gone by now if a failed assertion left a test early.
        platform::setModalIdleHook(nullptr);
        platform::automation::stopControlSocket();
        // Drains events that the test did not ask for, so they do not turn up in the next test's
        // answer.
        platform::takeEvents();
        platform::resetWindowSystem();
    }

    // Gives the tests a known start: the dialog in the foreground, two list rows, one group with
    // two children, and the focus on the edit box.
    HWND openModeless() {
        HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr,
                                                 recordingDialog, 0);
        EXPECT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
        SetForegroundWindow(dialog);
        SendDlgItemMessageW(dialog, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"first"));
        SendDlgItemMessageW(dialog, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"second"));
        HWND tree = GetDlgItem(dialog, kTree);
        HTREEITEM group = addTreeItem(tree, TVI_ROOT, u"Friends");
        addTreeItem(tree, group, u"alice");
        addTreeItem(tree, group, u"bob");
        SetFocus(GetDlgItem(dialog, kEdit));
        // The queue is emptied before the records are cleared; otherwise a late message from this
        // setup would count as the effect of a test's first request.
        platform::runUntilIdle();
        g_commands.clear();
        g_notifications.clear();
        return dialog;
    }

    std::vector<std::uint8_t> bytes;
};

// The pointer leads into screen, so it holds only while that object lives unchanged. Null means no
// control has the id, and callers assert on it before use.
const json* findControl(const json& screen, int id) {
    for (const json& c : screen["controls"]) {
        if (c["id"] == id) return &c;
    }
    return nullptr;
}

TEST_F(AutomationTest, ScreenDescribesTheForegroundDialogAndItsControls) {
    HWND dialog = openModeless();
    SendDlgItemMessageW(dialog, kList, LB_SETCURSEL, 1, 0);

    json screen = ask(R"({"op":"screen"})");
    ASSERT_TRUE(screen["ok"].get<bool>()) << screen.dump();
    EXPECT_EQ(screen["caption"], "Options");
    EXPECT_TRUE(screen["foreground"].get<bool>());
    EXPECT_TRUE(screen["menu"].is_null());

    const json* check = findControl(screen, kCheck);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ((*check)["text"], "Sound");
    EXPECT_FALSE((*check)["checked"].get<bool>());

    const json* list = findControl(screen, kList);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ((*list)["items"].size(), 2u);
    EXPECT_EQ((*list)["items"][1]["text"], "second");
    EXPECT_TRUE((*list)["items"][1]["selected"].get<bool>());
    EXPECT_FALSE((*list)["items"][0]["selected"].get<bool>());

    const json* edit = findControl(screen, kEdit);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE((*edit)["focused"].get<bool>());
    EXPECT_FALSE((*check)["focused"].get<bool>());

    const json* tree = findControl(screen, kTree);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ((*tree)["tree"].size(), 1u);
    EXPECT_EQ((*tree)["tree"][0]["text"], "Friends");
    ASSERT_EQ((*tree)["tree"][0]["children"].size(), 2u);
    EXPECT_EQ((*tree)["tree"][0]["children"][1]["text"], "bob");

    json windows = ask(R"({"op":"windows"})");
    ASSERT_TRUE(windows["ok"].get<bool>());
    ASSERT_EQ(windows["windows"].size(), 1u) << "the interface's own windows are not listed";
    EXPECT_EQ(windows["windows"][0]["class"], "#32770");
    EXPECT_TRUE(windows["windows"][0]["template"].is_null()) << "a template from memory has no resource id";
}

TEST_F(AutomationTest, APasswordBoxShowsOnlyItsLength) {
    HWND dialog = openModeless();
    for (const char* op : {R"({"op":"screen"})", R"({"op":"windows"})"}) {
        // Searches the whole raw answer instead of one field, so the password would be found under
        // whatever key it appeared.
        std::string answer = platform::automation::handleRequest(op);
        EXPECT_EQ(answer.find("s3cret"), std::string::npos) << answer;
    }
    json screen = ask(R"({"op":"screen"})");
    const json* password = findControl(screen, kPassword);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ((*password)["text"], "******");
    char16_t typed[16] = {};
    GetDlgItemTextW(dialog, kPassword, typed, 16);
    EXPECT_EQ(std::u16string(typed), u"s3cret") << "the box itself keeps the text";
}

TEST_F(AutomationTest, ControlChangesArriveAsAPersonsWouldAfterTheAnswer) {
    HWND dialog = openModeless();

    EXPECT_TRUE(ask(R"({"op":"check","id":1061,"value":true})")["ok"].get<bool>());
    EXPECT_TRUE(g_commands.empty()) << "input is given from the loop, after the answer";
    platform::runUntilIdle();
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), 1u);
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0].first, kCheck);

    // Asking for the state it already has changes nothing and tells nobody.
    ask(R"({"op":"check","id":1061,"value":true})");
    platform::runUntilIdle();
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), 1u);
    EXPECT_EQ(g_commands.size(), 1u);

    ask(R"({"op":"select","id":1000,"index":1})");
    platform::runUntilIdle();
    EXPECT_EQ(SendDlgItemMessageW(dialog, kList, LB_GETCURSEL, 0, 0), 1);
    ASSERT_EQ(g_commands.size(), 2u);
    // LB_SETCURSEL alone sends no LBN_SELCHANGE, so this pair shows that the request also tells
    // the parent, as a click would.
    EXPECT_EQ(g_commands[1], std::make_pair(kList, LBN_SELCHANGE));

    // The text covers both kinds of conversion from UTF-8: letters that become one UTF-16 unit,
    // and an emoji that needs a surrogate pair. The result is 8 units: 5 letters, 1 space and 2
    // for the emoji.
    ask(R"({"op":"setText","id":1011,"text":"grüße 😀"})");
    platform::runUntilIdle();
    WCHAR text[32] = {0};
    GetDlgItemTextW(dialog, kEdit, text, 32);
    EXPECT_EQ(std::u16string(text), u"grüße 😀");

    ask(R"({"op":"treeSelect","id":1057,"path":["Friends","bob"]})");
    platform::runUntilIdle();
    // Exactly one change: "Friends" must not be selected on the way to "bob".
    EXPECT_EQ(std::count(g_notifications.begin(), g_notifications.end(), TVN_SELCHANGEDW), 1);
    json screen = ask(R"({"op":"screen"})");
    EXPECT_TRUE((*findControl(screen, kTree))["tree"][0]["children"][1]["selected"].get<bool>());

    // No control in the dialog has this id, so a command request is not limited to controls.
    ask(R"({"op":"command","id":40075})");
    platform::runUntilIdle();
    EXPECT_EQ(g_commands.back().first, 40075);
}

TEST_F(AutomationTest, BadRequestsAreAnsweredWithAReason) {
    openModeless();
    // Some of these are malformed, others only wrong for this dialog. The list has two rows, so
    // index 2 is one past the end; 1000 is a list and cannot be checked; 1061 is a check box and
    // has no rows. Soft key 1 and answer work in other tests while a message box is open, but here
    // none is.
    const char* requests[] = {
        "not json",
        R"([1,2])",
        R"({"op":"fly"})",
        R"({"op":"check","id":4242,"value":true})",
        R"({"op":"check","id":1000,"value":true})",
        R"({"op":"check","id":1061})",
        R"({"op":"select","id":1000,"index":2})",
        R"({"op":"select","id":1061,"index":0})",
        R"({"op":"treeSelect","id":1057,"path":["Friends","carol"]})",
        R"({"op":"softkey","n":3})",
        R"({"op":"softkey","n":1})",
        R"({"op":"choose","id":1})",
        R"({"op":"key","key":"home"})",
        R"({"op":"answer","button":1})",
        R"({"op":"wait","ms":-5})",
    };
    for (const char* request : requests) {
        json answer = ask(request);
        EXPECT_FALSE(answer["ok"].get<bool>()) << request;
        EXPECT_FALSE(answer["error"].get<std::string>().empty()) << request;
    }
    // Input is delivered by the loop, so an empty record would prove nothing until the loop has
    // run.
    platform::runUntilIdle();
    EXPECT_TRUE(g_commands.empty()) << "a refused request gives no input";
}

bool g_fired = false;
// The timer has no window, so its id is chosen by SetTimer and reaches the callback as a
// parameter. Killing it here makes it fire once instead of every 500 ms.
void CALLBACK markFired(HWND, UINT, UINT_PTR id, DWORD) {
    g_fired = true;
    KillTimer(nullptr, id);
}

TEST_F(AutomationTest, WaitMovesTheVirtualClock) {
    g_fired = false;
    SetTimer(nullptr, 0, 500, markFired);
    // The two waits add up to exactly the 500 ms period: 499 must not fire the timer and 1 more
    // must. No runUntilIdle() follows, because the wait itself runs the timers that fall due.
    ask(R"({"op":"wait","ms":499})");
    EXPECT_FALSE(g_fired);
    EXPECT_TRUE(ask(R"({"op":"wait","ms":1})")["ok"].get<bool>());
    EXPECT_TRUE(g_fired);
}

TEST_F(AutomationTest, MessageBoxesAreAnsweredFromTheirLoopAndReported) {
    // MessageBoxW does not return until the box is answered, so the answer has to come from inside
    // its loop. Button 7 is IDNO.
    platform::setModalIdleHook([](HWND) {
        if (platform::currentMessageBox() != nullptr) ask(R"({"op":"answer","button":7})");
    });
    EXPECT_EQ(MessageBoxW(nullptr, u"Remove bob?", u"Vux", MB_YESNO | MB_ICONQUESTION), IDNO);
    platform::setModalIdleHook(nullptr);

    json events = ask(R"({"op":"events"})");
    ASSERT_TRUE(events["ok"].get<bool>());
    bool seen = false;
    for (const json& e : events["events"]) {
        if (e["kind"] != "messageBox") continue;
        seen = true;
        EXPECT_EQ(e["text"], "Remove bob?");
        EXPECT_EQ(e["caption"], "Vux");
        EXPECT_EQ(e["style"], MB_YESNO | MB_ICONQUESTION);
        EXPECT_EQ(e["answer"], IDNO);
    }
    EXPECT_TRUE(seen);
    // The first events request took the box out of the queue, so a second one finds nothing.
    EXPECT_TRUE(ask(R"({"op":"events"})")["events"].empty()) << "events are reported once";
}

TEST_F(AutomationTest, ScreenShowsTheOpenMessageBoxAndTheKeysThatAnswerIt) {
    HWND dialog = openModeless();
    EXPECT_TRUE(ask(R"({"op":"screen"})")["messageBox"].is_null());

    // A box inside a box: the screen shows the innermost one, and its keys.
    std::vector<json> screens;
    bool refused = false;
    // This hook re-enters itself: the inner MessageBoxW runs its own loop, which calls the hook
    // again. The number of screens tells the levels apart, so each screen is stored before
    // anything else happens: at 1 the outer box opens the inner one, at 2 the inner one is
    // answered, and later calls only record.
    platform::setModalIdleHook([&](HWND modal) {
        // Skips calls for a window that is not the current message box, so each recorded screen
        // was asked for from the loop of the innermost box.
        if (modal != platform::currentMessageBox()) return;
        json screen = ask(R"({"op":"screen"})");
        screens.push_back(screen);
        if (screens.size() == 1) {
            EXPECT_EQ(MessageBoxW(dialog, u"Saved.", u"Options", MB_OK), IDOK);
            // Outer box again: answer it with its second soft key.
            ask(R"({"op":"softkey","n":2})");
        } else if (screens.size() == 2) {
            // An OK box has no second key to press.
            json second = ask(R"({"op":"softkey","n":2})");
            refused = !second["ok"].get<bool>();
            ask(R"({"op":"softkey","n":1})");
        }
    });
    // Soft keys count from 1, so key 2 of "Yes", "No" gives IDNO.
    EXPECT_EQ(MessageBoxW(dialog, u"Remove bob?", u"Vux", MB_YESNO | MB_ICONQUESTION), IDNO);
    platform::setModalIdleHook(nullptr);

    // At least two, not exactly two: a pressed key takes effect from the loop, so the hook may run
    // again before the box closes.
    ASSERT_GE(screens.size(), 2u);
    const json& outer = screens[0];
    ASSERT_TRUE(outer["ok"].get<bool>()) << outer.dump();
    EXPECT_EQ(outer["messageBox"], (json{{"text", "Remove bob?"}, {"caption", "Vux"}, {"style", MB_YESNO | MB_ICONQUESTION}}));
    EXPECT_EQ(outer["softkeys"], json::array({"Yes", "No"}));
    const json& inner = screens[1];
    EXPECT_EQ(inner["messageBox"], (json{{"text", "Saved."}, {"caption", "Options"}, {"style", MB_OK}}));
    EXPECT_EQ(inner["softkeys"], json::array({"OK", ""}));
    EXPECT_TRUE(refused);

    json after = ask(R"({"op":"screen"})");
    EXPECT_TRUE(after.contains("messageBox"));
    EXPECT_TRUE(after["messageBox"].is_null()) << "an answered box is gone from the screen";
}

TEST_F(AutomationTest, ScreenshotWritesAPng) {
    openModeless();
    std::string path = ::testing::TempDir() + "automation_screen.png";
    // A picture left by an earlier run would let the test pass even if nothing were written.
    std::remove(path.c_str());
    json answer = ask(json{{"op", "screenshot"}, {"path", path}}.dump());
    ASSERT_TRUE(answer["ok"].get<bool>()) << answer.dump();
    std::ifstream file(path, std::ios::binary);
    char magic[8] = {0};
    file.read(magic, 8);
    // A PNG file starts with one non-text byte and then these three letters. The buffer starts as
    // zeros, so a file that cannot be read fails here too.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");

    EXPECT_FALSE(ask(R"({"op":"screenshot","path":"/nonexistent-folder/x.png"})")["ok"].get<bool>());
}


// The process id keeps test runs that share a temporary folder apart.
std::string socketPath(const char* name) { return ::testing::TempDir() + name + std::to_string(::getpid()); }

TEST_F(AutomationTest, TheSocketIsServedFromInsideAModalDialog) {
    std::string path = socketPath("vux-control-modal-");
    std::string error;
    ASSERT_TRUE(platform::automation::startControlSocket(path, error)) << error;
    struct stat info{};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Mode 0600 lets only the owner connect.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Plain strings are enough for the two answers: the client thread writes them and the test
    // reads them only after join(). The flag is atomic because the idle hook reads it while the
    // client is still running.
    std::string windowsAnswer;
    std::string commandAnswer;
    std::atomic<bool> done{false};
    std::thread client([&] {
        ControlClient c(path);
        if (c.connected()) {
            windowsAnswer = c.request(R"({"op":"windows"})");
            // Id 1 is IDOK, on which recordingDialog ends the dialog.
            commandAnswer = c.request(R"({"op":"command","id":1})");
        }
        done = true;
    });
    // The dialog runs its own loop; the client's command ends it.
    platform::setModalIdleHook([&](HWND dialog) {
        // A client that never connected also sets done; without this message the dialog would then
        // run for ever and the test would hang.
        if (done && IsWindow(dialog)) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);  // the client gave up
    });
    INT_PTR result = DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr,
                                             recordingDialog, 0);
    client.join();
    EXPECT_EQ(result, IDOK);
    // An empty answer is read as an empty object, so a silent server gives a failed check with its
    // message instead of a parse exception.
    json windows = json::parse(windowsAnswer.empty() ? "{}" : windowsAnswer);
    ASSERT_TRUE(windows.value("ok", false)) << windowsAnswer;
    ASSERT_EQ(windows["windows"].size(), 1u);
    EXPECT_EQ(windows["windows"][0]["caption"], "Options");
    EXPECT_EQ(json::parse(commandAnswer)["ok"], true);

    platform::automation::stopControlSocket();
    EXPECT_NE(::access(path.c_str(), F_OK), 0) << "the socket file goes with the server";
}

TEST_F(AutomationTest, TheSocketRefusesWhatItMustNotServe) {
    std::string error;
    std::string path = socketPath("vux-control-file-");
    { std::ofstream(path) << "keep me"; }
    EXPECT_FALSE(platform::automation::startControlSocket(path, error)) << "a file in the way is never removed";
    EXPECT_FALSE(error.empty());
    // Reading the text back shows that the file was neither replaced nor emptied.
    std::ifstream kept(path);
    std::string content;
    std::getline(kept, content);
    EXPECT_EQ(content, "keep me");
    std::remove(path.c_str());

    // A Unix socket address holds about a hundred bytes of path (108 on Linux), so 200 characters
    // cannot fit and have to be refused, not cut short.
    EXPECT_FALSE(platform::automation::startControlSocket(std::string(200, 'x'), error));

    // A socket another program still listens on is left to it; one left behind is replaced.
    path = socketPath("vux-control-taken-");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    int other = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(other, 1), 0);
    EXPECT_FALSE(platform::automation::startControlSocket(path, error));
    EXPECT_NE(error.find("another program"), std::string::npos) << error;
    EXPECT_EQ(::access(path.c_str(), F_OK), 0) << "the other program's socket stays";
    ::close(other);
    // Closing a listening Unix socket leaves its file in place, so the path still exists here but
    // nobody answers on it. That is the leftover case, and the start has to succeed.
    EXPECT_TRUE(platform::automation::startControlSocket(path, error)) << error;
    platform::automation::stopControlSocket();

    path = socketPath("vux-control-long-");
    ASSERT_TRUE(platform::automation::startControlSocket(path, error)) << error;
    std::string answer;
    std::thread client([&] {
        ControlClient c(path);
        // 2 << 20 is 2,097,152 bytes, sent without a line end, so the server has to refuse on
        // length alone and cannot wait for the line to finish.
        c.send(std::string(2u << 20, 'a'));
        answer = c.readLine();
    });
    // Nothing reaches the UI thread for an oversized line; the server answers it itself.
    client.join();
    json refused = json::parse(answer.empty() ? "{}" : answer);
    // The default is true, so an answer without an "ok" field, or no answer at all, fails the
    // check.
    EXPECT_EQ(refused.value("ok", true), false) << answer;
}

}  // namespace
