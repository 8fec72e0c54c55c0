// What the mutex and the raise requests share: the socket address of a mutex name and the
// request's wire form.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <string>

#include "platform/types.h"

namespace platform::instance {

std::string toUtf8(LPCWSTR text);
std::u16string toUtf16(const std::string& text);

// The abstract address of a mutex name for this user; its length goes to bind/connect.
struct Address {
    sockaddr_un address{};
    socklen_t length = 0;
};
Address addressOf(const std::u16string& name);

// Whether the peer of a connected socket runs as this user.
bool peerIsThisUser(int fd);

// Request: "raise\n" class "\n" caption "\n" (an absent one as "\x01"); answer "1\n" or "0\n".
inline constexpr std::size_t kMaxRequest = 2048;
inline constexpr char kAbsent[] = "\x01";

}  // namespace platform::instance
