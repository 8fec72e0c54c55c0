// The tree view control: items with texts and images under a root, expanded and collapsed,
// one selected; arrow keys and taps move the selection and tell the parent.
//
// Item handles are never given out twice in a run, and every call with a dead handle fails
// harmlessly. Inserting many items only marks the control for repainting; the rows on the
// screen are worked out once, when it is painted.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/controls/control.h"

namespace vux::controls {

class TreeView : public Control {
public:
    explicit TreeView(ControlHost& host);
    ~TreeView() override;

    bool handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void paint(HDC hdc) override;

    int rowHeight() const;
    // How many times the visible rows were worked out (tests: not once per insert).
    std::size_t rowBuilds() const { return rowBuilds_; }

    // For the automation interface: the items in order, with their depth.
    struct ItemView {
        HTREEITEM handle;
        std::u16string text;
        int image;
        bool expanded;
        bool selected;
        int depth;
    };
    std::vector<ItemView> items() const;

private:
    struct Item {
        HTREEITEM handle = nullptr;
        Item* parent = nullptr;
        std::vector<Item*> children;
        std::u16string text;
        int image = 0;
        int selectedImage = 0;
        LPARAM param = 0;
        bool expanded = false;
        int childrenFlag = 0;
    };

    Item* find(HTREEITEM handle) const;
    std::vector<Item*>& siblingsOf(Item* item);
    LRESULT insert(const TVINSERTSTRUCTW* insert);
    LRESULT remove(HTREEITEM handle);
    void destroy(Item* item);
    LRESULT nextItem(UINT code, HTREEITEM handle);
    bool select(Item* item, UINT action);
    bool expand(Item* item, UINT code, bool notifyParent);
    bool getItem(TVITEMW* item) const;
    bool setItem(const TVITEMW* item);
    bool itemRect(RECT* rect, bool textOnly);
    bool key(UINT vk);
    void click(int x, int y, bool twice);
    void fillItem(const Item* item, TVITEMW& out) const;
    const std::vector<Item*>& rows();
    int rowOf(const Item* item);
    int depthOf(const Item* item) const;
    int indentOf(const Item* item) const;
    int visibleRows() const;
    void ensureVisible(Item* item);
    void changed();

    std::vector<Item*> roots_;
    std::unordered_map<std::uintptr_t, std::unique_ptr<Item>> items_;
    Item* selected_ = nullptr;
    HIMAGELIST images_ = nullptr;
    std::vector<Item*> rows_;
    bool rowsDirty_ = true;
    std::size_t rowBuilds_ = 0;
    int topRow_ = 0;
};

}  // namespace vux::controls
