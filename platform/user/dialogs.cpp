// Dialogs from in-memory templates, modal and modeless, and their items.
#include <cstring>
#include <string>

#include "platform/resource/resource.h"
#include "platform/user/window_manager.h"
#include "platform/user/user_state.h"

using namespace platform::detail;

namespace {

// Turns dialog templates into windows and runs them either in a modal loop or as free-standing
// windows. Both entry points go through buildDialog, which creates the hidden dialog and its
// items, and then initialise, which sends WM_INITDIALOG and settles the focus. Messages reach the
// caller's procedure through dialogWindowProc, with DefDlgProcW as the fallback. EndDialog merely
// records the result and hides the window; the modal call notices this, destroys the dialog and
// returns the result. Since callbacks may destroy windows, code looks a handle up again after
// running them.
bool isValueMessage(UINT message) {
    // Messages whose answer is the dialog procedure's own result rather than DWL_MSGRESULT.
    return message == WM_INITDIALOG || message == WM_CTLCOLORSTATIC || message == WM_GETDLGCODE;
}

// Offers the message to the dialog procedure first; a zero answer means it was not handled and
// passes it to DefDlgProcW. The procedure is null while the window is being created and again
// during teardown, so those messages get default handling only.
LRESULT CALLBACK dialogWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = findWindow(handle);
    if (w == nullptr) return 0;
    DLGPROC procedure = w->dialogProcedure;
    if (procedure != nullptr) {
        // Cleared per message so that a result left by an earlier one is not returned for this
        // one.
        w->dialogResultSlot = 0;
        INT_PTR handled = procedure(handle, message, wParam, lParam);
        if (handled != 0) {
            if (isValueMessage(message)) return handled;
            // The procedure may have destroyed the dialog, which would leave w dangling.
            Window* again = findWindow(handle);
            return again != nullptr ? again->dialogResultSlot : 0;
        }
    }
    return DefDlgProcW(handle, message, wParam, lParam);
}

// Registers the class on first use. The flag takes the outcome of the registration, so a failure
// is tried again at the next dialog.
void registerDialogClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = dialogWindowProc;
    wc.lpszClassName = WC_DIALOG;
    wc.cbWndExtra = 3 * static_cast<int>(sizeof(LONG_PTR));
    registered = RegisterClassW(&wc) != 0;
}

std::u16string itemClass(const std::u16string& name) { return name; }

// The most a template built in memory may take.
constexpr std::size_t kInMemoryTemplateLimit = 64u * 1024u;

// Builds the dialog window and its items; null when the template is malformed or an item's
// class does not exist. The dialog is not shown yet and has not had WM_INITDIALOG.
HWND buildDialog(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC procedure) {
    if (dialogTemplate == nullptr) return nullptr;
    registerDialogClass();
    // A template from a loaded library is read within its resource's bytes. One the program
    // built in memory carries no length: like the platform, the layout itself bounds it.
    std::uint32_t type = 0;
    std::uint32_t id = 0;
    std::size_t size = 0;
    if (!vux::resource::identifyResource(dialogTemplate, type, id, size) || type != kResourceTypeDialog) {
        // The lookup may have filled in the id of a resource of another type, so it is reset; such
        // a dialog carries templateId 0.
        id = 0;
        size = kInMemoryTemplateLimit;
    }
    vux::resource::DialogTemplate decoded;
    std::string error;
    if (!vux::resource::decodeDialogTemplate(dialogTemplate, size, decoded, error)) return nullptr;

    RECT area = platform::workArea();
    // WS_VISIBLE is stripped so that the window stays hidden until WM_INITDIALOG has run, and
    // WS_CHILD gives way to WS_POPUP because the dialog is a top-level window. Template
    // coordinates count from the work area: with its top at 26, a y of 10 lands at 36.
    HWND dialog = CreateWindowExW(decoded.extendedStyle, WC_DIALOG, decoded.caption.c_str(),
                                  (decoded.style & ~WS_VISIBLE & ~WS_CHILD) | WS_POPUP, area.left + decoded.x,
                                  area.top + decoded.y, decoded.width, decoded.height, owner, nullptr, instance,
                                  nullptr);
    if (dialog == nullptr) return nullptr;
    Window* w = findWindow(dialog);
    w->isDialog = true;
    w->dialogProcedure = procedure;
    w->templateId = static_cast<int>(id);
    for (const auto& item : decoded.items) {
        // By the Win32 convention for child windows, the menu argument carries the control id.
        HWND control = CreateWindowExW(item.extendedStyle, itemClass(item.className).c_str(), item.text.c_str(),
                                       item.style | WS_CHILD, item.x, item.y, item.width, item.height, dialog,
                                       reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(item.id)), instance, nullptr);
        if (control == nullptr) {
            // Detaching the procedure first keeps it from receiving destruction messages for a
            // dialog whose WM_INITDIALOG it never saw.
            if (Window* d = findWindow(dialog)) d->dialogProcedure = nullptr;
            DestroyWindow(dialog);
            return nullptr;
        }
    }
    return dialog;
}

// Looks at direct children in order and returns null when none is both visible and enabled.
HWND firstTabStop(HWND dialog) {
    Window* w = findWindow(dialog);
    if (w == nullptr) return nullptr;
    for (HWND child : w->children) {
        Window* c = findWindow(child);
        if (c != nullptr && c->visible && c->enabled && (c->style & WS_TABSTOP) != 0) return child;
    }
    // Without a usable tab stop, the first visible and enabled child will do, even one that lacks
    // WS_TABSTOP.
    for (HWND child : w->children) {
        Window* c = findWindow(child);
        if (c != nullptr && c->visible && c->enabled) return child;
    }
    return nullptr;
}

// Sends WM_INITDIALOG; the default focus goes to the first tab stop unless the procedure set
// one itself (or answered FALSE).
void initialise(HWND dialog, LPARAM param) {
    // Remembered so that a focus change made by the procedure during WM_INITDIALOG can be told
    // apart and left alone.
    HWND focusBefore = GetFocus();
    HWND first = firstTabStop(dialog);
    LRESULT answer = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    Window* w = findWindow(dialog);
    // The procedure may end or destroy the dialog while it initialises; moving the focus into it
    // then would be wrong.
    if (w == nullptr || w->dialogEnded) return;
    if (answer != 0 && GetFocus() == focusBefore && first != nullptr) SetFocus(first);
}

}  // namespace

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            // Closing is turned into a cancel command, so the window stays open unless the
            // procedure reacts to IDCANCEL.
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            return 0;
        case WM_SETFOCUS:
            // The dialog window hands the focus on to a control; with no usable child it keeps it.
            if (HWND first = firstTabStop(dialog)) SetFocus(first);
            return 0;
        default:
            return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

// Blocks until the dialog ends and returns the value given to EndDialog, or -1 when the dialog
// could not be built, was destroyed or its loop stopped before EndDialog was called.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC procedure,
                                LPARAM param) {
    HWND dialog = buildDialog(instance, dialogTemplate, owner, procedure);
    if (dialog == nullptr) return -1;
    Window* w = findWindow(dialog);
    // Logged before WM_INITDIALOG, so the event carries the template's caption and not one the
    // procedure sets later.
    platform::logEvent(platform::PlatformEvent{"dialog", w->text, {}, 0, 0, w->templateId});
    // An owner that was already disabled, perhaps by another dialog, must not be enabled when this
    // one closes.
    bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    // Key and tap delivery go to the last entry of this stack, so a dialog opened from another one
    // takes the input.
    ui().modal.push_back(dialog);
    initialise(dialog, param);
    w = findWindow(dialog);
    // A dialog ended within WM_INITDIALOG is not shown and skips the loop, yet its result is still
    // returned below.
    if (w != nullptr && !w->dialogEnded) {
        ShowWindow(dialog, SW_SHOW);
        platform::runModalLoop(dialog, [dialog] {
            Window* d = findWindow(dialog);
            return d == nullptr || d->dialogEnded;
        });
    }
    w = findWindow(dialog);
    INT_PTR result = w != nullptr ? w->dialogResult : -1;
    if (w != nullptr && !w->dialogEnded) result = -1;
    // The owner is enabled before the dialog is destroyed, since a disabled window is not a
    // candidate for activation when the dialog goes away.
    if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (w != nullptr) {
        // The result is already saved; with the procedure detached, teardown messages no longer
        // reach the caller's code.
        w->dialogProcedure = nullptr;
        DestroyWindow(dialog);
    }
    if (owner != nullptr && IsWindow(owner) && GetForegroundWindow() == nullptr) SetForegroundWindow(owner);
    return result;
}

// Returns without waiting and leaves the owner enabled. The caller has to destroy the window, as
// EndDialog does not.
HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC procedure,
                                LPARAM param) {
    HWND dialog = buildDialog(instance, dialogTemplate, owner, procedure);
    if (dialog == nullptr) return nullptr;
    Window* w = findWindow(dialog);
    platform::logEvent(platform::PlatformEvent{"dialog", w->text, {}, 0, 0, w->templateId});
    initialise(dialog, param);
    // WM_INITDIALOG may have destroyed the dialog; the caller then gets null and not a dead
    // handle.
    w = findWindow(dialog);
    if (w == nullptr) return nullptr;
    // Dialogs are full-screen windows of their own: a modeless one shows as soon as it exists.
    ShowWindow(dialog, SW_SHOW);
    return dialog;
}

// Works from inside the dialog procedure because the window stays alive until the modal call
// unwinds. A window not built from a template is refused.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    Window* w = findWindow(dialog);
    if (w == nullptr || !w->isDialog) return FALSE;
    w->dialogEnded = true;
    w->dialogResult = result;
    ShowWindow(dialog, SW_HIDE);
    // The modal loop may be waiting for messages; waking it makes it test its end condition again.
    platform::detail::wakeLoop();
    return TRUE;
}

// Searches direct children only, and the first match wins when ids repeat.
HWND GetDlgItem(HWND dialog, int id) {
    Window* w = findWindow(dialog);
    if (w == nullptr) return nullptr;
    for (HWND child : w->children) {
        Window* c = findWindow(child);
        if (c != nullptr && c->id == id) return child;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND window) {
    Window* w = findWindow(window);
    return w != nullptr ? w->id : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) { return SetWindowTextW(GetDlgItem(dialog, id), text); }

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int maxUnits) {
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr) {
        // A missing item leaves an empty string, so the caller does not read an unset buffer.
        if (buffer != nullptr && maxUnits > 0) buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, buffer, maxUnits));
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageW(GetDlgItem(dialog, id), message, wParam, lParam);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr) return FALSE;
    SendMessageW(item, 0x00F1 /* BM_SETCHECK */, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessageW(dialog, id, 0x00F0 /* BM_GETCHECK */, 0, 0));
}

// Answering FALSE tells a message loop that nothing was consumed, so it goes on to translate and
// dispatch the message itself.
BOOL IsDialogMessageW(HWND, MSG*) { return FALSE; }
