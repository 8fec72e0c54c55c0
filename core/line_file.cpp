/*
 * Reads and writes a file by its UTF-8 path, with lines that end in a carriage return. open
 * converts the path and resets the read buffer, which readLine refills block by block and empties
 * across calls. Reading and writing each require the matching access right given to open.
 */
#include "core/line_file.h"

#include "platform/kernel/kernel.h"

// Pairs for code points beyond U+FFFF, so that every name the folder can hold opens again.
bool CLineFile::widePath(const CByteString& path, char16_t* out, std::int32_t room) {
  const auto* s = reinterpret_cast<const unsigned char*>(path.data());
  const std::int32_t n = path.length();
  std::int32_t w = 0;
  for (std::int32_t i = 0; i < n;) {
    std::uint32_t c = s[i];
    std::int32_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // A sequence cut off by the end of the path is refused before its missing bytes are read.
    if (i + extra >= n && extra > 0) return false;
    // Strips the length bits from the lead byte: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
    if (extra > 0) c &= 0x3Fu >> extra;
    for (std::int32_t k = 1; k <= extra; ++k) c = (c << 6) | (s[i + k] & 0x3Fu);
    i += extra + 1;
    if (c >= 0x10000) {
      if (w + 2 >= room) return false;
      // U+1F600 leaves 0xF600, which gives the pair D83D DE00.
      c -= 0x10000;
      out[w++] = static_cast<WCHAR>(0xD800 + (c >> 10));
      out[w++] = static_cast<WCHAR>(0xDC00 + (c & 0x3FF));
    } else {
      if (w + 1 >= room) return false;
      out[w++] = static_cast<WCHAR>(c);
    }
  }
  out[w] = 0;
  return n > 0;
}

bool CLineFile::open(const CByteString& path, std::uint32_t accessRights) {
  close();
  WCHAR wide[MAX_PATH];
  if (!widePath(path, wide, MAX_PATH)) return false;
  // OPEN_ALWAYS creates a missing file but keeps the content of an existing one, so a shorter
  // rewrite needs endFile to cut the old tail.
  HANDLE file = CreateFileW(wide, accessRights, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return false;
  handle = file;
  access = accessRights;
  buffer.clear();
  position = 0;
  total = 0;
  return true;
}

bool CLineFile::readLine(CByteString& out) {
  if (handle == nullptr || (access & GENERIC_READ) == 0) return false;
  CByteStringBuf<BUFFER_CAPACITY> line;
  // Tells an unterminated last line, which is still returned, from the plain end of the file.
  bool collected = false;
  for (;;) {
    while (position < buffer.length()) {
      const char c = *buffer.at(position++);
      if (c == '\r') {
        out.assign(line);
        return true;
      }
      collected = true;
      line.appendChar(c);  // bytes beyond the line buffer are dropped
    }
    DWORD read = 0;
    if (!ReadFile(handle, buffer.data(), BUFFER_CAPACITY, &read, nullptr) || read == 0) {
      buffer.clear();
      position = 0;
      if (!collected) return false;
      out.assign(line);
      return true;
    }
    buffer.setLength(static_cast<std::int32_t>(read));
    position = 0;
    total += static_cast<std::int32_t>(read);
  }
}

bool CLineFile::write(const CByteString& text) {
  if (handle == nullptr || (access & GENERIC_WRITE) == 0) return false;
  DWORD written = 0;
  return WriteFile(handle, text.data(), static_cast<DWORD>(text.length()), &written, nullptr) &&
         written == static_cast<DWORD>(text.length());
}

bool CLineFile::endFile() {
  // Cuts or extends the file at the current file pointer, so it belongs after the last write.
  return handle != nullptr && (access & GENERIC_WRITE) != 0 && SetEndOfFile(handle);
}

bool CLineFile::close() {
  if (handle == nullptr) return true;
  const bool flushed = FlushFileBuffers(handle) != FALSE;
  // Closed even when the flush failed; the result reports only the flush.
  CloseHandle(handle);
  handle = nullptr;
  return flushed;
}
