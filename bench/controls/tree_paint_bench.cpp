// The contact tree: inserting 1,000 and 5,000 contacts, then painting the screen with it.
//
//   bench_tree_paint       exit status 1 when painting the 1,000-item tree takes a frame
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/controls/tree_view.h"
#include "platform/gdi/gdi.h"

namespace {

// Stands in for the window around the tree. The handle is just a number, messages to other windows
// are answered with 0, and invalidate() counts the requests without painting, so the paint calls
// in main() are the explicit ones.
class BenchHost : public vux::controls::ControlHost {
public:
    HWND window() const override { return reinterpret_cast<HWND>(0xB000); }
    UINT controlId() const override { return 40054; }
    DWORD style() const override { return 0x50000008; }
    bool focused() const override { return true; }
    RECT clientRect() const override { return RECT{0, 0, 240, 280}; }
    LRESULT sendToParent(UINT, WPARAM, LPARAM) override { return 0; }
    void invalidate() override { ++invalidations; }
    LRESULT sendTo(HWND, UINT, WPARAM, LPARAM) override { return 0; }
    int invalidations = 0;
};

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main() {
    const char* dir = std::getenv("VUX_BINARY_DIR");
    if (dir) vux::gdi::setImageFolder(std::string(dir) + "/images");
    HIMAGELIST images = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR24, 63, 8);
    for (int id = 230; id <= 276; ++id) {
        HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(id));
        ImageList_AddIcon(images, icon);
        // The image list keeps its own copy of the picture, so the icon can go at once.
        DestroyIcon(icon);
    }
    int status = 0;
    for (int count : {1000, 5000}) {
        BenchHost host;
        vux::controls::TreeView tree(host);
        LRESULT r = 0;
        tree.handle(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images), r);
        auto t0 = std::chrono::steady_clock::now();
        HTREEITEM group = nullptr;
        for (int i = 0; i < count; ++i) {
            std::u16string name = u"contact ";
            for (char c : std::to_string(i)) name.push_back(static_cast<char16_t>(c));
            TVINSERTSTRUCTW in{};
            // Every hundredth contact becomes a root item and the next 99 become its children: 0
            // is a root, 1 to 99 hang under it, and 100 starts the next group. A count of 1,000
            // gives 10 roots with 99 children each.
            in.hParent = i % 100 == 0 ? TVI_ROOT : group;
            in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
            in.item.pszText = name.data();
            in.item.iImage = in.item.iSelectedImage = 16 + i % 40;
            tree.handle(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in), r);
            if (i % 100 == 0) {
                // The reply to the insertion is the new item's handle. It has to be saved here
                // because the calls that follow reuse r for their own replies.
                group = reinterpret_cast<HTREEITEM>(r);
                tree.handle(TVM_EXPAND, TVE_EXPAND, r, r);
            }
            // After each insertion the first root item is looked up and selected again, so the
            // insertion time includes these queries between insertions. The row builds printed
            // below show how much rebuilding the whole sequence caused.
            tree.handle(TVM_GETNEXTITEM, TVGN_ROOT, 0, r);
            tree.handle(TVM_SELECTITEM, TVGN_CARET, r, r);
        }
        auto t1 = std::chrono::steady_clock::now();
        // The area starts 20 pixels down and is 280 high, matching the height the host reports.
        // Creating the context falls within the first-paint time.
        HDC hdc = vux::gdi::createScreenDC(host.window(), POINT{0, 20}, RECT{0, 20, 240, 300});
        tree.paint(hdc);
        auto t2 = std::chrono::steady_clock::now();
        const int frames = 20;
        // Repeated paints of an unchanged tree are averaged apart from the first one, and it is
        // this average that decides the exit status.
        for (int i = 0; i < frames; ++i) tree.paint(hdc);
        auto t3 = std::chrono::steady_clock::now();
        vux::gdi::releaseDC(hdc);
        double paint = ms(t3 - t2) / frames;
        std::printf("%5d items: inserted in %7.2f ms (%zu row builds), first paint %6.2f ms, paint %6.2f ms\n", count,
                    ms(t1 - t0), tree.rowBuilds(), ms(t2 - t1), paint);
        if (count == 1000 && paint > 16.0) status = 1;
    }
    // Both trees were given this one list, so it is destroyed only after the loop, when neither
    // exists any more.
    ImageList_Destroy(images);
    return status;
}
