// Addresses of mutex names and the peer check.
#include "platform/instance/instance_socket.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/utf.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace platform::instance {

std::string toUtf8(LPCWSTR text) { return text == nullptr ? std::string() : platform::utf16ToUtf8(text); }

std::u16string toUtf16(const std::string& text) { return platform::utf8ToUtf16(text); }

namespace {

std::string hexHash(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    char hex[17];
    for (int i = 0; i < 16; ++i) hex[i] = "0123456789abcdef"[(hash >> (60 - 4 * i)) & 0xF];
    hex[16] = 0;
    return hex;
}

// Names are scoped like the phone's session: one user, one settings folder. Two programs that
// keep their settings apart cannot spoil each other's, so they need not keep each other out.
std::string settingsScope() {
    WCHAR folder[4096] = {};
    if (!SHGetSpecialFolderPath(nullptr, folder, CSIDL_APPDATA, FALSE)) return "-";
    return hexHash(toUtf8(folder));
}

}  // namespace

Address addressOf(const std::u16string& name) {
    std::string utf8 = toUtf8(name.c_str());
    std::string path = "vux-mutex/" + std::to_string(::getuid()) + "/" + settingsScope() + "/";
    Address result;
    // sun_path holds 108 bytes, the first being the abstract marker; a longer name is
    // replaced by its hash so that it still maps to one address.
    if (path.size() + utf8.size() + 1 > sizeof(result.address.sun_path)) {
        path += "#";
        path += hexHash(utf8);
    } else {
        path += utf8;
    }
    result.address.sun_family = AF_UNIX;
    result.address.sun_path[0] = 0;
    std::memcpy(result.address.sun_path + 1, path.data(), path.size());
    result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    return result;
}

bool peerIsThisUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == ::getuid();
}

}  // namespace platform::instance
