#include "ui/about_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dialog_fixture.h"

namespace {

using dialog_test::DialogFixture;
using dialog_test::windowText;

class AboutDialogTest : public DialogFixture {};

// The standard build-date text of this very build: "Mmm dd yyyy", the day space-padded.
TEST_F(AboutDialogTest, ShowsTheDateOfThisBuild) {
  const std::string date = __DATE__;
  const std::u16string expected(date.begin(), date.end());
  CWString shown = CAboutDialog::buildDate();
  EXPECT_EQ(std::u16string(shown.data(), static_cast<std::size_t>(shown.length())), expected);
  ASSERT_EQ(expected.size(), 11u);
  EXPECT_EQ(expected[3], u' ');
  EXPECT_EQ(expected[6], u' ');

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
    useLibraryWithout(m.type, m.id);
    CAboutDialog dialog;
    EXPECT_EQ(dialog.run(), -1);
  }
}

}  // namespace
