// instance_holder <mutex name>: takes the named mutex, shows a main window of class
// "VuxContactListWindow" titled "Vux" with another window in front of it, prints
// "ready <last error>", and prints "raised" and ends once the main window came forward.
#include <cstdio>
#include <string>

#include "platform/instance/instance.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"

namespace {

HWND mainWindow = nullptr;

LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

void check(HWND, UINT, UINT_PTR, DWORD) {
    if (GetForegroundWindow() == mainWindow) {
        std::printf("raised\n");
        std::fflush(stdout);
        PostQuitMessage(0);
    }
}

void giveUp(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(1); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::u16string name;
    for (const char* p = argv[1]; *p != 0; ++p) name.push_back(static_cast<char16_t>(*p));
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    DWORD error = GetLastError();
    if (mutex == nullptr) return 3;

    for (const char16_t* cls : {u"VuxContactListWindow", u"HolderOther"}) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = procedure;
        windowClass.lpszClassName = cls;
        RegisterClassW(&windowClass);
    }
    mainWindow = CreateWindowExW(0, u"VuxContactListWindow", u"Vux", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    ShowWindow(mainWindow, SW_SHOW);
    HWND other = CreateWindowExW(0, u"HolderOther", u"Other", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                 nullptr);
    ShowWindow(other, SW_SHOW);
    SetForegroundWindow(other);
    if (GetForegroundWindow() != other) return 4;

    SetTimer(nullptr, 0, 20, check);
    SetTimer(nullptr, 0, 30000, giveUp);
    std::printf("ready %u\n", static_cast<unsigned>(error));
    std::fflush(stdout);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) == 1) DispatchMessageW(&msg);
    CloseHandle(mutex);
    return static_cast<int>(msg.wParam);
}
