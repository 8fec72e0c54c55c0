/*
 * Runs a yes/no question with a check box as a real modal dialog and checks its answers, its entry
 * on the modal stack and which object counts as the current one. A test queues a step with then()
 * before it calls run(); while run() is waiting, the step receives the shown window, inspects it
 * and ends it with a key or a command. The answers are read from the dialog object after run()
 * returns, which gives 0 for a dialog that was ended and -1 for one that could not open.
 */
#include "ui/checkbox_message_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "dialog_fixture.h"

namespace {

using dialog_test::DialogFixture;
using dialog_test::windowText;

// Resource id of the menu bar given to each dialog here. The missing-resource test takes this same
// id out of the library, so the two uses must agree.
constexpr std::int32_t kYesNoBar = 185;

CWString wide(const std::u16string& text) {
  return CWString::fromChars(text.data(), static_cast<std::int32_t>(text.size()));
}

class CheckboxMessageDialogTest : public DialogFixture {};

enum class Answer { YesKey, NoKey, NoCommand, Back };

// The two answers are independent: expectedResult follows from the answer alone, while isChecked()
// must equal ticked even after No or Back. The name becomes part of the test's name, so it has to
// be unique and made of letters and digits.
struct EndCase {
  const char* name;
  Answer answer;
  bool ticked;
  bool expectedResult;
};

class CheckboxMessageDialogEndTest : public CheckboxMessageDialogTest,
                                     public ::testing::WithParamInterface<EndCase> {};

TEST_P(CheckboxMessageDialogEndTest, EndsWithTheAnswerAndTheBoxAndPopsItsEntry) {
  const EndCase& c = GetParam();
  CCheckboxMessageDialog dialog(u"Vux"_ws, kYesNoBar);
  dialog.setText(u"Do you really want to exit?"_ws);
  dialog.setCheckboxText(u"Always ask"_ws);
  EXPECT_EQ(CCheckboxMessageDialog::current(), &dialog);
  // Pushed here on behalf of whoever opens the dialog; run() has to pop it, which the count of 0
  // checks afterwards.
  host.stack.push(MODAL_CHECKBOX_MESSAGE, &dialog);

  // Kept outside the step because dialog.hwnd() is null once run() returns, and the last check
  // needs the old handle to see that the window is gone.
  HWND window = nullptr;
  then([&](HWND shown) {
    window = shown;
    EXPECT_EQ(shown, dialog.hwnd());
    EXPECT_EQ(windowText(shown), u"Vux");
    EXPECT_EQ(windowText(GetDlgItem(shown, CCheckboxMessageDialog::TEXT_ITEM)),
              u"Do you really want to exit?");
    EXPECT_EQ(windowText(GetDlgItem(shown, CCheckboxMessageDialog::CHECKBOX_ITEM)), u"Always ask");
    EXPECT_EQ(IsDlgButtonChecked(shown, CCheckboxMessageDialog::CHECKBOX_ITEM), BST_UNCHECKED);
    RECT screen{};
    GetWindowRect(shown, &screen);
    const RECT area = platform::workArea();
    EXPECT_EQ(screen.top, area.top);
    EXPECT_EQ(screen.bottom, area.bottom);
    EXPECT_EQ(screen.right - screen.left, area.right - area.left);
    EXPECT_EQ(platform::menuBarOf(shown), dialog.menuBar());
    EXPECT_FALSE(platform::softKeyLabel(1).empty());
    if (c.ticked) tick(shown, CCheckboxMessageDialog::CHECKBOX_ITEM);
    switch (c.answer) {
      case Answer::YesKey:
        EXPECT_TRUE(platform::pressSoftKey(1));
        break;
      case Answer::NoKey:
        EXPECT_TRUE(platform::pressSoftKey(2));
        break;
      case Answer::NoCommand:
        command(shown, CCheckboxMessageDialog::COMMAND_NO);
        break;
      // Back counts as No but keeps the box: ticked and then released, it gives result() false and
      // isChecked() true.
      case Answer::Back:
        platform::pressBack(true);
        EXPECT_NE(dialog.hwnd(), nullptr) << "the press alone does not end it";
        platform::pressBack(false);
        break;
    }
  });

  EXPECT_EQ(dialog.run(), 0);
  EXPECT_EQ(dialog.result(), c.expectedResult);
  EXPECT_EQ(dialog.isChecked(), c.ticked);
  EXPECT_EQ(host.stack.count(), 0);
  EXPECT_EQ(dialog.hwnd(), nullptr);
  EXPECT_EQ(CCheckboxMessageDialog::current(), nullptr);
  EXPECT_FALSE(IsWindow(window));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CheckboxMessageDialogEndTest,
    ::testing::Values(EndCase{"YesTicked", Answer::YesKey, true, true},
                      EndCase{"YesUnticked", Answer::YesKey, false, true},
                      EndCase{"NoTicked", Answer::NoKey, true, false},
                      EndCase{"NoCommandTicked", Answer::NoCommand, true, false},
                      EndCase{"BackReleasedTicked", Answer::Back, true, false},
                      EndCase{"BackReleasedUnticked", Answer::Back, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CheckboxMessageDialogTest, LongTextsAreCutToTheirRoom) {
  // 300 characters exceed both limits, so each cut shows: the caption keeps 99, the message and
  // the check box label 199 each.
  const std::u16string longText(300, u'x');
  CCheckboxMessageDialog dialog(wide(longText), kYesNoBar);
  dialog.setText(wide(longText));
  dialog.setCheckboxText(wide(longText));
  then([&](HWND shown) {
    EXPECT_EQ(windowText(shown), std::u16string(99, u'x'));
    EXPECT_EQ(windowText(GetDlgItem(shown, CCheckboxMessageDialog::TEXT_ITEM)), std::u16string(199, u'x'));
    EXPECT_EQ(windowText(GetDlgItem(shown, CCheckboxMessageDialog::CHECKBOX_ITEM)),
              std::u16string(199, u'x'));
    command(shown, CCheckboxMessageDialog::COMMAND_YES);
  });
  EXPECT_EQ(dialog.run(), 0);
}

TEST_F(CheckboxMessageDialogTest, OtherCommandsAndKeysLeaveItOpen) {
  CCheckboxMessageDialog dialog(u"Vux"_ws, kYesNoBar);
  then([&](HWND shown) {
    command(shown, 40001);
    SendMessageW(shown, WM_KEYUP, VK_RETURN, 0);
    EXPECT_EQ(dialog.hwnd(), shown);
    // The ignored command and key leave run() waiting, so the step has to end the dialog itself.
    command(shown, CCheckboxMessageDialog::COMMAND_YES);
  });
  EXPECT_EQ(dialog.run(), 0);
  EXPECT_TRUE(dialog.result());
}

// Whoever pushed the entry takes it off again when the dialog never got to pop it.
TEST_F(CheckboxMessageDialogTest, AMissingTemplateOrMenuBarFailsWithTheInitialAnswers) {
  const struct {
    std::uint32_t type;
    std::uint32_t id;
  } missing[] = {{kResourceTypeDialog, CCheckboxMessageDialog::TEMPLATE_ID},
                 {kResourceTypeMenuBar, kYesNoBar}};
  for (const auto& m : missing) {
    SCOPED_TRACE(m.type);
    // Each round takes one resource away, first the template and then the menu bar. Either gap
    // makes run() return -1 with both answers still false and the pushed entry still on the stack.
    useLibraryWithout(m.type, m.id);
    CCheckboxMessageDialog dialog(u"Vux"_ws, kYesNoBar);
    const std::int32_t serial = pushModalWindow(MODAL_CHECKBOX_MESSAGE, &dialog);
    EXPECT_EQ(dialog.run(), -1);
    EXPECT_FALSE(dialog.result());
    EXPECT_FALSE(dialog.isChecked());
    EXPECT_EQ(dialog.hwnd(), nullptr);
    EXPECT_EQ(host.stack.count(), 1);
    dropModalWindowIfLeft(serial, &dialog);
    EXPECT_EQ(host.stack.count(), 0);
  }
}

// A second dialog of the class opened while the first waits (a connect question during the
// exit question, say) answers for itself, and the first still answers afterwards.
TEST_F(CheckboxMessageDialogTest, ASecondDialogOfTheClassLeavesTheFirstAbleToAnswer) {
  CCheckboxMessageDialog outer(u"Outer"_ws, kYesNoBar);
  host.stack.push(MODAL_CHECKBOX_MESSAGE, &outer);
  HWND outerWindow = nullptr;
  // Copied out of the step because the inner dialog is destroyed when the step returns.
  bool innerResult = false;
  bool innerChecked = false;

  then([&](HWND shown) {
    outerWindow = shown;
    CCheckboxMessageDialog inner(u"Inner"_ws, kYesNoBar);
    EXPECT_EQ(CCheckboxMessageDialog::current(), &inner);
    host.stack.push(MODAL_CHECKBOX_MESSAGE, &inner);
    then([&](HWND innerShown) {
      EXPECT_NE(innerShown, outerWindow);
      EXPECT_EQ(windowText(innerShown), u"Inner");
      tick(innerShown, CCheckboxMessageDialog::CHECKBOX_ITEM);
      command(innerShown, CCheckboxMessageDialog::COMMAND_YES);
    });
    EXPECT_EQ(inner.run(), 0);
    innerResult = inner.result();
    innerChecked = inner.isChecked();
    // The inner object is still alive here, so it is the end of its run, not its destructor, that
    // makes the outer dialog current again.
    EXPECT_EQ(CCheckboxMessageDialog::current(), &outer);
    EXPECT_EQ(host.stack.count(), 1);
    // Queued only after inner.run() has returned, so that the outer dialog's wait picks it up;
    // queued earlier, it could be handed the inner window.
    then([&](HWND again) {
      EXPECT_EQ(again, outerWindow);
      EXPECT_EQ(windowText(again), u"Outer");
      command(again, CCheckboxMessageDialog::COMMAND_NO);
    });
  });

  EXPECT_EQ(outer.run(), 0);
  EXPECT_TRUE(innerResult);
  EXPECT_TRUE(innerChecked);
  EXPECT_FALSE(outer.result());
  EXPECT_FALSE(outer.isChecked());
  EXPECT_EQ(host.stack.count(), 0);
  EXPECT_EQ(CCheckboxMessageDialog::current(), nullptr);
}

TEST_F(CheckboxMessageDialogTest, TheCurrentObjectFollowsConstructionAndDestruction) {
  auto* first = new CCheckboxMessageDialog(u"a"_ws, kYesNoBar);
  auto* second = new CCheckboxMessageDialog(u"b"_ws, kYesNoBar);
  EXPECT_EQ(CCheckboxMessageDialog::current(), second);
  // Moving the older object to the front shows that deleting the current one falls back to another
  // living one: a, b gives b; makeCurrent(a) gives a; deleting a gives b; deleting b gives null.
  CCheckboxMessageDialog::makeCurrent(first);
  EXPECT_EQ(CCheckboxMessageDialog::current(), first);
  delete first;
  EXPECT_EQ(CCheckboxMessageDialog::current(), second);
  delete second;
  EXPECT_EQ(CCheckboxMessageDialog::current(), nullptr);
}

}  // namespace
