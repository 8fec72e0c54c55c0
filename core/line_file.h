// CLineFile: the settings file read line by line (records end with CR) and written record by
// record.
#pragma once

#include <cstdint>

#include "core/byte_string.h"

class CLineFile {
 public:
  static constexpr std::int32_t BUFFER_CAPACITY = 1024;

  CLineFile() = default;
  CLineFile(const CLineFile&) = delete;
  CLineFile& operator=(const CLineFile&) = delete;
  ~CLineFile() { close(); }

  // Opens (or creates empty) the file at a UTF-8 path for GENERIC_READ or GENERIC_WRITE.
  bool open(const CByteString& path, std::uint32_t accessRights);
  // The next line without its CR; a last line without CR counts too. False at the end.
  bool readLine(CByteString& out);
  // Writes at the current position; false unless every byte was written.
  bool write(const CByteString& text);
  // Writing ends the file here, so a shorter save leaves nothing of the old contents.
  bool endFile();
  // Flushes to the disk and closes; false when the flush failed.
  bool close();

  // A UTF-8 path as a NUL-terminated UTF-16 one (pairs beyond U+FFFF), for the file calls;
  // false when it does not fit in room units.
  static bool widePath(const CByteString& path, char16_t* out, std::int32_t room);

 private:
  std::uint32_t access = 0;
  CByteStringBuf<BUFFER_CAPACITY> buffer;
  std::int32_t position = 0;
  std::int32_t total = 0;
  void* handle = nullptr;
};
