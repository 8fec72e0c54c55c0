/*
 * Checks that the window, instance and resource library handles start null, and that the window
 * getter returns what its setter stored last, null included.
 */
#include "core/process_globals.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessGlobalsTest, HandlesAreNullUntilSetAndFollowTheSetter) {
  EXPECT_EQ(mainWindowHandle(), nullptr);
  EXPECT_EQ(appInstanceHandle(), nullptr);
  EXPECT_EQ(resourceLibraryHandle(), nullptr);

  int window = 0;
  setMainWindowHandle(reinterpret_cast<HWND>(&window));
  EXPECT_EQ(mainWindowHandle(), reinterpret_cast<HWND>(&window));
  setMainWindowHandle(nullptr);
  EXPECT_EQ(mainWindowHandle(), nullptr);
}

}  // namespace
