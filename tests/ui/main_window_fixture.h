// The contact-list window over the real application objects (settings store in a folder of the
// test's own, session hub with scripted sessions, event sink) on a headless screen and the
// virtual clock, with the resource library of the build tree; modal windows are answered step
// by step from the loop's idle hook.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/contact_record.h"
#include "core/process_globals.h"
#include "core/session_codes.h"
#include "core/session_hub.h"
#include "core/settings.h"
#include "platform/controls/controls.h"
#include "platform/crypto/crypto.h"
#include "platform/gdi/gdi.h"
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

namespace main_window_test {

inline CByteString bytes(const char* text) { return CByteString::fromCString(text); }
// Copies by the stored length, so a zero byte inside the string does not cut the copy short.
inline std::string str(const CByteString& s) {
  return std::string(s.data(), static_cast<std::size_t>(s.length()));
}
inline std::u16string ustr(const CWString& s) {
  return std::u16string(s.data(), static_cast<std::size_t>(s.length()));
}

// The defaults make an online contact in group g1, "Friends", so a test spells out only what it
// checks. Without a name argument the display name is empty, not the id.
inline CContactRecord contact(std::int32_t protocol, const char* id, const char* name = "",
                              std::int32_t status = STATUS_ONLINE, const char* groupId = "g1",
                              const char* groupName = "Friends") {
  CContactRecord record(protocol);
  record.setContactId(bytes(id));
  record.setName(bytes(name));
  record.setGroupId(bytes(groupId));
  record.setGroupName(bytes(groupName));
  record.setStatus(status);
  return record;
}

// Only the protocol is set, which is what the connected and disconnected notifications in the
// tests pass to the window.
inline CContactRecord service(std::int32_t protocol) { return CContactRecord(protocol); }

class MainWindowFixture : public ::testing::Test {
 protected:
  using Step = std::function<void(HWND modal)>;

  void SetUp() override {
    setDataProtector(&protector);
    platform::useVirtualClock();
    platform::resetWindowSystem();
    InitCommonControls();
    platform::installShell();
    ::unsetenv("VUX_PLENWICK");
    // VUX_PLENWICK is cleared just before this call because a path in it redirects the load, which
    // useLibraryWithout does on purpose.
    library = LoadLibraryW(u"Plenwick.dll");
    ASSERT_NE(library, nullptr) << "the resource library of the build tree";
    setResourceLibraryHandle(library);
    SessionScript::current() = &script;
    // The hook captures this fixture, so TearDown removes it before deleting the objects that the
    // steps work on.
    platform::setModalIdleHook([this](HWND modal) { onIdle(modal); });
    platform::takeEvents();

    app = new CApplication();
    // The scripted creators are in place before start-up runs, so a session made during start-up
    // already comes from the script. The loop relies on the protocol codes having no gaps between
    // the two ends.
    for (std::int32_t p = PROTOCOL_ICQ; p <= PROTOCOL_GOOGLE_TALK; ++p) {
      app->setSessionCreator(p, SessionScript::create);
    }
    // The application's own start-up makes and shows the window and applies the list modes.
    if (app->initMainWindow() && app->mainWindowObject() != nullptr) {
      window = app->mainWindowObject();
    } else {
      app->createCoreObjects();
      window = new CMainWindow();
      window->setApplication(app);
      ASSERT_TRUE(window->create(u"Vux"));
      window->show(SW_SHOW);
      window->update();
    }
    // Groups stay as they are unless a test asks for them to open.
    app->settings()->setGroupsClosedUserOnline(0);
    app->settings()->setGroupsClosedNewMsg(0);
    // Handles what start-up has posted, so a test begins with an idle queue.
    platform::runUntilIdle();
  }

  void TearDown() override {
    platform::setModalIdleHook(nullptr);
    // A test may have destroyed the window already, directly or through the exit command, and its
    // handle is then null.
    if (window != nullptr && window->hwnd() != nullptr) window->destroy();
    if (CSessionHub* hub = app->sessionHub()) {
      // The sink is detached first, so nothing the hub does while it is being deleted is reported
      // through it.
      hub->setEventSink(nullptr);
      delete hub;
    }
    // These pointers are read from the application object, which therefore has to be deleted last.
    delete app->eventSink();
    delete app->customStatusStore();
    delete window;
    delete app;
    MSG message;
    // Clears the queue for the next test. A WM_QUIT, which destroying the window leaves behind, is
    // removed but not dispatched; left in the queue it would end the next message loop at once.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message != WM_QUIT) DispatchMessageW(&message);
    }
    SessionScript::current() = nullptr;
    platform::removeShell();
    // The global handle is cleared before the library is freed, so it does not point at an
    // unloaded module.
    setResourceLibraryHandle(nullptr);
    if (library != nullptr) FreeLibrary(library);
    platform::resetWindowSystem();
    setDataProtector(nullptr);
  }

  // Runs one queued step each time a modal loop goes idle. With no step left it records a failure
  // and closes the window itself, since the modal call would otherwise not return and the test
  // would hang. A message box is answered with IDCANCEL; another window is ended with -2.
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
    // The step leaves the queue before it runs: if it opens another modal window, this method is
    // entered again and must find the following step at the front.
    Step step = std::move(steps.front());
    steps.pop_front();
    step(modal);
  }
  // Queue the steps before the action that opens the modal window, because that action returns
  // only after the window has closed.
  void then(Step step) { steps.push_back(std::move(step)); }
  void thenAnswer(int button) {
    then([button](HWND) { EXPECT_TRUE(platform::answerMessageBox(button)); });
  }

  // Switches the program to a copy of the resource library without one resource.
  void useLibraryWithout(std::uint32_t type, std::uint32_t id) {
    // The filter drops a resource only when both type and id match, so others that share just one
    // of the two stay in the copy.
    vux::resource::Builder builder;
    std::string error;
    ASSERT_TRUE(vux::plenwick::addContents(builder, error, [&](std::uint32_t t, std::uint32_t i) {
      return !(t == type && i == id);
    })) << error;
    const char* tmp = std::getenv("TMPDIR");
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's file.
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/vux-main-window-test-" +
                             std::to_string(::getpid()) + ".res";
    ASSERT_TRUE(builder.writeFile(path, error)) << error;
    ::setenv("VUX_PLENWICK", path.c_str(), 1);
    HMODULE copy = LoadLibraryW(u"Plenwick.dll");
    std::remove(path.c_str());
    ::unsetenv("VUX_PLENWICK");
    ASSERT_NE(copy, nullptr);
    // The program is switched to the copy before the old library is freed. The member then holds
    // the copy, so TearDown frees the right one.
    setResourceLibraryHandle(copy);
    FreeLibrary(library);
    library = copy;
  }

  CSettings& settings() { return *app->settings(); }
  CContactTree& tree() { return window->contactTree(); }

  // The message is sent, not posted, so the command has been handled when this returns, including
  // any modal window it opened. The high word is zero, as for a menu choice.
  void command(WORD id) { SendMessageW(window->hwnd(), WM_COMMAND, id, 0); }

  // The tree as text, one item a line: two spaces per level, the text and the image.
  std::string treeDump() {
    std::string out;
    dumpChildren(nullptr, 0, out);
    return out;
  }
  // Walks depth first: each item is followed by its whole subtree and then by its next sibling. A
  // null parent stands for the top level.
  void dumpChildren(HTREEITEM parent, int depth, std::string& out) {
    for (HTREEITEM item = tree().firstChildOf(parent); item != nullptr;
         item = tree().nextSiblingOf(item)) {
      const CWStringBuf<260> text = tree().itemText(item);
      std::string narrow;
      for (std::int32_t i = 0; i < text.length(); ++i) narrow += static_cast<char>(*text.at(i));
      // An open group with image 3 holding one contact with image 1 gives "Friends [3] open" and,
      // on the next line, "  Ann [1]".
      out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + narrow + " [" +
             std::to_string(tree().itemImage(item)) + "]" +
             (tree().isExpanded(item) ? " open" : "") + "\n";
      dumpChildren(item, depth + 1, out);
    }
  }

  // The tree item showing a text, or null.
  HTREEITEM itemWithText(const std::u16string& wanted, HTREEITEM parent = nullptr) {
    // Searches an item's subtree before its next sibling, so with equal texts the first one in
    // display order is returned.
    for (HTREEITEM item = tree().firstChildOf(parent); item != nullptr;
         item = tree().nextSiblingOf(item)) {
      const CWStringBuf<260> text = tree().itemText(item);
      if (ustr(text) == wanted) return item;
      if (HTREEITEM inner = itemWithText(wanted, item)) return inner;
    }
    return nullptr;
  }

  // Taking the events empties the log, so those of other kinds are lost too. A second call sees
  // only what was recorded after the first.
  std::vector<platform::PlatformEvent> eventsOf(const std::string& kind) {
    std::vector<platform::PlatformEvent> out;
    for (auto& e : platform::takeEvents()) {
      if (e.kind == kind) out.push_back(e);
    }
    return out;
  }

  TempConfigHome home;
  MemoryProtector protector;
  SessionScript script;
  HMODULE library = nullptr;
  CApplication* app = nullptr;
  CMainWindow* window = nullptr;
  std::deque<Step> steps;
};

}  // namespace main_window_test
