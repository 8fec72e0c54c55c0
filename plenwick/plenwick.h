// The contents of the resource library Plenwick: every string, menu bar and dialog template
// the program shows, written as readable tables, and the step that turns them into the
// library file the program loads by the name "Plenwick.dll".
//
// String ids and command ids are separate namespaces: several numbers are both a string and
// a command (40233 is the type name "Invisible" and the custom status dialog's Done).
#pragma once

#include "platform/resource/resource.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vux::plenwick {

struct StringEntry {
    std::uint32_t id;
    std::u16string_view text;
};

struct MenuBarEntry {
    WORD id;
    std::vector<resource::MenuNode> softKeys;
};

// One control of a dialog template, in pixels of the dialog's client area.
struct ControlEntry {
    std::u16string_view className;
    WORD id;
    std::u16string_view text;
    DWORD style;
    short x;
    short y;
    short width;
    short height;
};

struct DialogEntry {
    WORD id;
    DWORD style;
    std::vector<ControlEntry> controls;
};

const std::vector<StringEntry>& strings();
const std::vector<MenuBarEntry>& menuBars();
const std::vector<DialogEntry>& dialogs();

// The bytes of one dialog template in the form the dialog manager reads.
std::vector<std::uint8_t> encodeDialog(const DialogEntry& dialog);

// Adds every resource to the builder, or those that keep accepts (by type and id), so a test
// can make a copy that lacks one; false with error when an id is held twice.
bool addContents(resource::Builder& builder, std::string& error,
                 const std::function<bool(std::uint32_t type, std::uint32_t id)>& keep = {});

}  // namespace vux::plenwick
