// The controls as windows: one window class per kind, whose procedure keeps the control
// object of each window and hands it the window's messages. Subclassing works as usual:
// a replaced procedure calls this one through CallWindowProcW.
#include <memory>
#include <unordered_map>

#include "platform/controls/button.h"
#include "platform/controls/edit_control.h"
#include "platform/controls/html_view.h"
#include "platform/controls/list_box.h"
#include "platform/controls/static_control.h"
#include "platform/controls/status_bar.h"
#include "platform/controls/tree_view.h"
#include "platform/user/user.h"

namespace vux::controls {

namespace {

constexpr const char16_t* kDisplayChildClass = u"VuxHtmlDisplay";

// Reaches a real window for a control. A null hwnd is allowed and gives zeros, false or an empty
// rectangle, which the HTML view's display host relies on until its child window exists.
class WindowHost : public ControlHost {
public:
    explicit WindowHost(HWND window) : hwnd(window) {}
    HWND window() const override { return hwnd; }
    UINT controlId() const override { return hwnd ? static_cast<UINT>(GetDlgCtrlID(hwnd)) : 0; }
    DWORD style() const override { return hwnd ? static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) : 0; }
    bool focused() const override { return hwnd && GetFocus() == hwnd; }
    RECT clientRect() const override {
        RECT r{0, 0, 0, 0};
        if (hwnd) GetClientRect(hwnd, &r);
        return r;
    }
    LRESULT sendToParent(UINT message, WPARAM wParam, LPARAM lParam) override {
        HWND parent = hwnd ? GetParent(hwnd) : nullptr;
        return parent ? SendMessageW(parent, message, wParam, lParam) : 0;
    }
    void invalidate() override {
        if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
    }
    LRESULT sendTo(HWND target, UINT message, WPARAM wParam, LPARAM lParam) override {
        return target ? SendMessageW(target, message, wParam, lParam) : 0;
    }
    HWND hwnd;
};

enum class Kind { Static, Button, Edit, ListBox, Tree, StatusBar, Html, HtmlDisplay };

// What one window owns. Members are destroyed in reverse order, so the control goes before the
// hosts it holds references to.
struct Instance {
    Kind kind;
    std::unique_ptr<WindowHost> host;
    std::unique_ptr<WindowHost> displayHost;  // the HTML view's display child
    std::unique_ptr<Control> control;
    Control* borrowed = nullptr;  // the display child's control lives in its HTML view
    int depth = 0;                // messages being handled now
    bool dead = false;            // destroyed while a message was handled
    Control* get() const { return control ? control.get() : borrowed; }
};

// The map holds pointers, so an Instance stays in place when windows created during a message make
// the map grow. No lock guards it; the control windows belong on one thread.
std::unordered_map<HWND, std::unique_ptr<Instance>>& instances() {
    static std::unordered_map<HWND, std::unique_ptr<Instance>> all;
    return all;
}

Instance* find(HWND window) {
    auto it = instances().find(window);
    return it == instances().end() ? nullptr : it->second.get();
}

void create(HWND window, Kind kind, const CREATESTRUCTW* cs) {
    auto instance = std::make_unique<Instance>();
    instance->kind = kind;
    instance->host = std::make_unique<WindowHost>(window);
    WindowHost& host = *instance->host;
    switch (kind) {
        case Kind::Static: instance->control = std::make_unique<StaticControl>(host); break;
        case Kind::Button: instance->control = std::make_unique<Button>(host); break;
        case Kind::Edit: instance->control = std::make_unique<EditControl>(host); break;
        case Kind::ListBox: instance->control = std::make_unique<ListBox>(host); break;
        case Kind::Tree: instance->control = std::make_unique<TreeView>(host); break;
        case Kind::StatusBar: instance->control = std::make_unique<StatusBar>(host); break;
        case Kind::Html:
            // The view needs a reference to this host when it is constructed, before the child
            // window exists; the handle is filled in further down.
            instance->displayHost = std::make_unique<WindowHost>(nullptr);
            instance->control = std::make_unique<HtmlView>(host, *instance->displayHost);
            break;
        case Kind::HtmlDisplay:
            // The pointer passed as the last argument of CreateWindowExW in the Kind::Html branch
            // below.
            instance->borrowed = cs ? static_cast<Control*>(cs->lpCreateParams) : nullptr;
            break;
    }
    Instance* raw = instance.get();
    // Stored before any further window call, because creating or moving windows sends messages
    // back into the procedures, which look the instance up here.
    instances()[window] = std::move(instance);
    if (kind == Kind::Html) {
        auto* view = static_cast<HtmlView*>(raw->control.get());
        RECT r{};
        GetClientRect(window, &r);
        // The child's own WM_CREATE runs inside this call and adds a second entry to the map; raw
        // stays valid through that.
        HWND display = CreateWindowExW(0, kDisplayChildClass, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, r.right, r.bottom,
                                       window, nullptr, nullptr, &view->display());
        raw->displayHost->hwnd = display;
    }
    if (kind == Kind::StatusBar) {
        // Along the bottom of the parent, at its width.
        HWND parent = GetParent(window);
        RECT p{};
        if (parent) GetClientRect(parent, &p);
        int h = StatusBar::height();
        // With a bar height of 20 in a 240 by 320 parent, the bar lands at (0, 300) and is 240
        // wide.
        MoveWindow(window, 0, p.bottom - h, p.right, h, FALSE);
    }
    // Gives the creation text to the control as if by WM_SETTEXT. The HTML kinds are left out, and
    // a display child may have no control at all.
    if (cs && cs->lpszName && kind != Kind::Html && kind != Kind::HtmlDisplay) {
        LRESULT ignored = 0;
        raw->get()->handle(wm::kSetText, 0, reinterpret_cast<LPARAM>(cs->lpszName), ignored);
    }
}

// Erasing at once would destroy a control while its handle is still on the stack. In that case the
// entry is only marked, and the outermost call in procedure erases it.
void release(HWND window) {
    auto it = instances().find(window);
    if (it == instances().end()) return;
    if (it->second->depth > 0) {
        it->second->dead = true;
        return;
    }
    instances().erase(it);
}

// One instantiation per window class, so that WM_CREATE knows which control to make. Later
// messages find it by window.
template <Kind K>
LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        create(window, K, reinterpret_cast<const CREATESTRUCTW*>(lParam));
        return 0;
    }
    Instance* instance = find(window);
    // Messages that arrive before WM_CREATE, or after the instance was marked dead, get default
    // handling.
    if (!instance || instance->dead || !instance->get()) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps{};
            // BeginPaint validates the update region; without it WM_PAINT would keep coming.
            HDC hdc = BeginPaint(window, &ps);
            if (hdc) instance->get()->paint(hdc);
            EndPaint(window, &ps);
            return 0;
        }
        // Claims the background as erased, because paint draws the whole control; this avoids
        // flicker.
        case WM_ERASEBKGND: return 1;
        case WM_ENABLE:
            // Disabled controls draw grey.
            InvalidateRect(window, nullptr, TRUE);
            return DefWindowProcW(window, message, wParam, lParam);
        case WM_SIZE:
            // Keeps the HTML display child as large as its view. The new width is in the low word
            // and the height in the high word.
            if (instance->displayHost && instance->displayHost->hwnd)
                MoveWindow(instance->displayHost->hwnd, 0, 0, LOWORD(static_cast<std::uintptr_t>(lParam)),
                           HIWORD(static_cast<std::uintptr_t>(lParam)), TRUE);
            InvalidateRect(window, nullptr, TRUE);
            return DefWindowProcW(window, message, wParam, lParam);
        case WM_DESTROY: {
            LRESULT r = DefWindowProcW(window, message, wParam, lParam);
            release(window);
            return r;
        }
        default: break;
    }
    // Handling can nest. A click may send WM_COMMAND to a parent that destroys this window; the
    // inner WM_DESTROY then finds a depth of 1 and only sets dead.
    ++instance->depth;
    LRESULT result = 0;
    bool handled = instance->get()->handle(message, wParam, lParam, result);
    --instance->depth;
    // Only the outermost call erases. The instance is gone after that, and the destroyed window's
    // message isn't passed on to the default procedure.
    if (instance->dead && instance->depth == 0) {
        instances().erase(window);
        return handled ? result : 0;
    }
    // The window manager keeps its own copy of the text as well.
    if (message == WM_SETTEXT) DefWindowProcW(window, message, wParam, lParam);
    return handled ? result : DefWindowProcW(window, message, wParam, lParam);
}

// Can be called repeatedly: a name that is already registered counts as success.
bool registerClass(const char16_t* name, WNDPROC proc) {
    WNDCLASSW existing{};
    if (GetClassInfoW(nullptr, name, &existing)) return true;
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    return RegisterClassW(&wc) != 0;
}

}  // namespace

bool registerControlClasses() {
    // The &= below doesn't short-circuit, so one failed class doesn't keep the others from being
    // registered.
    bool ok = true;
    ok &= registerClass(WC_STATIC, procedure<Kind::Static>);
    ok &= registerClass(WC_BUTTON, procedure<Kind::Button>);
    ok &= registerClass(WC_EDIT, procedure<Kind::Edit>);
    ok &= registerClass(WC_LISTBOX, procedure<Kind::ListBox>);
    ok &= registerClass(WC_TREEVIEW, procedure<Kind::Tree>);
    ok &= registerClass(STATUSCLASSNAME, procedure<Kind::StatusBar>);
    ok &= registerClass(DISPLAYCLASS, procedure<Kind::Html>);
    ok &= registerClass(kDisplayChildClass, procedure<Kind::HtmlDisplay>);
    return ok;
}

// Null for a window without a control or one being destroyed. The instance keeps ownership, so the
// pointer must not be used after the window is gone.
Control* controlOf(HWND window) {
    Instance* instance = find(window);
    return instance && !instance->dead ? instance->get() : nullptr;
}

}  // namespace vux::controls

void InitCommonControls() { vux::controls::registerControlClasses(); }

BOOL InitHTMLControl(HINSTANCE) { return vux::controls::registerControlClasses() ? TRUE : FALSE; }

HWND CreateStatusWindowW(LONG style, LPCWSTR text, HWND parent, UINT id) {
    // Registers the classes first, so the call works without InitCommonControls. The zero size is
    // replaced when create places the bar along the parent's bottom.
    vux::controls::registerControlClasses();
    return CreateWindowExW(0, STATUSCLASSNAME, text, static_cast<DWORD>(style), 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
}
