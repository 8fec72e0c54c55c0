// Window classes, windows and their procedures.
#include <algorithm>
#include <cstring>

#include "platform/user/user_state.h"

namespace platform::detail {

// Registers window classes, creates and destroys windows, and calls their procedures. ui() and
// queue() hand out the shared state, and handles are turned into Window pointers through
// findWindow. CreateWindowExW enters the window in every table before it sends WM_NCCREATE and
// WM_CREATE, so the procedure can already use its handle; DestroyWindow sends its messages first
// and clears the tables last. A Window pointer holds only until that window is destroyed, which
// any message may cause, so handles are looked up again after a send. The live-window set is
// changed under the queue's lock, the UI tables without one.
UiState& ui() {
    static UiState* state = new UiState();
    return *state;
}

// The language builds a function-local static once even if several threads make the first call
// together, which matters because threads that post messages need the queue.
MessageQueue& queue() {
    static MessageQueue* q = new MessageQueue();
    return *q;
}

// Still finds a window that is being destroyed, so it can receive its last messages; IsWindow is
// the test that leaves those out. The map holds each Window through a unique_ptr, so adding other
// windows does not move it.
Window* findWindow(HWND handle) {
    auto& windows = ui().windows;
    auto it = windows.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == windows.end() ? nullptr : it->second.get();
}

std::u16string toU16(LPCWSTR text) {
    if (text == nullptr) return {};
    std::u16string s;
    while (*text != 0) s.push_back(*text++);
    return s;
}

bool isChild(const Window* w) { return w != nullptr && w->parent != nullptr; }

HWND topLevelOf(HWND handle) {
    Window* w = findWindow(handle);
    while (w != nullptr && w->parent != nullptr) w = findWindow(w->parent);
    return w != nullptr ? w->handle : nullptr;
}

// A window counts as its own descendant.
bool isDescendant(HWND ancestor, HWND handle) {
    for (Window* w = findWindow(handle); w != nullptr; w = findWindow(w->parent)) {
        if (w->handle == ancestor) return true;
    }
    return false;
}

}  // namespace platform::detail

using namespace platform::detail;

namespace {

// A class name may also be an atom (a small integer cast to a pointer).
std::u16string className(LPCWSTR name) {
    // Values below 0x10000 are taken as atoms and not read as pointers: atom 5 becomes "#"
    // followed by the unit 5. A null name gives an empty string, which RegisterClassW refuses.
    auto value = reinterpret_cast<std::uintptr_t>(name);
    if (value != 0 && value < 0x10000) {
        return u"#" + std::u16string(1, static_cast<char16_t>(value));
    }
    return toU16(name);
}

// The index is a byte offset that must fall on a slot boundary: with 8-byte slots, 8 gives slot 1,
// while 4, a negative index or one past the end gives null.
LONG_PTR* extraSlot(Window* w, int index) {
    if (index < 0 || index % static_cast<int>(sizeof(LONG_PTR)) != 0) return nullptr;
    std::size_t slot = static_cast<std::size_t>(index) / sizeof(LONG_PTR);
    if (slot >= w->extra.size()) return nullptr;
    return &w->extra[slot];
}

}  // namespace

WORD RegisterClassW(const WNDCLASSW* windowClass) {
    if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr) return 0;
    std::u16string name = className(windowClass->lpszClassName);
    if (name.empty() || ui().classes.count(name) != 0) return 0;
    WindowClass c;
    c.name = name;
    c.procedure = windowClass->lpfnWndProc;
    c.style = windowClass->style;
    // A negative count becomes 0, because it is later cast to an unsigned size when a window's
    // extra storage is allocated.
    c.windowExtra = std::max(0, windowClass->cbWndExtra);
    c.instance = windowClass->hInstance;
    c.background = windowClass->hbrBackground;
    ui().classes.emplace(name, c);
    return static_cast<WORD>(0xC000 + ui().classes.size());
}

// Windows already made from the class keep working, as each copied the procedure and class name
// when it was created.
BOOL UnregisterClassW(LPCWSTR name, HINSTANCE) { return ui().classes.erase(className(name)) != 0 ? TRUE : FALSE; }

BOOL GetClassInfoW(HINSTANCE, LPCWSTR name, WNDCLASSW* out) {
    auto it = ui().classes.find(className(name));
    if (it == ui().classes.end()) return FALSE;
    // With a null out the call only tells whether the class exists. The name handed back is the
    // caller's own pointer.
    if (out != nullptr) {
        *out = WNDCLASSW{};
        out->style = it->second.style;
        out->lpfnWndProc = it->second.procedure;
        out->cbWndExtra = it->second.windowExtra;
        out->hInstance = it->second.instance;
        out->hbrBackground = it->second.background;
        out->lpszClassName = name;
    }
    return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR classNameIn, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    // An unknown class or parent is refused before any table changes, so there is nothing to undo.
    auto cls = ui().classes.find(className(classNameIn));
    if (cls == ui().classes.end()) return nullptr;
    if (parent != nullptr && findWindow(parent) == nullptr) return nullptr;

    // A window with a parent is its child unless it is a pop-up, which the parent's top-level
    // window then owns: it stays a top-level window of its own.
    bool child = parent != nullptr && (style & WS_POPUP) == 0;
    auto window = std::make_unique<Window>();
    HWND handle = reinterpret_cast<HWND>(ui().nextHandle);
    // Steps of 4 keep bit 0 clear, which SetForegroundWindow relies on when it strips that bit.
    ui().nextHandle += 4;
    window->handle = handle;
    window->className = cls->second.name;
    window->text = toU16(windowName);
    window->procedure = cls->second.procedure;
    window->parent = child ? parent : nullptr;
    // Ownership goes to a top-level window even when the caller passes one of its controls as
    // parent. A null parent leaves the owner null.
    window->owner = child ? nullptr : topLevelOf(parent);
    // WS_CHILD is made to agree with how the window is linked, whatever the caller passed.
    window->style = child ? (style | WS_CHILD) : (style & ~WS_CHILD);
    window->exStyle = exStyle;
    // For a child the menu argument carries its control id.
    window->id = child ? static_cast<LONG>(reinterpret_cast<std::intptr_t>(menu)) : 0;
    window->instance = instance;
    // Rounds the extra bytes up to whole slots: with 8-byte slots, 12 bytes give (12 + 7) / 8 = 2.
    window->extra.assign((static_cast<std::size_t>(cls->second.windowExtra) + sizeof(LONG_PTR) - 1) / sizeof(LONG_PTR), 0);
    // The defaults must be filled in before the rect is computed, as CW_USEDEFAULT is a marker and
    // not a coordinate.
    if (x == CW_USEDEFAULT) x = 0;
    if (y == CW_USEDEFAULT) y = 0;
    if (width == CW_USEDEFAULT) width = 240;
    if (height == CW_USEDEFAULT) height = 320;
    window->rect = RECT{x, y, x + width, y + height};
    window->visible = (style & WS_VISIBLE) != 0;
    window->enabled = (style & WS_DISABLED) == 0;
    // The map owns the window from here on and the local pointer is empty, so the code below goes
    // by handle.
    ui().windows.emplace(reinterpret_cast<std::uintptr_t>(handle), std::move(window));
    if (child) {
        findWindow(parent)->children.push_back(handle);
    } else {
        ui().zOrder.push_back(handle);
    }
    {
        std::lock_guard<std::mutex> guard(queue().lock);
        queue().liveWindows.insert(reinterpret_cast<std::uintptr_t>(handle));
    }

    // The procedure sees the caller's style and the resolved position and size. The structure
    // lives on this stack frame, so its address is good only during the two sends.
    CREATESTRUCTW create{};
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cx = width;
    create.cy = height;
    create.x = x;
    create.y = y;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = classNameIn;
    create.dwExStyle = exStyle;
    // Only the answer to WM_CREATE decides: procedures that answer 0 to everything they do
    // not know (WM_NCCREATE included) still get their window.
    SendMessageW(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create));
    if (findWindow(handle) == nullptr) return nullptr;
    // An answer of -1 refuses the window; DestroyWindow then takes it out of the tables, sending
    // WM_DESTROY and WM_NCDESTROY on the way.
    if (SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (!IsWindow(handle)) return nullptr;
    // A top-level window made visible comes forward, as ShowWindow would bring it.
    if (!child && (style & WS_VISIBLE) != 0) SetForegroundWindow(handle);
    return handle;
}

BOOL DestroyWindow(HWND handle) {
    Window* w = findWindow(handle);
    if (w == nullptr || w->destroying) return FALSE;
    // Set before anything else, so a handler that calls DestroyWindow again gets FALSE instead of
    // starting a second teardown.
    w->destroying = true;
    // Owned windows (pop-ups, dialogs) go with their owner.
    std::vector<HWND> owned;
    // Handles are collected first because each nested DestroyWindow erases entries from the map
    // being walked.
    for (auto& entry : ui().windows) {
        if (entry.second->owner == handle && !entry.second->destroying) owned.push_back(entry.second->handle);
    }
    for (HWND o : owned) DestroyWindow(o);
    SendMessageW(handle, WM_DESTROY, 0, 0);
    // Children go after their parent has heard of its own end, as on the platform.
    w = findWindow(handle);
    // A copy, since each child removes itself from its parent's list as it goes. Taken after
    // WM_DESTROY, so it includes changes the handler made.
    std::vector<HWND> children = w != nullptr ? w->children : std::vector<HWND>{};
    for (HWND child : children) DestroyWindow(child);
    SendMessageW(handle, WM_NCDESTROY, 0, 0);
    // Comes after the last message to the window, so timers its handlers set on the way out are
    // covered too.
    dropWindowTimers(handle);
    w = findWindow(handle);
    if (w == nullptr) return TRUE;
    if (Window* parent = findWindow(w->parent)) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
    }
    {
        std::lock_guard<std::mutex> guard(queue().lock);
        queue().liveWindows.erase(reinterpret_cast<std::uintptr_t>(handle));
    }
    // The z-order, modal list, focus and foreground let go of the handle before the map entry
    // goes, because erasing that entry frees the Window.
    forgetWindow(handle);
    ui().windows.erase(reinterpret_cast<std::uintptr_t>(handle));
    return TRUE;
}

BOOL IsWindow(HWND handle) {
    Window* w = findWindow(handle);
    return w != nullptr && !w->destroying ? TRUE : FALSE;
}

// A top-level window gives its owner here, so a null result means it has neither parent nor owner,
// or the handle is unknown.
HWND GetParent(HWND handle) {
    Window* w = findWindow(handle);
    if (w == nullptr) return nullptr;
    return w->parent != nullptr ? w->parent : w->owner;
}

LONG_PTR GetWindowLongPtrW(HWND handle, int index) {
    Window* w = findWindow(handle);
    if (w == nullptr) return 0;
    switch (index) {
        case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->procedure);
        case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
        case GWL_ID: return w->id;
        case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
        case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
        case GWL_USERDATA: return w->userData;
        default: {
            // The dialog indices are tested before the extra storage, so in a dialog they win over
            // a slot at the same offset; in other windows they are plain offsets.
            if (w->isDialog && index == DWL_MSGRESULT) return w->dialogResultSlot;
            if (w->isDialog && index == DWL_DLGPROC) return reinterpret_cast<LONG_PTR>(w->dialogProcedure);
            if (w->isDialog && index == DWL_USER) return w->dialogUser;
            LONG_PTR* slot = extraSlot(w, index);
            return slot != nullptr ? *slot : 0;
        }
    }
}

LONG_PTR SetWindowLongPtrW(HWND handle, int index, LONG_PTR value) {
    Window* w = findWindow(handle);
    if (w == nullptr) return 0;
    LONG_PTR previous = GetWindowLongPtrW(handle, index);
    switch (index) {
        case GWL_WNDPROC:
            // A zero value is ignored, because SendMessageW would answer 0 to everything for a
            // window without a procedure.
            if (value != 0) w->procedure = reinterpret_cast<WNDPROC>(value);
            break;
        case GWL_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
        case GWL_ID: w->id = static_cast<LONG>(value); break;
        case GWL_STYLE:
            w->style = static_cast<DWORD>(value);
            // The flags follow the new style bits so the two agree. Unlike ShowWindow and
            // EnableWindow, this sends no message and does not raise the window.
            w->visible = (w->style & WS_VISIBLE) != 0;
            w->enabled = (w->style & WS_DISABLED) == 0;
            w->invalid = true;
            break;
        case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
        case GWL_USERDATA: w->userData = value; break;
        default: {
            if (w->isDialog && index == DWL_MSGRESULT) { w->dialogResultSlot = value; break; }
            if (w->isDialog && index == DWL_DLGPROC) { w->dialogProcedure = reinterpret_cast<DLGPROC>(value); break; }
            if (w->isDialog && index == DWL_USER) { w->dialogUser = value; break; }
            LONG_PTR* slot = extraSlot(w, index);
            // An index outside the extra storage stores nothing and returns 0, which looks the
            // same as a previous value of 0.
            if (slot == nullptr) return 0;
            *slot = value;
        }
    }
    return previous;
}

LONG GetWindowLongW(HWND handle, int index) { return static_cast<LONG>(GetWindowLongPtrW(handle, index)); }

LONG SetWindowLongW(HWND handle, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtrW(handle, index, value));
}

// The pointer refers to the Window's own string and is good only while that window exists.
LPCWSTR GetWindowClassName(HWND handle) {
    Window* w = findWindow(handle);
    return w != nullptr ? w->className.c_str() : nullptr;
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    return procedure != nullptr ? procedure(handle, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = findWindow(handle);
    if (w == nullptr) return 0;
    switch (message) {
        case WM_NCCREATE: return TRUE;
        case WM_SETTEXT:
            w->text = toU16(reinterpret_cast<LPCWSTR>(lParam));
            return TRUE;
        case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<WCHAR*>(lParam);
            auto capacity = static_cast<std::size_t>(wParam);
            if (buffer == nullptr || capacity == 0) return 0;
            // The capacity includes the closing NUL: "Hello" with room for 5 copies 4 units, adds
            // the NUL and returns 4.
            std::size_t n = std::min(capacity - 1, w->text.size());
            std::memcpy(buffer, w->text.data(), n * sizeof(WCHAR));
            buffer[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_CLOSE: DestroyWindow(handle); return 0;
        default: return 0;
    }
}

BOOL SetWindowTextW(HWND handle, LPCWSTR text) {
    if (findWindow(handle) == nullptr) return FALSE;
    static const WCHAR empty[1] = {0};
    // The text changes only if the window's procedure handles WM_SETTEXT or passes it to
    // DefWindowProcW; a procedure that answers 0 makes this return FALSE.
    return SendMessageW(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : empty)) != 0 ? TRUE : FALSE;
}

int GetWindowTextW(HWND handle, LPWSTR buffer, int maxUnits) {
    if (buffer == nullptr || maxUnits <= 0) return 0;
    // Ended up front, so the caller has a valid empty string even if the procedure ignores
    // WM_GETTEXT.
    buffer[0] = 0;
    return static_cast<int>(SendMessageW(handle, WM_GETTEXT, static_cast<WPARAM>(maxUnits), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND handle) { return static_cast<int>(SendMessageW(handle, WM_GETTEXTLENGTH, 0, 0)); }

// Calls the procedure directly on the calling thread, without the message queue. The procedure may
// destroy the window, so the Window pointer is not touched after the call.
LRESULT SendMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = findWindow(handle);
    if (w == nullptr || w->procedure == nullptr) return 0;
    return w->procedure(handle, message, wParam, lParam);
}
