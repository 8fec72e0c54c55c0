// What the shell's sources share about soft-key bars.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace platform::shell {

struct SoftKey {
    std::u16string text;
    UINT commandId = 0;
    HMENU popup = nullptr;  // null for a command key
    bool grayed = false;
};

struct MenuBar {
    HWND window = nullptr;
    HWND owner = nullptr;
    std::vector<SoftKey> keys;  // at most two, left first
    UINT backFlags = 0;         // SHMBOF_ bits set for VK_ESCAPE
};

// The bar of the foreground window (or of the window that owns it), or null.
MenuBar* foregroundBar();
MenuBar* barOf(HWND owner);
// Asks the bar to open soft key index's popup when the loop next runs.
bool postOpenSoftKey(MenuBar* bar, std::size_t index);

}  // namespace platform::shell

#include <functional>
namespace platform::shell {
// The shell's key filter for platform::setKeyFilter.
std::function<bool(UINT message, UINT virtualKey)> keyFilter();
}  // namespace platform::shell
