// The program's own icons and bitmaps, read from PNG files: icon_<id>.png and bitmap_<id>.png.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/gdi/gdi_internal.h"

namespace vux::gdi {

namespace {

// Finds the program's PNG pictures, decodes them and hands them out as icon and bitmap handles,
// and draws icons. LoadImageW does the main work: it joins the folder from imageFolder() with the
// resource id, decode() takes the pixels from the cache or the disk, and copyOf() makes a separate
// copy where sharing won't do. The chosen folder and the cache are shared state used under
// drawingLock(). LoadImageW holds that lock while imageFolder() takes it again, so it has to be
// recursive.
std::string& chosenFolder() {
    static std::string folder;
    return folder;
}

// Decoded files, kept because the status bar loads and destroys its icons on every paint.
std::map<std::string, std::shared_ptr<Surface>>& decoded() {
    static std::map<std::string, std::shared_ptr<Surface>> cache;
    return cache;
}

// Follows the link to the running executable: /opt/vux/vux gives /opt/vux/images. Empty when the
// link can't be read or there is no such directory, so that imageFolder() goes on to its next
// choice.
std::string besideProgram() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    auto dir = exe.parent_path() / "images";
    return std::filesystem::is_directory(dir, ec) ? dir.string() : std::string();
}

// The caller holds drawingLock(), since the cache has no lock of its own. Failures are not cached,
// so a file that turns up later is found by the next call.
std::shared_ptr<Surface> decode(const std::string& path) {
    auto& cache = decoded();
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    // Cairo reports a failed load through an error surface, not a null pointer, so this branch has
    // a surface to destroy too.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(s) <= 0) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    auto surface = std::make_shared<Surface>(s);
    cache[path] = surface;
    return surface;
}

// A private copy in the given format, scaled when a size is asked for.
std::shared_ptr<Surface> copyOf(const Surface& source, cairo_format_t format, int width, int height) {
    // Each side falls back on its own: a 16x16 source asked for at width 32 and height 0 becomes
    // 32x16, not 32x32.
    int w = width > 0 ? width : source.width();
    int h = height > 0 ? height : source.height();
    cairo_surface_t* s = cairo_image_surface_create(format, w, h);
    cairo_t* cr = cairo_create(s);
    if (format == CAIRO_FORMAT_RGB24) {
        // Bitmaps have no transparency: what a picture leaves open shows white.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    // The scale has to be in place before the source is set, because cairo fixes a pattern to the
    // coordinates in force at that moment. From 16 to 32 pixels the factor is 2.
    cairo_scale(cr, static_cast<double>(w) / source.width(), static_cast<double>(h) / source.height());
    cairo_set_source_surface(cr, source.surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return std::make_shared<Surface>(s);
}

}  // namespace

void setImageFolder(const std::string& path) {
    std::lock_guard guard(drawingLock());
    chosenFolder() = path;
    // Pictures are read again from disk after this, even when the same folder is set a second
    // time.
    decoded().clear();
}

// The first that applies wins: the folder set by the program, a non-empty VUX_IMAGES, the
// directory beside the executable, then the fallback fixed at build time.
std::string imageFolder() {
    std::lock_guard guard(drawingLock());
    if (!chosenFolder().empty()) return chosenFolder();
    if (const char* env = std::getenv("VUX_IMAGES"); env && *env) return env;
    std::string beside = besideProgram();
    if (!beside.empty()) return beside;
#ifdef VUX_BUILD_IMAGE_DIR
    return VUX_BUILD_IMAGE_DIR;
#else
    return "images";
#endif
}

}  // namespace vux::gdi

using namespace vux::gdi;

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT flags) {
    // Only resource ids name pictures; a string name has no file.
    if (!name || !IS_INTRESOURCE(name)) return nullptr;
    if (type != IMAGE_ICON && type != IMAGE_BITMAP) return nullptr;
    // Zero is allowed and means the picture's own size. The limit is on the size asked for, not on
    // the size of the file's picture.
    if (width < 0 || height < 0 || width > 1024 || height > 1024) return nullptr;
    int id = static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
    std::lock_guard guard(drawingLock());
    std::string file = imageFolder() + (type == IMAGE_ICON ? "/icon_" : "/bitmap_") + std::to_string(id) + ".png";
    auto source = decode(file);
    if (!source) return nullptr;
    if (type == IMAGE_ICON) {
        // An icon at its own size shares the cached surface, so nothing may draw into an icon's
        // pixels. For a 16x16 file, 0x0 and 16x16 share it, while 32x32 gets a scaled copy.
        bool ownSize = (width == 0 || width == source->width()) && (height == 0 || height == source->height());
        auto pixels = ownSize ? source : copyOf(*source, CAIRO_FORMAT_ARGB32, width, height);
        return iconFromSurface(pixels, id);
    }
    // A bitmap is copied even at its own size, because a program can draw into it and would
    // otherwise change the cached picture.
    return bitmapFromSurface(copyOf(*source, CAIRO_FORMAT_RGB24, width, height), id);
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    return static_cast<HICON>(LoadImageW(instance, name, IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
}

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
    return static_cast<HBITMAP>(LoadImageW(instance, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

BOOL DestroyIcon(HICON icon) {
    // The kind is checked first so that a handle to some other object is not removed through this
    // call.
    if (!find<Icon>(icon, ObjectKind::Icon)) return FALSE;
    return removeObject(icon) ? TRUE : FALSE;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flicker, UINT flags) {
    auto found = find<Icon>(icon, ObjectKind::Icon);
    if (!found || !findDC(hdc)) return FALSE;
    int w = width > 0 ? width : found->pixels->width();
    int h = height > 0 ? height : found->pixels->height();
    cairo_t* cr = beginDrawing(hdc);
    if (!cr) return FALSE;
    // Moving comes before scaling, so x and y stay in the context's units and are not multiplied
    // by the icon's scale.
    cairo_translate(cr, x, y);
    cairo_scale(cr, static_cast<double>(w) / found->pixels->width(), static_cast<double>(h) / found->pixels->height());
    cairo_set_source_surface(cr, found->pixels->surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    endDrawing(hdc, cr);
    PaintRecord record;
    record.kind = PaintRecord::Kind::Icon;
    record.rect = RECT{x, y, x + w, y + h};
    record.resourceId = found->resourceId;
    logPaint(hdc, record);
    return TRUE;
}
