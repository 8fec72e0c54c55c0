// Image lists: numbered pictures of one size, drawn through their masks.
#include <map>
#include <mutex>

#include "platform/controls/controls.h"
#include "platform/gdi/gdi_internal.h"

namespace {

// Every picture is stored at the list's own size. With masked unset, ImageList_Add ignores its
// mask argument.
struct ImageList {
    int width = 16;
    int height = 16;
    bool masked = false;
    struct Image {
        std::shared_ptr<vux::gdi::Surface> pixels;  // with alpha
        int resourceId = 0;
    };
    std::vector<Image> images;
};

// Guards the table and nextList, but not the pictures inside a list, so changes to one list must
// not overlap with other calls on it.
std::mutex listsLock;
std::map<std::uintptr_t, std::shared_ptr<ImageList>>& lists() {
    static std::map<std::uintptr_t, std::shared_ptr<ImageList>> all;
    return all;
}
// Handles are counter values, not addresses: 0x7100000, then 0x7100010. A destroyed handle is
// simply no longer found.
std::uintptr_t nextList = 0x7100000;

// The shared pointer keeps the list alive for the caller even if its handle is destroyed
// meanwhile.
std::shared_ptr<ImageList> findList(HIMAGELIST handle) {
    std::lock_guard lock(listsLock);
    auto it = lists().find(reinterpret_cast<std::uintptr_t>(handle));
    return it == lists().end() ? nullptr : it->second;
}

// Cairo clears a new ARGB32 surface, so pixels nobody writes stay transparent.
std::shared_ptr<vux::gdi::Surface> newImage(int w, int h) {
    return std::make_shared<vux::gdi::Surface>(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
    if (cx <= 0 || cy <= 0 || cx > 256 || cy > 256 || initial < 0 || grow < 0) return nullptr;
    auto list = std::make_shared<ImageList>();
    list->width = cx;
    list->height = cy;
    list->masked = (flags & ILC_MASK) != 0;
    // The initial count only reserves room and is capped at 1024; the list can still grow past it.
    list->images.reserve(static_cast<std::size_t>(std::min(initial, 1024)));
    std::lock_guard lock(listsLock);
    std::uintptr_t value = nextList;
    nextList += 16;
    lists()[value] = list;
    return reinterpret_cast<HIMAGELIST>(value);
}

BOOL ImageList_Destroy(HIMAGELIST handle) {
    std::lock_guard lock(listsLock);
    return lists().erase(reinterpret_cast<std::uintptr_t>(handle)) ? TRUE : FALSE;
}

int ImageList_GetImageCount(HIMAGELIST handle) {
    auto list = findList(handle);
    return list ? static_cast<int>(list->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST handle, int* cx, int* cy) {
    auto list = findList(handle);
    if (!list || !cx || !cy) return FALSE;
    *cx = list->width;
    *cy = list->height;
    return TRUE;
}

// Cuts the bitmap into pictures of the list's width and folds the mask into their alpha, so
// drawing needs no mask later. Returns the index of the first new picture, or -1 with nothing
// added.
int ImageList_Add(HIMAGELIST handle, HBITMAP image, HBITMAP mask) {
    auto list = findList(handle);
    auto pixels = vux::gdi::surfaceOfBitmap(image);
    if (!list || !pixels) return -1;
    auto maskPixels = list->masked ? vux::gdi::surfaceOfBitmap(mask) : nullptr;
    // A masked list accepts a null mask, but a mask handle without a surface is refused.
    if (list->masked && mask && !maskPixels) return -1;
    // A bitmap wider than one image holds several side by side.
    int count = pixels->width() / list->width;
    // Leftover columns are dropped: 70 pixels at a width of 16 make 4 pictures and leave 6 columns
    // unused. Rows below the list's height are ignored too.
    if (count <= 0 || pixels->height() < list->height) return -1;
    int first = static_cast<int>(list->images.size());
    // Pending cairo drawing must reach memory before the pixels are read directly.
    cairo_surface_flush(pixels->surface);
    if (maskPixels) cairo_surface_flush(maskPixels->surface);
    for (int k = 0; k < count; ++k) {
        auto out = newImage(list->width, list->height);
        unsigned char* dst = cairo_image_surface_get_data(out->surface);
        int dstStride = cairo_image_surface_get_stride(out->surface);
        const unsigned char* src = cairo_image_surface_get_data(pixels->surface);
        int srcStride = cairo_image_surface_get_stride(pixels->surface);
        const unsigned char* msk = maskPixels ? cairo_image_surface_get_data(maskPixels->surface) : nullptr;
        int mskStride = maskPixels ? cairo_image_surface_get_stride(maskPixels->surface) : 0;
        for (int y = 0; y < list->height; ++y)
            for (int x = 0; x < list->width; ++x) {
                // Column in the whole strip: picture 2, x 3 at a width of 16 reads column 35.
                int sx = k * list->width + x;
                // The source's top byte is dropped; opacity comes from the mask alone.
                std::uint32_t p = reinterpret_cast<const std::uint32_t*>(src + y * srcStride)[sx] & 0xFFFFFF;
                bool transparent = false;
                // The mask is white where the background shows through.
                if (msk && sx < maskPixels->width() && y < maskPixels->height())
                    transparent = (reinterpret_cast<const std::uint32_t*>(msk + y * mskStride)[sx] & 0xFFFFFF) > 0x808080;
                // Cairo expects premultiplied colour, so a transparent pixel must be all zero,
                // while an opaque one keeps its colour unchanged. Pixels outside a smaller mask
                // count as opaque.
                reinterpret_cast<std::uint32_t*>(dst + y * dstStride)[x] = transparent ? 0u : (0xFF000000u | p);
            }
        // Tells cairo that the pixels were changed without its drawing calls.
        cairo_surface_mark_dirty(out->surface);
        list->images.push_back({out, vux::gdi::resourceIdOf(vux::gdi::asObject(image))});
    }
    return first;
}

// Index -1 appends; an existing index swaps that picture in place, leaving the others' numbers
// alone. The icon is stretched to the list's size, so a 32 pixel icon in a 16 pixel list is scaled
// by 0.5.
int ImageList_ReplaceIcon(HIMAGELIST handle, int index, HICON icon) {
    auto list = findList(handle);
    auto pixels = vux::gdi::surfaceOfIcon(icon);
    if (!list || !pixels) return -1;
    if (index < -1 || index >= static_cast<int>(list->images.size())) return -1;
    auto out = newImage(list->width, list->height);
    cairo_t* cr = cairo_create(out->surface);
    cairo_scale(cr, static_cast<double>(list->width) / pixels->width(), static_cast<double>(list->height) / pixels->height());
    cairo_set_source_surface(cr, pixels->surface, 0, 0);
    // Nearest takes whole source pixels, so scaling blends no colours and leaves no
    // half-transparent edges of its own.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out->surface);
    ImageList::Image image{out, vux::gdi::resourceIdOf(vux::gdi::asObject(icon))};
    if (index == -1) {
        list->images.push_back(image);
        return static_cast<int>(list->images.size()) - 1;
    }
    list->images[static_cast<std::size_t>(index)] = image;
    return index;
}

BOOL ImageList_Draw(HIMAGELIST handle, int index, HDC hdc, int x, int y, UINT style) {
    auto list = findList(handle);
    if (!list || index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
    cairo_t* cr = vux::gdi::beginDrawing(hdc);
    if (!cr) return FALSE;
    // The alpha stored by ImageList_Add or ImageList_ReplaceIcon does the masking here: zero
    // pixels leave the background as it was.
    cairo_set_source_surface(cr, list->images[static_cast<std::size_t>(index)].pixels->surface, x, y);
    cairo_paint(cr);
    vux::gdi::endDrawing(hdc, cr);
    vux::gdi::PaintRecord record;
    record.kind = vux::gdi::PaintRecord::Kind::Icon;
    record.rect = RECT{x, y, x + list->width, y + list->height};
    record.resourceId = list->images[static_cast<std::size_t>(index)].resourceId;
    // Pictures cut from one bitmap share its resource id, so the index tells them apart in the
    // log.
    record.imageIndex = index;
    vux::gdi::logPaint(hdc, record);
    return TRUE;
}
