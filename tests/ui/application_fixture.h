// The real application on a headless screen and the virtual clock: its own settings folder, an
// in-process password protector, the resource library of the build tree, scripted sessions
// behind the hub for every service, and modal windows (dialogs and message boxes) answered
// step by step from the loop's idle hook.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/con_info.h"
#include "core/contact_record.h"
#include "core/message_record.h"
#include "core/process_globals.h"
#include "core/session_codes.h"
#include "core/session_hub.h"
#include "core/settings.h"
#include "platform/controls/controls.h"
#include "platform/crypto/crypto.h"
#include "platform/resource/resource.h"
#include "platform/shell/shell.h"
#include "platform/user/clock.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "plenwick/plenwick.h"
#include "tests/core/scripted_session.h"
#include "tests/core/temp_config_home.h"
#include "ui/application.h"
#include "ui/application_event_sink.h"
#include "ui/custom_status_store.h"
#include "ui/main_window.h"
#include "ui/modal_window_host.h"

namespace application_test {

inline CByteString bytes(const char* text) { return CByteString::fromCString(text); }
inline std::string str(const CByteString& s) {
  return std::string(s.data(), static_cast<std::size_t>(s.length()));
}
inline std::u16string ustr(const CWString& s) {
  return std::u16string(s.data(), static_cast<std::size_t>(s.length()));
}

// A resource library string as the program loads it.
inline std::u16string resourceString(std::int32_t id, std::int32_t room = 300) {
  CWStringBuf<300> text;
  if (room > 300) room = 300;
  WCHAR buffer[300] = {};
  const std::int32_t n = loadString(buffer, id, room);
  text.assignChars(buffer, n);
  return ustr(text);
}

class ApplicationFixture : public ::testing::Test {
 protected:
  using Step = std::function<void(HWND modal)>;

  void SetUp() override {
    setDataProtector(&protector);
    platform::useVirtualClock();
    platform::resetWindowSystem();
    platform::installShell();
    ::unsetenv("VUX_PLENWICK");
    SessionScript::current() = &script;
    platform::setModalIdleHook([this](HWND modal) { onIdle(modal); });
  }

  void TearDown() override {
    platform::setModalIdleHook(nullptr);
    destroyApplication();
    SessionScript::current() = nullptr;
    platform::removeShell();
    if (HMODULE library = resourceLibraryHandle()) {
      setResourceLibraryHandle(nullptr);
      FreeLibrary(library);
    }
    platform::resetWindowSystem();
    setDataProtector(nullptr);
    ::unsetenv("VUX_PLENWICK");
  }

  // The settings file the application starts from.
  void writeSettings(const std::vector<std::string>& records) { home.write(records); }

  std::string savedSettings() const {
    std::ifstream file(home.root / "Vux" / "vux.cfg", std::ios::binary);
    std::stringstream all;
    all << file.rdbuf();
    return all.str();
  }
  // The value of a record of the saved settings file, or "(none)".
  std::string savedValue(const std::string& key) const {
    const std::string all = savedSettings();
    std::size_t start = 0;
    while (start < all.size()) {
      std::size_t end = all.find('\r', start);
      if (end == std::string::npos) end = all.size();
      const std::string record = all.substr(start, end - start);
      if (record.rfind(key + ":", 0) == 0) return record.substr(key.size() + 1);
      start = end + 1;
    }
    return "(none)";
  }

  // An application whose single-instance mutex is this test program's own, so that a running
  // vux or another test program does not count as a running instance.
  CApplication* newApplication() {
    auto* made = new CApplication();
    made->setSingleInstanceMutexName(mutexName.c_str());
    return made;
  }

  // Builds the application with scripted sessions for every service and runs both start-up
  // steps; false when either refused.
  bool startApplication() {
    app = newApplication();
    for (std::int32_t p = PROTOCOL_ICQ; p <= PROTOCOL_GOOGLE_TALK; ++p) {
      app->setSessionCreator(p, SessionScript::create);
    }
    InitCommonControls();
    if (!app->initInstance()) return false;
    return app->initMainWindow();
  }

  // What the process would never free, freed so that every test starts afresh; then the
  // destructor, which saves the settings.
  void destroyApplication() {
    if (app == nullptr) return;
    CMainWindow* window = app->mainWindowObject();
    if (window != nullptr && window->hwnd() != nullptr) window->destroy();
    if (CSessionHub* hub = app->sessionHub()) {
      hub->setEventSink(nullptr);
      delete hub;
    }
    delete app->eventSink();
    delete app->customStatusStore();
    delete window;
    delete app;
    app = nullptr;
    drainMessages();
  }

  void drainMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) continue;
      DispatchMessageW(&message);
    }
  }

  // Each time a modal loop has nothing to do, the next step runs with the innermost modal
  // window; a modal window still open when the steps have run out is a failure and is ended.
  void onIdle(HWND modal) {
    if (steps.empty()) {
      ADD_FAILURE() << "a modal window is still open with nothing left to do";
      if (platform::currentMessageBox() == modal) {
        platform::answerMessageBox(IDCANCEL);
      } else {
        EndDialog(modal, -2);
      }
      return;
    }
    Step step = std::move(steps.front());
    steps.pop_front();
    step(modal);
  }
  void then(Step step) { steps.push_back(std::move(step)); }
  // Answers the message box that is open with a button.
  void thenAnswer(int button) {
    then([button](HWND) { EXPECT_TRUE(platform::answerMessageBox(button)); });
  }
  void thenCommand(WORD id) {
    then([id](HWND dialog) { SendMessageW(dialog, WM_COMMAND, id, 0); });
  }

  // Switches the program to a copy of the resource library without one resource.
  void useLibraryWithout(std::uint32_t type, std::uint32_t id) {
    vux::resource::Builder builder;
    std::string error;
    ASSERT_TRUE(vux::plenwick::addContents(builder, error, [&](std::uint32_t t, std::uint32_t i) {
      return !(t == type && i == id);
    })) << error;
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/vux-application-test-" +
                             std::to_string(::getpid()) + ".res";
    ASSERT_TRUE(builder.writeFile(path, error)) << error;
    ::setenv("VUX_PLENWICK", path.c_str(), 1);
    HMODULE copy = LoadLibraryW(u"Plenwick.dll");
    std::remove(path.c_str());
    ASSERT_NE(copy, nullptr);
    HMODULE old = resourceLibraryHandle();
    setResourceLibraryHandle(copy);
    if (old != nullptr) FreeLibrary(old);
  }

  // The events of kind logged since the last call (others are dropped).
  std::vector<platform::PlatformEvent> eventsOf(const std::string& kind) {
    std::vector<platform::PlatformEvent> out;
    for (auto& e : platform::takeEvents()) {
      if (e.kind == kind) out.push_back(e);
    }
    return out;
  }

  // A session that signs in at once, for the service of an account saved in the settings.
  CScriptedSession* connectSignedIn(std::int32_t protocol) {
    CConInfo account;
    account.setProtocol(protocol);
    account.setLogin(bytes("me"));
    account.setPassword(bytes("secret"));
    account.setStatus(STATUS_ONLINE);
    app->settings()->storeAccount(account);
    app->connectProtocol(protocol, STATUS_ONLINE, nullptr);
    CScriptedSession* session = script.sessions.empty() ? nullptr : script.sessions.back();
    if (session != nullptr) session->signIn();
    return session;
  }

  void dispatch(CProtocolRecord& record, std::int32_t code) {
    record.setEventCode(code);
    app->sessionHub()->dispatchEvent(record);
  }

  static CContactRecord contact(std::int32_t protocol, const char* id, const char* name = "",
                                const char* groupId = "g1", const char* groupName = "Friends",
                                std::int32_t status = 0) {
    CContactRecord record(protocol);
    record.setContactId(bytes(id));
    record.setName(bytes(name));
    record.setGroupId(bytes(groupId));
    record.setGroupName(bytes(groupName));
    record.setStatus(status);
    return record;
  }

  std::u16string mutexName = [] {
    std::u16string name = u"{vux-application-test-";
    for (char c : std::to_string(::getpid())) name.push_back(static_cast<char16_t>(c));
    return name + u"}";
  }();
  TempConfigHome home;
  MemoryProtector protector;
  SessionScript script;
  CApplication* app = nullptr;
  std::deque<Step> steps;
};

}  // namespace application_test
