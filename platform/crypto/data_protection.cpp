// The program's data-protection service: the keyring where one answers, else the key file.
#include <string>

#include "platform/crypto/crypto.h"
#include "platform/kernel/kernel.h"

namespace {

std::string keyFilePath() {
    WCHAR folder[MAX_PATH];
    if (!SHGetSpecialFolderPath(nullptr, folder, CSIDL_APPDATA, TRUE)) return {};
    std::u16string vux = std::u16string(folder) + u"\\Vux";
    CreateDirectoryW(vux.c_str(), nullptr);
    std::u16string file = vux + u"\\vux.key";
    char native[MAX_PATH * 3];
    if (!nativePath(file.c_str(), native, sizeof native)) return {};
    return native;
}

class SystemProtector : public IDataProtector {
public:
    bool available() override { return keyring->available() || keyFile().available(); }

    bool protect(std::string_view plain, std::string_view context, std::string& text) override {
        if (keyring->available()) return keyring->protect(plain, context, text);
        return keyFile().protect(plain, context, text);
    }

    bool unprotect(std::string_view text, std::string_view context, std::string& plain) override {
        if (text.substr(0, KEYRING_MARK.size()) == KEYRING_MARK) return keyring->unprotect(text, context, plain);
        if (text.substr(0, KEY_FILE_MARK.size()) == KEY_FILE_MARK) return keyFile().unprotect(text, context, plain);
        return false;
    }

private:
    // The folder is looked up on first use, when the program's environment is settled.
    IDataProtector& keyFile() {
        if (!file) file = newKeyFileProtector(keyFilePath());
        return *file;
    }

    std::unique_ptr<IDataProtector> keyring = newKeyringProtector();
    std::unique_ptr<IDataProtector> file;
};

IDataProtector* installed = nullptr;

}  // namespace

IDataProtector& dataProtector() {
    if (installed != nullptr) return *installed;
    // Never destroyed: the settings are saved (and may protect) while static objects go away.
    static IDataProtector* system = new SystemProtector();
    return *system;
}

void setDataProtector(IDataProtector* protector) { installed = protector; }
