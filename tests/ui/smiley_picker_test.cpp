/*
 * Exercises the smiley popup through window messages and checks three results: the selected index,
 * the text handed to the listener and the records in the paint log. show() builds a popup for one
 * service with the selection at picture 0; arrow keys move it, and Enter or a tap sends the
 * picture's code to the listener and closes the popup. Index i stands for column i % 5 and row i /
 * 5 in cells of 20 pixels. The fixture's one picker outlives its popups and can be shown again.
 */
#include "ui/smiley_picker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/smiley_tables.h"

namespace {

using vux::gdi::PaintRecord;

// Copies each text by its length when it arrives. onInsert then runs inside the picker's call,
// which lets a test disturb the picker halfway through a pick.
class RecordingListener : public CTextInsertListener {
 public:
  void insertText(const CWString& text) override {
    texts.emplace_back(text.data(), static_cast<std::size_t>(text.length()));
    if (onInsert) onInsert();
  }
  std::vector<std::u16string> texts;
  std::function<void()> onInsert;
};

class SmileyPickerTest : public dialog_test::DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    picker = std::make_unique<CSmileyPicker>(mainWindow.hwnd(), &listener);
  }
  void TearDown() override {
    // The picker was built on the main window and the listener, so it goes while both still exist,
    // before the base fixture's own clean-up.
    picker.reset();
    DialogFixture::TearDown();
  }

  HWND showFor(ProtocolId service) {
    picker->show(service);
    return picker->popupWindow();
  }
  static void key(HWND popup, UINT vk) { SendMessageW(popup, WM_KEYDOWN, vk, 0); }
  static void tap(HWND popup, int x, int y) {
    SendMessageW(popup, WM_LBUTTONDOWN, 0, static_cast<LPARAM>((y << 16) | (x & 0xFFFF)));
  }
  // The rectangle of the last selection frame drawn on the popup.
  static RECT lastFrame(HWND popup) {
    // The log is read from start to end, so the last line wins; -1 on all sides means that no
    // frame was drawn.
    RECT found{-1, -1, -1, -1};
    for (const PaintRecord& r : vux::gdi::paintLogFor(popup)) {
      if (r.kind == PaintRecord::Kind::Line) found = r.rect;
    }
    return found;
  }
  static std::u16string codeOf(ProtocolId service, int index) {
    return smileyPickerCodes(service).pairs[index].code;
  }

  RecordingListener listener;
  std::unique_ptr<CSmileyPicker> picker;
};

TEST_F(SmileyPickerTest, ShowsAFiveByFiveGridCentredOverTheParentWithTheFocus) {
  EXPECT_TRUE(picker->isClassRegistered());
  EXPECT_EQ(smileyPickerInstance, picker.get());
  vux::gdi::clearPaintLog();
  HWND popup = showFor(PROTOCOL_ICQ);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(std::u16string(GetWindowClassName(popup)), u"SmilePicker");
  EXPECT_EQ(GetFocus(), popup);
  EXPECT_EQ(picker->rowCount(), 5);
  EXPECT_EQ(picker->columnCount(), 5);
  EXPECT_EQ(picker->selectedIndex(), 0);

  RECT rect{};
  GetWindowRect(popup, &rect);
  // Five cells of 20 pixels and 2 more make 102; in a parent of 240 by 320 that gives left 69 and
  // top 109.
  EXPECT_EQ(rect.right - rect.left, 102);
  EXPECT_EQ(rect.bottom - rect.top, 102);
  EXPECT_EQ(rect.left, (240 - 102) / 2);
  EXPECT_EQ(rect.top, (320 - 102) / 2);

  // Every picture is copied once, unchanged, into its cell of the grid.
  std::vector<PaintRecord> pictures;
  for (const PaintRecord& r : vux::gdi::paintLogFor(popup)) {
    // Resource id 0 marks a copy of the whole surface, not a smiley, and is left out of the count.
    if (r.kind == PaintRecord::Kind::Bitmap && r.resourceId != 0) pictures.push_back(r);
  }
  ASSERT_EQ(pictures.size(), 25u);
  // Picture 7, say, is in column 2 of row 1, so its left is 42 and its top 22; 16 pixels in a cell
  // of 20 leave 2 on each side.
  for (int i = 0; i < 25; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pictures[i].resourceId, smileyPicture(i)->bitmapId);
    EXPECT_EQ(pictures[i].rect.left, (i % 5) * 20 + 2);
    EXPECT_EQ(pictures[i].rect.top, (i / 5) * 20 + 2);
    EXPECT_EQ(pictures[i].rect.right - pictures[i].rect.left, 16);
  }
  // The dashed blue frame lies in the margin around picture 0.
  bool frame = false;
  for (const PaintRecord& r : vux::gdi::paintLogFor(popup)) {
    if (r.kind != PaintRecord::Kind::Line) continue;
    frame = true;
    EXPECT_EQ(r.colour, 0xFF0000u);
    EXPECT_EQ(r.rect.left, 0);
    EXPECT_EQ(r.rect.top, 0);
    EXPECT_EQ(r.rect.right, 19);
    EXPECT_EQ(r.rect.bottom, 19);
  }
  EXPECT_TRUE(frame);
}

TEST_F(SmileyPickerTest, ArrowKeysWrapWithinTheRowAndTheColumn) {
  struct Case {
    std::vector<UINT> keys;
    int expected;
  };
  // Each list of keys starts from 0. A step past the edge stays in its row or column: left from 5
  // gives 9, not 4; down from 22 gives 27 - 25 = 2; up from 1 gives 1 - 5 + 25 = 21.
  const Case cases[] = {
      {{VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT}, 0},  // right from 4
      {{VK_DOWN, VK_LEFT}, 9},                                   // left from 5
      {{VK_LEFT}, 4},                                            // left from 0
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_RIGHT, VK_DOWN}, 2},  // down from 22
      {{VK_RIGHT, VK_UP}, 21},                                   // up from 1
      {{VK_DOWN, VK_RIGHT, VK_RIGHT, VK_RIGHT}, 8},
      {{VK_UP, VK_UP}, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The popup of the case before is still open here. Showing again must put the selection back
    // to 0, or the keys would count from the wrong place.
    HWND popup = showFor(PROTOCOL_ICQ);
    ASSERT_NE(popup, nullptr);
    for (UINT k : c.keys) key(popup, k);
    EXPECT_EQ(picker->selectedIndex(), c.expected);
    // Each key paints the frame again at the new place.
    const RECT frame = lastFrame(popup);
    EXPECT_EQ(frame.left, (c.expected % 5) * 20);
    EXPECT_EQ(frame.top, (c.expected / 5) * 20);
    EXPECT_EQ(picker->popupWindow(), popup);
  }
  EXPECT_TRUE(listener.texts.empty());
}

TEST_F(SmileyPickerTest, TapsPickByTheGridFormulaIncludingTheMargins) {
  struct Case {
    int x, y;
    int expected;  // -1: nothing inserted
  };
  // The result is row * 5 + column, and the column is not held to 0..4: it is -1 at x = 0 and 5 at
  // x = 101. So (0, 30) gives 5 - 1 = 4 and (101, 10) gives 0 + 5 = 5, while (101, 90) would give
  // 20 + 5 = 25, outside the grid, and so counts as -1.
  const Case cases[] = {
      {10, 10, 0},   {25, 10, 1},  {50, 50, 12},  {99, 99, 24},
      {0, 10, -1},   // left edge of the top row
      {0, 30, 4},    // left edge picks the last picture of the row above
      {101, 10, 5},  // right-most column picks the first picture of the next row
      {101, 90, -1}, // ... and nothing in the bottom row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    listener.texts.clear();
    HWND popup = showFor(PROTOCOL_ICQ);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(picker->hitTest(c.x, c.y), c.expected);
    tap(popup, c.x, c.y);
    if (c.expected < 0) {
      EXPECT_TRUE(listener.texts.empty());
    } else {
      ASSERT_EQ(listener.texts.size(), 1u);
      EXPECT_EQ(listener.texts[0], codeOf(PROTOCOL_ICQ, c.expected));
    }
    // Even a tap that picks nothing closes the popup.
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(picker->popupWindow(), nullptr);
  }
}

TEST_F(SmileyPickerTest, EnterInsertsEveryPictureCodeOfEveryService) {
  const ProtocolId services[] = {PROTOCOL_ICQ, PROTOCOL_AOL, PROTOCOL_MSN, PROTOCOL_YAHOO, PROTOCOL_JABBER,
                                 PROTOCOL_GOOGLE_TALK};
  for (ProtocolId service : services) {
    for (int i = 0; i < 25; ++i) {
      SCOPED_TRACE(std::to_string(service) + " " + std::to_string(i));
      listener.texts.clear();
      HWND popup = showFor(service);
      ASSERT_NE(popup, nullptr);
      // From 0, picture 13 takes two steps down and three to the right.
      for (int d = 0; d < i / 5; ++d) key(popup, VK_DOWN);
      for (int r = 0; r < i % 5; ++r) key(popup, VK_RIGHT);
      key(popup, VK_RETURN);
      ASSERT_EQ(listener.texts.size(), 1u);
      EXPECT_EQ(listener.texts[0], codeOf(service, i));
      EXPECT_FALSE(IsWindow(popup));
    }
  }
  listener.texts.clear();
  showFor(PROTOCOL_ICQ);
  picker->pick(12);
  // One below and one above the valid range 0 to 24: both are ignored and the count stays at one.
  picker->pick(-1);
  picker->pick(25);
  ASSERT_EQ(listener.texts.size(), 1u);
  EXPECT_EQ(listener.texts[0], u"*IN LOVE*");
}

TEST_F(SmileyPickerTest, AServiceWithoutCodesShowsNothing) {
  for (int service : {0, 7}) {
    picker->show(static_cast<ProtocolId>(service));
    EXPECT_EQ(picker->popupWindow(), nullptr);
    EXPECT_EQ(picker->pictureCount(), 0);
    EXPECT_EQ(FindWindowW(u"SmilePicker", nullptr), nullptr);
  }
}

TEST_F(SmileyPickerTest, EscapeAndFocusLossCloseWithoutInserting) {
  HWND popup = showFor(PROTOCOL_MSN);
  SendMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(IsWindow(popup)) << "Escape closes on release";
  SendMessageW(popup, WM_KEYUP, VK_ESCAPE, 0);
  EXPECT_FALSE(IsWindow(popup));

  popup = showFor(PROTOCOL_MSN);
  ASSERT_NE(popup, nullptr);
  SetFocus(mainWindow.hwnd());
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(picker->popupWindow(), nullptr);
  EXPECT_TRUE(listener.texts.empty());
}

TEST_F(SmileyPickerTest, APopupThatLosesTheFocusWhilePickingIsDestroyedOnceAndNotPaintedAfter) {
  // The text box takes the focus back while the code goes in.
  listener.onInsert = [this] { SetFocus(mainWindow.hwnd()); };
  HWND popup = showFor(PROTOCOL_JABBER);
  ASSERT_NE(popup, nullptr);
  key(popup, VK_RIGHT);
  vux::gdi::clearPaintLog();
  // Enter calls the listener, whose SetFocus closes the popup while the pick is still running.
  // When control comes back, the picker must neither close the popup a second time nor paint on
  // it.
  key(popup, VK_RETURN);
  ASSERT_EQ(listener.texts.size(), 1u);
  EXPECT_EQ(listener.texts[0], u":-$");
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(picker->popupWindow(), nullptr);
  EXPECT_TRUE(vux::gdi::paintLogFor(popup).empty());
  // Messages still reaching a gone popup do nothing.
  SendMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(listener.texts.size(), 1u);

  // The object stays and builds a new popup on the next show.
  listener.onInsert = nullptr;
  HWND again = showFor(PROTOCOL_JABBER);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, popup);
  EXPECT_EQ(picker->selectedIndex(), 0);
}

TEST_F(SmileyPickerTest, ANewShowNeverPaintsTheLastGrid) {
  showFor(PROTOCOL_ICQ);
  SetFocus(mainWindow.hwnd());
  vux::gdi::clearPaintLog();
  HWND popup = showFor(PROTOCOL_YAHOO);
  ASSERT_NE(popup, nullptr);
  // Until the new grid's background is drawn, no whole-surface copy reaches the popup.
  for (const PaintRecord& r : vux::gdi::paintLogFor(popup)) {
    if (r.kind == PaintRecord::Kind::Rectangle) break;
    EXPECT_FALSE(r.kind == PaintRecord::Kind::Bitmap && r.resourceId == 0) << "the old grid was shown";
  }
}

TEST_F(SmileyPickerTest, DestroyingThePickerTakesDownItsPopupAndClass) {
  HWND popup = showFor(PROTOCOL_AOL);
  ASSERT_NE(popup, nullptr);
  // The class and the global pointer go with the picker too, which leaves nothing behind for the
  // next one; the reset() in TearDown then finds null and does nothing.
  picker.reset();
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(smileyPickerInstance, nullptr);
  WNDCLASSW info{};
  EXPECT_FALSE(GetClassInfoW(appInstanceHandle(), u"SmilePicker", &info));
}

}  // namespace
