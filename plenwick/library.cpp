/*
 * Turns the string, menu bar and dialog tables into entries of a resource builder. Strings go in
 * as text, while bars and dialogs are first encoded to bytes. Writing the finished library out is
 * left to the caller.
 */
#include "plenwick/plenwick.h"

namespace vux::plenwick {

// Dialogs cover the client area under the title strip and above the soft-key bar; they are
// made full screen when they open.
std::vector<std::uint8_t> encodeDialog(const DialogEntry& dialog) {
    resource::DialogTemplate t;
    t.style = dialog.style;
    t.width = 240;
    t.height = 260;
    // Items keep the table's order, which the dialog manager follows when Tab moves the focus.
    for (const ControlEntry& c : dialog.controls) {
        resource::DialogItem item;
        item.style = c.style;
        item.x = c.x;
        item.y = c.y;
        item.width = c.width;
        item.height = c.height;
        item.id = c.id;
        item.className = c.className;
        item.text = c.text;
        t.items.push_back(std::move(item));
    }
    return resource::encodeDialogTemplate(t);
}

// Stops at the first entry the builder refuses, with its kind and id in error; entries added
// before it are not taken out again.
bool addContents(resource::Builder& builder, std::string& error,
                 const std::function<bool(std::uint32_t type, std::uint32_t id)>& keep) {
    // The empty test must come first, since calling an empty std::function throws; without a
    // filter every entry is kept.
    auto kept = [&](std::uint32_t type, std::uint32_t id) { return !keep || keep(type, id); };
    for (const StringEntry& s : strings()) {
        if (!kept(kResourceTypeString, s.id)) continue;
        if (!builder.addString(s.id, s.text)) {
            error = "string " + std::to_string(s.id) + " is defined twice";
            return false;
        }
    }
    for (const MenuBarEntry& bar : menuBars()) {
        if (!kept(kResourceTypeMenuBar, bar.id)) continue;
        if (!builder.add(kResourceTypeMenuBar, bar.id, resource::encodeMenuBar(bar.softKeys))) {
            error = "menu bar " + std::to_string(bar.id) + " is defined twice";
            return false;
        }
    }
    for (const DialogEntry& dialog : dialogs()) {
        if (!kept(kResourceTypeDialog, dialog.id)) continue;
        if (!builder.add(kResourceTypeDialog, dialog.id, encodeDialog(dialog))) {
            error = "dialog template " + std::to_string(dialog.id) + " is defined twice";
            return false;
        }
    }
    return true;
}

}  // namespace vux::plenwick
