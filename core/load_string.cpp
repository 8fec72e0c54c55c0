// String resources come from the resource library the application loaded at start-up.
#include "core/process_globals.h"
#include "core/wide_string.h"
#include "platform/resource/resource.h"

std::int32_t loadString(WCHAR* buffer, std::int32_t id, std::int32_t maxUnits) {
  if (buffer == nullptr || maxUnits <= 0) return 0;
  const int units = LoadStringW(resourceLibraryHandle(), static_cast<UINT>(id), buffer, maxUnits);
  return units > 0 ? units : 0;
}

std::int32_t CWString::loadString(std::int32_t id) {
  if (!isWritable() || cap <= 0) return 0;
  std::int32_t units = ::loadString(chars, id, cap);
  if (units > cap) units = cap;
  storeLength(units);
  return units;
}
