// The library file format: reading and checking an image, and building one.
//
//   offset  size  field
//   0       4     magic "VRES"
//   4       2     format version (1)
//   6       2     header size (24)
//   8       4     entry count
//   12      4     file size in bytes
//   16      4     FNV-1a checksum of every byte after the header
//   20      4     reserved, 0
//   24      16*n  directory: type, id, data offset, data size; strictly ascending by (type, id)
//   ...           data, each entry's at an offset that is a multiple of 8
//
// All numbers are little-endian. Strings are UTF-16 units without a terminating NUL.
#include "platform/resource/resource.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

static_assert(std::endian::native == std::endian::little, "resource images are read in place as little-endian");

namespace vux::resource {

namespace {

constexpr std::uint8_t kMagic[4] = {'V', 'R', 'E', 'S'};
constexpr std::uint16_t kVersion = 1;
constexpr std::size_t kHeaderSize = 24;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kDataAlignment = 8;

std::uint32_t read32(const std::uint8_t* p) {
    // Each byte is widened to 32 bits before its shift: as an int, a top byte of 0x80 or more
    // shifted by 24 would not fit. Putting the value together from bytes also works at an address
    // of any alignment.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
    out[at + 2] = static_cast<std::uint8_t>(v >> 16);
    out[at + 3] = static_cast<std::uint8_t>(v >> 24);
}

// Folds each byte in with xor first and multiply second, wrapping modulo 2^32. parseImage and
// Builder::image both rely on it, so changing the order or a constant makes existing files fail to
// load.
std::uint32_t checksum(const std::uint8_t* data, std::size_t size) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 16777619u;
    }
    return h;
}

bool fail(std::string& error, const std::string& why) {
    error = why;
    return false;
}

}  // namespace

// The checks build on one another: header fields are read once 24 bytes are known to be there, and
// the directory once it is known to fit. A failure inside the entry loop leaves the entries
// accepted so far in the list, so use the list only after a true result.
bool parseImage(const std::uint8_t* data, std::size_t size, std::vector<Entry>& entries, std::string& error) {
    entries.clear();
    if (size > kMaxLibraryBytes) return fail(error, "the file is too large to be a resource library");
    if (data == nullptr || size < kHeaderSize) return fail(error, "the file is too short for a resource library header");
    if (std::memcmp(data, kMagic, sizeof kMagic) != 0) return fail(error, "the file is not a resource library");
    if (read16(data + 4) != kVersion) return fail(error, "the resource library has an unknown format version");
    if (read16(data + 6) != kHeaderSize) return fail(error, "the resource library header has a wrong size");
    if (read32(data + 12) != size) return fail(error, "the resource library is truncated or has trailing bytes");
    if (read32(data + 20) != 0) return fail(error, "the resource library header is damaged");
    const std::uint64_t count = read32(data + 8);
    // Computed in 64 bits so that a huge count cannot wrap round: 0x10000000 entries times 16
    // would be 0 in 32 bits and pass the test below.
    const std::uint64_t dataStart = kHeaderSize + count * kEntrySize;
    if (dataStart > size) return fail(error, "the resource library directory runs past the end of the file");
    if (read32(data + 16) != checksum(data + kHeaderSize, size - kHeaderSize))
        return fail(error, "the resource library is damaged (checksum mismatch)");

    // The count has passed the directory check, so with files of at most 16 MiB this reserves room
    // for no more than 1048574 entries.
    entries.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* p = data + kHeaderSize + i * kEntrySize;
        Entry e{read32(p), read32(p + 4), read32(p + 8), read32(p + 12)};
        // The end is summed in 64 bits: offset 0xFFFFFFF8 plus size 16 would wrap to 8 in 32 bits
        // and seem to lie inside the file.
        if (e.offset < dataStart || e.offset % kDataAlignment != 0 ||
            static_cast<std::uint64_t>(e.offset) + e.size > size)
            return fail(error, "a resource lies outside the resource library's data");
        if (e.type == kResourceTypeString && e.size % 2 != 0)
            return fail(error, "a string resource has an odd number of bytes");
        // Strict order rules out duplicates, and the binary search in Module::find depends on it.
        // (5, 9) may be followed by (6, 1), but not by (5, 9) or (5, 3).
        if (!entries.empty()) {
            const Entry& prev = entries.back();
            if (prev.type > e.type || (prev.type == e.type && prev.id >= e.id))
                return fail(error, "the resource library directory is not in order or holds an id twice");
        }
        entries.push_back(e);
    }
    return true;
}

// Stores the low byte first: the unit 0x20AC becomes the bytes AC 20. The directory size is thus
// twice the number of units.
bool Builder::addString(std::uint32_t id, std::u16string_view text) {
    std::vector<std::uint8_t> bytes(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(text[i]);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
    return add(kResourceTypeString, id, std::move(bytes));
}

// A duplicate is refused and the first item kept, so image() sorts distinct keys and its directory
// meets parseImage's strict order.
bool Builder::add(std::uint32_t type, std::uint32_t id, std::vector<std::uint8_t> data) {
    if (has(type, id)) return false;
    items.push_back(Item{type, id, std::move(data)});
    return true;
}

bool Builder::has(std::uint32_t type, std::uint32_t id) const {
    return std::any_of(items.begin(), items.end(), [&](const Item& it) { return it.type == type && it.id == id; });
}

// Reserves the header and directory, appends the data while filling in the directory, and writes
// the header last, when total size and checksum are known. Sorting pointers leaves items untouched
// and makes the image independent of the order of adding.
std::vector<std::uint8_t> Builder::image() const {
    std::vector<const Item*> sorted;
    sorted.reserve(items.size());
    for (const Item& it : items) sorted.push_back(&it);
    std::sort(sorted.begin(), sorted.end(), [](const Item* a, const Item* b) {
        return a->type != b->type ? a->type < b->type : a->id < b->id;
    });

    auto align = [](std::size_t n) { return (n + kDataAlignment - 1) / kDataAlignment * kDataAlignment; };
    // With two entries the data starts at 24 + 2 * 16 = 56. If the first holds 4 bytes, out grows
    // to 60 and is padded to 64, where the second begins.
    std::size_t offset = align(kHeaderSize + sorted.size() * kEntrySize);
    std::vector<std::uint8_t> out(offset, 0);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const Item& it = *sorted[i];
        const std::size_t at = kHeaderSize + i * kEntrySize;
        put32(out, at, it.type);
        put32(out, at + 4, it.id);
        put32(out, at + 8, static_cast<std::uint32_t>(offset));
        // This is the size without padding, so readers do not take the zero bytes added below for
        // data.
        put32(out, at + 12, static_cast<std::uint32_t>(it.data.size()));
        out.insert(out.end(), it.data.begin(), it.data.end());
        offset = align(out.size());
        out.resize(offset, 0);
    }
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    out[4] = static_cast<std::uint8_t>(kVersion);
    out[5] = 0;
    out[6] = static_cast<std::uint8_t>(kHeaderSize);
    out[7] = 0;
    put32(out, 8, static_cast<std::uint32_t>(sorted.size()));
    put32(out, 12, static_cast<std::uint32_t>(out.size()));
    put32(out, 16, checksum(out.data() + kHeaderSize, out.size() - kHeaderSize));
    return out;
}

bool Builder::writeFile(const std::string& path, std::string& error) const {
    const std::vector<std::uint8_t> bytes = image();
    if (bytes.size() > kMaxLibraryBytes) return fail(error, "the resource library would be too large");
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(error, "cannot create " + temporary);
    std::size_t done = 0;
    // write may accept fewer bytes than asked for, so the loop goes on from what is done.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return fail(error, "cannot write " + temporary);
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so that the final name does not come to stand for data that a
    // crash could still lose.
    const bool synced = ::fsync(fd) == 0;
    // close stands first in the condition so that the descriptor is released even when fsync
    // failed.
    if (::close(fd) != 0 || !synced) {
        ::unlink(temporary.c_str());
        return fail(error, "cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return fail(error, "cannot rename " + temporary + " to " + path);
    }
    return true;
}

}  // namespace vux::resource
