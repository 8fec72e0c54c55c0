// The master key in the desktop's Secret Service keyring, through libsecret.
#include <libsecret/secret.h>
#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>

#include "platform/crypto/crypto.h"
#include "platform/crypto/sealed_box.h"

namespace {

const SecretSchema* keySchema() {
    static const SecretSchema schema = {
        "org.vux.SettingsKey",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

class KeyringProtector : public IDataProtector {
public:
    ~KeyringProtector() override { OPENSSL_cleanse(key, sizeof key); }

    bool available() override { return fetchKey(); }

    bool protect(std::string_view plain, std::string_view context, std::string& text) override {
        return fetchKey() && crypto_detail::sealRandom(key, KEYRING_MARK, plain, context, text);
    }

    bool unprotect(std::string_view text, std::string_view context, std::string& plain) override {
        return text.substr(0, KEYRING_MARK.size()) == KEYRING_MARK && fetchKey() &&
               crypto_detail::open(key, KEYRING_MARK, text, context, plain);
    }

private:
    // Looks the key up once (making and storing one the first time). A keyring that does not
    // answer is not asked again in this run: every try could wait for a D-Bus time-out.
    bool fetchKey() {
        if (state == State::UNTRIED) state = loadOrCreate() ? State::READY : State::FAILED;
        return state == State::READY;
    }

    bool loadOrCreate() {
        // Without a session bus libsecret would try to start one; there is no keyring then.
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (bus == nullptr || bus[0] == 0) return false;
        GError* error = nullptr;
        gchar* stored = secret_password_lookup_sync(keySchema(), nullptr, &error, "application", "vux", "purpose",
                                                    "settings-key", nullptr);
        if (error != nullptr) {
            g_error_free(error);
            return false;
        }
        if (stored != nullptr) {
            std::string raw;
            bool ok = crypto_detail::base64Decode(stored, raw) && raw.size() == MASTER_KEY_BYTES;
            secret_password_free(stored);
            if (ok) std::memcpy(key, raw.data(), MASTER_KEY_BYTES);
            OPENSSL_cleanse(raw.data(), raw.size());
            return ok;
        }
        // Nothing readable came back. If a key exists all the same (its keyring stayed locked),
        // a new one stored in its place would make every value sealed under it unreadable.
        GList* found = secret_password_search_sync(keySchema(), SECRET_SEARCH_ALL, nullptr, &error,
                                                   "application", "vux", "purpose", "settings-key", nullptr);
        const bool exists = found != nullptr;
        g_list_free_full(found, g_object_unref);
        if (error != nullptr) {
            g_error_free(error);
            return false;
        }
        if (exists) return false;
        if (!crypto_detail::randomBytes(key, sizeof key)) return false;
        std::string text = crypto_detail::base64Encode(key, sizeof key);
        gboolean stored_ok = secret_password_store_sync(keySchema(), SECRET_COLLECTION_DEFAULT, "vux settings key",
                                                        text.c_str(), nullptr, &error, "application", "vux",
                                                        "purpose", "settings-key", nullptr);
        OPENSSL_cleanse(text.data(), text.size());
        if (error != nullptr) g_error_free(error);
        return stored_ok == TRUE;
    }

    enum class State { UNTRIED, READY, FAILED };
    State state = State::UNTRIED;
    unsigned char key[MASTER_KEY_BYTES] = {};
};

}  // namespace

std::unique_ptr<IDataProtector> newKeyringProtector() { return std::make_unique<KeyringProtector>(); }
