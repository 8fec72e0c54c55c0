// A headless screen on the virtual clock with the shell, the controls, the resource library
// of the build tree, a contact-list window owning the dialogs and a modal window stack; modal
// dialogs are answered step by step from the loop's idle hook.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

#include "core/process_globals.h"
#include "platform/controls/controls.h"
#include "platform/resource/resource.h"
#include "platform/shell/shell.h"
#include "platform/user/clock.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "plenwick/plenwick.h"
#include "ui/modal_window_host.h"
#include "ui/window.h"

namespace dialog_test {

class TestMainWindow : public CWindow {
 public:
  LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return DefWindowProcW(window, message, wParam, lParam);
  }
};

class TestModalHost : public CModalWindowHost {
 public:
  std::int32_t pushModalWindow(ModalWindowType type, CDialog* dialog) override {
    return stack.push(type, dialog);
  }
  void popModalWindow() override {
    if (stack.count() != 0) stack.pop();
  }
  CModalWindowStack& modalWindows() override { return stack; }

  CModalWindowStack stack;
};

inline std::u16string windowText(HWND window) {
  char16_t buffer[512] = {};
  GetWindowTextW(window, buffer, 512);
  return buffer;
}

class DialogFixture : public ::testing::Test {
 protected:
  using Step = std::function<void(HWND dialog)>;

  void SetUp() override {
    platform::useVirtualClock();
    platform::resetWindowSystem();
    InitCommonControls();
    platform::installShell();
    ::unsetenv("VUX_PLENWICK");
    library = LoadLibraryW(u"Plenwick.dll");
    ASSERT_NE(library, nullptr) << "the resource library of the build tree";
    setResourceLibraryHandle(library);

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = CWindow::windowProcThunk;
    windowClass.lpszClassName = u"VuxTestMainWindow";
    RegisterClassW(&windowClass);
    ASSERT_TRUE(mainWindow.create(u"VuxTestMainWindow", u"Vux", nullptr, nullptr, WS_VISIBLE, nullptr,
                                  0, 0, 240, 320));
    setMainWindowHandle(mainWindow.hwnd());
    setModalWindowHost(&host);

    platform::setModalIdleHook([this](HWND dialog) { onIdle(dialog); });
  }

  void TearDown() override {
    platform::setModalIdleHook(nullptr);
    setModalWindowHost(nullptr);
    setMainWindowHandle(nullptr);
    mainWindow.destroy();
    platform::removeShell();
    setResourceLibraryHandle(nullptr);
    if (library != nullptr) FreeLibrary(library);
    platform::resetWindowSystem();
    ::unsetenv("VUX_PLENWICK");
  }

  // Each time a modal loop has nothing to do, the next step runs with the innermost modal
  // window; a dialog still open when the steps have run out is a failure and is ended.
  void onIdle(HWND dialog) {
    if (steps.empty()) {
      ADD_FAILURE() << "a modal window is still open with nothing left to do";
      EndDialog(dialog, -2);
      return;
    }
    Step step = std::move(steps.front());
    steps.pop_front();
    step(dialog);
  }

  void then(Step step) { steps.push_back(std::move(step)); }

  static void command(HWND dialog, WORD id) { SendMessageW(dialog, WM_COMMAND, id, 0); }
  static void tick(HWND dialog, int id) { CheckDlgButton(dialog, id, BST_CHECKED); }

  // Switches the program to a copy of the resource library without one resource.
  void useLibraryWithout(std::uint32_t type, std::uint32_t id) {
    vux::resource::Builder builder;
    std::string error;
    ASSERT_TRUE(vux::plenwick::addContents(builder, error, [&](std::uint32_t t, std::uint32_t i) {
      return !(t == type && i == id);
    })) << error;
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/vux-dialog-test-" +
                             std::to_string(::getpid()) + ".res";
    ASSERT_TRUE(builder.writeFile(path, error)) << error;
    ::setenv("VUX_PLENWICK", path.c_str(), 1);
    HMODULE copy = LoadLibraryW(u"Plenwick.dll");
    std::remove(path.c_str());
    ASSERT_NE(copy, nullptr);
    setResourceLibraryHandle(copy);
    FreeLibrary(library);
    library = copy;
  }

  HMODULE library = nullptr;
  TestMainWindow mainWindow;
  TestModalHost host;
  std::deque<Step> steps;
};

}  // namespace dialog_test
