// What the automation interface reads of the window manager: the top-level windows in
// z-order and the resource template a dialog was made from.
#pragma once

#include <vector>

#include "platform/types.h"

namespace platform {

// Every top-level window, bottom first.
std::vector<HWND> topLevelWindows();
// The resource template id of a dialog made from a library's template, else 0.
int dialogTemplateId(HWND window);

}  // namespace platform
