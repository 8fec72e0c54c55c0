/*
 * Runs a separate program in temporary folders and drives it with JSON requests over a socket.
 * start() builds the environment, forks, and polls until the socket connects and the main window
 * shows. After that, input goes through call() and request(), while the waits poll screen() or
 * events() until a predicate holds. The child's pid, its exit code and the connection are shared
 * state that changes even in calls that look like queries: running() collects an ended child, and
 * request() drops the connection when no answer comes.
 */
#include "tests/app/vux_app.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/platform/automation/control_client.h"

// POSIX leaves this declaration to the program. start() copies the variables into the child's
// environment.
extern char** environ;

namespace vux_test {

namespace {

using Clock = std::chrono::steady_clock;

// Between two looks at the program's state: short against every bound, long enough not to
// keep the program busy answering.
constexpr auto kPollPause = std::chrono::milliseconds(40);

// Numbers the sockets and logs of one test process, so two programs in the same home, or two
// starts of one object, never share a file: control-1.sock, then control-2.sock.
int nextInstance = 0;

// Uses the steady clock, so a change of the system time neither stretches nor cuts a wait.
Clock::time_point deadlineAfter(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

// Invalid UTF-8 is replaced instead of making dump() throw, so a failure message can still be
// built from a damaged answer. The limit counts bytes.
std::string shortened(const json& value, std::size_t limit = 3000) {
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > limit) text = text.substr(0, limit) + " ...";
    return text;
}

// A missing "template" field matches nothing, not even 0. Only an explicit null counts as a window
// without template, so an incomplete answer cannot pass for one.
bool isTemplate(const json& screen, int templateId) {
    if (!screen.is_object() || !screen.contains("template")) return false;
    const json& t = screen["template"];
    if (templateId == 0) return t.is_null();
    return t.is_number_integer() && t.get<int>() == templateId;
}

}  // namespace

std::string vuxProgram() {
    const char* binary = std::getenv("VUX_BINARY_DIR");
    std::string path = std::string(binary != nullptr ? binary : ".") + "/app/vux";
    struct stat info {};
    // The regular-file test is needed besides access(), because a directory can have the execute
    // permission too.
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0) return path;
    return "";
}

// Reads the whole file and keeps its end: with 4 bytes allowed, "abcdef" becomes "...cdef". A file
// that cannot be opened gives a note in place of the text, so the failure message around it still
// gets built.
std::string tailOf(const std::string& path, std::size_t bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return "(no file " + path + ")";
    std::stringstream all;
    all << file.rdbuf();
    std::string text = all.str();
    if (text.size() > bytes) text = "..." + text.substr(text.size() - bytes);
    return text;
}

// The result points into `screen`, so it is good only while the caller keeps that object alive and
// unchanged. The first match wins.
const json* findControl(const json& screen, int id) {
    if (!screen.is_object() || !screen.contains("controls") || !screen["controls"].is_array()) return nullptr;
    for (const json& control : screen["controls"]) {
        if (control.value("id", -1) == id) return &control;
    }
    return nullptr;
}

// Descends one level for each text of the path, taking the first item with that text where several
// share it. The result points into `tree`; an empty path gives null.
const json* findTreeItem(const json& tree, const std::vector<std::string>& path) {
    const json* level = &tree;
    const json* found = nullptr;
    for (const std::string& text : path) {
        if (!level->is_array()) return nullptr;
        // Cleared at each step, so the item of the level above cannot pass for a match on this
        // one.
        found = nullptr;
        for (const json& item : *level) {
            if (item.value("text", std::string()) == text) {
                found = &item;
                break;
            }
        }
        if (found == nullptr) return nullptr;
        level = found->contains("children") ? &(*found)["children"] : nullptr;
        if (level == nullptr) break;
    }
    return found;
}

std::vector<std::string> menuTexts(const json& screen) {
    std::vector<std::string> texts;
    if (!screen.is_object() || !screen.contains("menu") || !screen["menu"].is_array()) return texts;
    // An item without a text still adds an empty string, which keeps the indexes equal to the
    // positions in the menu.
    for (const json& item : screen["menu"]) texts.push_back(item.value("text", std::string()));
    return texts;
}

VuxApp::VuxApp() = default;

VuxApp::~VuxApp() {
    // The program must be gone before its folder is removed, or it could still write there.
    kill();
    control_.reset();
    // An object started beside another one only borrows the folder and leaves its removal to the
    // owner.
    if (!ownHome_ || home_.empty()) return;
    if (::testing::Test::HasFailure()) {
        std::fprintf(stderr, "vux test folders kept in %s (log: %s)\n", home_.c_str(), log_.c_str());
        return;
    }
    // With an error code remove_all() reports trouble without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
}

::testing::AssertionResult VuxApp::failure(const std::string& what) const {
    return ::testing::AssertionFailure() << what << "\n--- end of the program's log " << log_ << ":\n"
                                         << tailOf(log_);
}

::testing::AssertionResult VuxApp::start(const VuxOptions& options) {
    // child_ is cleared only by running() and kill(), so one of them must have noticed the end of
    // an earlier child before a second start.
    if (child_ > 0) return ::testing::AssertionFailure() << "the program runs already";
    std::string program = vuxProgram();
    if (program.empty()) return ::testing::AssertionFailure() << "the vux program is not built";

    // The other object stays the owner of the folder, so it has to be started first and has to
    // outlive this one.
    if (options.besideOf != nullptr) {
        home_ = options.besideOf->home_;
        ownHome_ = false;
    } else if (home_.empty()) {
        // mkdtemp() writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/vux-app-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return ::testing::AssertionFailure() << "no temporary folder";
        home_ = pattern;
        ownHome_ = true;
    }
    // Folders left by an earlier start, or made by the program beside this one, are no error here.
    std::error_code ec;
    std::filesystem::create_directories(configHome() + "/Vux", ec);
    std::filesystem::create_directories(dataHome(), ec);
    // Without records an existing file is left alone, so a second start of the same object sees
    // what the first run saved. The records "A:1" and "B:2" are written as A:1, CR, B:2, CR.
    if (!options.settings.empty()) {
        std::ofstream file(settingsPath(), std::ios::binary | std::ios::trunc);
        for (const std::string& record : options.settings) file << record << '\r';
        if (!file) return ::testing::AssertionFailure() << "could not write " << settingsPath();
    }
    // A new name for each start also keeps connectControl() from taking a socket file left by an
    // earlier run for the new program's.
    int instance = ++nextInstance;
    socket_ = home_ + "/control-" + std::to_string(instance) + ".sock";
    log_ = home_ + "/vux-" + std::to_string(instance) + ".log";

    // A map lets later assignments replace inherited values instead of adding a second entry of
    // the same name. The order is therefore inherited, harness, caller.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        // Splits at the first equals sign, so a value may contain more of them: A=b=c gives the
        // key A and the value b=c.
        const char* eq = std::strchr(*e, '=');
        if (eq != nullptr) env[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
    }
    env["VUX_DISPLAY"] = options.display;
    env["VUX_CONTROL"] = socket_;
    env["HOME"] = home_;
    env["XDG_CONFIG_HOME"] = configHome();
    env["XDG_DATA_HOME"] = dataHome();
    // Passwords are protected with the key file of this home, never the desktop's keyring.
    env.erase("DBUS_SESSION_BUS_ADDRESS");
    // A caller who replaces VUX_CONTROL or the XDG folders here does not change socket_,
    // configHome() or dataHome(), which keep naming the harness's own paths.
    for (const auto& [key, value] : options.env) {
        if (value.empty()) {
            env.erase(key);
        } else {
            env[key] = value;
        }
    }
    std::vector<std::string> envText;
    for (const auto& [key, value] : env) envText.push_back(key + "=" + value);
    // Pointers are taken only once envText is complete, since a growing vector could move its
    // strings. All of this happens before fork(), because the child of a process with several
    // threads must not allocate memory before it calls execve().
    std::vector<char*> envp;
    for (std::string& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{program.data(), nullptr};

    // Taken before the fork so that the child can tell whether its parent is still the same
    // process.
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) return ::testing::AssertionFailure() << "fork failed";
    if (pid == 0) {
        // A group of its own, so stopping it reaches whatever it starts and nothing else; and
        // it goes with the test, even when the test is killed, so it never keeps the
        // single-instance name from the next one.
        setpgid(0, 0);
        // The setting survives execve(). Linux ties it to the thread that forked, so start() must
        // be called from a thread that lives as long as the program is needed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the test died before prctl() took effect, no signal will come. The child then has a
        // different parent and ends itself here.
        if (getppid() != parent) _exit(127);
        int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        // Standard input reads as empty, so the program cannot wait on the test's terminal or take
        // input from it.
        int none = open("/dev/null", O_RDONLY);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        if (none >= 0) dup2(none, 0);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve() fails. _exit() skips the exit handlers and buffered output
        // copied from the test process, which would otherwise run or appear twice.
        _exit(127);
    }
    // Both sides set the group because either may run first. kill() relies on the group being
    // there as soon as start() goes on.
    setpgid(pid, pid);
    child_ = pid;
    exitCode_ = -1;
    // On this path no control connection is made, so the object serves for running(),
    // waitForExit() and kill() rather than for requests.
    if (!options.waitUntilReady) return ::testing::AssertionSuccess();
    if (!connectControl(kWaitMs)) {
        // Tells a program that ended from one that lives but stays silent. exitCode_ was filled in
        // when running() collected the child.
        if (!running()) {
            std::string why;
            if (exitCode_ == 0) {
                why = "; a vux with the same settings folder was running, and the program handed over to it";
            }
            return failure("the program ended (exit code " + std::to_string(exitCode_) +
                           ") before its control socket answered" + why);
        }
        return failure("the control socket " + socket_ + " did not answer within " + std::to_string(kWaitMs) + " ms");
    }
    // This wait has a bound of its own, so a slow start may take the time for the socket and then
    // as much again for the window.
    return waitForMainWindow();
}

bool VuxApp::connectControl(int timeoutMs) {
    auto deadline = deadlineAfter(timeoutMs);
    while (Clock::now() < deadline) {
        if (!running()) return false;
        // The socket file can exist before the program accepts connections, so its presence only
        // makes an attempt worthwhile; connected() decides. An ended program stops the loop
        // without using up the time.
        if (access(socket_.c_str(), F_OK) == 0) {
            auto client = std::make_unique<ControlClient>(socket_);
            if (client->connected()) {
                control_ = std::move(client);
                return true;
            }
        }
        std::this_thread::sleep_for(kPollPause);
    }
    return false;
}

// Asks without blocking and collects the child if it has ended. The system hands out an exit
// status only once, so it is stored in exitCode_ and child_ is cleared; later calls then answer
// false without touching a pid that may belong to another process.
bool VuxApp::running() {
    if (child_ <= 0) return false;
    int status = 0;
    pid_t done = waitpid(child_, &status, WNOHANG);
    if (done == child_) {
        // A normal exit with 3 gives 3, while death by a signal gives -1.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        child_ = -1;
        return false;
    }
    return done == 0;
}

// If the program ended earlier, the stored exit code comes back at once. With a time-out of 0 the
// loop is skipped and the program is killed.
int VuxApp::waitForExit(int timeoutMs) {
    auto deadline = deadlineAfter(timeoutMs);
    while (Clock::now() < deadline) {
        if (!running()) return exitCode_;
        std::this_thread::sleep_for(kPollPause);
    }
    kill();
    return -1;
}

void VuxApp::kill() {
    // Returning here keeps the exit code of a program that ended by itself; past this point
    // exitCode_ ends up as -1 whatever the program returned.
    if (child_ <= 0) return;
    ::kill(-child_, SIGTERM);
    // Up to 100 pauses of 20 ms give the program about two seconds to end after SIGTERM. running()
    // collects it as soon as it does.
    for (int i = 0; i < 100 && running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (child_ > 0) {
        ::kill(-child_, SIGKILL);
        int status = 0;
        // Blocking is acceptable because a process cannot catch or ignore SIGKILL, and the call
        // also removes the zombie.
        waitpid(child_, &status, 0);
        child_ = -1;
    }
    exitCode_ = -1;
}

// Always returns an object, with "ok" false for failures on this side, so callers can use value()
// on it without checking the type.
json VuxApp::request(const json& request) {
    if (!control_) return json{{"ok", false}, {"error", "the control socket is not connected"}};
    std::string line = control_->request(request.dump(-1, ' ', false, json::error_handler_t::replace));
    if (line.empty()) {
        // After a time-out a late answer could be read as the answer to the next request, so the
        // connection is given up. Later requests then fail at once until a new start().
        control_.reset();
        return json{{"ok", false}, {"error", "no answer: the program ended or did not answer in time"}};
    }
    // The last argument turns exceptions off; bad text comes back as a discarded value instead.
    json answer = json::parse(line, nullptr, false);
    if (answer.is_discarded() || !answer.is_object()) {
        return json{{"ok", false}, {"error", "the answer is not a JSON object: " + line.substr(0, 500)}};
    }
    return answer;
}

::testing::AssertionResult VuxApp::call(const json& r, json* answer) {
    json got = request(r);
    // Stored before the check, so the caller can also look at the error of a refused request.
    if (answer != nullptr) *answer = got;
    if (got.value("ok", false)) return ::testing::AssertionSuccess();
    return failure("request " + shortened(r) + " answered " + shortened(got));
}

::testing::AssertionResult VuxApp::softkey(int n) { return call({{"op", "softkey"}, {"n", n}}); }
::testing::AssertionResult VuxApp::choose(int id) { return call({{"op", "choose"}, {"id", id}}); }
::testing::AssertionResult VuxApp::chooseText(const std::string& text) {
    return call({{"op", "choose"}, {"text", text}});
}
::testing::AssertionResult VuxApp::command(int id) { return call({{"op", "command"}, {"id", id}}); }
::testing::AssertionResult VuxApp::key(const std::string& name) { return call({{"op", "key"}, {"key", name}}); }
::testing::AssertionResult VuxApp::type(const std::string& text) { return call({{"op", "type"}, {"text", text}}); }
::testing::AssertionResult VuxApp::setText(int id, const std::string& text) {
    return call({{"op", "setText"}, {"id", id}, {"text", text}});
}
::testing::AssertionResult VuxApp::check(int id, bool value) {
    return call({{"op", "check"}, {"id", id}, {"value", value}});
}
::testing::AssertionResult VuxApp::select(int id, int index) {
    return call({{"op", "select"}, {"id", id}, {"index", index}});
}
::testing::AssertionResult VuxApp::treeSelect(int id, const std::vector<std::string>& path) {
    return call({{"op", "treeSelect"}, {"id", id}, {"path", path}});
}
::testing::AssertionResult VuxApp::menu(int n, const std::vector<json>& path) {
    // An empty path only presses the soft key and leaves the popup open.
    if (auto r = softkey(n); !r) return r;
    for (const json& step : path) {
        auto shows = [&step](const json& s) {
            if (!s["menu"].is_array()) return false;
            for (const json& item : s["menu"]) {
                // A number is compared with the item's id, anything else with its text, so a step
                // must be an integer or a string.
                if (step.is_number_integer() ? item.value("id", -1) == step.get<int>()
                                             : item.value("text", std::string()) == step.get<std::string>())
                    return true;
            }
            return false;
        };
        // Waits for the item itself and not just for an open menu, since the parent popup may
        // still be up when the next step is due. Each step has the full default time.
        if (auto r = waitForScreen(shows, "the menu item " + step.dump() + " on show"); !r) return r;
        if (auto r = step.is_number_integer() ? choose(step.get<int>()) : chooseText(step.get<std::string>()); !r)
            return r;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult VuxApp::answerMessageBox(int button) {
    return call({{"op", "answer"}, {"button", button}});
}
::testing::AssertionResult VuxApp::screenshot(const std::string& path) {
    return call({{"op", "screenshot"}, {"path", path}});
}

json VuxApp::screen() {
    json answer = request({{"op", "screen"}});
    return answer.value("ok", false) ? answer : json(nullptr);
}

json VuxApp::windows() {
    json answer = request({{"op", "windows"}});
    return answer.value("ok", false) ? answer["windows"] : json(nullptr);
}

::testing::AssertionResult VuxApp::waitForScreen(const std::function<bool(const json&)>& pred, const std::string& what,
                                                 json* found, int timeoutMs) {
    auto deadline = deadlineAfter(timeoutMs);
    // Keeps the last screen that was really received, so the failure message has something to show
    // even if the final looks failed.
    json last;
    for (;;) {
        json now = screen();
        if (!now.is_null()) {
            last = now;
            if (pred(now)) {
                if (found != nullptr) *found = now;
                return ::testing::AssertionSuccess();
            }
        } else if (!running()) {
            // A missing screen alone does not end the wait; only a program that is really gone
            // does.
            return failure("waiting for " + what + ": the program ended (exit code " + std::to_string(exitCode_) + ")");
        }
        // Checked after the look, so the predicate gets a chance even with a time-out of 0.
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(kPollPause);
    }
    return failure("waited " + std::to_string(timeoutMs) + " ms for " + what + "; the last screen: " + shortened(last));
}

::testing::AssertionResult VuxApp::waitForTemplate(int templateId, json* found, int timeoutMs) {
    return waitForScreen([templateId](const json& s) { return isTemplate(s, templateId); },
                         templateId == 0 ? std::string("a window without template in front")
                                         : "the dialog of template " + std::to_string(templateId) + " in front",
                         found, timeoutMs);
}

::testing::AssertionResult VuxApp::waitForMainWindow(json* found, int timeoutMs) {
    return waitForScreen(
        [](const json& s) { return s.value("class", std::string()) == kMainWindowClass && s["menu"].is_null(); },
        "the contact-list window in front with no menu open", found, timeoutMs);
}

::testing::AssertionResult VuxApp::waitForMessageBox(json* found, int timeoutMs) {
    return waitForScreen([](const json& s) { return s.value("class", std::string()) == kMessageBoxClass; },
                         "a message box in front", found, timeoutMs);
}

// Everything read is also appended to eventsSeen, so calling this directly does not take events
// away from a later waitForEvent(). A failed request gives an empty list.
std::vector<json> VuxApp::events() {
    std::vector<json> fresh;
    json answer = request({{"op", "events"}});
    if (answer.value("ok", false) && answer.contains("events") && answer["events"].is_array()) {
        for (const json& e : answer["events"]) {
            fresh.push_back(e);
            eventsSeen.push_back(e);
        }
    }
    return fresh;
}

::testing::AssertionResult VuxApp::waitForEvent(const std::function<bool(const json&)>& pred, const std::string& what,
                                                json* found, int timeoutMs) {
    auto deadline = deadlineAfter(timeoutMs);
    for (;;) {
        // Events read earlier but not yet matched by a wait count too.
        for (; eventCursor_ < eventsSeen.size(); ++eventCursor_) {
            // The cursor also passes events that do not match, and they are not looked at again.
            // After A, B, C a wait for B leaves the cursor at C, and a later wait for A does not
            // find the earlier one.
            if (pred(eventsSeen[eventCursor_])) {
                if (found != nullptr) *found = eventsSeen[eventCursor_];
                // Steps past the match, so the next wait for the same kind of event needs another
                // one.
                ++eventCursor_;
                return ::testing::AssertionSuccess();
            }
        }
        if (Clock::now() >= deadline) break;
        if (!running()) {
            return failure("waiting for " + what + ": the program ended (exit code " + std::to_string(exitCode_) + ")");
        }
        events();
        // Pauses only when nothing new arrived; fresh events are examined at once.
        if (eventCursor_ == eventsSeen.size()) std::this_thread::sleep_for(kPollPause);
    }
    return failure("waited " + std::to_string(timeoutMs) + " ms for " + what +
                   "; the events seen: " + shortened(json(eventsSeen)));
}

::testing::AssertionResult VuxApp::exitWithConfirmation(bool dontAskAgain) {
    if (auto r = waitForMainWindow(); !r) return r;
    // As a person does it: the menu soft key, then Exit.
    if (auto r = menu(2, {kExitCommand}); !r) return r;
    json question;
    // The program may end without asking. waitForScreen() usually reports that as a failure, so
    // running() is consulted before `asked`, and an end with code 0 counts as success.
    auto asked = waitForScreen([this](const json& s) { return isTemplate(s, kCheckboxTemplate) || !running(); },
                               "the exit question or the program's end", &question);
    if (!running()) {
        return exitCode_ == 0 ? ::testing::AssertionSuccess()
                              : failure("the program ended with exit code " + std::to_string(exitCode_));
    }
    if (!asked) return asked;
    if (dontAskAgain) {
        if (auto r = check(1061, true); !r) return r;
        // Input is carried out after the answer to its request, so the tick must be seen before
        // the question is closed.
        auto ticked = waitForScreen(
            [](const json& s) {
                const json* box = findControl(s, 1061);
                return box != nullptr && box->value("checked", false);
            },
            "\"don't ask again\" ticked");
        if (!ticked) return ticked;
    }
    if (auto r = softkey(1); !r) return r;
    int code = waitForExit(kWaitMs);
    // A program that had to be killed or died by a signal arrives here as -1 and fails as well.
    if (code != 0) return failure("after the exit question the program ended with " + std::to_string(code));
    return ::testing::AssertionSuccess();
}

// Limited to the last 1,048,576 bytes.
std::string VuxApp::log() const { return tailOf(log_, 1 << 20); }

std::map<std::string, std::string> VuxApp::settings() const {
    std::map<std::string, std::string> values;
    std::ifstream file(settingsPath(), std::ios::binary);
    std::string record;
    // Records end with CR and split at the first colon, so "Path:a:b" gives the key Path and the
    // value "a:b". Records without a colon are skipped, and of two with the same key the later
    // wins.
    while (std::getline(file, record, '\r')) {
        auto colon = record.find(':');
        if (colon != std::string::npos) values[record.substr(0, colon)] = record.substr(colon + 1);
    }
    return values;
}

// Reads the file anew at each call. A missing key and an empty value both give "".
std::string VuxApp::setting(const std::string& key) const {
    auto values = settings();
    auto it = values.find(key);
    return it != values.end() ? it->second : std::string();
}

}  // namespace vux_test
