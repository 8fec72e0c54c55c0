// AES-256-GCM sealing into the marked text form, shared by the backends.
#pragma once

#include <string>
#include <string_view>

namespace crypto_detail {

// mark + base64(nonce || ciphertext || tag). nonce must hold NONCE_BYTES.
bool seal(const unsigned char* key, const unsigned char* nonce, std::string_view mark, std::string_view plain,
          std::string_view context, std::string& text);
// Fills nonce with random bytes and seals.
bool sealRandom(const unsigned char* key, std::string_view mark, std::string_view plain, std::string_view context,
                std::string& text);
bool open(const unsigned char* key, std::string_view mark, std::string_view text, std::string_view context,
          std::string& plain);
bool randomBytes(unsigned char* out, std::size_t n);

std::string base64Encode(const unsigned char* data, std::size_t n);
// Strict: the padded alphabet only, length a multiple of 4.
bool base64Decode(std::string_view text, std::string& out);

}  // namespace crypto_detail
