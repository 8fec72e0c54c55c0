/*
 * Checks that CDialog routes window messages to the right object and leaves no window behind when
 * opening fails. The test dialog puts itself in a static instance list when constructed, and its
 * procedure asks objectFor which object a message belongs to, offering the newest instance as the
 * candidate. The tests therefore open each dialog before constructing the next.
 */
#include "ui/dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "dialog_fixture.h"
#include "ui/dialog_instances.h"

namespace {

using dialog_test::DialogFixture;
using dialog_test::windowText;

constexpr std::int32_t kTemplate = 285;
constexpr std::int32_t kMenuBar = 185;

// A modeless dialog of the program's kind that records the commands it gets.
class ModelessDialog : public CDialog {
 public:
  explicit ModelessDialog(const CWString& title) : caption(title) { instances.add(this); }
  ~ModelessDialog() override { instances.remove(this); }

  bool open() { return createModelessAsThis(kTemplate, dialogProc) != nullptr; }

  static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // The first messages arrive while the window is still being created, before open() has
    // returned, so the current instance is passed along to be matched with it. Without an object
    // the message is left to the default handling.
    CDialog* object = objectFor(dialog, message, instances.current());
    if (object == nullptr) return FALSE;
    auto* self = static_cast<ModelessDialog*>(object);
    if (message == WM_INITDIALOG) {
      // Noted before the set-up that may fail, so a test can still ask about the window after
      // hwnd() has gone back to null.
      self->initialisedWindow = dialog;
      self->setUpFullScreen(dialog, kMenuBar, self->caption);
      return TRUE;
    }
    if (message == WM_COMMAND) {
      self->commands.push_back(LOWORD(wParam));
      return TRUE;
    }
    return FALSE;
  }

  static CDialogInstances instances;
  CWStringBuf<50> caption;
  HWND initialisedWindow = nullptr;
  std::vector<WORD> commands;
};

CDialogInstances ModelessDialog::instances;

class DialogFrameworkTest : public DialogFixture {};

TEST_F(DialogFrameworkTest, ModelessDialogsOfOneClassEachGetTheirOwnMessages) {
  ModelessDialog first(u"First"_ws);
  ASSERT_TRUE(first.open());
  ModelessDialog second(u"Second"_ws);
  ASSERT_TRUE(second.open());
  ASSERT_NE(first.hwnd(), second.hwnd());
  EXPECT_EQ(windowText(first.hwnd()), u"First");
  EXPECT_NE(first.menuBar(), nullptr);
  EXPECT_EQ(ModelessDialog::instances.current(), &second);

  // The second dialog is the current instance by now. A procedure that relied on current() alone
  // would record 11 in the wrong object.
  SendMessageW(first.hwnd(), WM_COMMAND, 11, 0);
  SendMessageW(second.hwnd(), WM_COMMAND, 22, 0);
  EXPECT_EQ(first.commands, std::vector<WORD>{11});
  EXPECT_EQ(second.commands, std::vector<WORD>{22});

  HWND old = first.hwnd();
  first.close();
  EXPECT_EQ(first.hwnd(), nullptr);
  EXPECT_FALSE(IsWindow(old));
  // Closing again, with the handle already null, must change nothing, and the other dialog must go
  // on receiving commands.
  first.close();
  SendMessageW(second.hwnd(), WM_COMMAND, 23, 0);
  EXPECT_EQ(second.commands, (std::vector<WORD>{22, 23}));
  EXPECT_EQ(first.commands, std::vector<WORD>{11});
  EXPECT_FALSE(second.bringToFront());
  second.close();
}

TEST_F(DialogFrameworkTest, AModelessDialogWhoseSetUpFailsLeavesNoWindow) {
  useLibraryWithout(kResourceTypeMenuBar, kMenuBar);
  ModelessDialog dialog(u"x"_ws);
  EXPECT_FALSE(dialog.open());
  ASSERT_NE(dialog.initialisedWindow, nullptr);
  EXPECT_FALSE(IsWindow(dialog.initialisedWindow));
  EXPECT_EQ(dialog.hwnd(), nullptr);
}

TEST_F(DialogFrameworkTest, AMissingTemplateRunsNothing) {
  useLibraryWithout(kResourceTypeDialog, kTemplate);
  ModelessDialog dialog(u"x"_ws);
  EXPECT_FALSE(dialog.open());
  EXPECT_EQ(dialog.initialisedWindow, nullptr);
  // No step is queued, so a dialog that did open would be reported by the fixture's idle hook.
  EXPECT_EQ(CDialog::runModal(kTemplate, ModelessDialog::dialogProc), -1);
  EXPECT_EQ(dialog.initialisedWindow, nullptr);
}

}  // namespace
