// Device contexts on the screen surface and on memory bitmaps, and the shapes drawn on them.
#include <algorithm>
#include <atomic>
#include <deque>

#include "platform/gdi/gdi_internal.h"

namespace vux::gdi {

namespace {

// Starts at 1, so a reader whose remembered value begins at 0 finds the screen changed on its
// first look.
std::atomic<std::uint64_t> generation{1};

// Bounded so that a long run cannot grow it without end; tests clear it before reading.
constexpr std::size_t kPaintLogLimit = 50000;
// The list is built on first use, so it needs no place in the program's start-up order. The
// functions below that touch it hold drawingLock() while they do.
std::deque<PaintRecord>& paintRecords() {
    static std::deque<PaintRecord> records;
    return records;
}

// Rectangles that do not meet give an empty result instead of a negative size: 0..10 against
// 20..30 first gives left 20, right 10, and right is then raised to 20. This matters because cairo
// treats a rectangle of negative width as a real area, which would turn an empty clip into a
// drawable one.
RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Each tool is kept twice: the handle is what SelectObject later gives back, while the shared
// object is what drawing uses and keeps the tool alive for as long as the context holds it.
void selectDefaults(DC& dc) {
    dc.brushHandle = GetStockObject(WHITE_BRUSH);
    dc.brush = find<Brush>(dc.brushHandle, ObjectKind::Brush);
    dc.penHandle = GetStockObject(BLACK_PEN);
    dc.pen = find<Pen>(dc.penHandle, ObjectKind::Pen);
    dc.fontHandle = GetStockObject(SYSTEM_FONT);
    dc.font = find<Font>(dc.fontHandle, ObjectKind::Font);
}

// The brush a handle stands for, including system-colour values ((index + 1), possibly with
// the system-colour flag) as window classes give them.
bool brushColour(HBRUSH handle, COLORREF& colour) {
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    std::uintptr_t plain = value & ~static_cast<std::uintptr_t>(SYS_COLOR_INDEX_FLAG);
    // With the flag cleared, 1 to 64 is read as a system colour index plus one, so both 6 and
    // 0x40000006 give index 5, COLOR_WINDOW. This relies on real brush handles lying outside that
    // range.
    if (plain >= 1 && plain <= 64) {
        colour = GetSysColor(static_cast<int>(plain - 1));
        return true;
    }
    auto brush = find<Brush>(handle, ObjectKind::Brush);
    // A hollow brush has no colour to give, so the caller is told to paint nothing.
    if (!brush || brush->hollow) return false;
    colour = brush->colour;
    return true;
}

// The settings last only as long as this cairo context. Since beginDrawing makes a new one for
// each call, a dash set here cannot leak into the next shape. Callers leave out PS_NULL pens
// before coming here.
void applyPen(cairo_t* cr, const Pen& pen) {
    setSourceColour(cr, pen.colour);
    cairo_set_line_width(cr, pen.width);
    if (pen.style == PS_DASH) {
        const double dashes[] = {3.0, 2.0};
        cairo_set_dash(cr, dashes, 2, 0);
    }
}

}  // namespace

std::shared_ptr<Surface> screenSurface() {
    // Made once, on the first call, and shared from then on. It is painted white because a new
    // cairo image surface starts out as zeros, which would show as black.
    static std::shared_ptr<Surface> screen = [] {
        auto s = std::make_shared<Surface>(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kScreenWidth, kScreenHeight));
        cairo_t* cr = cairo_create(s->surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        return s;
    }();
    return screen;
}

void markScreenChanged() { generation.fetch_add(1); }
std::uint64_t screenGeneration() { return generation.load(); }

std::shared_ptr<DC> findDC(HDC hdc) { return find<DC>(hdc, ObjectKind::DC); }

HDC createScreenDC(HWND window, POINT origin, RECT clip) {
    auto dc = std::make_shared<DC>();
    dc->window = window;
    dc->origin = origin;
    // The clip stays in screen coordinates and is not shifted by the origin; beginDrawing and
    // pixelAt both count on that.
    dc->clip = intersect(clip, RECT{0, 0, kScreenWidth, kScreenHeight});
    dc->screen = screenSurface();
    selectDefaults(*dc);
    return static_cast<HDC>(addObject(dc));
}

void releaseDC(HDC hdc) { DeleteDC(hdc); }

HWND windowOfDC(HDC hdc) {
    auto dc = findDC(hdc);
    return dc ? dc->window : nullptr;
}

HFONT fontOfDC(HDC hdc) {
    auto dc = findDC(hdc);
    return dc ? static_cast<HFONT>(static_cast<void*>(dc->fontHandle)) : nullptr;
}

// Gives a fresh cairo context set up for the device context, or null when the handle is dead or
// has nothing to draw on. A result that is not null must go to endDrawing, which frees it and
// reports the change.
cairo_t* beginDrawing(HDC hdc) {
    auto dc = findDC(hdc);
    if (!dc) return nullptr;
    auto target = dc->target();
    if (!target) return nullptr;
    cairo_t* cr = cairo_create(target->surface);
    RECT clip = dc->clip;
    // The clip is in surface coordinates, so it has to be set before the translation; afterwards
    // the origin would be added to it a second time. With origin (10, 20), a shape at (5, 5) lands
    // on surface pixel (15, 25).
    cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
    cairo_clip(cr);
    cairo_translate(cr, dc->origin.x, dc->origin.y);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    return cr;
}

void endDrawing(HDC hdc, cairo_t* cr) {
    if (!cr) return;
    // The target must be fetched before the context is destroyed. The pointer is only borrowed, so
    // the surface needs another owner to outlive the destroy and be flushed.
    cairo_surface_t* target = cairo_get_target(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    // Only drawing on the screen moves the generation on; work on a memory bitmap does not count
    // until it is copied to the screen.
    if (target == screenSurface()->surface) markScreenChanged();
}

// The owner window is filled in here from the context, replacing whatever the caller put in the
// record. Once the limit is reached, each new record pushes out the oldest.
void logPaint(HDC hdc, PaintRecord record) {
    auto dc = findDC(hdc);
    if (!dc) return;
    std::lock_guard guard(drawingLock());
    record.window = dc->window;
    auto& records = paintRecords();
    records.push_back(std::move(record));
    if (records.size() > kPaintLogLimit) records.pop_front();
}

std::vector<PaintRecord> paintLog() {
    std::lock_guard guard(drawingLock());
    // A copy is returned, so the caller can walk through it without the lock while drawing goes
    // on.
    return {paintRecords().begin(), paintRecords().end()};
}

std::vector<PaintRecord> paintLogFor(HWND window) {
    std::lock_guard guard(drawingLock());
    std::vector<PaintRecord> out;
    for (const auto& r : paintRecords())
        if (r.window == window) out.push_back(r);
    return out;
}

void clearPaintLog() {
    std::lock_guard guard(drawingLock());
    paintRecords().clear();
}

std::vector<std::uint32_t> screenPixels() {
    std::lock_guard guard(drawingLock());
    auto s = screenSurface();
    cairo_surface_flush(s->surface);
    const unsigned char* data = cairo_image_surface_get_data(s->surface);
    int stride = cairo_image_surface_get_stride(s->surface);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
        // The stride is in bytes and may be larger than four times the width, so each row is found
        // by the stride and not by counting pixels.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        // The top byte of an RGB24 pixel is unused and its content undefined, so it is masked off
        // to make values comparable.
        for (int x = 0; x < kScreenWidth; ++x) out[static_cast<std::size_t>(y) * kScreenWidth + x] = row[x] & 0xFFFFFF;
    }
    return out;
}

bool saveScreenPng(const std::string& path) {
    std::lock_guard guard(drawingLock());
    auto s = screenSurface();
    cairo_surface_flush(s->surface);
    return cairo_surface_write_to_png(s->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// Paints the surface directly, past any context, clip or paint log. As endDrawing is not involved,
// the flush and the change count are done here.
void clearScreen(COLORREF colour) {
    std::lock_guard guard(drawingLock());
    auto s = screenSurface();
    cairo_t* cr = cairo_create(s->surface);
    setSourceColour(cr, colour);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s->surface);
    markScreenChanged();
}

}  // namespace vux::gdi

using namespace vux::gdi;

HDC CreateCompatibleDC(HDC hdc) {
    auto dc = std::make_shared<DC>();
    dc->memory = true;
    // The new context takes over the parent's window, so that drawing on it is logged under the
    // same owner. Without a live parent the window keeps its default.
    if (auto parent = findDC(hdc)) dc->window = parent->window;
    // A new memory context holds a 1 x 1 bitmap until one is selected.
    HBITMAP initial = CreateCompatibleBitmap(nullptr, 1, 1);
    // The object must be looked up before its handle is removed. The context's shared pointer then
    // keeps the bitmap alive with no handle to it.
    dc->bitmap = find<Bitmap>(initial, ObjectKind::Bitmap);
    removeObject(initial);
    dc->bitmapHandle = nullptr;
    dc->clip = RECT{0, 0, 1, 1};
    selectDefaults(*dc);
    return static_cast<HDC>(addObject(dc));
}

BOOL DeleteDC(HDC hdc) {
    // Checking the kind first keeps a handle of another kind, such as a brush, from being removed
    // through this call.
    if (!findDC(hdc)) return FALSE;
    return removeObject(hdc) ? TRUE : FALSE;
}

// The object's own kind decides which slot it goes into, and the handle that was there is returned
// so that the caller can put it back. A dead context or object changes nothing and gives null.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    std::lock_guard guard(drawingLock());
    auto dc = findDC(hdc);
    auto found = findObject(object);
    if (!dc || !found) return nullptr;
    HGDIOBJ previous = nullptr;
    switch (found->kind) {
        case ObjectKind::Brush:
            previous = dc->brushHandle;
            dc->brush = std::static_pointer_cast<Brush>(found);
            dc->brushHandle = object;
            break;
        case ObjectKind::Pen:
            previous = dc->penHandle;
            dc->pen = std::static_pointer_cast<Pen>(found);
            dc->penHandle = object;
            break;
        case ObjectKind::Font:
            previous = dc->fontHandle;
            dc->font = std::static_pointer_cast<Font>(found);
            dc->fontHandle = object;
            break;
        case ObjectKind::Bitmap: {
            // Only memory contexts take a bitmap; a screen context stays tied to the screen
            // surface.
            if (!dc->memory) return nullptr;
            previous = dc->bitmapHandle;
            dc->bitmap = std::static_pointer_cast<Bitmap>(found);
            dc->bitmapHandle = object;
            // The clip must follow the bitmap's size. Left at the initial 1 x 1, it would cut away
            // nearly everything drawn on a larger bitmap.
            dc->clip = RECT{0, 0, dc->bitmap->pixels->width(), dc->bitmap->pixels->height()};
            // The platform hands back the context's first bitmap; ours has no handle, so
            // selecting a null back is refused and the bitmap stays selected until the DC goes.
            if (!previous) previous = object;
            break;
        }
        default: return nullptr;
    }
    return previous;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    if (!rect) return 0;
    COLORREF colour = 0;
    // The brush is resolved before drawing begins, so an unusable one leaves neither pixels nor a
    // log record.
    if (!brushColour(brush, colour)) return 0;
    cairo_t* cr = beginDrawing(hdc);
    if (!cr) return 0;
    setSourceColour(cr, colour);
    cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    cairo_fill(cr);
    endDrawing(hdc, cr);
    PaintRecord record;
    record.kind = PaintRecord::Kind::Fill;
    record.rect = *rect;
    record.colour = colour;
    logPaint(hdc, record);
    return 1;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = findDC(hdc);
    if (!dc || right <= left || bottom <= top) return FALSE;
    cairo_t* cr = beginDrawing(hdc);
    if (!cr) return FALSE;
    if (dc->brush && !dc->brush->hollow) {
        setSourceColour(cr, dc->brush->colour);
        cairo_rectangle(cr, left, top, right - left, bottom - top);
        cairo_fill(cr);
    }
    if (dc->pen && dc->pen->style != PS_NULL) {
        applyPen(cr, *dc->pen);
        // The half pixel puts a pen of width 1 on pixel centres. For left 10 and right 20 the path
        // runs from 10.5 to 19.5 and covers columns 10 to 19, so right and bottom stay outside the
        // shape, as in the fill.
        cairo_rectangle(cr, left + 0.5, top + 0.5, right - left - 1, bottom - top - 1);
        cairo_stroke(cr);
    }
    endDrawing(hdc, cr);
    PaintRecord record;
    record.kind = PaintRecord::Kind::Rectangle;
    record.rect = RECT{left, top, right, bottom};
    record.colour = dc->brush ? dc->brush->colour : 0;
    logPaint(hdc, record);
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    auto dc = findDC(hdc);
    if (!dc || !points || count < 2) return FALSE;
    cairo_t* cr = beginDrawing(hdc);
    if (!cr) return FALSE;
    // With a null pen nothing is stroked, but the call still succeeds and is logged.
    if (dc->pen && dc->pen->style != PS_NULL) {
        applyPen(cr, *dc->pen);
        cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
        for (int i = 1; i < count; ++i) cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
        // Square caps lengthen each end by half the pen width, so the last point is painted too:
        // from x 2 to 5 with width 1, the stroke spans 2.0 to 6.0 and covers columns 2 to 5.
        // LineTo uses butt caps instead.
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
        cairo_stroke(cr);
    }
    endDrawing(hdc, cr);
    PaintRecord record;
    record.kind = PaintRecord::Kind::Line;
    // The logged box holds the extreme points themselves, so a level line from (2, 3) to (5, 3) is
    // recorded with height 0.
    RECT box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < count; ++i) {
        box.left = std::min(box.left, points[i].x);
        box.top = std::min(box.top, points[i].y);
        box.right = std::max(box.right, points[i].x);
        box.bottom = std::max(box.bottom, points[i].y);
    }
    record.rect = box;
    record.colour = dc->pen ? dc->pen->colour : 0;
    logPaint(hdc, record);
    return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
    auto dc = findDC(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->position;
    dc->position = POINT{x, y};
    return TRUE;
}

// Draws from the current position and then moves it to the given point, so repeated calls chain
// into a path. The position moves even when no line could be drawn, and no paint record is made.
BOOL LineTo(HDC hdc, int x, int y) {
    auto dc = findDC(hdc);
    if (!dc) return FALSE;
    // The end point itself is not drawn, as on the platform.
    POINT from = dc->position;
    cairo_t* cr = beginDrawing(hdc);
    if (cr && dc->pen && dc->pen->style != PS_NULL) {
        applyPen(cr, *dc->pen);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        double dx = x - from.x, dy = y - from.y;
        // A straight line is centred across its width only; along its length it keeps whole
        // coordinates, so the butt caps end on pixel borders. From (5, 2) down to (5, 6), rows 2
        // to 5 of column 5 are painted.
        if (dx == 0) {
            cairo_move_to(cr, from.x + 0.5, from.y);
            cairo_line_to(cr, x + 0.5, y);
        } else if (dy == 0) {
            cairo_move_to(cr, from.x, from.y + 0.5);
            cairo_line_to(cr, x, y + 0.5);
        } else {
            cairo_move_to(cr, from.x + 0.5, from.y + 0.5);
            cairo_line_to(cr, x + 0.5, y + 0.5);
        }
        cairo_stroke(cr);
    }
    endDrawing(hdc, cr);
    dc->position = POINT{x, y};
    return TRUE;
}

// The pixel of the context's target at (x, y) in the context's own coordinates, flushed for
// direct access; null outside its clip or its surface.
static std::uint32_t* pixelAt(const std::shared_ptr<Surface>& target, const DC& dc, int x, int y) {
    if (!target) return nullptr;
    int tx = dc.origin.x + x, ty = dc.origin.y + y;
    const RECT& c = dc.clip;
    if (tx < c.left || tx >= c.right || ty < c.top || ty >= c.bottom) return nullptr;
    // The clip alone does not prove that the point lies on this surface, so the bounds are checked
    // again before a raw address is formed.
    if (tx < 0 || ty < 0 || tx >= target->width() || ty >= target->height()) return nullptr;
    cairo_surface_flush(target->surface);
    unsigned char* data = cairo_image_surface_get_data(target->surface);
    int stride = cairo_image_surface_get_stride(target->surface);
    // The row offset is in bytes and is added before the cast; tx then counts whole pixels. The
    // pointer is good only while the caller holds on to the surface.
    return reinterpret_cast<std::uint32_t*>(data + ty * stride) + tx;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    std::lock_guard guard(drawingLock());
    auto dc = findDC(hdc);
    if (!dc) return CLR_INVALID;
    auto target = dc->target();
    std::uint32_t* pixel = pixelAt(target, *dc, x, y);
    if (pixel == nullptr) return CLR_INVALID;
    std::uint32_t p = *pixel;
    // The surface stores red in the high byte while a COLORREF has it in the low one, so the
    // channels are swapped: pixel 0xFF8000 is returned as 0x0080FF.
    return RGB(static_cast<BYTE>((p >> 16) & 0xFF), static_cast<BYTE>((p >> 8) & 0xFF), static_cast<BYTE>(p & 0xFF));
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
    std::lock_guard guard(drawingLock());
    auto dc = findDC(hdc);
    if (!dc) return CLR_INVALID;
    auto target = dc->target();
    std::uint32_t* pixel = pixelAt(target, *dc, x, y);
    if (pixel == nullptr) return CLR_INVALID;
    *pixel =
        (static_cast<std::uint32_t>(GetRValue(colour)) << 16) | (static_cast<std::uint32_t>(GetGValue(colour)) << 8) |
        GetBValue(colour);
    // The pixel was written behind cairo's back, so cairo must be told before it uses the surface
    // again. The screen change is counted here as well, since endDrawing is not called.
    cairo_surface_mark_dirty(target->surface);
    if (target == screenSurface()) markScreenChanged();
    // Cut to 24 bits, a successful result can never equal CLR_INVALID.
    return colour & 0xFFFFFF;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
    if (rop != SRCCOPY || width <= 0 || height <= 0) return FALSE;
    auto src = findDC(source);
    if (!src || !findDC(dest)) return FALSE;
    auto srcSurface = src->target();
    if (!srcSurface) return FALSE;
    // Copy the source area first: source and destination may be the same surface.
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    {
        cairo_t* c = cairo_create(copy);
        // The negative offset brings the wanted corner to (0, 0) of the copy: with origin x 10 and
        // sourceX 5 the surface is shifted by -15. Parts of the area beyond the source surface
        // come out black.
        cairo_set_source_surface(c, srcSurface->surface, -(src->origin.x + sourceX), -(src->origin.y + sourceY));
        cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
        cairo_paint(c);
        cairo_destroy(c);
    }
    cairo_t* cr = beginDrawing(dest);
    if (!cr) {
        cairo_surface_destroy(copy);
        return FALSE;
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // The copy is placed at (x, y) in the destination's own coordinates; beginDrawing has already
    // applied the origin and clip.
    cairo_set_source_surface(cr, copy, x, y);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
    endDrawing(dest, cr);
    cairo_surface_destroy(copy);
    PaintRecord record;
    record.kind = PaintRecord::Kind::Bitmap;
    record.rect = RECT{x, y, x + width, y + height};
    // A resource id is logged only when the source is a memory context holding a bitmap; a copy
    // from the screen logs 0.
    record.resourceId = src->memory && src->bitmap ? src->bitmap->resourceId : 0;
    logPaint(dest, record);
    return TRUE;
}
