/*
 * Draws icons and bitmaps by resource id onto a 240 by 320 screen and compares the result with a
 * stored picture. The test sets the image folder first, then draws, saves the screen as a PNG for
 * inspection, and only then loads the reference. Small colour differences are tolerated, so a
 * slightly different rendering still passes.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <cstdio>
#include <string>

#include "platform/gdi/gdi.h"

namespace {

// An unset variable gives the current directory, so the paths built from it stay usable when the
// test is started by hand.
std::string fromEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : ".";
}

// Every picture of the program, 20 pixels apart: icons 230-276, the folder bitmaps and their
// mask, then the smileys.
void drawSheet() {
    vux::gdi::clearScreen(RGB(255, 255, 255));
    HDC hdc = vux::gdi::createScreenDC(nullptr, POINT{0, 0}, RECT{0, 0, 240, 320});
    int n = 0;
    // n is the cell number, twelve cells to a row. Id 243 has n = 13, which gives column 1 and row
    // 1, so it is drawn at 22, 22.
    for (int id = 230; id <= 276; ++id, ++n) {
        HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(id));
        DrawIconEx(hdc, 2 + (n % 12) * 20, 2 + (n / 12) * 20, icon, 0, 0, 0, nullptr, DI_NORMAL);
        DestroyIcon(icon);
    }
    HDC memory = CreateCompatibleDC(hdc);
    auto blit = [&](int id, int x, int y) {
        HBITMAP bitmap = LoadBitmapW(nullptr, MAKEINTRESOURCEW(id));
        SelectObject(memory, bitmap);
        SIZE s = vux::gdi::bitmapSize(bitmap);
        BitBlt(hdc, x, y, s.cx, s.cy, memory, 0, 0, SRCCOPY);
        DeleteObject(bitmap);
    };
    n = 0;
    for (int id = 280; id <= 296; ++id, ++n) blit(id, 2 + (n % 12) * 20, 90 + (n / 12) * 20);
    n = 0;
    for (int id = 13108; id <= 13136; ++id) {
        // Skipped ids do not advance n, so the grid has no holes: 13110 follows 13108 directly, at
        // x = 22.
        if (id == 13109 || (id >= 13134 && id <= 13135)) continue;
        blit(id, 2 + (n % 12) * 20, 140 + (n / 12) * 20);
        ++n;
    }
    DeleteDC(memory);
    vux::gdi::releaseDC(hdc);
}

TEST(PictureSheet, MatchesTheReviewedReference) {
    vux::gdi::setImageFolder(fromEnv("VUX_BINARY_DIR") + "/images");
    drawSheet();
    std::string shot = fromEnv("VUX_BINARY_DIR") + "/pictures_sheet.png";
    ASSERT_TRUE(vux::gdi::saveScreenPng(shot));
    std::string reference = fromEnv("VUX_SOURCE_DIR") + "/tests/platform/gdi/reference/pictures.png";
    cairo_surface_t* ref = cairo_image_surface_create_from_png(reference.c_str());
    ASSERT_EQ(cairo_surface_status(ref), CAIRO_STATUS_SUCCESS) << reference;
    ASSERT_EQ(cairo_image_surface_get_width(ref), 240);
    ASSERT_EQ(cairo_image_surface_get_height(ref), 320);
    cairo_surface_flush(ref);
    auto pixels = vux::gdi::screenPixels();
    const unsigned char* data = cairo_image_surface_get_data(ref);
    int stride = cairo_image_surface_get_stride(ref);
    int differing = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 240; ++x) {
            std::uint32_t a = pixels[static_cast<std::size_t>(y) * 240 + x];
            // The stride counts bytes, so the row offset is added before the cast. The mask drops
            // the top byte, which is not a colour channel.
            std::uint32_t b = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
            int d = 0;
            // d is the largest difference over the three channels: 0x102030 against 0x10203A gives
            // 10, which is within the tolerance.
            for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
            if (d > 24) ++differing;
        }
    cairo_surface_destroy(ref);
    EXPECT_LT(differing, 60) << "see " << shot;
}

}  // namespace
