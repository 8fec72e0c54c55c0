// Loading resource libraries by name and looking their resources up.
#include "platform/resource/resource.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VUX_RESOURCE_BUILD_DIR
#define VUX_RESOURCE_BUILD_DIR ""
#endif

namespace vux::resource {

namespace {

// One loaded library. Its address is the HMODULE, and the addresses of its entries serve as HRSRC
// values, so neither the object nor its entries may move or change once it is in the registry.
struct Module {
    dev_t device = 0;
    ino_t inode = 0;
    int references = 0;
    // Eight-byte words so that every resource (offsets are multiples of 8) is aligned for
    // the structures read from it in place.
    std::vector<std::uint64_t> storage;
    // The file's true length, which storage rounds up: a file of 50 bytes takes 7 words, or 56
    // bytes. Range checks must use this value.
    std::size_t size = 0;
    std::vector<Entry> entries;

    const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(storage.data()); }

    // Binary search by (type, id), in the order parseImage has enforced. The zero offset and size
    // of the probe play no part in the comparison.
    const Entry* find(std::uint32_t type, std::uint32_t id) const {
        auto it = std::lower_bound(entries.begin(), entries.end(), Entry{type, id, 0, 0},
                                   [](const Entry& a, const Entry& b) {
                                       return a.type != b.type ? a.type < b.type : a.id < b.id;
                                   });
        // lower_bound gives the first entry not less than the key, which may be a different one,
        // so the match has to be confirmed.
        if (it == entries.end() || it->type != type || it->id != id) return nullptr;
        return &*it;
    }

    // Tells whether e is exactly the address of one of this module's entries, without reading
    // through it. With 16-byte entries, an address 24 bytes past the first is refused, because 24
    // % 16 is 8.
    bool owns(const Entry* e) const {
        const auto at = reinterpret_cast<std::uintptr_t>(e);
        const auto first = reinterpret_cast<std::uintptr_t>(entries.data());
        return at >= first && at < first + entries.size() * sizeof(Entry) && (at - first) % sizeof(Entry) == 0;
    }
};

// Modules are few and live long; a plain list under one lock keeps handle checks simple.
std::mutex& registryLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::unique_ptr<Module>>& registry() {
    static auto* modules = new std::vector<std::unique_ptr<Module>>();  // outlives static destructors
    return *modules;
}

// Kept per thread, so a failure on one thread does not overwrite the reason another is about to
// read.
thread_local std::string loadError;

// Only while registryLock is held.
Module* moduleOf(HMODULE handle) {
    // The handle is only compared, not dereferenced, so a foreign or stale value can be passed in.
    for (auto& m : registry())
        if (reinterpret_cast<HMODULE>(m.get()) == handle) return m.get();
    return nullptr;
}

// Changes ASCII letters only, which is enough for names that have passed plainName. It serves
// comparisons; paths keep the caller's spelling.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string executableDirectory() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    // readlink adds no NUL, so the string is built from the returned length.
    std::string exe(path, static_cast<std::size_t>(n));
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

// Fills module from the file and checks it. It touches no shared state, so it runs without the
// registry lock; on false the module may be half filled and must be thrown away.
bool readLibrary(const std::string& path, Module& module, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = path + ": not a regular file";
        return false;
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxLibraryBytes) {
        ::close(fd);
        error = path + ": the file is too large to be a resource library";
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    // Rounds up to whole words. An empty file gives empty storage, which parseImage then refuses
    // as too short.
    module.storage.assign((size + 7) / 8, 0);
    auto* into = reinterpret_cast<std::uint8_t*>(module.storage.data());
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, into + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // End of file and a read error both stop here; the comparison of done with size below
        // turns either into a failure.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // A file that grew meanwhile is caught by the size recorded in its header.
    char extra;
    const bool longer = ::read(fd, &extra, 1) > 0;
    ::close(fd);
    if (done != size || longer) {
        error = path + ": the file changed while it was read";
        return false;
    }
    module.size = size;
    // Device and inode identify the file itself, so LoadLibraryW recognises it under another path
    // or spelling.
    module.device = st.st_dev;
    module.inode = st.st_ino;
    std::string why;
    if (!parseImage(module.bytes(), size, module.entries, why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

// The logical name as UTF-8, or empty when it is not a plain ASCII file name.
std::string plainName(LPCWSTR fileName) {
    std::string name;
    if (fileName == nullptr) return name;
    for (std::size_t i = 0; fileName[i] != 0; ++i) {
        const char16_t c = fileName[i];
        // Separators are refused so that a name cannot lead out of the directories searched. The
        // index test allows at most 255 characters.
        if (c < 0x20 || c > 0x7E || c == '/' || c == '\\' || c == ':' || i >= 255) return {};
        name.push_back(static_cast<char>(c));
    }
    if (name == "." || name == "..") return {};
    return name;
}

// Lists where to look, in order of preference. "Plenwick.dll" and "Plenwick" both become
// "Plenwick.res", while a name with another ending keeps it: "a.dat" becomes "a.dat.res".
std::vector<std::string> candidatePaths(const std::string& name) {
    std::string base = name;
    if (lower(base).ends_with(".dll")) base.resize(base.size() - 4);
    const std::string fileName = base + ".res";
    if (lower(base) == "plenwick") {
        const char* over = std::getenv("VUX_PLENWICK");
        // The override stands alone: if that file fails to load, the usual places are not tried.
        // An empty value counts as unset.
        if (over != nullptr && *over != 0) return {over};
    }
    std::vector<std::string> paths;
    const std::string exeDir = executableDirectory();
    if (!exeDir.empty()) paths.push_back(exeDir + "/" + fileName);
    const std::string buildDir = VUX_RESOURCE_BUILD_DIR;
    if (!buildDir.empty()) paths.push_back(buildDir + "/" + fileName);
    return paths;
}

}  // namespace

// The ids come out ascending because the entries are sorted by type and then id.
std::vector<std::uint32_t> resourceIds(HMODULE handle, std::uint32_t type) {
    std::lock_guard<std::mutex> guard(registryLock());
    std::vector<std::uint32_t> ids;
    if (Module* m = moduleOf(handle))
        for (const Entry& e : m->entries)
            if (e.type == type) ids.push_back(e.id);
    return ids;
}

bool identifyResource(const void* data, std::uint32_t& type, std::uint32_t& id) {
    std::size_t size = 0;
    // Takes no lock itself: the overload called here does, and std::mutex must not be locked twice
    // by one thread.
    return identifyResource(data, type, id, size);
}

bool identifyResource(const void* data, std::uint32_t& type, std::uint32_t& id, std::size_t& size) {
    std::lock_guard<std::mutex> guard(registryLock());
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    for (const auto& m : registry()) {
        const auto base = reinterpret_cast<std::uintptr_t>(m->bytes());
        if (at < base || at >= base + m->size) continue;
        for (const Entry& e : m->entries) {
            // Only the exact start of a resource matches; a pointer into its middle gives false
            // and leaves the outputs alone.
            if (base + e.offset == at) {
                type = e.type;
                id = e.id;
                size = e.size;
                return true;
            }
        }
        return false;
    }
    return false;
}

std::string lastLoadError() { return loadError; }

}  // namespace vux::resource

using namespace vux::resource;

// Tries the candidate paths in turn and takes the first that reads and checks out. Failures are
// collected and become the thread's load error only if no path works.
HMODULE LoadLibraryW(LPCWSTR fileName) {
    const std::string name = plainName(fileName);
    if (name.empty()) {
        loadError = "a library is asked for by a plain file name";
        return nullptr;
    }
    const std::vector<std::string> paths = candidatePaths(name);
    std::string errors;
    for (const std::string& path : paths) {
        auto module = std::make_unique<Module>();
        std::string error;
        if (!readLibrary(path, *module, error)) {
            errors += (errors.empty() ? "" : "; ") + error;
            continue;
        }
        // Locked only after the file is read, so slow disk access does not hold up other threads.
        // Two threads may therefore read the same file at once; the search and the insertion share
        // one lock, so the second finds the first's module and drops its own copy.
        std::lock_guard<std::mutex> guard(registryLock());
        for (auto& m : registry()) {
            if (m->device == module->device && m->inode == module->inode) {
                ++m->references;
                return reinterpret_cast<HMODULE>(m.get());
            }
        }
        module->references = 1;
        registry().push_back(std::move(module));
        return reinterpret_cast<HMODULE>(registry().back().get());
    }
    loadError = errors.empty() ? name + ": no place to look for it" : errors;
    return nullptr;
}

BOOL FreeLibrary(HMODULE handle) {
    std::lock_guard<std::mutex> guard(registryLock());
    auto& modules = registry();
    for (auto it = modules.begin(); it != modules.end(); ++it) {
        if (reinterpret_cast<HMODULE>(it->get()) != handle) continue;
        // Erasing destroys the module, and with it the storage and entries: pointers from
        // LoadResource and handles from FindResourceW are dead from here on.
        if (--(*it)->references == 0) modules.erase(it);
        return TRUE;
    }
    return FALSE;
}

int LoadStringW(HINSTANCE handle, UINT id, LPWSTR buffer, int maxUnits) {
    // Comes before the empty-string case below, since with no room for even one unit the NUL must
    // not be written.
    if (buffer == nullptr || maxUnits <= 0) return 0;
    std::lock_guard<std::mutex> guard(registryLock());
    const Module* m = moduleOf(handle);
    const Entry* e = m != nullptr ? m->find(kResourceTypeString, id) : nullptr;
    if (e == nullptr) {
        buffer[0] = 0;
        return 0;
    }
    // Cuts to leave room for the NUL: a string of 10 units with maxUnits 5 copies 4, puts the NUL
    // at index 4 and returns 4. The lock is held through the copy, so FreeLibrary on another
    // thread cannot release the data meanwhile.
    const std::size_t units = std::min<std::size_t>(e->size / 2, static_cast<std::size_t>(maxUnits) - 1);
    std::memcpy(buffer, m->bytes() + e->offset, units * 2);
    buffer[units] = 0;
    return static_cast<int>(units);
}

HRSRC FindResourceW(HMODULE handle, LPCWSTR name, LPCWSTR type) {
    // Entries are keyed by number alone, so a name or type given as a string pointer cannot match.
    if (!IS_INTRESOURCE(name) || !IS_INTRESOURCE(type)) return nullptr;
    std::lock_guard<std::mutex> guard(registryLock());
    const Module* m = moduleOf(handle);
    if (m == nullptr) return nullptr;
    const Entry* e = m->find(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(type)),
                             static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(name)));
    return reinterpret_cast<HRSRC>(const_cast<Entry*>(e));
}

HGLOBAL LoadResource(HMODULE handle, HRSRC resource) {
    std::lock_guard<std::mutex> guard(registryLock());
    const Module* m = moduleOf(handle);
    const auto* e = reinterpret_cast<const Entry*>(resource);
    // owns must come before the entry is read: the handle is a bare address and may belong to
    // another library.
    if (m == nullptr || e == nullptr || !m->owns(e)) return nullptr;
    return const_cast<std::uint8_t*>(m->bytes() + e->offset);
}

// LoadResource already returns the address of the data, so there is nothing left to lock or
// release.
LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE handle, HRSRC resource) {
    std::lock_guard<std::mutex> guard(registryLock());
    const Module* m = moduleOf(handle);
    const auto* e = reinterpret_cast<const Entry*>(resource);
    if (m == nullptr || e == nullptr || !m->owns(e)) return 0;
    return e->size;
}
