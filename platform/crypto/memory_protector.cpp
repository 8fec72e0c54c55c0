// The in-process protector of tests.
#include <cstring>

#include "platform/crypto/crypto.h"
#include "platform/crypto/sealed_box.h"

// Seals and opens values in memory under a key built only from byte positions, so one instance can
// open what another sealed.
MemoryProtector::MemoryProtector() {
    for (std::size_t i = 0; i < MASTER_KEY_BYTES; ++i) key[i] = static_cast<unsigned char>(0xA5 ^ i);
}

bool MemoryProtector::protect(std::string_view plain, std::string_view context, std::string& text) {
    if (!isAvailable) return false;
    unsigned char nonce[NONCE_BYTES] = {};
    ++counter;
    // Counting comes first, so the first nonce holds 1; bytes past the counter stay zero.
    std::memcpy(nonce, &counter, sizeof counter);
    return crypto_detail::seal(key, nonce, KEYRING_MARK, plain, context, text);
}

bool MemoryProtector::unprotect(std::string_view text, std::string_view context, std::string& plain) {
    return isAvailable && crypto_detail::open(key, KEYRING_MARK, text, context, plain);
}
