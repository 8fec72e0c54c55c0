/*
 * Drives the encoding options dialog through its list box and check boxes and compares the outcome
 * with the settings file. Expected rows are worked out from the same two sources the dialog
 * depends on, the installed code pages and the name table, so the tests follow the kernel layer's
 * order. Steps queued with then() run inside dialog.run(), and afterwards reloaded() supplies the
 * settings as they were saved.
 */
#include "ui/encoding_options_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common_options_dialog_fixture.h"
#include "platform/kernel/kernel.h"

namespace {

using options_test::OptionsDialogFixture;
using options_test::value;

using Dialog = CEncodingOptionsDialog;

// One list entry: the name shown and the code page number stored as its item data.
struct Row {
  std::u16string text;
  LPARAM data;
};

std::vector<Row> listRows(HWND list) {
  std::vector<Row> rows;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char16_t text[128] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    rows.push_back({text, SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)});
  }
  return rows;
}

// LB_GETCURSEL gives a negative value when no row is selected. It is turned into a readable marker
// that the cases can expect like any other text.
std::u16string selectedText(HWND list) {
  const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (selected < 0) return u"(none)";
  char16_t text[128] = {};
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text));
  return text;
}

// The code pages the kernel layer reports, in its order.
std::vector<std::u16string> enumeratedPages() {
  // The callback has to be a plain function pointer, which only a lambda without captures converts
  // to. It can still reach a static local, and the clear() keeps repeated calls from piling up
  // entries.
  static std::vector<std::u16string> pages;
  pages.clear();
  EnumSystemCodePagesW([](LPWSTR text) -> BOOL {
    pages.emplace_back(text);
    return TRUE;
  }, CP_INSTALLED);
  return pages;
}

class EncodingOptionsDialogTest : public OptionsDialogFixture {};

TEST_F(EncodingOptionsDialogTest, TheNameTableHasItsFixedRows) {
  const Dialog::CodePageName* rows = Dialog::codePageNames();
  EXPECT_EQ(rows[0].codePage, 437u);
  EXPECT_EQ(std::u16string(rows[0].name), u"MS-DOS United States ");
  EXPECT_EQ(rows[Dialog::CODE_PAGE_COUNT - 1].codePage, 1361u);
  EXPECT_EQ(std::u16string(rows[Dialog::CODE_PAGE_COUNT - 1].name), u"Korean (Johab)");
  // Stops before the last row, the one name without a trailing blank. The inner loop still reaches
  // that row, so every pair of numbers is compared once.
  for (std::int32_t i = 0; i + 1 < Dialog::CODE_PAGE_COUNT; ++i) {
    const std::u16string name = rows[i].name;
    EXPECT_EQ(name.back(), u' ') << rows[i].codePage;
    for (std::int32_t j = i + 1; j < Dialog::CODE_PAGE_COUNT; ++j) {
      EXPECT_NE(rows[i].codePage, rows[j].codePage);
    }
  }
  EXPECT_EQ(std::u16string(Dialog::codePageName(1252)),
            u"Windows 3.1 Latin 1 (US, Western Europe) ");
  EXPECT_EQ(std::u16string(Dialog::codePageName(28599)), u"ISO 8859-9 Latin Alphabet No.5 ");
  EXPECT_EQ(Dialog::codePageName(65001), nullptr);
  EXPECT_EQ(Dialog::codePageName(0), nullptr);
}

// The list holds the installed code pages in the order they are reported, up to the first
// one without a name (UTF-8 comes last and has none), each with its number as item data.
TEST_F(EncodingOptionsDialogTest, TheListHoldsTheNamedInstalledPagesInReportedOrder) {
  std::vector<Row> expected;
  for (const std::u16string& text : enumeratedPages()) {
    // The callback delivers the number as wide decimal digits. Narrowing them unit by unit is
    // enough for std::stoul.
    const std::uint32_t number = static_cast<std::uint32_t>(std::stoul(std::string(text.begin(), text.end())));
    const char16_t* name = Dialog::codePageName(number);
    if (name == nullptr) break;
    expected.push_back({name, static_cast<LPARAM>(number)});
  }
  // Guards against an empty expectation, with which an empty list would pass unnoticed.
  ASSERT_GE(expected.size(), 10u);
  Dialog dialog;
  dialog.setSettings(settings.get());
  then([&](HWND shown) {
    const std::vector<Row> rows = listRows(GetDlgItem(shown, Dialog::CODE_PAGE_LIST_ITEM));
    // A failed ASSERT leaves just this lambda, so the cancel command is not sent. The idle hook
    // then finds no further step, reports the open dialog and ends it.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].text, expected[i].text) << i;
      EXPECT_EQ(rows[i].data, expected[i].data) << i;
    }
    command(shown, Dialog::COMMAND_CANCEL);
  });
  EXPECT_EQ(dialog.run(), 0);
}

struct OpenCase {
  const char* name;
  const char* codepage;  // as the settings file holds it
  bool t9;
  bool sendByEnter;
  std::u16string selected;
  // Can differ from codepage, because OK stores the number of the selected row and not the old
  // setting. A stored 0 selects the row of 1252 and comes back as 1252.
  std::string savedCodepage;  // after OK with nothing changed
};

class EncodingOpenTest : public EncodingOptionsDialogTest,
                         public ::testing::WithParamInterface<OpenCase> {};

// The boxes show the settings; OK writes back what the dialog shows and saves the file.
TEST_P(EncodingOpenTest, ShowsTheSettingsAndOkSavesWhatItShows) {
  const OpenCase& c = GetParam();
  // Written as text, the form it has in the file, so that values such as 0 or an unlisted page
  // reach the dialog unchanged.
  settings->setString("Codepage"_bs, options_test::bytes(c.codepage));
  settings->setT9(c.t9 ? 1 : 0);
  settings->setSendByEnter(c.sendByEnter ? 1 : 0);
  Dialog dialog;
  dialog.setSettings(settings.get());
  then([&](HWND shown) {
    EXPECT_EQ(selectedText(GetDlgItem(shown, Dialog::CODE_PAGE_LIST_ITEM)), c.selected);
    EXPECT_EQ(checked(shown, Dialog::T9_ITEM), c.t9);
    EXPECT_EQ(checked(shown, Dialog::SEND_BY_ENTER_ITEM), c.sendByEnter);
    // Confirms through the soft key, which also exercises the menu bar. The test further down
    // sends the OK command directly.
    EXPECT_TRUE(platform::pressSoftKey(1));
  });
  EXPECT_EQ(dialog.run(), 0);
  ASSERT_TRUE(settingsSaved());
  auto saved = reloaded();
  EXPECT_EQ(value(*saved, "Codepage"), c.savedCodepage);
  EXPECT_EQ(saved->getT9(), c.t9);
  EXPECT_EQ(saved->getSendByEnter(), c.sendByEnter);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, EncodingOpenTest,
    ::testing::Values(
        // 0 means the system's code page, 1252 here.
        OpenCase{"SystemPage", "0", false, true, u"Windows 3.1 Latin 1 (US, Western Europe) ",
                 "1252"},
        OpenCase{"Cyrillic", "1251", true, false, u"Windows 3.1 Cyrillic ", "1251"},
        OpenCase{"FirstRow", "437", true, true, u"MS-DOS United States ", "437"},
        // A page that is not listed leaves nothing selected, and OK stores -1 for it.
        OpenCase{"UnlistedPage", "65001", false, false, u"(none)", "-1"},
        OpenCase{"NamedButNotInstalled", "20127", false, false, u"(none)", "-1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EncodingOptionsDialogTest, OkWritesTheChosenPageAndBoxes) {
  settings->setCodepage(1252);
  Dialog dialog;
  dialog.setSettings(settings.get());
  then([&](HWND shown) {
    HWND list = GetDlgItem(shown, Dialog::CODE_PAGE_LIST_ITEM);
    const std::vector<Row> rows = listRows(list);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // The row is looked up by its number, since its position depends on the reported order.
      // LB_SETCURSEL sends the parent no selection notice, so the dialog has to read the selection
      // from the list when OK arrives.
      if (rows[i].data == 866) SendMessageW(list, LB_SETCURSEL, i, 0);
    }
    click(shown, Dialog::T9_ITEM);
    click(shown, Dialog::SEND_BY_ENTER_ITEM);
    command(shown, Dialog::COMMAND_OK);
  });
  // Read before run(), because OK changes these very settings. The queued step has not run yet at
  // this point, so these are the values that its clicks will flip.
  const bool t9Before = settings->getT9();
  const bool enterBefore = settings->getSendByEnter();
  EXPECT_EQ(dialog.run(), 0);
  auto saved = reloaded();
  EXPECT_EQ(saved->getCodepage(), 866);
  EXPECT_EQ(saved->getT9(), !t9Before);
  EXPECT_EQ(saved->getSendByEnter(), !enterBefore);
}

}  // namespace
