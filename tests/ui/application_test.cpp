// Start-up, exit and shutdown of the application.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/ui/application_fixture.h"
#include "ui/checkbox_message_dialog.h"

namespace application_test {
namespace {

class ApplicationStartTest : public ApplicationFixture {};

// Once both start-up steps have run, the window, the hub, the event sink and the status store
// exist and are tied together, and the hub reports to the sink that the application itself holds.
TEST_F(ApplicationStartTest, FirstStartShowsTheContactListWindowAndHoldsTheMutex) {
  ASSERT_TRUE(startApplication());
  CMainWindow* window = app->mainWindowObject();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(FindWindowW(u"VuxContactListWindow", u"Vux"), window->hwnd());
  EXPECT_TRUE(IsWindowVisible(window->hwnd()));
  EXPECT_TRUE(app->holdsSingleInstanceMutex());
  EXPECT_EQ(CApplication::instance(), app);
  EXPECT_EQ(mainWindowHandle(), window->hwnd());
  EXPECT_NE(app->sessionHub(), nullptr);
  EXPECT_EQ(app->sessionHub()->eventSink(), app->eventSink());
  EXPECT_NE(app->customStatusStore(), nullptr);
  // Created once: a second call changes nothing.
  CSettings* settings = app->settings();
  app->createCoreObjects();
  EXPECT_EQ(app->settings(), settings);
}

TEST_F(ApplicationStartTest, SecondStartBringsTheFirstForwardWithItsDialogAndEnds) {
  ASSERT_TRUE(startApplication());
  HWND first = app->mainWindowObject()->hwnd();
  // Something else in front of it.
  WNDCLASSW other{};
  other.lpfnWndProc = DefWindowProcW;
  other.lpszClassName = u"VuxOtherWindow";
  RegisterClassW(&other);
  HWND cover = CreateWindowExW(0, u"VuxOtherWindow", u"other", WS_VISIBLE, 0, 0, 240, 320,
                               nullptr, nullptr, nullptr, nullptr);
  SetForegroundWindow(cover);
  ASSERT_EQ(GetForegroundWindow(), cover);

  CApplication* firstApp = app;
  // newApplication gives both objects the same process-wide mutex name, so the second one finds
  // the first's mutex. It is kept out of app, which must go on pointing to the first for TearDown,
  // and is therefore deleted by hand below.
  auto* second = newApplication();
  EXPECT_FALSE(second->initInstance());
  EXPECT_EQ(GetForegroundWindow(), first);
  EXPECT_NE(CApplicationBase::resourceModuleHandle(), nullptr) << "the library loads all the same";
  EXPECT_EQ(second->mainWindowObject(), nullptr);
  EXPECT_TRUE(eventsOf("messageBox").empty());
  delete second;
  // The first instance keeps its mutex.
  EXPECT_TRUE(firstApp->holdsSingleInstanceMutex());
  DestroyWindow(cover);
}

TEST_F(ApplicationStartTest, MissingResourceLibraryShowsTheBoxAndEnds) {
  ::setenv("VUX_PLENWICK", "/nonexistent/Plenwick.res", 1);
  // The answer is queued before start-up because the box runs its modal loop inside
  // startApplication. With no step waiting, the idle hook would report a failure and cancel the
  // box.
  thenAnswer(IDOK);
  EXPECT_FALSE(startApplication());
  // eventsOf empties the whole event log, so the boxes are fetched once and kept for the checks
  // below.
  auto boxes = eventsOf("messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Can't load Plenwick.dll");
  EXPECT_EQ(boxes[0].caption, u"Error");
  EXPECT_EQ(boxes[0].style, 16u);
  EXPECT_EQ(app->mainWindowObject(), nullptr);
}

struct ListModeCase {
  const char* autoconnect;
  const char* onlineOnly;
  const char* withGroups;
  bool connects;
};

TEST_F(ApplicationStartTest, ListModesAreAppliedBeforeAutoConnect) {
  // Only the value 1 turns auto-connect on: the last row stores 2 and expects no connection.
  const ListModeCase cases[] = {
      {"1", "1", "1", true},
      {"1", "0", "1", true},
      {"0", "1", "0", false},
      {"2", "0", "0", false},
  };
  for (const ListModeCase& c : cases) {
    SCOPED_TRACE(std::string("Autoconnect ") + c.autoconnect + " OnlineOnly " + c.onlineOnly +
                 " WithGroups " + c.withGroups);
    writeSettings({std::string("Autoconnect:") + c.autoconnect,
                   std::string("OnlineOnly:") + c.onlineOnly,
                   std::string("WithGroups:") + c.withGroups, "Jabber_login:me@example.org",
                   "Jabber_passwd:secret", "Jabber_status:1"});
    ASSERT_TRUE(startApplication());
    CMainWindow* window = app->mainWindowObject();
    EXPECT_EQ(window->isOnlineOnly(), std::string(c.onlineOnly) == "1");
    EXPECT_EQ(window->isGroupsMode(), std::string(c.withGroups) == "1");
    bool connected = false;
    for (const std::string& line : script.take()) {
      if (line == "Jabber#1 connect") connected = true;
    }
    EXPECT_EQ(connected, c.connects);
    // The destructor writes the settings back, so each round stores its own records before it
    // starts the application again.
    destroyApplication();
    script.sessions.clear();
    // Every round looks for the same line, "Jabber#1 connect", so the script's session list and
    // counter go back to their starting state.
    script.made = 0;
  }
}

// An answer of 0 means that no question is expected, so no step is queued. The last field is the
// ConfirmExit value found in the file after the application is gone.
struct ExitCase {
  const char* confirmExit;
  bool tick;
  WORD answer;
  bool ends;
  const char* saved;
};

TEST_F(ApplicationStartTest, ExitAsksWhenConfiguredAndSavesTheCheckBox) {
  // The tick counts only together with Yes: ticked with Yes stores 0, while ticked with No leaves
  // the window open and the stored 1 unchanged.
  const ExitCase cases[] = {
      {"0", false, 0, true, "0"},
      {"1", true, CCheckboxMessageDialog::COMMAND_YES, true, "0"},
      {"1", false, CCheckboxMessageDialog::COMMAND_YES, true, "1"},
      {"1", true, CCheckboxMessageDialog::COMMAND_NO, false, "1"},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(std::string("ConfirmExit ") + c.confirmExit + (c.tick ? " ticked " : " ") +
                 std::to_string(c.answer));
    writeSettings({std::string("ConfirmExit:") + c.confirmExit});
    ASSERT_TRUE(startApplication());
    HWND window = app->mainWindowObject()->hwnd();
    if (c.answer != 0) {
      const bool tick = c.tick;
      // Each idle call runs one step, so the box is ticked in one turn and the button pressed in
      // the next, before the dialog can end.
      then([tick](HWND dialog) {
        if (tick) CheckDlgButton(dialog, CCheckboxMessageDialog::CHECKBOX_ITEM, BST_CHECKED);
      });
      thenCommand(c.answer);
    }
    // The call returns only after the question has been answered, so an empty step queue proves
    // that the dialog was shown and used both steps. In the first row any dialog would fail in the
    // idle hook.
    SendMessageW(window, WM_COMMAND, 40007, 0);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(IsWindow(window) == FALSE, c.ends);
    // After a No there is no quit message, and the loop would have nothing to end it.
    if (IsWindow(window) == FALSE) {
      // The destroyed window has posted the quit message that ends the loop.
      app->runMessageLoop();
    }
    // This has to come before the file is read, since the destructor does the saving.
    destroyApplication();
    EXPECT_EQ(savedValue("ConfirmExit"), c.saved);
  }
}

// Gives the exit command the first time the program's loop has nothing to do.
class ExitWhenIdle : public platform::LoopWaiter {
 public:
  // The flag keeps the command to a single post however often the loop goes idle. It is posted,
  // not sent, so that the loop under test handles it itself.
  void beforeWait() override {
    HWND window = FindWindowW(u"VuxContactListWindow", u"Vux");
    if (window != nullptr && !sent) {
      sent = true;
      PostMessageW(window, WM_COMMAND, 40007, 0);
    }
  }
  // Returns at once, so the loop goes round again and finds the posted command.
  void wait(int) override { ++waits; }
  void wake() override {}
  bool sent = false;
  int waits = 0;
};

TEST_F(ApplicationStartTest, RunEndsWithZeroWhenTheLoopEnds) {
  writeSettings({"ConfirmExit:0"});
  ExitWhenIdle waiter;
  platform::setLoopWaiter(&waiter);
  app = newApplication();
  EXPECT_EQ(app->run(nullptr), 0);
  // The waiter lives on this function's stack and must be unregistered before it goes out of
  // scope.
  platform::setLoopWaiter(nullptr);
  EXPECT_TRUE(waiter.sent);
  EXPECT_EQ(FindWindowW(u"VuxContactListWindow", u"Vux"), nullptr);
}

TEST_F(ApplicationStartTest, DestructorSavesTheSettingsAndLetsTheMutexGo) {
  ASSERT_TRUE(startApplication());
  app->settings()->setInt(bytes("KeepAliveInterval"), 77);
  destroyApplication();
  EXPECT_EQ(savedValue("KeepAliveInterval"), "77");
  EXPECT_EQ(CApplication::instance(), nullptr);
  // The name is free again: a new instance is the only one.
  ASSERT_TRUE(startApplication());
  EXPECT_TRUE(app->holdsSingleInstanceMutex());
}

}  // namespace
}  // namespace application_test
