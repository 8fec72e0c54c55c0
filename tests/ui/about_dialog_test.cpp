/*
 * Runs the about dialog on its own message loop and acts on it from inside. A step queued with
 * then() gets the dialog window while run() is under way, so it has to be queued first: run()
 * returns only when something has closed the dialog. A run that was closed gives 0 and leaves no
 * window handle, and one that could not open gives -1.
 */
#include "ui/about_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dialog_fixture.h"

namespace {

using dialog_test::DialogFixture;
using dialog_test::windowText;

class AboutDialogTest : public DialogFixture {};

// The standard build-date text of the build: "Mmm dd yyyy", the day padded with a space. (The
// test's own build date may differ after an incremental build, so the form is checked.)
TEST_F(AboutDialogTest, ShowsTheDateOfTheBuild) {
  const CWString date = CAboutDialog::buildDate();
  const std::u16string expected(date.data(), static_cast<std::size_t>(date.length()));
  ASSERT_EQ(expected.size(), 11u);
  const std::u16string months = u"JanFebMarAprMayJunJulAugSepOctNovDec";
  // The names are three letters each, so a real month starts at a multiple of 3: "Feb" is found at
  // 3, while "anF" is found at 1 and fails.
  const std::size_t month = months.find(expected.substr(0, 3));
  EXPECT_TRUE(month != std::u16string::npos && month % 3 == 0) << "month";
  EXPECT_EQ(expected[3], u' ');
  // Day 4 is written as a space and a 4, day 14 as a 1 and a 4.
  EXPECT_TRUE(expected[4] == u' ' || (expected[4] >= u'1' && expected[4] <= u'3')) << "day";
  EXPECT_TRUE(expected[5] >= u'0' && expected[5] <= u'9') << "day";
  EXPECT_EQ(expected[6], u' ');
  for (std::size_t i = 7; i < 11; ++i) EXPECT_TRUE(expected[i] >= u'0' && expected[i] <= u'9') << "year";

  CAboutDialog dialog;
  EXPECT_EQ(CAboutDialog::current(), &dialog);
  then([&](HWND window) {
    EXPECT_EQ(windowText(window), u"Vux");
    EXPECT_EQ(windowText(GetDlgItem(window, CAboutDialog::BUILD_DATE_ITEM)), expected);
    EXPECT_EQ(platform::softKeyLabel(1), u"OK");
    EXPECT_TRUE(platform::pressSoftKey(1));
  });
  EXPECT_EQ(dialog.run(), 0);
  EXPECT_EQ(dialog.hwnd(), nullptr);
}

TEST_F(AboutDialogTest, OkBackAndEscapeCloseIt) {
  const struct {
    const char* name;
    std::function<void(HWND)> close;
  } ways[] = {
      {"ok", [](HWND d) { command(d, CAboutDialog::COMMAND_OK); }},
      {"escape released", [](HWND d) { SendMessageW(d, WM_KEYUP, VK_ESCAPE, 0); }},
      {"back", [](HWND) {
         platform::pressBack(true);
         platform::pressBack(false);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    CAboutDialog dialog;
    then([&](HWND window) {
      // Neither this nor releasing Enter may close the dialog, so the close that follows is due to
      // the way under test.
      command(window, 40058);  // not one of its commands
      SendMessageW(window, WM_KEYUP, VK_RETURN, 0);
      EXPECT_EQ(dialog.hwnd(), window);
      way.close(window);
    });
    EXPECT_EQ(dialog.run(), 0);
    EXPECT_EQ(dialog.hwnd(), nullptr);
  }
}

TEST_F(AboutDialogTest, AMissingTemplateOrMenuBarEndsAtOnce) {
  const struct {
    std::uint32_t type;
    std::uint32_t id;
  } missing[] = {{kResourceTypeDialog, CAboutDialog::TEMPLATE_ID},
                 {kResourceTypeMenuBar, CAboutDialog::MENU_BAR_ID}};
  for (const auto& m : missing) {
    SCOPED_TRACE(m.type);
    // With one resource hidden the dialog does not open, so no step is queued to close it.
    useLibraryWithout(m.type, m.id);
    CAboutDialog dialog;
    EXPECT_EQ(dialog.run(), -1);
  }
}

}  // namespace
