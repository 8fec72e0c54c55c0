// ShellExecuteEx: web addresses go to the desktop's URL opener, started without a shell.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/kernel/kernel.h"
#include "platform/kernel/last_error.h"
#include "platform/shellexec/shellexec.h"
#include "platform/user/window_manager.h"

// Checks a request, converts its address to UTF-8 and starts a separate program with it, passing
// on this process's environment. Failures go through refuse, which sets both the result field and
// the last error. After a successful start a detached thread waits for the child, so the caller
// never blocks on it, and the event is logged only then.
extern char** environ;

namespace {

// Folds ASCII letters only, and both strings must end together: "https" against "http" matches
// four characters, then fails because i is 4 and the size is 5.
bool equalsIgnoreCase(const std::u16string& text, const char16_t* word) {
    std::size_t i = 0;
    for (; word[i] != 0; ++i) {
        if (i >= text.size()) return false;
        char16_t a = text[i], b = word[i];
        if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a + 32);
        if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b + 32);
        if (a != b) return false;
    }
    return i == text.size();
}

// An absolute http or https address with something after the scheme and no control
// characters (which no opener should be handed).
bool isWebAddress(const std::u16string& address) {
    std::size_t colon = address.find(u"://");
    if (colon == std::u16string::npos) return false;
    std::u16string scheme = address.substr(0, colon);
    if (!equalsIgnoreCase(scheme, u"http") && !equalsIgnoreCase(scheme, u"https")) return false;
    if (address.size() == colon + 3) return false;
    for (char16_t c : address) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

std::string toUtf8(const std::u16string& text) {
    // The first call only measures. Passing the explicit length keeps the terminator out of the
    // count, so the string gets exactly the converted bytes.
    int needed = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                     nullptr);
    if (needed <= 0) return {};
    std::string out(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), needed, nullptr,
                        nullptr);
    return out;
}

BOOL refuse(SHELLEXECUTEINFO* info, DWORD error) {
    // The null test is needed because ShellExecuteEx also sends a null info here.
    if (info != nullptr) info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(SE_ERR_NOASSOC));
    setLastError(error);
    return FALSE;
}

}  // namespace

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info) {
    if (info == nullptr || info->cbSize != sizeof(SHELLEXECUTEINFO) || info->lpFile == nullptr) {
        return refuse(info, ERROR_INVALID_PARAMETER);
    }
    info->hProcess = nullptr;
    if (info->lpVerb != nullptr && !equalsIgnoreCase(info->lpVerb, u"open")) return refuse(info, ERROR_INVALID_PARAMETER);
    std::u16string address(info->lpFile);
    if (!isWebAddress(address)) return refuse(info, ERROR_INVALID_PARAMETER);
    std::string url = toUtf8(address);
    if (url.empty()) return refuse(info, ERROR_INVALID_PARAMETER);

    const char* configured = std::getenv("VUX_URL_OPENER");
    // An empty variable counts as unset. A name without a slash is searched for in PATH by
    // posix_spawnp.
    std::string opener = configured != nullptr && *configured != 0 ? configured : "xdg-open";
    // The address is one argument of the opener itself: no shell ever sees it.
    char* argv[] = {opener.data(), url.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return refuse(info, ERROR_FILE_NOT_FOUND);
    }
    // Reaped in the background so that no opener is left a zombie.
    std::thread([pid] {
        // A signal can interrupt the wait, so EINTR retries. The exit status is discarded: an
        // opener that starts and then fails still counts as success.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();

    platform::PlatformEvent event;
    event.kind = "open";
    event.text = address;
    platform::logEvent(event);
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(42));
    setLastError(0);
    return TRUE;
}
