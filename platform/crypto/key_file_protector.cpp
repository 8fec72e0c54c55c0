// The master key in a file that only the user can read, where no keyring answers.
#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/crypto/crypto.h"
#include "platform/crypto/sealed_box.h"

namespace {

bool writeAll(int fd, const unsigned char* data, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

class KeyFileProtector : public IDataProtector {
public:
    explicit KeyFileProtector(std::string file) : path(std::move(file)) {}
    ~KeyFileProtector() override { OPENSSL_cleanse(key, sizeof key); }

    bool available() override { return fetchKey(); }

    bool protect(std::string_view plain, std::string_view context, std::string& text) override {
        return fetchKey() && crypto_detail::sealRandom(key, KEY_FILE_MARK, plain, context, text);
    }

    bool unprotect(std::string_view text, std::string_view context, std::string& plain) override {
        return text.substr(0, KEY_FILE_MARK.size()) == KEY_FILE_MARK && fetchKey() &&
               crypto_detail::open(key, KEY_FILE_MARK, text, context, plain);
    }

private:
    bool fetchKey() {
        if (!ready) ready = readKey() || (createKey() ? true : readKey());
        return ready;
    }

    // A key file that others could read, or that is not the user's own plain file, is refused
    // rather than trusted.
    bool readKey() {
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat info {};
        bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid() &&
                  (info.st_mode & 077) == 0 && info.st_size == static_cast<off_t>(MASTER_KEY_BYTES);
        std::size_t got = 0;
        while (ok && got < MASTER_KEY_BYTES) {
            ssize_t r = ::read(fd, key + got, MASTER_KEY_BYTES - got);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) ok = false;
            else got += static_cast<std::size_t>(r);
        }
        ::close(fd);
        if (!ok) OPENSSL_cleanse(key, sizeof key);
        return ok;
    }

    // O_EXCL: two programs starting at once never overwrite each other's key; the loser reads
    // the winner's.
    bool createKey() {
        if (!crypto_detail::randomBytes(key, sizeof key)) return false;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        bool ok = writeAll(fd, key, sizeof key) && ::fsync(fd) == 0;
        ::close(fd);
        if (!ok) ::unlink(path.c_str());
        return ok;
    }

    std::string path;
    bool ready = false;
    unsigned char key[MASTER_KEY_BYTES] = {};
};

}  // namespace

std::unique_ptr<IDataProtector> newKeyFileProtector(std::string path) {
    return std::make_unique<KeyFileProtector>(std::move(path));
}
