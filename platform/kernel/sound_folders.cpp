// Where the "\Windows" sound folder is on this system.
#include "platform/kernel/sound_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/kernel/kernel.h"

namespace platform {

// The order is a priority: resolveSoundPath takes the first folder that holds a file, and
// FindFirstFileW keeps the first of equal names. The folders are not checked for existence.
std::vector<std::string> soundFolders() {
    std::vector<std::string> folders;
    char exe[4096];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        // readlink() writes no NUL, so the string is built from the returned length. A program at
        // "/opt/vux/vux" gives "/opt/vux/sounds".
        std::string path(exe, static_cast<std::size_t>(n));
        std::size_t slash = path.find_last_of('/');
        if (slash != std::string::npos) folders.push_back(path.substr(0, slash) + "/sounds");
    }
#ifdef VUX_BUILD_SOUNDS_DIR
    folders.push_back(VUX_BUILD_SOUNDS_DIR);
#endif
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        folders.push_back(std::string(data) + "/vux/sounds");
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        folders.push_back(std::string(home) + "/.local/share/vux/sounds");
    }
    // The same folder twice (the program run from the build tree's root) is listed once.
    std::vector<std::string> unique;
    for (const std::string& f : folders) {
        bool seen = false;
        for (const std::string& u : unique) seen = seen || u == f;
        if (!seen) unique.push_back(f);
    }
    return unique;
}

bool soundFileName(const std::string& nativePath, std::string* name) {
    static const char kPrefix[] = "/windows/";
    constexpr std::size_t kLength = sizeof kPrefix - 1;
    // The prefix is 9 characters long, so at least one more is needed for a name.
    if (nativePath.size() <= kLength) return false;
    for (std::size_t i = 0; i < kLength; ++i) {
        char c = nativePath[i];
        if (c == '\\') c = '/';
        // Only ASCII letters are folded, which is enough for the prefix: "/WINDOWS/Ding.wav"
        // matches and yields "Ding.wav", with the name's own case kept.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != kPrefix[i]) return false;
    }
    std::string rest = nativePath.substr(kLength);
    // A further separator means a subfolder, which the sound folders do not stand in for; such a
    // path is treated as an ordinary one.
    if (rest.find('/') != std::string::npos || rest.find('\\') != std::string::npos) return false;
    if (rest == "." || rest == "..") return false;
    *name = rest;
    return true;
}

std::string resolveSoundPath(LPCWSTR path) {
    char native[MAX_PATH];
    // A null path, or one that does not fit the buffer, gives an empty string.
    if (path == nullptr || !nativePath(path, native, sizeof native)) return {};
    std::string name;
    if (!soundFileName(native, &name)) return native;
    std::vector<std::string> folders = soundFolders();
    for (const std::string& folder : folders) {
        std::string candidate = folder + "/" + name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return candidate;
    }
    // When no folder has the file, the caller still gets a definite path to try or report.
    return folders.empty() ? std::string() : folders.front() + "/" + name;
}

}  // namespace platform
