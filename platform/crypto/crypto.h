// The data-protection service for stored passwords.
//
// A protected value is text: a mark, then base64 of nonce || ciphertext || tag, sealed with
// AES-256-GCM under a per-user master key. The caller's context (the settings key name, such as
// "MSN_passwd") is bound as associated data, so a value copied to another key no longer opens.
//   "dp1:"  the master key lives in the desktop's Secret Service keyring;
//   "fk1:"  the master key lives in a key file readable only by the user (weaker: it keeps the
//           secret from other users and from a leaked settings file, not from the user's own
//           programs).
// Anything without one of these marks is not protected.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

inline constexpr std::string_view KEYRING_MARK = "dp1:";
inline constexpr std::string_view KEY_FILE_MARK = "fk1:";
inline constexpr std::size_t MASTER_KEY_BYTES = 32;
inline constexpr std::size_t NONCE_BYTES = 12;
inline constexpr std::size_t TAG_BYTES = 16;

// Length of the text form of a plain value of plainBytes bytes.
constexpr std::size_t protectedTextLength(std::size_t plainBytes) {
    return 4 + (NONCE_BYTES + plainBytes + TAG_BYTES + 2) / 3 * 4;
}

class IDataProtector {
public:
    virtual ~IDataProtector() = default;
    // True when protect can succeed now (the key store answers).
    virtual bool available() = 0;
    // The text form of plain, bound to context; false (and text untouched) on failure.
    virtual bool protect(std::string_view plain, std::string_view context, std::string& text) = 0;
    // The plain value of a text form made for context; false when it is not one of ours, the key
    // is not reachable, or the value was changed or made for another context.
    virtual bool unprotect(std::string_view text, std::string_view context, std::string& plain) = 0;
};

// True when text carries one of the protection marks.
bool hasProtectionMark(std::string_view text);

// The service the program uses: the keyring backend where a Secret Service answers, else the
// key file "<application-data folder>/Vux/vux.key". Values are opened by the backend their
// mark names. Tests may install their own (nullptr restores the system's).
IDataProtector& dataProtector();
void setDataProtector(IDataProtector* protector);

// The backends, for the composite above and for tests.
std::unique_ptr<IDataProtector> newKeyringProtector();
std::unique_ptr<IDataProtector> newKeyFileProtector(std::string path);
// In-process, for tests: a fixed key, nonces from a counter (so output is reproducible), the
// "dp1:" mark, and a switch that makes it unavailable like a locked keyring.
class MemoryProtector : public IDataProtector {
public:
    MemoryProtector();
    bool available() override { return isAvailable; }
    bool protect(std::string_view plain, std::string_view context, std::string& text) override;
    bool unprotect(std::string_view text, std::string_view context, std::string& plain) override;
    void setAvailable(bool value) { isAvailable = value; }

private:
    unsigned char key[MASTER_KEY_BYTES];
    unsigned long long counter = 0;
    bool isAvailable = true;
};
