// The real vux program under test: started as a child process with its own folders, driven
// through its control socket (VUX_CONTROL) with the JSON-lines requests of the automation
// interface, and stopped through its own exit command.
//
// A test looks like this:
//
//   VuxApp app;
//   ASSERT_TRUE(app.start());                        // headless, fresh config and data folders
//                                                    // (or start(VuxOptions().withSettings({...})))
//   ASSERT_TRUE(app.command(40165));                 // WM_COMMAND to the foreground window
//   ASSERT_TRUE(app.waitForTemplate(123));           // the accounts dialog is in front
//   ASSERT_TRUE(app.setText(1010, "alice@localhost"));
//   ASSERT_TRUE(app.softkey(1));
//   json screen;
//   ASSERT_TRUE(app.waitForScreen([](const json& s) { return s["template"].is_null(); },
//                                 "the accounts dialog closes", &screen));
//   ASSERT_TRUE(app.exitWithConfirmation());         // command 40007 and "yes" in the question
//   EXPECT_EQ(app.setting("ConfirmExit"), "1");
//
// Every action returns a ::testing::AssertionResult, so ASSERT_TRUE(...) stops the test with
// the program's answer in the message. Input requests (softkey, key, type, choose, setText,
// check, select, treeSelect, command) are carried out by the program after it has answered,
// so what follows them is always found with a wait: every wait polls the program's state,
// is bounded (kWaitMs unless told otherwise) and fails with what it waited for, the last state
// seen and the end of the program's log.
//
// The program's standard output and error go to log() (its file is logPath()). The folders
// live under home() and are removed with the object unless the test failed, in which case
// they are kept and their place is printed.
//
// Only one vux runs per user at a time (a second one hands over to the first and ends), so
// the tests of this program run one after another (ctest: RESOURCE_LOCK vux_instance). The
// name is the user's on the whole machine: a vux or an application test of the same user
// running elsewhere makes start() wait (up to a minute) until it has gone, and fail saying so
// when it stays.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class ControlClient;

namespace vux_test {

using nlohmann::json;

// Bound of every wait unless told otherwise: generous, since CI machines can be slow.
inline constexpr int kWaitMs = 20000;

// The vux program of the build tree, or "" when it is not built.
std::string vuxProgram();

// Standard ids of the program's windows and commands that many tests need.
inline constexpr int kTreeId = 40054;          // the contact tree of the main window
inline constexpr int kExitCommand = 40007;
inline constexpr int kCheckboxTemplate = 285;  // the exit question (and other check-box questions)
inline constexpr int kYesCommand = 40075;      // menu bar 185: exit / accept
inline constexpr int kNoCommand = 40078;       // menu bar 185: stay / deny
inline constexpr const char* kMainWindowClass = "VuxContactListWindow";
inline constexpr const char* kMessageBoxClass = "VuxMessageBox";

struct VuxOptions {
    // VUX_DISPLAY: "headless" (default) or "sdl" (needs DISPLAY in env).
    std::string display = "headless";
    // More environment for the program (overrides what the harness sets; an empty value
    // removes the variable).
    std::map<std::string, std::string> env;
    // Records of the settings file written before the start ("Key:value", each ended with CR
    // as the program writes them); none: the program starts without a settings file.
    std::vector<std::string> settings;
    // Start in the folders of this running program (a second start of the same user).
    const class VuxApp* besideOf = nullptr;
    // Wait for the control socket and the main window (false: only start the process).
    bool waitUntilReady = true;

    // For one-line options: app.start(VuxOptions().withSettings({"WithGroups:1"})).
    VuxOptions& withSettings(std::vector<std::string> records) {
        settings = std::move(records);
        return *this;
    }
    VuxOptions& withEnv(const std::string& key, const std::string& value) {
        env[key] = value;
        return *this;
    }
    VuxOptions& onDisplay(const std::string& name) {
        display = name;
        return *this;
    }
    VuxOptions& beside(const class VuxApp& first) {
        besideOf = &first;
        return *this;
    }
    VuxOptions& withoutWaiting() {
        waitUntilReady = false;
        return *this;
    }
};

class VuxApp {
public:
    VuxApp();
    ~VuxApp();
    VuxApp(const VuxApp&) = delete;
    VuxApp& operator=(const VuxApp&) = delete;

    // Starts the program and (unless told otherwise) waits until its control socket answers
    // and its main window is in the foreground. Fails with the reason and the program's log.
    ::testing::AssertionResult start(const VuxOptions& options = {});
    bool running();
    // Waits for the program to end on its own: its exit code, or -1 when it did not end in
    // time (it is then killed) or ended by a signal.
    int waitForExit(int timeoutMs = kWaitMs);
    // Ends the program at once (SIGTERM, then SIGKILL), if it still runs.
    void kill();
    pid_t pid() const { return child_; }

    // One request and its answer; {"ok":false,"error":...} when the connection is gone or no
    // answer came within the socket's time-out.
    json request(const json& request);
    // A request that must answer {"ok":true}; the answer is stored in `answer` when given.
    ::testing::AssertionResult call(const json& request, json* answer = nullptr);

    // The automation operations, each as a person would do it.
    ::testing::AssertionResult softkey(int n);
    ::testing::AssertionResult choose(int id);
    ::testing::AssertionResult chooseText(const std::string& text);
    ::testing::AssertionResult command(int id);
    ::testing::AssertionResult key(const std::string& name);  // enter back up down left right f1 f2
    ::testing::AssertionResult type(const std::string& text);
    ::testing::AssertionResult setText(int id, const std::string& text);
    ::testing::AssertionResult check(int id, bool value);
    ::testing::AssertionResult select(int id, int index);
    ::testing::AssertionResult treeSelect(int id, const std::vector<std::string>& path);
    // Presses a soft key and walks its popup: each step is an item's command id (a number) or
    // its text (for submenus, which have no id); each step waits until its item is on show.
    ::testing::AssertionResult menu(int softkey, const std::vector<json>& path);
    ::testing::AssertionResult answerMessageBox(int button);  // IDOK 1, IDYES 6, IDNO 7 ...
    ::testing::AssertionResult screenshot(const std::string& path);

    // State now: {"op":"screen"} and {"op":"windows"} answers (null on failure).
    json screen();
    json windows();

    // Polls the screen until pred holds; the matching screen goes to `found`.
    ::testing::AssertionResult waitForScreen(const std::function<bool(const json&)>& pred, const std::string& what,
                                             json* found = nullptr, int timeoutMs = kWaitMs);
    // Until the foreground window comes from this resource template (0: a window without one,
    // such as the main window).
    ::testing::AssertionResult waitForTemplate(int templateId, json* found = nullptr, int timeoutMs = kWaitMs);
    // Until the main window is in the foreground with no popup open.
    ::testing::AssertionResult waitForMainWindow(json* found = nullptr, int timeoutMs = kWaitMs);
    // Until a message box is in front (class "VuxMessageBox", its caption in "caption"); its
    // text reaches the event log only once it is answered (answerMessageBox, then waitForEvent).
    ::testing::AssertionResult waitForMessageBox(json* found = nullptr, int timeoutMs = kWaitMs);
    // Polls the event log until an event matches; every event read is kept in eventsSeen.
    ::testing::AssertionResult waitForEvent(const std::function<bool(const json&)>& pred, const std::string& what,
                                            json* found = nullptr, int timeoutMs = kWaitMs);
    // The events since the last call (also appended to eventsSeen).
    std::vector<json> events();
    std::vector<json> eventsSeen;

    // Exits through the program's own command 40007; when the exit question (template 285)
    // comes, ticks "don't ask again" when asked to and answers yes. Then waits for the
    // process to end with code 0.
    ::testing::AssertionResult exitWithConfirmation(bool dontAskAgain = false);

    // Folders and files of this program.
    const std::string& home() const { return home_; }
    std::string configHome() const { return home_ + "/config"; }
    std::string dataHome() const { return home_ + "/data"; }
    std::string settingsPath() const { return configHome() + "/Vux/vux.cfg"; }
    const std::string& socketPath() const { return socket_; }
    const std::string& logPath() const { return log_; }
    std::string log() const;
    // The settings file as the program left it: key to value ("" when the file is missing).
    std::map<std::string, std::string> settings() const;
    std::string setting(const std::string& key) const;

private:
    ::testing::AssertionResult failure(const std::string& what) const;
    bool connectControl(int timeoutMs);

    pid_t child_ = -1;
    int exitCode_ = -1;
    std::string home_;
    bool ownHome_ = false;
    std::string socket_;
    std::string log_;
    std::unique_ptr<ControlClient> control_;
    std::size_t eventCursor_ = 0;
};

// Helpers over the screen's JSON.
// The control of the screen with this id, or null.
const json* findControl(const json& screen, int id);
// The tree item at the path of texts (from the root), or null.
const json* findTreeItem(const json& tree, const std::vector<std::string>& path);
// The texts of the open menu's items ("" when none is open).
std::vector<std::string> menuTexts(const json& screen);
// The end of a file, for failure messages.
std::string tailOf(const std::string& path, std::size_t bytes = 4000);

}  // namespace vux_test
