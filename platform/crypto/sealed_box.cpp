// AES-256-GCM through OpenSSL, and the base64 text around it.
#include "platform/crypto/sealed_box.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>
#include <vector>

#include "platform/crypto/crypto.h"

namespace crypto_detail {
namespace {

// Turns a plain value into marked text and back. seal builds one buffer of nonce, ciphertext and
// tag, encodes it as base64 and puts the mark in front; open takes the same steps in reverse and
// gives out the value only once the tag has been checked. Each call makes its own cipher context,
// so calls share no state. The caller's output string is written as the last step, and a failed
// call leaves it as it was.
constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The -1 covers '=' too, so padding passes only where base64Decode has counted it.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

struct CipherFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

// Packs three bytes into 24 bits and cuts them into four sextets. The single byte 0x4D gives v =
// 0x4D0000, sextets 19 and 16, and so "TQ==".
std::string base64Encode(const unsigned char* data, std::size_t n) {
    std::string out;
    out.reserve((n + 2) / 3 * 4);
    for (std::size_t i = 0; i < n; i += 3) {
        unsigned v = static_cast<unsigned>(data[i]) << 16;
        if (i + 1 < n) v |= static_cast<unsigned>(data[i + 1]) << 8;
        if (i + 2 < n) v |= data[i + 2];
        out.push_back(ALPHABET[(v >> 18) & 63]);
        out.push_back(ALPHABET[(v >> 12) & 63]);
        out.push_back(i + 1 < n ? ALPHABET[(v >> 6) & 63] : '=');
        out.push_back(i + 2 < n ? ALPHABET[v & 63] : '=');
    }
    return out;
}

// Empty text decodes to an empty result and counts as success.
bool base64Decode(std::string_view text, std::string& out) {
    if (text.size() % 4 != 0) return false;
    std::string result;
    result.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        // Padding is looked for in the last group only; an '=' anywhere earlier reaches sextet and
        // fails.
        if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            int s = k >= 4 - pad ? 0 : sextet(text[i + k]);
            if (s < 0) return false;
            v = (v << 6) | static_cast<unsigned>(s);
        }
        // Bits past the last byte must be zero, so each value has exactly one text form.
        if ((pad == 2 && (v & 0xFFFF) != 0) || (pad == 1 && (v & 0xFF) != 0)) return false;
        // "TQ==" gives v = 0x4D0000 and yields one byte, while "TR==" gives 0x4D1000 and has been
        // refused above.
        result.push_back(static_cast<char>((v >> 16) & 0xFF));
        if (pad < 2) result.push_back(static_cast<char>((v >> 8) & 0xFF));
        if (pad < 1) result.push_back(static_cast<char>(v & 0xFF));
    }
    out = std::move(result);
    return true;
}

bool randomBytes(unsigned char* out, std::size_t n) {
    return n <= INT_MAX && RAND_bytes(out, static_cast<int>(n)) == 1;
}

bool seal(const unsigned char* key, const unsigned char* nonce, std::string_view mark, std::string_view plain,
          std::string_view context, std::string& text) {
    // OpenSSL takes lengths as int; halving the limit for plain also leaves room for the nonce and
    // tag.
    if (plain.size() > INT_MAX / 2 || context.size() > INT_MAX) return false;
    Cipher cipher(EVP_CIPHER_CTX_new());
    if (!cipher) return false;
    // Five plain bytes make a box of 12 + 5 + 16 = 33 bytes, which becomes 44 base64 characters
    // after the mark.
    std::vector<unsigned char> box(NONCE_BYTES + plain.size() + TAG_BYTES);
    std::copy(nonce, nonce + NONCE_BYTES, box.begin());
    unsigned char* body = box.data() + NONCE_BYTES;
    int n = 0;
    int total = 0;
    // The order matters: the cipher is chosen before the nonce length, and the length is set
    // before the key and nonce go in. The context is passed with a null output, which makes it
    // associated data, and must come before the plain bytes.
    if (EVP_EncryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_IVLEN, NONCE_BYTES, nullptr) != 1 ||
        EVP_EncryptInit_ex(cipher.get(), nullptr, nullptr, key, nonce) != 1 ||
        EVP_EncryptUpdate(cipher.get(), nullptr, &n, bytes(context), static_cast<int>(context.size())) != 1 ||
        EVP_EncryptUpdate(cipher.get(), body, &n, bytes(plain), static_cast<int>(plain.size())) != 1) {
        return false;
    }
    total = n;
    if (EVP_EncryptFinal_ex(cipher.get(), body + total, &n) != 1) return false;
    total += n;
    // GCM adds no padding, so the ciphertext is as long as the plain value and the tag lands
    // exactly in the last 16 bytes.
    if (static_cast<std::size_t>(total) != plain.size() ||
        EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_GET_TAG, TAG_BYTES, body + total) != 1) {
        return false;
    }
    text = std::string(mark) + base64Encode(box.data(), box.size());
    return true;
}

bool sealRandom(const unsigned char* key, std::string_view mark, std::string_view plain, std::string_view context,
                std::string& text) {
    // Each seal draws a new nonce, because GCM loses its protection when a nonce is repeated under
    // one key.
    unsigned char nonce[NONCE_BYTES];
    return randomBytes(nonce, sizeof nonce) && seal(key, nonce, mark, plain, context, text);
}

bool open(const unsigned char* key, std::string_view mark, std::string_view text, std::string_view context,
          std::string& plain) {
    if (text.substr(0, mark.size()) != mark || context.size() > INT_MAX) return false;
    std::string box;
    // At least 28 bytes are required, so bodyLength cannot go negative; exactly 28 is a sealed
    // empty value.
    if (!base64Decode(text.substr(mark.size()), box) || box.size() < NONCE_BYTES + TAG_BYTES) return false;
    const auto* nonce = bytes(box);
    const auto* body = nonce + NONCE_BYTES;
    const int bodyLength = static_cast<int>(box.size() - NONCE_BYTES - TAG_BYTES);
    std::vector<unsigned char> tag(body + bodyLength, body + bodyLength + TAG_BYTES);
    // The spare byte keeps out.data() non-null for an empty body; a null output would make OpenSSL
    // take the body as associated data.
    std::vector<unsigned char> out(static_cast<std::size_t>(bodyLength) + 1);
    Cipher cipher(EVP_CIPHER_CTX_new());
    if (!cipher) return false;
    int n = 0;
    if (EVP_DecryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_IVLEN, NONCE_BYTES, nullptr) != 1 ||
        EVP_DecryptInit_ex(cipher.get(), nullptr, nullptr, key, nonce) != 1 ||
        EVP_DecryptUpdate(cipher.get(), nullptr, &n, bytes(context), static_cast<int>(context.size())) != 1 ||
        EVP_DecryptUpdate(cipher.get(), out.data(), &n, body, bodyLength) != 1) {
        return false;
    }
    int total = n;
    // The tag must be set before the final call, which compares it. Until that succeeds the
    // decrypted bytes are unverified and stay in out.
    if (EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_TAG, TAG_BYTES, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(cipher.get(), out.data() + total, &n) != 1) {
        return false;
    }
    total += n;
    plain.assign(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(total));
    return true;
}

}  // namespace crypto_detail

bool hasProtectionMark(std::string_view text) {
    return text.substr(0, KEYRING_MARK.size()) == KEYRING_MARK || text.substr(0, KEY_FILE_MARK.size()) == KEY_FILE_MARK;
}
