/*
 * Tests the GDI layer by drawing through device contexts and reading the result back with
 * GetPixel, from the paint log or from a saved PNG. Screen contexts all draw on one shared 240x320
 * screen, and the log files each drawing under the window its context was made for. The screen,
 * log, default font and picture folder are global, so the fixture sets them afresh before each
 * test. Handles are created, selected and deleted as in Win32, and many checks concern what
 * happens after the deletion.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/gdi/gdi.h"

namespace {

// No window stands behind this handle; it serves only as the key under which drawings are logged.
HWND fakeWindow(std::uintptr_t n) { return reinterpret_cast<HWND>(n); }

// The process id keeps test programs that run at the same time from sharing files.
std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("vux_gdi_" + std::to_string(::getpid()) + "_" + name)).string();
}

class GdiTest : public ::testing::Test {
protected:
    void SetUp() override {
        vux::gdi::setImageFolder(std::string(std::getenv("VUX_BINARY_DIR") ? std::getenv("VUX_BINARY_DIR") : ".") +
                                 "/images");
        // A fixed-width font lets the tests work out text widths as a number of cells times the
        // width of one cell.
        vux::gdi::setDefaultFont("DejaVu Sans Mono", 12);
        vux::gdi::clearScreen(RGB(255, 255, 255));
        vux::gdi::clearPaintLog();
    }
    // Only the font needs putting back here; a changed picture folder is set again by the next
    // SetUp.
    void TearDown() override { vux::gdi::setDefaultFont("DejaVu Sans", 12); }
};

TEST_F(GdiTest, ScreenContextDrawsAtItsOriginAndOnlyInsideItsClip) {
    HWND window = fakeWindow(0x500);
    // The clip is given in screen coordinates, while drawing is relative to the origin. The clip
    // is 50 wide and 30 high, so (49, 29) in the context is the last visible pixel and lies at
    // (59, 49) on the screen.
    HDC hdc = vux::gdi::createScreenDC(window, POINT{10, 20}, RECT{10, 20, 60, 50});
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Reaches past the clip on all four sides, so the clip alone decides what is painted.
    RECT all{-100, -100, 400, 400};
    ASSERT_EQ(FillRect(hdc, &all, red), 1);

    EXPECT_EQ(GetPixel(hdc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(hdc, 49, 29), RGB(255, 0, 0));
    // Outside the clip a context sees nothing, even where the screen exists.
    EXPECT_EQ(GetPixel(hdc, 50, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(hdc, -1, 5), CLR_INVALID);
    // The screen itself was painted only inside the clip.
    HDC whole = vux::gdi::createScreenDC(nullptr, POINT{0, 0}, RECT{0, 0, 240, 320});
    // The same pixel as (0, 0) in the first context. Its neighbour at x = 9 and the exclusive
    // right edge at x = 60 must still be white.
    EXPECT_EQ(GetPixel(whole, 10, 20), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(whole, 9, 20), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(whole, 60, 49), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(whole, 240, 0), CLR_INVALID);

    // The second context was made without a window and has only been read from, so the single fill
    // is all there is to find.
    auto log = vux::gdi::paintLogFor(window);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, vux::gdi::PaintRecord::Kind::Fill);
    EXPECT_EQ(log[0].colour, RGB(255, 0, 0));
    EXPECT_TRUE(vux::gdi::paintLogFor(fakeWindow(0x501)).empty());

    DeleteObject(red);
    vux::gdi::releaseDC(hdc);
    vux::gdi::releaseDC(whole);
}

TEST_F(GdiTest, SystemColourBrushValuesFillWithTheirColour) {
    HDC hdc = vux::gdi::createScreenDC(nullptr, POINT{0, 0}, RECT{0, 0, 240, 320});
    // Win32 lets a caller pass a colour index plus one in place of a brush handle; the added one
    // keeps index 0 apart from a null handle. The value must work with and without
    // SYS_COLOR_INDEX_FLAG.
    struct Case {
        std::uintptr_t brush;
        int index;
    } cases[] = {
        {COLOR_WINDOW + 1, COLOR_WINDOW},
        {SYS_COLOR_INDEX_FLAG | (COLOR_WINDOW + 1), COLOR_WINDOW},
        {COLOR_BTNFACE + 1, COLOR_BTNFACE},
        {SYS_COLOR_INDEX_FLAG | (COLOR_HIGHLIGHT + 1), COLOR_HIGHLIGHT},
    };
    for (const auto& c : cases) {
        RECT r{0, 0, 4, 4};
        // Painted black first, so that a fill that did nothing cannot pass on the colour left by
        // the previous case.
        HBRUSH black = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        FillRect(hdc, &r, black);
        ASSERT_EQ(FillRect(hdc, &r, reinterpret_cast<HBRUSH>(c.brush)), 1);
        EXPECT_EQ(GetPixel(hdc, 2, 2), GetSysColor(c.index)) << std::hex << c.brush;
    }
    RECT r{0, 0, 4, 4};
    // The null brush is a valid object but paints nothing, and the fill reports 0.
    EXPECT_EQ(FillRect(hdc, &r, reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 0);
    vux::gdi::releaseDC(hdc);
}

TEST_F(GdiTest, DeadAndForeignHandlesFailHarmlesslyAndHandlesAreNeverReused) {
    // Brushes and contexts go into one set, so 200 rounds must yield 400 different values. Each
    // object is deleted before the next is made, which is when an allocator would most readily
    // hand out the same address again.
    std::set<void*> seen;
    for (int i = 0; i < 200; ++i) {
        HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
        ASSERT_TRUE(seen.insert(b).second);
        ASSERT_EQ(DeleteObject(b), TRUE);
        EXPECT_EQ(DeleteObject(b), FALSE);
        HDC dc = CreateCompatibleDC(nullptr);
        ASSERT_TRUE(seen.insert(dc).second);
        ASSERT_EQ(DeleteDC(dc), TRUE);
        EXPECT_EQ(DeleteDC(dc), FALSE);
        // A dead context must give the error result of each call and must not be dereferenced.
        EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
        EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_BRUSH)), nullptr);
    }
    RECT r{0, 0, 1, 1};
    EXPECT_EQ(FillRect(nullptr, &r, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
    // A brush handle is not a context, and a context is not a brush.
    HBRUSH brush = CreateSolidBrush(0);
    // The casts get past the compiler, so the kind of object has to be checked at run time.
    EXPECT_EQ(GetPixel(reinterpret_cast<HDC>(brush), 0, 0), CLR_INVALID);
    EXPECT_EQ(DeleteDC(reinterpret_cast<HDC>(brush)), FALSE);
    DeleteObject(brush);
    // Deleting a stock object leaves it usable.
    EXPECT_EQ(DeleteObject(GetStockObject(WHITE_BRUSH)), TRUE);
    HDC hdc = vux::gdi::createScreenDC(nullptr, POINT{0, 0}, RECT{0, 0, 240, 320});
    // Drawing with the stock brush after its deletion shows that the TRUE above did not destroy
    // it.
    EXPECT_EQ(FillRect(hdc, &r, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 1);
    vux::gdi::releaseDC(hdc);
}

TEST_F(GdiTest, ObjectDeletedWhileSelectedStaysInUseUntilReplaced) {
    HDC hdc = vux::gdi::createScreenDC(nullptr, POINT{0, 0}, RECT{0, 0, 240, 320});
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    HGDIOBJ old = SelectObject(hdc, green);
    // SelectObject returns the object it replaces, and a new context starts with the white stock
    // brush.
    EXPECT_EQ(old, GetStockObject(WHITE_BRUSH));
    // Deletion succeeds at once for the caller, but the context keeps the brush: the rectangle
    // drawn next is still filled with green.
    ASSERT_EQ(DeleteObject(green), TRUE);
    ASSERT_EQ(Rectangle(hdc, 0, 0, 10, 10), TRUE);
    EXPECT_EQ(GetPixel(hdc, 5, 5), RGB(0, 200, 0));
    EXPECT_EQ(GetPixel(hdc, 0, 0), RGB(0, 0, 0));  // the default pen outlines in black
    // Even though the brush was deleted, its old handle value is what comes back when another one
    // replaces it.
    EXPECT_EQ(SelectObject(hdc, old), vux::gdi::asObject(green));
    vux::gdi::releaseDC(hdc);
}

TEST_F(GdiTest, FixedWidthTextMeasuresExactlyAndCountsTheTerminatingUnit) {
    HDC hdc = vux::gdi::createScreenDC(nullptr, POINT{0, 0}, RECT{0, 0, 240, 320});
    SIZE one{}, four{}, withNul{}, empty{};
    ASSERT_TRUE(GetTextExtentPoint32W(hdc, u"a", 1, &one));
    ASSERT_TRUE(GetTextExtentPoint32W(hdc, u"abcd", 4, &four));
    // Measuring "its length plus one unit" takes the NUL as one more character cell.
    ASSERT_TRUE(GetTextExtentPoint32W(hdc, u"abcd", 5, &withNul));
    ASSERT_TRUE(GetTextExtentPoint32W(hdc, u"", 0, &empty));
    EXPECT_GT(one.cx, 0);
    // These equalities hold exactly only because the fixture chose a fixed-width font; there is no
    // rounding or kerning to allow for.
    EXPECT_EQ(four.cx, 4 * one.cx);
    EXPECT_EQ(withNul.cx, 5 * one.cx);
    EXPECT_EQ(four.cy, one.cy);
    EXPECT_EQ(empty.cx, 0);
    // Empty text has no width but keeps the full line height, so a layout built on it does not
    // collapse.
    EXPECT_EQ(empty.cy, one.cy);
    // The same numbers without a context, for the window that later shows the text.
    SIZE direct = vux::gdi::measureText(vux::gdi::fontOfDC(hdc), u"abcd");
    EXPECT_EQ(direct.cx, four.cx);
    EXPECT_EQ(direct.cy, four.cy);
    EXPECT_FALSE(GetTextExtentPoint32W(nullptr, u"a", 1, &one));

    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(hdc, &tm));
    EXPECT_EQ(tm.tmHeight, one.cy);
    EXPECT_EQ(tm.tmAveCharWidth, one.cx);
    vux::gdi::releaseDC(hdc);
}

TEST_F(GdiTest, DrawTextBreaksAtCrLfAndShowsMnemonicAmpersands) {
    HWND window = fakeWindow(0x600);
    HDC hdc = vux::gdi::createScreenDC(window, POINT{0, 0}, RECT{0, 0, 240, 320});
    SIZE cell{};
    GetTextExtentPoint32W(hdc, u"x", 1, &cell);

    // The columns count the widest line after prefixes are handled. "Tom && Jerry" shows one
    // ampersand and takes 11 cells, or 12 with DT_NOPREFIX. The three-line text is as wide as
    // "three", 5 cells. With DT_SINGLELINE the CR and the LF each become a space: 3 + 2 + 3 = 8.
    struct Case {
        const char16_t* text;
        UINT format;
        const char16_t* shown;
        int lines;
        int columns;
    } cases[] = {
        {u"Tom && Jerry", 0, u"Tom & Jerry", 1, 11},
        {u"&File", 0, u"File", 1, 4},
        {u"Tom && Jerry", DT_NOPREFIX, u"Tom && Jerry", 1, 12},
        {u"one\r\ntwo\r\nthree", 0, u"one\r\ntwo\r\nthree", 3, 5},
        {u"one\r\ntwo", DT_SINGLELINE, u"one  two", 1, 8},
    };
    for (const auto& c : cases) {
        vux::gdi::clearPaintLog();
        // Starts with no height and more width than needed, so both measured sides have to be
        // written by the call.
        RECT calc{5, 5, 200, 5};
        // A length of -1 means that the text ends at its NUL. The return value is the height,
        // which must agree with the rectangle.
        int h = DrawTextW(hdc, c.text, -1, &calc, c.format | DT_CALCRECT);
        EXPECT_EQ(h, c.lines * cell.cy);
        EXPECT_EQ(calc.bottom - calc.top, c.lines * cell.cy);
        EXPECT_EQ(calc.right - calc.left, c.columns * cell.cx);
        EXPECT_TRUE(vux::gdi::paintLog().empty()) << "DT_CALCRECT draws nothing";
        RECT box{5, 5, 235, 300};
        DrawTextW(hdc, c.text, -1, &box, c.format);
        auto log = vux::gdi::paintLogFor(window);
        // One call makes one record, even when the text covers three lines.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].text, std::u16string(c.shown));
    }
    vux::gdi::releaseDC(hdc);
}

TEST_F(GdiTest, WordBreakWrapsToTheRectangleWidthAndTextIsDrawnInItsColour) {
    HDC hdc = vux::gdi::createScreenDC(nullptr, POINT{0, 0}, RECT{0, 0, 240, 320});
    SIZE cell{};
    GetTextExtentPoint32W(hdc, u"x", 1, &cell);
    // Ten cells hold "aaaa bbbb", which takes 9, but not the whole text, which takes 14; so "cccc"
    // moves to a second line.
    RECT calc{0, 0, 10 * cell.cx, 0};
    DrawTextW(hdc, u"aaaa bbbb cccc", -1, &calc, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(calc.bottom, 2 * cell.cy);

    SetTextColor(hdc, RGB(0, 0, 255));
    SetBkMode(hdc, TRANSPARENT);
    RECT box{0, 0, 240, 40};
    DrawTextW(hdc, u"MMMM", -1, &box, DT_SINGLELINE);
    // Glyph edges are blended with the white background, so the test looks for one pixel that is
    // nearly pure blue instead of an exact match at a fixed place.
    bool blue = false;
    for (int x = 0; x < 4 * cell.cx && !blue; ++x)
        for (int y = 0; y < cell.cy && !blue; ++y) {
            COLORREF p = GetPixel(hdc, x, y);
            blue = GetBValue(p) > 200 && GetRValue(p) < 60;
        }
    EXPECT_TRUE(blue);
    // Opaque mode paints the background colour behind the text.
    SetBkMode(hdc, OPAQUE);
    SetBkColor(hdc, RGB(0, 255, 0));
    RECT line{0, 100, 240, 140};
    DrawTextW(hdc, u"i", -1, &line, DT_SINGLELINE);
    // The top left corner of the cell is clear of the letter, so it shows the background colour.
    // Two pixels past the only cell the screen is still white: the background covers the text, not
    // the whole box.
    EXPECT_EQ(GetPixel(hdc, 0, 100), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(hdc, cell.cx + 2, 100), RGB(255, 255, 255));
    vux::gdi::releaseDC(hdc);
}

TEST_F(GdiTest, EveryProgramPictureLoadsAtItsSize) {
    // Each id from 230 to 276 has to exist, so a picture missing from the build is reported by its
    // number.
    for (int id = 230; id <= 276; ++id) {
        HICON icon = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0));
        ASSERT_NE(icon, nullptr) << id;
        SIZE s = vux::gdi::iconSize(icon);
        EXPECT_EQ(s.cx, 16);
        EXPECT_EQ(s.cy, 16);
        // The handle remembers the resource it came from, which is also how drawn icons can be
        // recognised in the paint log.
        EXPECT_EQ(vux::gdi::resourceIdOf(reinterpret_cast<HGDIOBJ>(icon)), id);
        EXPECT_EQ(DestroyIcon(icon), TRUE);
        // The second call must fail and not free the icon twice.
        EXPECT_EQ(DestroyIcon(icon), FALSE);
    }
    for (int id = 280; id <= 296; ++id) {
        HBITMAP bitmap = LoadBitmapW(nullptr, MAKEINTRESOURCEW(id));
        ASSERT_NE(bitmap, nullptr) << id;
        BITMAP bm{};
        // GetObjectW returns the number of bytes it stored, so a full structure gives its own
        // size.
        ASSERT_EQ(GetObjectW(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmWidth, 16);
        EXPECT_EQ(bm.bmHeight, 16);
        EXPECT_EQ(bm.bmBitsPixel, 24);
        DeleteObject(bitmap);
    }
    for (int id : {13108, 13110, 13111, 13112, 13113, 13114, 13115, 13116, 13117, 13118, 13119, 13120, 13121,
                   13122, 13123, 13124, 13125, 13126, 13127, 13128, 13129, 13130, 13131, 13132, 13133}) {
        // Width and height of 0 ask for the picture's own size, which is 16 wide for each of
        // these.
        HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(nullptr, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0));
        ASSERT_NE(bitmap, nullptr) << id;
        EXPECT_EQ(vux::gdi::bitmapSize(bitmap).cx, 16);
        DeleteObject(bitmap);
    }
    // This one is a real picture of a single pixel; it must load like the others and not be taken
    // for a failure.
    HBITMAP empty = LoadBitmapW(nullptr, MAKEINTRESOURCEW(13136));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(vux::gdi::bitmapSize(empty).cx, 1);
    EXPECT_EQ(vux::gdi::bitmapSize(empty).cy, 1);
    DeleteObject(empty);

    // 229 lies just below the first icon id, and the next call asks by name, where only numbers
    // are supported here. Both give null.
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(229)), nullptr);
    EXPECT_EQ(LoadIconW(nullptr, u"icon"), nullptr);
    EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(230)), nullptr) << "icons are not bitmaps";
}

TEST_F(GdiTest, AnotherPictureFolderIsUsedAsGiven) {
    std::string folder = tempPath("pictures");
    std::filesystem::create_directories(folder);
    vux::gdi::setImageFolder(folder);
    // The new folder is still empty, and the lookup must not fall back to the folder used before.
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(230)), nullptr);
    // A picture that is not a PNG is refused rather than read.
    {
        // Pictures are found by kind and number, so this file is the one that a request for icon
        // 231 opens.
        FILE* f = std::fopen((folder + "/icon_231.png").c_str(), "wb");
        std::fputs("not a picture", f);
        std::fclose(f);
    }
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(231)), nullptr);
    std::filesystem::remove_all(folder);
}

TEST_F(GdiTest, IconsDrawAtTheirOwnSizeAndAreLogged) {
    HWND window = fakeWindow(0x700);
    HDC hdc = vux::gdi::createScreenDC(window, POINT{100, 100}, RECT{100, 100, 200, 140});
    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(231));  // an online status: coloured
    ASSERT_NE(icon, nullptr);
    // A width and height of 0 without DI_DEFAULTSIZE mean the icon's own size, so it covers pixels
    // 4 to 19 in both directions.
    ASSERT_EQ(DrawIconEx(hdc, 4, 4, icon, 0, 0, 0, nullptr, DI_NORMAL), TRUE);
    auto log = vux::gdi::paintLogFor(window);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, vux::gdi::PaintRecord::Kind::Icon);
    EXPECT_EQ(log[0].resourceId, 231);
    EXPECT_EQ(log[0].rect.right - log[0].rect.left, 16);
    // Icons have transparent parts, so only more than 40 of the 256 pixels are required to differ
    // from white.
    int coloured = 0;
    for (int x = 4; x < 20; ++x)
        for (int y = 4; y < 20; ++y)
            if (GetPixel(hdc, x, y) != RGB(255, 255, 255)) ++coloured;
    EXPECT_GT(coloured, 40);
    // This pixel and the next one touch two opposite corners of the icon from outside; both must
    // be left alone.
    EXPECT_EQ(GetPixel(hdc, 3, 3), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(hdc, 20, 20), RGB(255, 255, 255));
    DestroyIcon(icon);
    EXPECT_EQ(DrawIconEx(hdc, 4, 4, icon, 0, 0, 0, nullptr, DI_NORMAL), FALSE);
    vux::gdi::releaseDC(hdc);
}

TEST_F(GdiTest, OffScreenGridIsCopiedToTheScreenWithBitBlt) {
    HWND window = fakeWindow(0x800);
    // The clip is exactly as large as the off-screen surface: 20 + 102 = 122 and 30 + 102 = 132.
    HDC screen = vux::gdi::createScreenDC(window, POINT{20, 30}, RECT{20, 30, 122, 132});
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP surface = CreateCompatibleBitmap(screen, 102, 102);
    ASSERT_NE(surface, nullptr);
    // A memory context holds a default bitmap from the start, so there is a previous object to
    // return.
    HGDIOBJ oldBitmap = SelectObject(memory, surface);
    ASSERT_NE(oldBitmap, nullptr);
    SelectObject(memory, GetStockObject(WHITE_BRUSH));
    // The right and bottom edges are exclusive, so the black outline runs through 101, and 102 is
    // already outside the bitmap.
    ASSERT_EQ(Rectangle(memory, 0, 0, 102, 102), TRUE);
    EXPECT_EQ(GetPixel(memory, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(memory, 101, 101), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(memory, 50, 50), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(memory, 102, 50), CLR_INVALID);

    HBITMAP picture = LoadBitmapW(nullptr, MAKEINTRESOURCEW(13127));  // the heart
    HDC pictureDC = CreateCompatibleDC(screen);
    SelectObject(pictureDC, picture);
    ASSERT_EQ(BitBlt(memory, 22, 2, 16, 16, pictureDC, 0, 0, SRCCOPY), TRUE);
    // The picture was copied to (22, 2), so (30, 10) on the surface is its pixel (8, 8). The same
    // pixel is checked again once the surface has been copied to the screen.
    EXPECT_EQ(GetPixel(memory, 30, 10), GetPixel(pictureDC, 8, 8));

    // Drops the records made so far, so that the copy to the screen is the first one found below.
    vux::gdi::clearPaintLog();
    ASSERT_EQ(BitBlt(screen, 0, 0, 102, 102, memory, 0, 0, SRCCOPY), TRUE);
    EXPECT_EQ(GetPixel(screen, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(screen, 30, 10), GetPixel(pictureDC, 8, 8));

    // The selection frame: a dashed blue line one pixel wide.
    HPEN pen = CreatePen(PS_DASH, 1, 0xFF0000);
    // The colour is a COLORREF with blue in its third byte, so the pen's 0xFF0000 is the same as
    // RGB(0, 0, 255).
    HGDIOBJ oldPen = SelectObject(screen, pen);
    // Polyline does not close a figure by itself, so the first point is repeated as the fifth.
    POINT frame[] = {{20, 0}, {39, 0}, {39, 19}, {20, 19}, {20, 0}};
    ASSERT_EQ(Polyline(screen, frame, 5), TRUE);
    // Looks at the 20 pixels of the bottom edge, since the top edge lies on the black outline. A
    // dashed line must leave both blue pixels and gaps; the exact pattern is left open.
    int blue = 0, gaps = 0;
    for (int x = 20; x <= 39; ++x) (GetPixel(screen, x, 19) == RGB(0, 0, 255) ? blue : gaps)++;
    EXPECT_GT(blue, 5);
    EXPECT_GT(gaps, 2);
    SelectObject(screen, oldPen);
    DeleteObject(pen);

    auto log = vux::gdi::paintLogFor(window);
    ASSERT_GE(log.size(), 1u);
    EXPECT_EQ(log[0].kind, vux::gdi::PaintRecord::Kind::Bitmap);

    // Nothing to copy from: the copy fails and draws nothing.
    EXPECT_EQ(BitBlt(screen, 0, 0, 10, 10, nullptr, 0, 0, SRCCOPY), FALSE);
    // Each context goes before the bitmap selected into it, because Win32 does not allow deleting
    // a bitmap that a context still holds.
    DeleteDC(pictureDC);
    DeleteObject(picture);
    DeleteDC(memory);
    DeleteObject(surface);
    vux::gdi::releaseDC(screen);
}

TEST_F(GdiTest, ScreenshotHoldsTheScreen) {
    HDC hdc = vux::gdi::createScreenDC(nullptr, POINT{0, 0}, RECT{0, 0, 240, 320});
    HBRUSH b = CreateSolidBrush(RGB(10, 20, 30));
    RECT r{100, 200, 110, 210};
    FillRect(hdc, &r, b);
    DeleteObject(b);
    // The counter must grow on a change as small as one pixel, as it can tell a reader of the
    // screen that there is something new.
    auto before = vux::gdi::screenGeneration();
    SetPixel(hdc, 0, 0, RGB(1, 2, 3));
    EXPECT_GT(vux::gdi::screenGeneration(), before);
    std::string path = tempPath("shot.png");
    ASSERT_TRUE(vux::gdi::saveScreenPng(path));
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    // Cairo returns an error surface instead of null when reading fails, so the status is what has
    // to be tested.
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(s), 240);
    EXPECT_EQ(cairo_image_surface_get_height(s), 320);
    auto* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    // The stride counts bytes, so the row is found first and then indexed in 32-bit pixels. Row
    // 205, column 105 lies inside the filled square, and 10, 20, 30 read as 0x0A141E. The mask
    // drops the top byte, which holds no colour.
    EXPECT_EQ(reinterpret_cast<std::uint32_t*>(data + 205 * stride)[105] & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ(reinterpret_cast<std::uint32_t*>(data)[0] & 0xFFFFFF, 0x010203u);
    cairo_surface_destroy(s);
    std::filesystem::remove(path);
    // A path that cannot be written must give false, with no exception and no crash.
    EXPECT_FALSE(vux::gdi::saveScreenPng("/nonexistent-folder/x.png"));
    vux::gdi::releaseDC(hdc);
}

}  // namespace
