// UTF-8 and UTF-16 for the platform layer's own use (file names, fonts, JSON, sockets).
// Pairs of surrogates become one character; a lone surrogate, or bytes that start no valid
// UTF-8 sequence, become U+FFFD, so what comes out is always well formed.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string utf16ToUtf8(std::u16string_view text);
std::u16string utf8ToUtf16(std::string_view text);

}  // namespace platform
