// Menu bar resources: encoding the soft keys and their menus, and decoding them with checks.
#include "platform/resource/resource.h"

#include <cstring>

namespace vux::resource {

namespace {

// Soft keys are depth 1, so depth 8 is the deepest accepted. This also bounds the recursion in
// Reader::read.
constexpr std::size_t kMaxDepth = 8;
constexpr std::size_t kMaxSoftKeys = 2;

// Writes a parent before its children, depth first, with childCount as the only link. "File"
// holding "Open" and "Exit", then "Help", gives File(2), Open, Exit, Help(0).
void flatten(const MenuNode& node, std::vector<MenuBarItem>& items, std::u16string& texts) {
    MenuBarItem item{};
    // A node with children is marked as a popup whatever its own flags say, because the decoder
    // refuses children on any other item.
    item.flags = node.children.empty() ? node.flags : static_cast<WORD>(node.flags | kMenuItemPopup);
    item.commandId = node.commandId;
    item.childCount = static_cast<WORD>(node.children.size());
    item.textLength = static_cast<WORD>(node.text.size());
    item.textOffset = static_cast<DWORD>(texts.size());  // made absolute once the item count is known
    texts += node.text;
    items.push_back(item);
    for (const MenuNode& child : node.children) flatten(child, items, texts);
}

struct Reader {
    const std::uint8_t* base;
    std::size_t size;
    const std::uint8_t* items;
    std::size_t count;
    std::size_t textStart;
    std::size_t next = 0;
    std::string error;

    bool read(MenuNode& node, std::size_t depth) {
        if (depth > kMaxDepth) return fail("menus are nested too deeply");
        if (next >= count) return fail("a menu claims more items than the menu bar holds");
        MenuBarItem item;
        // Copied instead of read in place, as the resource bytes need not be aligned for
        // MenuBarItem. Each item is used once, in the order flatten wrote them.
        std::memcpy(&item, items + sizeof(MenuBarItem) * next++, sizeof item);
        // Summed in 64 bits: offset 0xFFFFFFFE plus 4 bytes would wrap to 2 in 32 bits and pass
        // the size check.
        const std::uint64_t end = static_cast<std::uint64_t>(item.textOffset) + item.textLength * 2ull;
        // The text may not reach back into the header or items. An empty text placed exactly at
        // the end is accepted.
        if (item.textOffset < textStart || end > size || item.textOffset % 2 != 0)
            return fail("a menu item's text lies outside the menu bar");
        node.text.resize(item.textLength);
        if (item.textLength != 0) std::memcpy(node.text.data(), base + item.textOffset, item.textLength * 2u);
        node.commandId = item.commandId;
        node.flags = item.flags;
        node.children.clear();
        const bool popup = (item.flags & kMenuItemPopup) != 0;
        if (!popup && item.childCount != 0) return fail("a menu item that is not a popup has items");
        for (WORD i = 0; i < item.childCount; ++i) {
            node.children.emplace_back();
            // The reference to the new child stays valid during the call, since this node's list
            // grows again only after it returns.
            if (!read(node.children.back(), depth + 1)) return false;
        }
        return true;
    }

    bool fail(const char* why) {
        error = why;
        return false;
    }
};

}  // namespace

std::vector<std::uint8_t> encodeMenuBar(const std::vector<MenuNode>& softKeys) {
    std::vector<MenuBarItem> items;
    std::u16string texts;
    for (const MenuNode& key : softKeys) flatten(key, items, texts);

    const std::size_t textStart = sizeof(MenuBarHeader) + items.size() * sizeof(MenuBarItem);
    // Turns units into bytes from the start of the resource: a text that follows the 4 units of
    // "File" lands at textStart + 8.
    for (MenuBarItem& item : items) item.textOffset = static_cast<DWORD>(textStart + item.textOffset * 2);
    MenuBarHeader header{kMenuBarMagic, static_cast<WORD>(items.size()), static_cast<WORD>(softKeys.size())};

    std::vector<std::uint8_t> out(textStart + texts.size() * 2);
    // Header and items are copied as they lie in memory, so they carry the machine's byte order
    // and struct layout; the decoder copies them back the same way.
    std::memcpy(out.data(), &header, sizeof header);
    if (!items.empty()) std::memcpy(out.data() + sizeof header, items.data(), items.size() * sizeof(MenuBarItem));
    if (!texts.empty()) std::memcpy(out.data() + textStart, texts.data(), texts.size() * 2);
    // Rounds up to a multiple of 4 with zero bytes: 46 becomes 48, and 48 stays.
    out.resize((out.size() + 3) / 4 * 4, 0);
    return out;
}

bool decodeMenuBar(const void* data, std::size_t size, std::vector<MenuNode>& softKeys, std::string& error) {
    softKeys.clear();
    MenuBarHeader header{};
    if (data == nullptr || size < sizeof header) {
        error = "the menu bar is too short";
        return false;
    }
    std::memcpy(&header, data, sizeof header);
    if (header.magic != kMenuBarMagic) {
        error = "the resource is not a menu bar";
        return false;
    }
    if (header.topLevelCount > kMaxSoftKeys) {
        error = "a menu bar has at most two soft keys";
        return false;
    }
    const std::size_t textStart = sizeof header + header.itemCount * sizeof(MenuBarItem);
    // Must hold before the Reader is made, because read() checks only the item index, not whether
    // the item table fits in the data.
    if (textStart > size) {
        error = "the menu bar's items run past its end";
        return false;
    }
    const auto* base = static_cast<const std::uint8_t*>(data);
    // Values follow the order of Reader's members, so a member added or moved there must be
    // matched here.
    Reader reader{base, size, base + sizeof header, header.itemCount, textStart, 0, {}};
    for (WORD i = 0; i < header.topLevelCount; ++i) {
        softKeys.emplace_back();
        if (!reader.read(softKeys.back(), 1)) {
            error = reader.error;
            softKeys.clear();
            return false;
        }
    }
    // Each item must be reached from a soft key. With 3 items and one soft key that claims 1
    // child, only 2 are read and the resource is refused.
    if (reader.next != reader.count) {
        error = "the menu bar holds items that belong to no menu";
        softKeys.clear();
        return false;
    }
    return true;
}

}  // namespace vux::resource
