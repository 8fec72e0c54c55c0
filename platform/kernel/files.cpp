// Files and folders with the phone's paths, over POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/handle_closers.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/sound_folders.h"
#include "platform/kernel/utf.h"

namespace {

// Each thread keeps its own value, so a failure on one thread never hides another's. The calls
// here that succeed do not clear it: read it right after a failed call, on the same thread.
thread_local DWORD lastError = 0;

std::string toUtf8(LPCWSTR text) { return text == nullptr ? std::string() : platform::utf16ToUtf8(text); }

std::u16string toUtf16(const std::string& text) { return platform::utf8ToUtf16(text); }

// "\Music\a.wav" becomes "/Music/a.wav"; letter case is kept, and a null path gives an empty
// string.
std::string mapPath(LPCWSTR path) {
    std::string native = toUtf8(path);
    for (char& c : native) {
        // Replacing single bytes after the conversion cannot damage a name, because UTF-8 never
        // uses the byte of '\' inside a longer character.
        if (c == '\\') c = '/';
    }
    return native;
}

// Two errors get the phone's numbers and the rest pass through as raw errno values. Callers pass
// errno straight after the failing call, before another call can overwrite it.
DWORD fromErrno(int error) {
    switch (error) {
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case EEXIST: return ERROR_ALREADY_EXISTS;
        default: return static_cast<DWORD>(error);
    }
}

// What a file HANDLE points at: CreateFileW allocates it, and CloseHandle closes the descriptor
// and frees it.
struct FileHandle {
    int fd;
};

// A snapshot taken by FindFirstFileW, so later changes to the folder do not disturb a running
// search. names[i] and folders[i] describe the same entry, and next is the index that
// FindNextFileW hands out.
struct FindHandle {
    std::vector<std::string> names;
    std::vector<bool> folders;
    std::size_t next = 0;
};

void fillFindData(const FindHandle& find, std::size_t index, WIN32_FIND_DATAW* data) {
    std::u16string name = toUtf16(find.names[index]);
    // One unit is held back for the NUL, so a longer name is cut to MAX_PATH - 1 units instead of
    // running past cFileName.
    std::size_t n = std::min<std::size_t>(name.size(), MAX_PATH - 1);
    *data = WIN32_FIND_DATAW{};
    data->dwFileAttributes = find.folders[index] ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    std::memcpy(data->cFileName, name.data(), n * sizeof(WCHAR));
    data->cFileName[n] = 0;
}

}  // namespace

void setLastError(DWORD error) { lastError = error; }
DWORD GetLastError() { return lastError; }

// The room counts bytes and includes the NUL: "/a" needs 3. A path that does not fit is refused
// whole, leaving the buffer untouched.
bool nativePath(LPCWSTR path, char* out, int room) {
    std::string native = mapPath(path);
    if (out == nullptr || room <= 0 || native.size() + 1 > static_cast<std::size_t>(room)) return false;
    std::memcpy(out, native.c_str(), native.size() + 1);
    return true;
}

BOOL SHGetSpecialFolderPath(HWND, LPWSTR path, int folder, BOOL create) {
    if (path == nullptr || folder != CSIDL_APPDATA) return FALSE;
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative value is ignored, as the XDG rules ask, and the home folder is used instead.
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == 0) return FALSE;
        base = std::string(home) + "/.config";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // A folder that is already there counts as success. mkdir makes one level, so the parent has
    // to exist.
    if (create && ::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return FALSE;
    std::u16string wide = toUtf16(base);
    // The function is given no buffer size, so callers must provide MAX_PATH units; a longer
    // result is refused.
    if (wide.size() + 1 > static_cast<std::size_t>(MAX_PATH)) return FALSE;
    std::memcpy(path, wide.data(), wide.size() * sizeof(WCHAR));
    path[wide.size()] = 0;
    return TRUE;
}

// Translates the access bits and the disposition into open() flags; the share mode, security,
// attributes and template arguments have no effect. Failure is INVALID_HANDLE_VALUE, not null.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD, SECURITY_ATTRIBUTES*, DWORD disposition, DWORD, HANDLE) {
    std::string native = mapPath(path);
    int flags = O_CLOEXEC;
    bool read = (access & GENERIC_READ) != 0;
    bool write = (access & GENERIC_WRITE) != 0;
    // With neither access bit set the file is opened for reading.
    flags |= read && write ? O_RDWR : (write ? O_WRONLY : O_RDONLY);
    switch (disposition) {
        // O_EXCL makes open() fail with EEXIST when the file is there, which fromErrno reports as
        // ERROR_ALREADY_EXISTS.
        case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
        case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
        case OPEN_EXISTING: break;
        case OPEN_ALWAYS: flags |= O_CREAT; break;
        case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
        default: setLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    int fd = ::open(native.c_str(), flags, 0600);
    if (fd < 0) {
        setLastError(fromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    return new FileHandle{fd};
}

// The end of the file is a success with a count of 0, and a read may deliver fewer bytes than
// asked for, so callers must look at the count.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, DWORD* read, void*) {
    if (read != nullptr) *read = 0;
    if (file == nullptr || file == INVALID_HANDLE_VALUE) return FALSE;
    ssize_t n;
    // A signal that arrives before any byte is read is no failure; the read is simply repeated.
    do {
        n = ::read(static_cast<FileHandle*>(file)->fd, buffer, toRead);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        setLastError(fromErrno(errno));
        return FALSE;
    }
    if (read != nullptr) *read = static_cast<DWORD>(n);
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, DWORD* written, void*) {
    if (written != nullptr) *written = 0;
    if (file == nullptr || file == INVALID_HANDLE_VALUE) return FALSE;
    const char* p = static_cast<const char*>(buffer);
    DWORD done = 0;
    // write() may take only part of the data. Of 10 bytes it may take 6; the next round then
    // starts at p + 6 and asks for 4. After an error the caller still learns how many bytes went
    // out.
    while (done < toWrite) {
        ssize_t n = ::write(static_cast<FileHandle*>(file)->fd, p + done, toWrite - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            setLastError(fromErrno(errno));
            if (written != nullptr) *written = done;
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (written != nullptr) *written = done;
    return TRUE;
}

BOOL SetEndOfFile(HANDLE file) {
    if (file == nullptr || file == INVALID_HANDLE_VALUE) return FALSE;
    int fd = static_cast<FileHandle*>(file)->fd;
    // Seeking by 0 from the current position moves nothing and returns the offset, which becomes
    // the file's new length.
    off_t position = ::lseek(fd, 0, SEEK_CUR);
    return position >= 0 && ::ftruncate(fd, position) == 0 ? TRUE : FALSE;
}

BOOL FlushFileBuffers(HANDLE file) {
    if (file == nullptr || file == INVALID_HANDLE_VALUE) return FALSE;
    return ::fsync(static_cast<FileHandle*>(file)->fd) == 0 ? TRUE : FALSE;
}

BOOL CloseHandle(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return FALSE;
    // The closers must be asked before the cast below, which would read another area's object as a
    // FileHandle. A result of 0 or more means that the handle was claimed and is already dealt
    // with.
    int other = platform::runHandleClosers(handle);
    if (other >= 0) return other;
    auto* file = static_cast<FileHandle*>(handle);
    int result = ::close(file->fd);
    // The object is freed even when close() reports an error, so the handle must not be used again
    // whatever is returned.
    delete file;
    return result == 0 ? TRUE : FALSE;
}

BOOL CreateDirectoryW(LPCWSTR path, SECURITY_ATTRIBUTES*) {
    if (::mkdir(mapPath(path).c_str(), 0700) == 0) return TRUE;
    setLastError(fromErrno(errno));
    return FALSE;
}

BOOL DeleteFileW(LPCWSTR path) {
    if (::unlink(mapPath(path).c_str()) == 0) return TRUE;
    setLastError(fromErrno(errno));
    return FALSE;
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
    std::string target = mapPath(to);
    // rename() replaces an existing target without asking, so the caller's wish to keep it has to
    // be checked beforehand.
    if ((flags & MOVEFILE_REPLACE_EXISTING) == 0 && ::access(target.c_str(), F_OK) == 0) {
        setLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (::rename(mapPath(from).c_str(), target.c_str()) != 0) {
        setLastError(fromErrno(errno));
        return FALSE;
    }
    // The new name is stored in the folder, not in the file, so it is the folder that gets synced.
    // A target without a slash is in the current folder, hence ".".
    if ((flags & MOVEFILE_WRITE_THROUGH) != 0) {
        std::string folder = target.substr(0, target.find_last_of('/') == std::string::npos ? 0 : target.find_last_of('/'));
        int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    return TRUE;
}

// Reads all matches at once, sorts them and returns the first; FindNextFileW walks the rest. The
// handle must be released with FindClose.
HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data) {
    std::string native = mapPath(pattern);
    std::size_t slash = native.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string(".")
                         : slash == 0                ? std::string("/")
                                                     : native.substr(0, slash);
    std::string glob = slash == std::string::npos ? native : native.substr(slash + 1);
    // The phone's "\Windows" folder of sounds is several folders here; a missing one is empty.
    std::vector<std::string> searched{folder};
    std::string soundGlob;
    bool sounds = platform::soundFileName(native, &soundGlob);
    if (sounds) searched = platform::soundFolders();
    auto* find = new FindHandle();
    bool opened = false;
    for (const std::string& where : searched) {
        DIR* dir = ::opendir(where.c_str());
        if (dir == nullptr) {
            // An ordinary search has one folder, so failing to open it ends the search; a sound
            // search goes on to its next folder.
            if (!sounds) {
                delete find;
                setLastError(fromErrno(errno));
                return INVALID_HANDLE_VALUE;
            }
            continue;
        }
        opened = true;
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            // Case is ignored, so "*.wav" also finds "DING.WAV".
            if (::fnmatch(glob.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
            // A name found in an earlier folder wins, matching the order in which resolveSoundPath
            // looks files up.
            if (std::find(find->names.begin(), find->names.end(), name) != find->names.end()) continue;
            struct stat info {};
            // stat() follows links, so a link to a folder counts as a folder, while a broken link
            // is listed as a file.
            bool folderEntry = ::stat((where + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
            find->names.push_back(name);
            find->folders.push_back(folderEntry);
        }
        ::closedir(dir);
    }
    if (!opened) {
        delete find;
        setLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // A stable order, whatever order the folder lists its entries in.
    std::vector<std::size_t> order(find->names.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Indices are sorted rather than names, so that both lists can be rearranged alike. The
    // comparison is by bytes: "B.wav" comes before "a.wav".
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return find->names[a] < find->names[b]; });
    FindHandle sorted;
    for (std::size_t i : order) {
        sorted.names.push_back(find->names[i]);
        sorted.folders.push_back(find->folders[i]);
    }
    *find = std::move(sorted);
    // No match is a failure, so a handle that is given out holds at least one name and index 0
    // below is valid.
    if (find->names.empty()) {
        delete find;
        setLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    fillFindData(*find, 0, data);
    find->next = 1;
    return find;
}

BOOL FindNextFileW(HANDLE handle, WIN32_FIND_DATAW* data) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return FALSE;
    auto* find = static_cast<FindHandle*>(handle);
    // At the end the caller's data is left as it was, and repeated calls keep failing the same
    // way.
    if (find->next >= find->names.size()) {
        setLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    fillFindData(*find, find->next++, data);
    return TRUE;
}

// Search handles end here and not in CloseHandle, which takes an unclaimed handle for a
// FileHandle.
BOOL FindClose(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return FALSE;
    delete static_cast<FindHandle*>(handle);
    return TRUE;
}
