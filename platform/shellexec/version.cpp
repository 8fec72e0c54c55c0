// GetVersionExW: this layer says it is Linux, with the running kernel's release.
#include <sys/utsname.h>

#include <cstdlib>
#include <string>

#include "platform/shellexec/shellexec.h"

namespace {

// The leading number of text at position i, moving i past it and one following '.'.
DWORD number(const std::string& text, std::size_t& i) {
    DWORD value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (value < 100000000u) value = value * 10 + static_cast<DWORD>(text[i] - '0');
        ++i;
    }
    if (i < text.size() && text[i] == '.') ++i;
    return value;
}

}  // namespace

BOOL GetVersionExW(OSVERSIONINFOW* info) {
    if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) return FALSE;
    utsname name{};
    std::string release = ::uname(&name) == 0 ? name.release : "";
    std::size_t i = 0;
    info->dwMajorVersion = number(release, i);
    info->dwMinorVersion = number(release, i);
    info->dwBuildNumber = number(release, i);
    info->dwPlatformId = VER_PLATFORM_LINUX;
    std::string text = "Linux " + release;
    std::size_t n = 0;
    for (; n < text.size() && n + 1 < sizeof info->szCSDVersion / sizeof(WCHAR); ++n) {
        auto c = static_cast<unsigned char>(text[n]);
        info->szCSDVersion[n] = c < 0x80 ? static_cast<WCHAR>(c) : u'?';
    }
    info->szCSDVersion[n] = 0;
    return TRUE;
}
