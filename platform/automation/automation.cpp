// The requests of the test interface and their answers.
#include "platform/automation/automation.h"

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"
#include "platform/shell/shell.h"
#include "platform/user/clock.h"
#include "platform/user/menu.h"
#include "platform/user/user.h"
#include "platform/user/window_list.h"
#include "platform/user/window_manager.h"
#include "platform/kernel/utf.h"

namespace platform::automation {

namespace {

using nlohmann::json;

// Requests that fail answer with this, caught at the top and turned into {"ok":false}.
struct RequestError {
    // Not derived from std::exception, so handleRequest() needs a catch clause of its own for it;
    // the text goes out unchanged as the "error" of the answer.
    std::string message;
};

// Since this never returns, callers may use what they have just checked without an else branch,
// and keyCode() and dispatch() can end on it without a return value.
[[noreturn]] void fail(const std::string& message) { throw RequestError{message}; }

std::string utf8(const std::u16string& text) { return platform::utf16ToUtf8(text); }

std::u16string utf16(const std::string& text) { return platform::utf8ToUtf16(text); }

// The buffer has one unit more than the reported length, for the terminator that GetWindowTextW
// writes. The string is then cut to the count really copied, so no terminator stays inside it; a
// failed or empty read gives an empty string.
std::u16string windowText(HWND window) {
    int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(0, got)));
    return text;
}

std::u16string className(HWND window) {
    LPCWSTR name = GetWindowClassName(window);
    return name != nullptr ? std::u16string(name) : std::u16string();
}

// Window class names compare without regard to case, so only a to z are folded, by subtracting 32:
// "Edit" and "EDIT" match, since u'd' (100) becomes u'D' (68). Letters outside ASCII must match
// exactly.
bool sameClass(const std::u16string& a, const char16_t* b) {
    std::u16string other(b);
    if (a.size() != other.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i] >= u'a' && a[i] <= u'z' ? static_cast<char16_t>(a[i] - 32) : a[i];
        char16_t y = other[i] >= u'a' && other[i] <= u'z' ? static_cast<char16_t>(other[i] - 32) : other[i];
        if (x != y) return false;
    }
    return true;
}

// The handle goes out as a plain unsigned number, because JSON has no pointer type. Requests name
// controls by id and never send this number back.
json handleValue(HWND window) { return json(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(window))); }

int templateOf(HWND window) { return platform::dialogTemplateId(window); }

// A template id of 0 stands for a window without a dialog template and is sent as null, so a
// reader need not know that 0 is special.
json windowSummary(HWND window) {
    int id = templateOf(window);
    return json{{"hwnd", handleValue(window)},
                {"class", utf8(className(window))},
                {"caption", utf8(windowText(window))},
                {"template", id != 0 ? json(id) : json(nullptr)},
                {"visible", IsWindowVisible(window) != FALSE},
                {"foreground", GetForegroundWindow() == window}};
}

// The button type is a number in the low style bits, not a set of flags, so it is masked out and
// compared whole. Radio buttons and three-state boxes give other numbers and are not counted as
// check boxes.
bool isCheckBox(HWND control) {
    DWORD type = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE)) & BS_TYPEMASK;
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
}

// Reads one item with a single message; the three out pointers may be null when the caller wants
// the text only, as opTreeSelect() does. The structure and the buffer start zeroed, so an item the
// tree does not fill in reads as empty text, image 0 and no state.
std::u16string treeItemText(HWND tree, HTREEITEM item, int* image, bool* expanded, bool* selected) {
    WCHAR buffer[512] = {0};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_STATE | TVIF_HANDLE;
    tv.hItem = item;
    tv.pszText = buffer;
    tv.cchTextMax = 512;
    tv.stateMask = 0xFFFF;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    if (image != nullptr) *image = tv.iImage;
    if (expanded != nullptr) *expanded = (tv.state & 0x0020u) != 0;  // TVIS_EXPANDED
    if (selected != nullptr) *selected = (tv.state & 0x0002u) != 0;  // TVIS_SELECTED
    // Ends the text even if the tree filled the buffer to its last unit; without it the string
    // built below could read past the array. At most 511 units of an item's text are returned.
    buffer[511] = 0;
    return std::u16string(buffer);
}

// One message serves the whole walk: the relation picks root, first child, next sibling or caret,
// and a null result ends a loop. For root and caret the item does not matter, so callers pass
// null.
HTREEITEM treeNext(HWND tree, UINT relation, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

// Lists first and its following siblings, and calls itself for the children of each, so the JSON
// nests as the tree does. Collapsed branches are listed too; only "expanded" tells whether their
// children are shown.
json treeItems(HWND tree, HTREEITEM first, int depth) {
    json items = json::array();
    HTREEITEM caret = treeNext(tree, TVGN_CARET, nullptr);
    // A tree of the program stays far below this; the bound keeps a broken tree from looping.
    int guard = 0;
    for (HTREEITEM item = first; item != nullptr && guard < 100000; item = treeNext(tree, TVGN_NEXT, item), ++guard) {
        int image = 0;
        bool expanded = false;
        bool selected = false;
        std::u16string text = treeItemText(tree, item, &image, &expanded, &selected);
        // The caret item counts as selected even when its state bit is not set, so a reader has
        // one field to look at.
        json entry{{"text", utf8(text)},
                   {"image", image},
                   {"expanded", expanded},
                   {"selected", selected || item == caret}};
        // The roots are at depth 0 and items at depth 32 are not opened, so at most 33 levels come
        // out. An item whose children are left out looks like a leaf, with an empty "children"
        // array.
        HTREEITEM child = depth < 32 ? treeNext(tree, TVGN_CHILD, item) : nullptr;
        entry["children"] = child != nullptr ? treeItems(tree, child, depth + 1) : json::array();
        items.push_back(entry);
    }
    return items;
}

// The common fields come first, then a part that depends on the class: "checked" for check boxes,
// "items" for lists, "tree" for trees. Other controls simply lack these keys, so a reader can tell
// the kind of control by their presence.
json controlState(HWND control) {
    std::u16string cls = className(control);
    // A password box shows its length only: what the screen shows, never the secret.
    bool masked = sameClass(cls, WC_EDIT) &&
                  (static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE)) & ES_PASSWORD) != 0;
    std::u16string text = windowText(control);
    if (masked) text.assign(text.size(), u'*');
    json entry{{"id", GetDlgCtrlID(control)},
               {"class", utf8(cls)},
               {"text", utf8(text)},
               {"visible", IsWindowVisible(control) != FALSE},
               {"enabled", IsWindowEnabled(control) != FALSE},
               {"focused", GetFocus() == control}};
    if (sameClass(cls, WC_BUTTON) && isCheckBox(control)) {
        entry["checked"] = SendMessageW(control, BM_GETCHECK, 0, 0) == 1;
    } else if (sameClass(cls, WC_LISTBOX)) {
        json items = json::array();
        LRESULT count = SendMessageW(control, LB_GETCOUNT, 0, 0);
        // Without a selection the list answers LB_ERR, which is -1; no index equals it, so every
        // item is then marked as not selected.
        LRESULT selection = SendMessageW(control, LB_GETCURSEL, 0, 0);
        for (LRESULT i = 0; i < count && i < 100000; ++i) {
            LRESULT length = SendMessageW(control, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
            // LB_GETTEXT takes no buffer size, so the length is asked first and one unit is added
            // for the terminator. An error length of -1 counts as 0, which still leaves one unit
            // to write to; the resize below takes the extra unit off again.
            std::u16string text(static_cast<std::size_t>(std::max<LRESULT>(0, length)) + 1, u'\0');
            SendMessageW(control, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
            text.resize(static_cast<std::size_t>(std::max<LRESULT>(0, length)));
            items.push_back(json{{"text", utf8(text)}, {"selected", i == selection}});
        }
        entry["items"] = items;
    } else if (sameClass(cls, WC_TREEVIEW)) {
        entry["tree"] = treeItems(control, treeNext(control, TVGN_ROOT, nullptr), 0);
    }
    return entry;
}

// Appends each control ahead of its own children to one flat array, so nesting does not show in
// the answer. Calls start at depth 0 and stop descending at depth 8, which gives at most nine
// levels.
void collectControls(HWND parent, json& out, int depth) {
    HWND children[512];
    // The count is capped at the array's size, so a larger returned count cannot take the loop
    // past its end.
    int count = std::min(GetChildWindows(parent, children, 512), 512);
    for (int i = 0; i < count; ++i) {
        out.push_back(controlState(children[i]));
        if (depth < 8) collectControls(children[i], out, depth + 1);
    }
}

// The class test is a prefix test: rfind() from position 0 can match only at the start. That way
// "VuxAutomation" of the socket and "VuxAutomationInput" of the deferred input are both left out.
std::vector<HWND> programWindows() {
    std::vector<HWND> windows;
    for (HWND h : platform::topLevelWindows()) {
        // The interface's own message windows are not the program's.
        if (IsWindow(h) && className(h).rfind(u"VuxAutomation", 0) != 0) windows.push_back(h);
    }
    return windows;
}

// Requests that act on a window go through here, so with nothing in the foreground they answer
// with an error and never pass a null handle on.
HWND foreground() {
    HWND window = GetForegroundWindow();
    if (window == nullptr) fail("no window is in the foreground");
    return window;
}

// The id is looked up in the foreground window at the time of the request. The same id may belong
// to another control once a different dialog has come up, so a caller should look at the screen
// again after each change.
HWND controlOf(const json& request) {
    if (!request.contains("id") || !request["id"].is_number_integer()) fail("the request needs a control id");
    HWND control = GetDlgItem(foreground(), request["id"].get<int>());
    if (control == nullptr) fail("the foreground window has no control " + std::to_string(request["id"].get<int>()));
    return control;
}

std::string stringField(const json& request, const char* name) {
    if (!request.contains(name) || !request[name].is_string()) fail(std::string("the request needs a text \"") + name + "\"");
    return request[name].get<std::string>();
}

// Gives the input from the loop, after the answer: it may open a modal window.
void later(std::function<void()> action);

// Describes only the last menu of the open ones, the same one opChoose() picks from. No open menu
// gives null, while an open menu without items gives an empty array. Separators are skipped, so an
// index in this array is not the item's position in the menu.
json menuState() {
    std::vector<HMENU> open = platform::openMenus();
    if (open.empty()) return json(nullptr);
    json items = json::array();
    for (const MenuItemView& item : platform::menuItems(open.back())) {
        if (item.separator) continue;
        items.push_back(json{{"id", item.id},
                             {"text", utf8(item.text)},
                             {"grayed", item.grayed},
                             {"checked", item.checked},
                             {"submenu", item.submenu}});
    }
    return items;
}

// Without a foreground window the answer starts as an empty object, so "hwnd", "class" and the
// other summary keys are missing, while softkeys, menu, messageBox and controls are still there.
// Nothing is deferred: the answer shows the state at the moment of the request, before input still
// waiting in the queue.
json opScreen() {
    HWND window = GetForegroundWindow();
    json answer = window != nullptr ? windowSummary(window) : json::object();
    answer["softkeys"] = json::array({utf8(platform::softKeyLabel(1)), utf8(platform::softKeyLabel(2))});
    answer["menu"] = menuState();
    platform::MessageBoxView box;
    answer["messageBox"] = platform::currentMessageBoxView(box)
                               ? json{{"text", utf8(box.text)}, {"caption", utf8(box.caption)}, {"style", box.style}}
                               : json(nullptr);
    json controls = json::array();
    if (window != nullptr) collectControls(window, controls, 0);
    answer["controls"] = controls;
    return answer;
}

json opWindows() {
    json list = json::array();
    for (HWND h : programWindows()) list.push_back(windowSummary(h));
    return json{{"windows", list}};
}

// Names are matched exactly and in lower case: "enter" is found, "Enter" is an unknown key.
UINT keyCode(const std::string& name) {
    static const std::pair<const char*, UINT> keys[] = {
        {"enter", VK_RETURN}, {"back", VK_ESCAPE}, {"up", VK_UP},   {"down", VK_DOWN},
        {"left", VK_LEFT},    {"right", VK_RIGHT}, {"f1", VK_F1},   {"f2", VK_F2},
    };
    for (const auto& key : keys) {
        if (name == key.first) return key.second;
    }
    fail("unknown key \"" + name + "\"");
}

// Takes the first item that matches by id or by text; with both given, either one is enough. An
// item that is missing or grayed is refused here, while the error can still reach the answer.
json opChoose(const json& request) {
    std::vector<HMENU> open = platform::openMenus();
    if (open.empty()) fail("no menu is open");
    std::vector<MenuItemView> items = platform::menuItems(open.back());
    int position = -1;
    for (std::size_t i = 0; i < items.size() && position < 0; ++i) {
        if (items[i].separator) continue;
        if (request.contains("id") && request["id"].is_number_integer() && items[i].id == request["id"].get<UINT>()) {
            // The position counts separators, unlike the list from menuState(): in a menu of Open,
            // a separator and Exit, choosing "Exit" gives 2, not 1.
            position = static_cast<int>(i);
        } else if (request.contains("text") && request["text"].is_string() &&
                   items[i].text == utf16(request["text"].get<std::string>())) {
            position = static_cast<int>(i);
        }
    }
    if (position < 0) fail("the open menu has no such item");
    if (items[static_cast<std::size_t>(position)].grayed) fail("the item is grayed");
    later([position] { platform::chooseMenuItem(position); });
    return json::object();
}

// Follows the path from the roots, one text per level. For ["Mail", "Inbox"] the roots are
// searched for "Mail", then level moves to its first child and that row of siblings is searched
// for "Inbox". Among siblings with equal text the first wins.
json opTreeSelect(const json& request) {
    HWND tree = controlOf(request);
    if (!sameClass(className(tree), WC_TREEVIEW)) fail("the control is not a tree");
    // An empty path is refused because the loop would not run and found would stay null, which
    // would reach the tree as a request to select nothing.
    if (!request.contains("path") || !request["path"].is_array() || request["path"].empty()) fail("the request needs a path");
    HTREEITEM level = treeNext(tree, TVGN_ROOT, nullptr);
    HTREEITEM found = nullptr;
    for (const json& step : request["path"]) {
        if (!step.is_string()) fail("the path holds texts only");
        std::u16string want = utf16(step.get<std::string>());
        found = nullptr;
        int guard = 0;
        for (HTREEITEM item = level; item != nullptr && guard < 100000; item = treeNext(tree, TVGN_NEXT, item), ++guard) {
            if (treeItemText(tree, item, nullptr, nullptr, nullptr) == want) {
                found = item;
                break;
            }
        }
        if (found == nullptr) fail("the tree has no item \"" + step.get<std::string>() + "\" there");
        // Null when the item has no children; a further step then finds nothing and fails, while
        // after the last step the value is not used.
        level = treeNext(tree, TVGN_CHILD, found);
    }
    later([tree, found] {
        // The selection runs after the answer, when the tree may already be gone, so the handle is
        // tested again first.
        if (IsWindow(tree)) SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(found));
    });
    return json::object();
}

// Empty texts and captions and a template id of 0 are left out instead of being sent as empty
// values, and "style" and "answer" appear only for message boxes. Readers must therefore test
// whether a key is there.
json opEvents() {
    json list = json::array();
    for (const PlatformEvent& e : platform::takeEvents()) {
        json entry{{"kind", e.kind}};
        if (!e.text.empty()) entry["text"] = utf8(e.text);
        if (!e.caption.empty()) entry["caption"] = utf8(e.caption);
        if (e.kind == "messageBox") {
            entry["style"] = e.style;
            entry["answer"] = e.answer;
        }
        if (e.templateId != 0) entry["template"] = e.templateId;
        list.push_back(entry);
    }
    return json{{"events", list}};
}

// The number is read as signed, so that a negative one can be refused before the conversion to
// unsigned would make it huge. A request for 90000 waits 60000.
json opWait(const json& request) {
    if (!request.contains("ms") || !request["ms"].is_number_integer() || request["ms"].get<long long>() < 0) {
        fail("the request needs a number of milliseconds");
    }
    // A long wait would hold every other request; a minute is more than any check needs.
    auto ms = static_cast<std::uint64_t>(std::min<long long>(request["ms"].get<long long>(), 60000));
    if (platform::isVirtualClock()) {
        platform::advance(ms);
    } else {
        // The condition never holds, so it gives the loop no reason to stop before the time is up.
        platform::runUntil([] { return false; }, static_cast<unsigned>(ms));
    }
    return json::object();
}

// Checks the request and either answers from the present state or starts an action. Most input
// goes through later(), so {"ok":true} means that it was accepted, not that it has happened; the
// effect is seen with a following request. All checks must come before later(), since an error
// inside the deferred action can no longer reach the answer.
json dispatch(const json& request) {
    if (!request.is_object() || !request.contains("op") || !request["op"].is_string()) fail("a request is an object with an \"op\"");
    const std::string op = request["op"].get<std::string>();
    if (op == "windows") return opWindows();
    if (op == "screen") return opScreen();
    if (op == "softkey") {
        if (!request.contains("n") || !request["n"].is_number_integer()) fail("the request needs the soft key n (1 or 2)");
        int n = request["n"].get<int>();
        if (n != 1 && n != 2) fail("soft keys are 1 and 2");
        // The key must have a label: a bar's key, or a button of the open message box.
        if (platform::softKeyLabel(n).empty()) {
            fail("the foreground window has no soft key " + std::to_string(n));
        }
        // Press and release go in one action, so no other deferred input can fall between them.
        // Soft key 1 is sent as F1 and 2 as F2.
        later([n] {
            platform::deliverKey(n == 1 ? VK_F1 : VK_F2, true);
            platform::deliverKey(n == 1 ? VK_F1 : VK_F2, false);
        });
        return json::object();
    }
    if (op == "choose") return opChoose(request);
    if (op == "command") {
        if (!request.contains("id") || !request["id"].is_number_integer()) fail("the request needs a command id");
        HWND window = foreground();
        // The mask keeps the high word zero, as in a command from a menu; an id of 70000 would be
        // sent as 4464. The message is posted, not sent, so the answer does not wait for a dialog
        // the command may open.
        PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(request["id"].get<int>() & 0xFFFF), 0);
        return json::object();
    }
    if (op == "key") {
        UINT key = keyCode(stringField(request, "key"));
        later([key] {
            platform::deliverKey(key, true);
            platform::deliverKey(key, false);
        });
        return json::object();
    }
    if (op == "type") {
        std::u16string text = utf16(stringField(request, "text"));
        later([text] { platform::deliverText(text); });
        return json::object();
    }
    if (op == "setText") {
        HWND control = controlOf(request);
        std::u16string text = utf16(stringField(request, "text"));
        later([control, text] { SetWindowTextW(control, text.c_str()); });
        return json::object();
    }
    if (op == "check") {
        HWND control = controlOf(request);
        if (!sameClass(className(control), WC_BUTTON) || !isCheckBox(control)) fail("the control is not a check box");
        if (!request.contains("value") || !request["value"].is_boolean()) fail("the request needs a value true or false");
        bool want = request["value"].get<bool>();
        // A click as a person makes it, so the dialog hears of the change.
        later([control, want] {
            // The state is read when the action runs, not when the request came, because earlier
            // deferred input may have changed it. A box that is already as wanted gets no click,
            // which could undo it.
            if ((SendMessageW(control, BM_GETCHECK, 0, 0) == 1) != want) SendMessageW(control, BM_CLICK, 0, 0);
        });
        return json::object();
    }
    if (op == "select") {
        HWND control = controlOf(request);
        if (!sameClass(className(control), WC_LISTBOX)) fail("the control is not a list");
        if (!request.contains("index") || !request["index"].is_number_integer()) fail("the request needs an index");
        int index = request["index"].get<int>();
        // With three items the indexes 0 to 2 pass. An error count of -1 lets no index through.
        if (index < 0 || index >= SendMessageW(control, LB_GETCOUNT, 0, 0)) fail("the list has no item " + std::to_string(index));
        later([control, index] {
            if (!IsWindow(control)) return;
            SendMessageW(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
            // LB_SETCURSEL does not notify the parent, so the message a user's choice would cause
            // is sent by hand: control id in the low word, LBN_SELCHANGE in the high word. Without
            // it the dialog would go on working with the old selection.
            SendMessageW(GetParent(control), WM_COMMAND, MAKELONG(static_cast<WORD>(GetDlgCtrlID(control)), LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(control));
        });
        return json::object();
    }
    if (op == "treeSelect") return opTreeSelect(request);
    if (op == "answer") {
        if (!request.contains("button") || !request["button"].is_number_integer()) fail("the request needs a button id");
        if (platform::currentMessageBox() == nullptr) fail("no message box is open");
        int button = request["button"].get<int>();
        // Called at once and not through later(), because its result decides whether the answer is
        // an error.
        if (!platform::answerMessageBox(button)) fail("the message box has no button " + std::to_string(button));
        return json::object();
    }
    if (op == "screenshot") {
        std::string path = stringField(request, "path");
        // Painting comes first, so that the saved picture includes changes not yet drawn.
        platform::paintScreen();
        if (!vux::gdi::saveScreenPng(path)) fail("the screenshot could not be written to " + path);
        return json::object();
    }
    if (op == "events") return opEvents();
    if (op == "wait") return opWait(request);
    fail("unknown op \"" + op + "\"");
}

// The window that runs deferred input from the loop.
constexpr UINT kRunLater = WM_USER + 0x3A0;

LRESULT CALLBACK laterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunLater) {
        // Ownership is taken before the call, so the action is freed even if it throws. The action
        // may run a modal loop that enters this procedure again; that is fine, as each message
        // carries an action of its own.
        std::unique_ptr<std::function<void()>> action(reinterpret_cast<std::function<void()>*>(lParam));
        (*action)();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Frees an action whose message is never delivered. Either this or laterProc() deletes a given
// action, never both.
void dropLater(UINT, WPARAM, LPARAM lParam) { delete reinterpret_cast<std::function<void()>*>(lParam); }

// Made on first use and kept; if the window has been destroyed since, a new one is made. The class
// is registered once, and a failed registration is tried again on the next call.
HWND laterWindow() {
    static HWND window = nullptr;
    if (window != nullptr && IsWindow(window)) return window;
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = laterProc;
        wc.lpszClassName = u"VuxAutomationInput";
        registered = RegisterClassW(&wc) != 0;
    }
    window = CreateWindowExW(0, u"VuxAutomationInput", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    return window;
}

// Posting lets the current request return its answer before the action runs, and keeps actions in
// the order of their requests. Actions must capture by value, since the request no longer exists
// by then. The function is moved to the heap because a message can carry only a pointer to it.
void later(std::function<void()> action) {
    HWND window = laterWindow();
    if (window == nullptr) fail("the input window could not be made");
    auto* payload = new std::function<void()>(std::move(action));
    PostMessageWithCleanup(window, kRunLater, 0, reinterpret_cast<LPARAM>(payload), dropLater);
}

}  // namespace

// "ok" is added after dispatch() returns, so operations need not set it, and an empty object
// becomes {"ok":true}. The json::exception clause must stay ahead of the std::exception one, its
// base class. The answer is written without indentation and so stays on one line, which the
// socket's line protocol relies on.
std::string handleRequest(const std::string& requestLine) {
    json answer;
    try {
        json request = json::parse(requestLine);
        answer = dispatch(request);
        answer["ok"] = true;
    } catch (const RequestError& e) {
        answer = json{{"ok", false}, {"error", e.message}};
    } catch (const json::exception& e) {
        answer = json{{"ok", false}, {"error", std::string("the request is not valid JSON: ") + e.what()}};
    } catch (const std::exception& e) {
        // Nothing may escape into the loop that serves the request.
        answer = json{{"ok", false}, {"error", e.what()}};
    }
    // Texts from windows may hold units that are not valid UTF-8 once converted; replace them.
    return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace platform::automation
