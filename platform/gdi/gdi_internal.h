// The drawing layer's objects as the rest of the platform layer (controls, presenters) sees
// them: cairo surfaces and pango font descriptions behind the handles. Not for system code.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>
#include <mutex>
#include <string>

#include "platform/gdi/gdi.h"

namespace vux::gdi {

// A cairo image surface owned through reference counting.
struct Surface {
    cairo_surface_t* surface = nullptr;
    explicit Surface(cairo_surface_t* s) : surface(s) {}
    ~Surface() {
        if (surface) cairo_surface_destroy(surface);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
};

enum class ObjectKind { Brush, Pen, Font, Bitmap, Icon, DC };

struct Object {
    explicit Object(ObjectKind k) : kind(k) {}
    virtual ~Object() = default;
    ObjectKind kind;
    bool stock = false;
};

struct Brush : Object {
    Brush() : Object(ObjectKind::Brush) {}
    COLORREF colour = 0;
    bool hollow = false;
};

struct Pen : Object {
    Pen() : Object(ObjectKind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
};

struct Font : Object {
    Font() : Object(ObjectKind::Font) {}
    ~Font() override {
        if (description) pango_font_description_free(description);
    }
    PangoFontDescription* description = nullptr;
};

// Bitmaps are RGB (no alpha) surfaces; icons keep their alpha.
struct Bitmap : Object {
    Bitmap() : Object(ObjectKind::Bitmap) {}
    std::shared_ptr<Surface> pixels;
    int resourceId = 0;
};

struct Icon : Object {
    Icon() : Object(ObjectKind::Icon) {}
    std::shared_ptr<Surface> pixels;
    int resourceId = 0;
};

// A device context: the screen (through a window's origin and clip) or a memory context
// drawing on its selected bitmap. Coordinates of calls are relative to `origin`; `clip` is
// in the target surface's coordinates.
struct DC : Object {
    DC() : Object(ObjectKind::DC) {}
    HWND window = nullptr;
    bool memory = false;
    POINT origin{0, 0};
    RECT clip{0, 0, 0, 0};
    std::shared_ptr<Surface> screen;  // the screen DC's target
    std::shared_ptr<Bitmap> bitmap;   // the memory DC's target
    HGDIOBJ bitmapHandle = nullptr;
    std::shared_ptr<Brush> brush;
    HGDIOBJ brushHandle = nullptr;
    std::shared_ptr<Pen> pen;
    HGDIOBJ penHandle = nullptr;
    std::shared_ptr<Font> font;
    HGDIOBJ fontHandle = nullptr;
    COLORREF textColour = 0;
    COLORREF bkColour = 0xFFFFFF;
    int bkMode = OPAQUE;
    POINT position{0, 0};

    std::shared_ptr<Surface> target() const { return memory ? (bitmap ? bitmap->pixels : nullptr) : screen; }
};

// The lock every drawing call takes; drawing happens on the UI thread, presenters and tests
// may read the screen from elsewhere.
std::recursive_mutex& drawingLock();

// Looks a live handle up; null for a dead handle or one of another kind.
std::shared_ptr<Object> findObject(const void* handle);
template <class T>
std::shared_ptr<T> find(const void* handle, ObjectKind kind) {
    auto object = findObject(handle);
    if (!object || object->kind != kind) return nullptr;
    return std::static_pointer_cast<T>(object);
}
// Registers an object and gives it a fresh handle value.
void* addObject(std::shared_ptr<Object> object);
bool removeObject(const void* handle);

// The screen's surface (RGB, 240 x 320) and its change counter.
std::shared_ptr<Surface> screenSurface();
void markScreenChanged();

// A bitmap handle for an already made surface (the controls' image lists use it).
HBITMAP bitmapFromSurface(std::shared_ptr<Surface> pixels, int resourceId);
HICON iconFromSurface(std::shared_ptr<Surface> pixels, int resourceId);
std::shared_ptr<Surface> surfaceOfIcon(HICON icon);
std::shared_ptr<Surface> surfaceOfBitmap(HBITMAP bitmap);

// A cairo context on the DC's target, translated to its origin and clipped to its clip.
// Null for a dead DC or a memory DC without a bitmap. The caller destroys it.
cairo_t* beginDrawing(HDC hdc);
void endDrawing(HDC hdc, cairo_t* cr);
void logPaint(HDC hdc, PaintRecord record);

std::shared_ptr<DC> findDC(HDC hdc);
// The pango description a font handle stands for (the default font for stock fonts and
// dead handles). The caller frees it.
PangoFontDescription* describeFont(HFONT font);

// Text in a pango layout of the shared context (same numbers for measuring and drawing).
PangoLayout* createLayout(HFONT font);
std::string toUtf8(const char16_t* text, std::size_t count);
std::string toUtf8(const std::u16string& text);
std::u16string fromUtf8(const std::string& text);
inline void setSourceColour(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

}  // namespace vux::gdi
