// Drawing: device contexts over one pixel surface (the phone's 240 x 320 screen) and over
// off-screen bitmaps, with brushes, pens, fonts, text, icons and bitmaps loaded from the
// program's PNG pictures. Handles of every kind are never reused within a run, and a call
// with a dead or null handle fails harmlessly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

using COLORREF = DWORD;

inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
inline constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
inline constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
inline constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

// Resource ids passed where a name pointer is expected (the same definition as the resource
// library's header, so either may come first).
#ifndef MAKEINTRESOURCEW
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(i))))
#endif
#ifndef IS_INTRESOURCE
#define IS_INTRESOURCE(p) ((reinterpret_cast<std::uintptr_t>(p) >> 16) == 0)
#endif

// System colours; a brush handle of (index + 1), optionally with the system-colour flag,
// stands for the colour itself as in window class backgrounds.
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_STATIC = 25;
inline constexpr int COLOR_STATICTEXT = 26;
inline constexpr std::uint32_t SYS_COLOR_INDEX_FLAG = 0x40000000u;
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_GUI_FONT = 17;
HGDIOBJ GetStockObject(int which);

// Pens.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_NULL = 5;
HPEN CreatePen(int style, int width, COLORREF colour);
HBRUSH CreateSolidBrush(COLORREF colour);

// Fonts.
inline constexpr int LF_FACESIZE = 32;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
struct LOGFONTW {
    LONG lfHeight;  // < 0: character height in pixels; > 0: cell height; 0: the default size
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
HFONT CreateFontIndirectW(const LOGFONTW* font);

struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
};
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics);

// Bitmaps.
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
int GetObjectW(HGDIOBJ object, int size, LPVOID out);
inline int GetObjectW(HBITMAP o, int size, LPVOID out) { return GetObjectW(reinterpret_cast<HGDIOBJ>(o), size, out); }
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
// Each kind of object handle is its own type; these take them without a cast.
namespace vux::gdi {
inline HGDIOBJ asObject(const void* handle) { return reinterpret_cast<HGDIOBJ>(const_cast<void*>(handle)); }
}  // namespace vux::gdi
inline HGDIOBJ SelectObject(HDC hdc, HBRUSH o) { return SelectObject(hdc, vux::gdi::asObject(o)); }
inline HGDIOBJ SelectObject(HDC hdc, HPEN o) { return SelectObject(hdc, vux::gdi::asObject(o)); }
inline HGDIOBJ SelectObject(HDC hdc, HFONT o) { return SelectObject(hdc, vux::gdi::asObject(o)); }
inline HGDIOBJ SelectObject(HDC hdc, HBITMAP o) { return SelectObject(hdc, vux::gdi::asObject(o)); }
inline BOOL DeleteObject(HBRUSH o) { return DeleteObject(vux::gdi::asObject(o)); }
inline BOOL DeleteObject(HPEN o) { return DeleteObject(vux::gdi::asObject(o)); }
inline BOOL DeleteObject(HFONT o) { return DeleteObject(vux::gdi::asObject(o)); }
inline BOOL DeleteObject(HBITMAP o) { return DeleteObject(vux::gdi::asObject(o)); }

// Device contexts.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);

// Drawing.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
BOOL LineTo(HDC hdc, int x, int y);
COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour);

inline constexpr DWORD SRCCOPY = 0x00CC0020u;
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);

// Text.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
COLORREF SetTextColor(HDC hdc, COLORREF colour);
COLORREF SetBkColor(HDC hdc, COLORREF colour);
int SetBkMode(HDC hdc, int mode);

inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;
// Draws text (count -1: up to the NUL) in the rectangle; returns the height drawn. With
// DT_CALCRECT nothing is drawn and the rectangle's right and bottom are set to the text's.
// Unless DT_NOPREFIX, "&" marks a mnemonic and "&&" shows one "&"; CR LF breaks lines.
int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format);

inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx);
// Measures count units on one line. A NUL or control unit measures as a space.
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size);

// Icons and bitmaps of the program's own pictures (PNG files; see vux::gdi::setImageFolder).
inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT LR_DEFAULTCOLOR = 0;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT flags);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
BOOL DestroyIcon(HICON icon);

inline constexpr UINT DI_MASK = 0x0001;
inline constexpr UINT DI_IMAGE = 0x0002;
inline constexpr UINT DI_NORMAL = 0x0003;
// Width and height 0 draw the icon at its own size.
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flicker, UINT flags);

// The platform side: the screen surface, device contexts for windows, screenshots and the
// paint log. Used by the window manager, the presenters, the controls and tests.
namespace vux::gdi {

inline constexpr int kScreenWidth = 240;
inline constexpr int kScreenHeight = 320;

// A device context drawing on the screen: its point (0, 0) is `origin` in screen
// coordinates, and it draws only inside `clip` (screen coordinates, cut to the screen).
// Pixels outside the clip read as CLR_INVALID. `window` names the owner in the paint log.
HDC createScreenDC(HWND window, POINT origin, RECT clip);
// Releases a context made by createScreenDC or CreateCompatibleDC (same as DeleteDC).
void releaseDC(HDC hdc);
HWND windowOfDC(HDC hdc);

// Counts every change of the screen's pixels, so a presenter can tell when to show it again.
std::uint64_t screenGeneration();
// The screen's pixels, 0x00RRGGBB per pixel, row by row.
std::vector<std::uint32_t> screenPixels();
bool saveScreenPng(const std::string& path);
// Fills the whole screen with one colour (start of a frame, tests).
void clearScreen(COLORREF colour);

// What was drawn, per window; reset by tests. Coordinates are those of the context used.
struct PaintRecord {
    enum class Kind { Fill, Icon, Bitmap, Text, Rectangle, Line };
    HWND window = nullptr;
    Kind kind = Kind::Fill;
    RECT rect{};
    COLORREF colour = 0;
    int resourceId = 0;  // icon or bitmap resource, 0 when not from a resource
    int imageIndex = -1; // the image of an image list, -1 otherwise
    std::u16string text;
};
std::vector<PaintRecord> paintLog();
std::vector<PaintRecord> paintLogFor(HWND window);
void clearPaintLog();

// Where the program's pictures are: icon_<id>.png and bitmap_<id>.png. By default the
// "images" folder beside the running program, else the one the build made; VUX_IMAGES
// overrides, and so does this call (an empty path returns to the default).
void setImageFolder(const std::string& path);
std::string imageFolder();

// The font contexts start with (family and pixel size). Tests choose a fixed-width font
// so that measurements give exact numbers.
void setDefaultFont(const std::string& family, int pixelSize);
std::string defaultFontFamily();
int defaultFontPixelSize();

// Text measurement in a font without a device context; the same numbers a context gives.
SIZE measureText(HFONT font, const std::u16string& text);
HFONT fontOfDC(HDC hdc);

// Icon and bitmap sizes (0 x 0 for a dead handle).
SIZE iconSize(HICON icon);
SIZE bitmapSize(HBITMAP bitmap);
// The resource id an icon or bitmap was loaded from, 0 otherwise.
int resourceIdOf(HGDIOBJ object);

}  // namespace vux::gdi
