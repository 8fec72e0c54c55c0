/*
 * Checks the image list functions from creation to destruction, with real bitmaps and icons read
 * from the image folder. Images go in first and their indices are compared with the ones callers
 * count on, then some are drawn to a screen whose paint log and pixels show which picture came
 * out. Bad indices, bad sizes and destroyed lists must fail through the return value.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"

namespace {

class ImageListTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* dir = std::getenv("VUX_BINARY_DIR");
        vux::gdi::setImageFolder(std::string(dir ? dir : ".") + "/images");
        // An unusual background colour lets the pixel checks tell untouched screen from drawn
        // image.
        vux::gdi::clearScreen(RGB(10, 200, 10));
        vux::gdi::clearPaintLog();
    }
};

// The contact tree's list: sixteen folder bitmaps through one mask, then the status icons.
TEST_F(ImageListTest, HoldsTheTreeImagesInIndexOrderAndDrawsThroughTheMask) {
    // The 63 is room reserved in advance, not a count: the first image added still gets index 0.
    HIMAGELIST list = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR24, 63, 8);
    ASSERT_NE(list, nullptr);
    HBITMAP mask = LoadBitmapW(nullptr, MAKEINTRESOURCEW(296));
    for (int k = 0; k < 16; ++k) {
        HBITMAP folder = LoadBitmapW(nullptr, MAKEINTRESOURCEW(280 + k));
        EXPECT_EQ(ImageList_Add(list, folder, mask), k);
        // The list must keep its own copy of the pixels, since the source is deleted here and
        // drawn from the list later.
        DeleteObject(folder);
    }
    for (int id = 230; id <= 276; ++id) {
        HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(id));
        // The icons follow the folders at 0 to 15: id 230 gives 230 - 214 = 16 and id 276 gives
        // 62, which makes 63 images.
        EXPECT_EQ(ImageList_AddIcon(list, icon), id - 214);
        DestroyIcon(icon);
    }
    DeleteObject(mask);
    EXPECT_EQ(ImageList_GetImageCount(list), 63);

    // No window is created. The value only has to be the same for the device context and the paint
    // log.
    HWND window = reinterpret_cast<HWND>(0xA00);
    HDC hdc = vux::gdi::createScreenDC(window, POINT{0, 0}, RECT{0, 0, 240, 320});
    ASSERT_TRUE(ImageList_Draw(list, 62, hdc, 40, 40, ILD_NORMAL));
    ASSERT_TRUE(ImageList_Draw(list, 4, hdc, 60, 40, ILD_NORMAL));
    auto log = vux::gdi::paintLogFor(window);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].resourceId, 276);
    EXPECT_EQ(log[0].imageIndex, 62);
    // Index 4 is the fifth folder bitmap, 280 + 4.
    EXPECT_EQ(log[1].resourceId, 284);
    // Where the mask is white the screen behind shows; inside the folder the bitmap does.
    EXPECT_EQ(GetPixel(hdc, 60, 40), RGB(10, 200, 10));
    EXPECT_NE(GetPixel(hdc, 60 + 8, 40 + 12), RGB(10, 200, 10));

    EXPECT_FALSE(ImageList_Draw(list, 63, hdc, 0, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Draw(list, -1, hdc, 0, 0, ILD_NORMAL));
    EXPECT_TRUE(ImageList_Destroy(list));
    EXPECT_FALSE(ImageList_Destroy(list));
    EXPECT_FALSE(ImageList_Draw(list, 0, hdc, 0, 0, ILD_NORMAL));
    EXPECT_EQ(ImageList_AddIcon(list, nullptr), -1);
    vux::gdi::releaseDC(hdc);
}

TEST_F(ImageListTest, AWideBitmapAddsOneImagePerWidthAndBadInputAddsNone) {
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24, 4, 4);
    HBITMAP strip = CreateCompatibleBitmap(nullptr, 48, 16);
    // The result is the index of the first image added; 48 / 16 gives three images, at 0 to 2.
    EXPECT_EQ(ImageList_Add(list, strip, nullptr), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    HBITMAP tooSmall = CreateCompatibleBitmap(nullptr, 8, 16);
    EXPECT_EQ(ImageList_Add(list, tooSmall, nullptr), -1);
    EXPECT_EQ(ImageList_Add(list, nullptr, nullptr), -1);
    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(231));
    EXPECT_EQ(ImageList_ReplaceIcon(list, 1, icon), 1);
    // With three images, index 3 is one past the end. It is refused and does not append.
    EXPECT_EQ(ImageList_ReplaceIcon(list, 3, icon), -1);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    DestroyIcon(icon);
    DeleteObject(strip);
    DeleteObject(tooSmall);
    ImageList_Destroy(list);
    EXPECT_EQ(ImageList_Create(0, 16, ILC_MASK, 1, 1), nullptr);
}

}  // namespace
