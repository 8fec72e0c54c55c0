// Handles and the plain drawing objects: brushes, pens, stock objects and system colours.
#include <unordered_map>

#include "platform/gdi/gdi_internal.h"

namespace vux::gdi {

namespace {

// Keeps one process-wide table from numeric handle values to shared drawing objects, and builds
// brushes, pens, fonts, bitmaps and icons on top of it. A creating call fills in an object and
// passes it to addObject, which returns the handle; later calls turn that handle back into the
// object through findObject. The table and the two caches of ready-made handles are guarded by the
// lock from drawingLock. System-colour brushes and stock objects are made on first request, then
// reused, and their stock flag makes DeleteObject leave them in place.
struct Registry {
    std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> objects;
    // Handle values start above every resource id and system-colour brush value and are
    // never given out twice.
    std::uintptr_t next = 0x10000;
};

// Built on the first call, so it does not depend on the order of static initialisation. The
// reference carries no lock: hold drawingLock while using it.
Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

// Has to be recursive: GetStockObject and GetSysColorBrush hold it while they call addObject,
// which takes it again on the same thread.
std::recursive_mutex& drawingLock() {
    static std::recursive_mutex lock;
    return lock;
}

// The returned pointer shares ownership, so the object outlives the lock and even a removeObject
// from another thread. A null handle finds nothing, because values start at 0x10000.
std::shared_ptr<Object> findObject(const void* handle) {
    std::lock_guard guard(drawingLock());
    auto& r = registry();
    auto it = r.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == r.objects.end() ? nullptr : it->second;
}

void* addObject(std::shared_ptr<Object> object) {
    std::lock_guard guard(drawingLock());
    auto& r = registry();
    std::uintptr_t value = r.next;
    // Handles run 0x10000, 0x10010, 0x10020 and so on. The counter does not go back on removal, so
    // a stale handle misses instead of reaching a newer object.
    r.next += 16;
    r.objects.emplace(value, std::move(object));
    return reinterpret_cast<void*>(value);
}

// Drops only the table's reference; the object is destroyed when its last shared pointer goes. A
// second removal of the same handle returns false.
bool removeObject(const void* handle) {
    std::lock_guard guard(drawingLock());
    return registry().objects.erase(reinterpret_cast<std::uintptr_t>(handle)) > 0;
}

}  // namespace vux::gdi

using namespace vux::gdi;

// An index not listed gives 0, which a caller cannot tell from a real black such as
// COLOR_WINDOWTEXT.
DWORD GetSysColor(int index) {
    switch (index) {
        case COLOR_WINDOW: return RGB(255, 255, 255);
        case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
        case COLOR_WINDOWFRAME: return RGB(0, 0, 0);
        case COLOR_MENU: return RGB(255, 255, 255);
        case COLOR_MENUTEXT: return RGB(0, 0, 0);
        case COLOR_ACTIVECAPTION: return RGB(0, 72, 140);
        case COLOR_CAPTIONTEXT: return RGB(255, 255, 255);
        case COLOR_HIGHLIGHT: return RGB(0, 96, 200);
        case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
        case COLOR_BTNFACE: return RGB(222, 226, 232);
        case COLOR_BTNSHADOW: return RGB(128, 134, 142);
        case COLOR_GRAYTEXT: return RGB(128, 128, 128);
        case COLOR_BTNTEXT: return RGB(0, 0, 0);
        case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
        case COLOR_STATIC: return RGB(255, 255, 255);
        case COLOR_STATICTEXT: return RGB(0, 0, 0);
        case COLOR_SCROLLBAR: return RGB(200, 204, 210);
        case COLOR_BACKGROUND: return RGB(0, 72, 140);
        default: return 0;
    }
}

HBRUSH GetSysColorBrush(int index) {
    std::lock_guard guard(drawingLock());
    static std::unordered_map<int, HBRUSH> brushes;
    auto it = brushes.find(index);
    if (it != brushes.end()) return it->second;
    auto brush = std::make_shared<Brush>();
    brush->colour = GetSysColor(index);
    // Without this flag DeleteObject would remove the brush while the cache kept handing out its
    // dead handle.
    brush->stock = true;
    HBRUSH handle = static_cast<HBRUSH>(addObject(brush));
    brushes[index] = handle;
    return handle;
}

HGDIOBJ GetStockObject(int which) {
    std::lock_guard guard(drawingLock());
    static std::unordered_map<int, HGDIOBJ> stock;
    auto it = stock.find(which);
    if (it != stock.end()) return it->second;
    std::shared_ptr<Object> object;
    auto brush = [](COLORREF c, bool hollow) {
        auto b = std::make_shared<Brush>();
        b->colour = c;
        b->hollow = hollow;
        return b;
    };
    auto pen = [](COLORREF c, int style) {
        auto p = std::make_shared<Pen>();
        p->colour = c;
        p->style = style;
        return p;
    };
    switch (which) {
        case WHITE_BRUSH: object = brush(RGB(255, 255, 255), false); break;
        case LTGRAY_BRUSH: object = brush(RGB(192, 192, 192), false); break;
        case GRAY_BRUSH: object = brush(RGB(128, 128, 128), false); break;
        case DKGRAY_BRUSH: object = brush(RGB(64, 64, 64), false); break;
        case BLACK_BRUSH: object = brush(RGB(0, 0, 0), false); break;
        case NULL_BRUSH: object = brush(0, true); break;
        case WHITE_PEN: object = pen(RGB(255, 255, 255), PS_SOLID); break;
        case BLACK_PEN: object = pen(RGB(0, 0, 0), PS_SOLID); break;
        case NULL_PEN: object = pen(0, PS_NULL); break;
        case SYSTEM_FONT:
        case DEFAULT_GUI_FONT:
            // No description of its own: it is the default font at each use.
            object = std::make_shared<Font>();
            break;
        // Leaves before anything is registered or cached, so an unknown number adds no entry.
        default: return nullptr;
    }
    object->stock = true;
    HGDIOBJ handle = static_cast<HGDIOBJ>(addObject(object));
    stock[which] = handle;
    return handle;
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    if (style != PS_SOLID && style != PS_DASH && style != PS_NULL) return nullptr;
    auto pen = std::make_shared<Pen>();
    pen->style = style;
    pen->width = width < 1 ? 1 : width;
    // Keeps the three colour bytes and drops the top one: 0x02FF8040 becomes 0xFF8040.
    pen->colour = colour & 0xFFFFFF;
    return static_cast<HPEN>(addObject(pen));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    auto brush = std::make_shared<Brush>();
    brush->colour = colour & 0xFFFFFF;
    return static_cast<HBRUSH>(addObject(brush));
}

// Answers for bitmaps only; other kinds and dead handles give 0. A null buffer asks for the size
// needed, and a buffer that is too small is left untouched.
int GetObjectW(HGDIOBJ object, int size, LPVOID out) {
    auto found = findObject(object);
    if (!found || found->kind != ObjectKind::Bitmap) return 0;
    auto bitmap = std::static_pointer_cast<Bitmap>(found);
    if (!out) return static_cast<int>(sizeof(BITMAP));
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP bm{};
    bm.bmType = 0;
    bm.bmWidth = bitmap->pixels->width();
    bm.bmHeight = bitmap->pixels->height();
    // Rows of 3-byte pixels are rounded up to a multiple of 4: width 5 needs 15 bytes and reports
    // 16. This is not cairo's own stride, since its RGB24 format stores 4 bytes per pixel.
    bm.bmWidthBytes = ((bm.bmWidth * 3 + 3) / 4) * 4;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = 24;
    bm.bmBits = nullptr;
    *static_cast<BITMAP*>(out) = bm;
    return static_cast<int>(sizeof(BITMAP));
}

// Device contexts and icons are refused with FALSE, as are dead handles.
BOOL DeleteObject(HGDIOBJ object) {
    auto found = findObject(object);
    if (!found || found->kind == ObjectKind::DC || found->kind == ObjectKind::Icon) return FALSE;
    // Stock objects stay; deleting them is harmless, as on the platform.
    if (found->stock) return TRUE;
    // A context that still has the object selected keeps its own reference to it.
    return removeObject(object) ? TRUE : FALSE;
}

namespace vux::gdi {

HBITMAP bitmapFromSurface(std::shared_ptr<Surface> pixels, int resourceId) {
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->pixels = std::move(pixels);
    bitmap->resourceId = resourceId;
    return static_cast<HBITMAP>(addObject(bitmap));
}

// DeleteObject refuses icons, so an icon handle leaves the table only through removeObject.
HICON iconFromSurface(std::shared_ptr<Surface> pixels, int resourceId) {
    auto icon = std::make_shared<Icon>();
    icon->pixels = std::move(pixels);
    icon->resourceId = resourceId;
    return static_cast<HICON>(addObject(icon));
}

std::shared_ptr<Surface> surfaceOfIcon(HICON icon) {
    auto found = find<Icon>(icon, ObjectKind::Icon);
    return found ? found->pixels : nullptr;
}

std::shared_ptr<Surface> surfaceOfBitmap(HBITMAP bitmap) {
    auto found = find<Bitmap>(bitmap, ObjectKind::Bitmap);
    return found ? found->pixels : nullptr;
}

SIZE iconSize(HICON icon) {
    auto s = surfaceOfIcon(icon);
    return s ? SIZE{s->width(), s->height()} : SIZE{0, 0};
}

SIZE bitmapSize(HBITMAP bitmap) {
    auto s = surfaceOfBitmap(bitmap);
    return s ? SIZE{s->width(), s->height()} : SIZE{0, 0};
}

// 0 can mean a dead handle, another kind of object, or a bitmap made at run time, as
// CreateCompatibleBitmap passes 0.
int resourceIdOf(HGDIOBJ object) {
    auto found = findObject(object);
    if (!found) return 0;
    if (found->kind == ObjectKind::Bitmap) return std::static_pointer_cast<Bitmap>(found)->resourceId;
    if (found->kind == ObjectKind::Icon) return std::static_pointer_cast<Icon>(found)->resourceId;
    return 0;
}

}  // namespace vux::gdi

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        // On failure cairo returns an error surface rather than null, so the status has to be
        // checked and the surface can still be destroyed. After success the Surface wrapper owns
        // it.
        cairo_surface_destroy(s);
        return nullptr;
    }
    return bitmapFromSurface(std::make_shared<Surface>(s), 0);
}
