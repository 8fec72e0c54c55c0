// The window manager's lists, read for the automation interface.
#include "platform/user/window_list.h"

#include "platform/user/user_state.h"

namespace platform {

std::vector<HWND> topLevelWindows() {
    std::vector<HWND> out;
    for (HWND handle : detail::ui().zOrder) {
        if (detail::findWindow(handle) != nullptr) out.push_back(handle);
    }
    return out;
}

int dialogTemplateId(HWND window) {
    detail::Window* w = detail::findWindow(window);
    return w == nullptr ? 0 : w->templateId;
}

}  // namespace platform
