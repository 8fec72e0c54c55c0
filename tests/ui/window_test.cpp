/*
 * Exercises the tie between a CWindow object and its window handle: when it is made during
 * creation, and that it is gone after destroy, after a refused creation and after the end of the
 * object. The window class sends its messages to windowProcThunk, which finds the object through
 * windowMap. RecordingWindow answers kAsk with 42, so 42 proves that a message reached the object
 * and 0 that it did not.
 */
#include "ui/window.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/user/clock.h"
#include "platform/user/user.h"

namespace {

constexpr UINT kAsk = WM_USER + 7;
constexpr LRESULT kAnswer = 42;

// Records what reached the object; answers kAsk, and WM_CREATE as told.
class RecordingWindow : public CWindow {
 public:
  LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    messages.push_back(message);
    if (message == WM_CREATE) {
      // Both values are taken while creation is still running, since looking after create has
      // returned could not show when the handle was set.
      handleAtCreate = hwnd();
      mappedAtCreate = windowMap().find(window, nullptr);
      return createAnswer;
    }
    if (message == kAsk) return kAnswer;
    return DefWindowProcW(window, message, wParam, lParam);
  }

  LRESULT createAnswer = 0;
  HWND handleAtCreate = nullptr;
  bool mappedAtCreate = false;
  std::vector<UINT> messages;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::useVirtualClock();
    platform::resetWindowSystem();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = CWindow::windowProcThunk;
    windowClass.lpszClassName = kClass;
    WNDCLASSW known{};
    // Registering the same class name twice fails, so the class is registered only when it is not
    // known yet.
    if (GetClassInfoW(nullptr, kClass, &known) == FALSE) {
      ASSERT_NE(RegisterClassW(&windowClass), 0);
    }
  }
  void TearDown() override { platform::resetWindowSystem(); }

  bool make(RecordingWindow& window, CWindow* parent = nullptr) {
    return window.create(kClass, u"test", parent, nullptr, parent != nullptr ? WS_CHILD : 0, nullptr, 0,
                         0, 100, 100);
  }

  static constexpr const char16_t* kClass = u"VuxRecordingWindow";
};

TEST_F(WindowTest, CreationReachesTheObjectAndMapsItsHandle) {
  RecordingWindow parent;
  ASSERT_TRUE(make(parent));
  EXPECT_NE(parent.hwnd(), nullptr);
  // The object learns its handle at WM_CREATE, before CreateWindowExW has returned it.
  EXPECT_EQ(parent.handleAtCreate, parent.hwnd());
  EXPECT_TRUE(parent.mappedAtCreate);
  EXPECT_EQ(SendMessageW(parent.hwnd(), kAsk, 0, 0), kAnswer);

  RecordingWindow child;
  ASSERT_TRUE(make(child, &parent));
  EXPECT_EQ(GetParent(child.hwnd()), parent.hwnd());
  EXPECT_NE(child.hwnd(), parent.hwnd());
  child.destroy();
  parent.destroy();
}

TEST_F(WindowTest, LateMessagesAfterDestroyGetZeroAndReachNoObject) {
  RecordingWindow window;
  ASSERT_TRUE(make(window));
  HWND old = window.hwnd();
  // Posted before destroy, so the message is still queued when the window goes. The direct call of
  // the thunk and SendMessageW below are the two other ways a late message can come.
  PostMessageW(old, kAsk, 0, 0);
  window.destroy();
  EXPECT_EQ(window.hwnd(), nullptr);
  EXPECT_FALSE(windowMap().find(old, nullptr));
  // Drops what creation and destruction recorded, so that the check for emptiness counts late
  // messages only.
  window.messages.clear();
  platform::runUntilIdle();
  EXPECT_EQ(CWindow::windowProcThunk(old, kAsk, 0, 0), 0);
  EXPECT_EQ(SendMessageW(old, kAsk, 0, 0), 0);
  EXPECT_TRUE(window.messages.empty());
  // destroy of a window that has none does nothing.
  window.destroy();
  EXPECT_EQ(window.hwnd(), nullptr);
}

TEST_F(WindowTest, RefusedCreationLeavesNoHandleBehind) {
  RecordingWindow window;
  // An answer of -1 to WM_CREATE makes CreateWindowExW destroy the window and return null. The
  // handle existed only during creation, and handleAtCreate keeps it for the checks below.
  window.createAnswer = -1;
  EXPECT_FALSE(make(window));
  EXPECT_EQ(window.hwnd(), nullptr);
  ASSERT_NE(window.handleAtCreate, nullptr);
  EXPECT_FALSE(windowMap().find(window.handleAtCreate, nullptr));
  EXPECT_EQ(CWindow::windowProcThunk(window.handleAtCreate, kAsk, 0, 0), 0);
}

TEST_F(WindowTest, AnObjectThatGoesTakesItsHandleOutOfTheMap) {
  HWND handle = nullptr;
  {
    // The object ends with this block without a call to destroy. An entry left in the map would
    // lead the thunk to an object that no longer exists.
    RecordingWindow window;
    ASSERT_TRUE(make(window));
    handle = window.hwnd();
  }
  EXPECT_FALSE(windowMap().find(handle, nullptr));
  EXPECT_EQ(SendMessageW(handle, kAsk, 0, 0), 0);
  DestroyWindow(handle);
}

}  // namespace
