/*
 * Finds the serial number of the first line device that reports one, through the telephony API,
 * and keeps it in one string shared by all readers. readSerialNumber opens a session, tries the
 * devices in turn with readDevice and closes the session before it stores the result. deviceId
 * then hands out copies, which are empty unless the last read found a number.
 */
#include "ui/device_id_reader.h"

#include <cstring>
#include <new>

#include "core/process_globals.h"
#include "core/wide_string.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"

namespace {

// The high word is the major version and the low word the minor one: 1.3 up to 2.0.
constexpr DWORD kLowestApiVersion = 0x00010003u;
constexpr DWORD kHighestApiVersion = 0x00020000u;

void lineCallback(DWORD, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

DWORD systemTicks() { return GetTickCount(); }

}  // namespace

CByteStringBuf<kDeviceSerialUnits>& deviceSerialNumber() {
  static CByteStringBuf<kDeviceSerialUnits> serial;
  return serial;
}

CDeviceIdReader::CDeviceIdReader(CApplication* owner) : CDeviceIdReader(owner, systemTicks) {}

CDeviceIdReader::CDeviceIdReader(CApplication* owner, TickSource ticks)
    : owner(owner), lineApp(nullptr), deviceCount(0), line(nullptr), tickSource(ticks) {}

CDeviceIdReader::~CDeviceIdReader() {
  shutdown();
  owner = nullptr;
}

void CDeviceIdReader::readSerialNumber() {
  // The tick difference is unsigned and stays right when the counter wraps: from 0xFFFFFFF0 to
  // 0x10 it is 32 ms.
  DWORD start = tickSource();
  LONG result;
  do {
    result = lineInitialize(&lineApp, appInstanceHandle(), lineCallback, nullptr, &deviceCount);
  } while (result == LINEERR_REINIT && tickSource() - start <= REINIT_RETRY_MS);
  if (result != 0) {
    // No session: nothing to read and nothing to shut down.
    lineApp = nullptr;
    deviceCount = 0;
  }

  // A failed start gets this message too, since it sets the count to 0.
  if (deviceCount == 0) {
    MessageBoxW(nullptr, u"There are no line devices available.", u"Error", MB_OK);
  }

  CWStringBuf<kDeviceSerialUnits> serial;
  bool found = false;
  for (DWORD device = 0; device < deviceCount && !found; ++device) {
    found = readDevice(device, &serial);
  }
  shutdown();

  CByteStringBuf<kDeviceSerialUnits>& kept = deviceSerialNumber();
  if (found) {
    kept.assignLowBytes(serial);
  } else {
    // A failed read also drops the number kept from an earlier one.
    kept.clear();
  }
}

bool CDeviceIdReader::readDevice(DWORD device, CWStringBuf<kDeviceSerialUnits>* serial) {
  DWORD version = 0;
  LINEEXTENSIONID extension{};
  if (lineNegotiateAPIVersion(lineApp, device, kLowestApiVersion, kHighestApiVersion, &version, &extension) != 0) {
    return false;
  }
  HLINE opened = nullptr;
  if (lineOpen(lineApp, device, &opened, version, 0, 0, LINECALLPRIVILEGE_MONITOR, 0, nullptr) != 0) return false;
  line = new (std::nothrow) HLINE(opened);
  if (line == nullptr) {
    // line does not hold the handle here, so closeLine could not close it.
    lineClose(opened);
    return false;
  }

  // DWORD units keep the structure aligned.
  auto* buffer = new (std::nothrow) DWORD[GENERAL_INFO_BYTES / sizeof(DWORD)]();
  if (buffer == nullptr) {
    closeLine();
    return false;
  }
  auto* info = reinterpret_cast<LINEGENERALINFO*>(buffer);
  info->dwTotalSize = GENERAL_INFO_BYTES;
  info->dwNeededSize = 0;
  LONG result = lineGetGeneralInfo(*line, info);
  if (result == LINEERR_OPERATIONFAILED) {
    // What a phone with its radio off answers: power it up and ask once more.
    lineSetEquipmentState(*line, LINEEQUIPSTATE_FULL);
    info->dwTotalSize = GENERAL_INFO_BYTES;
    info->dwNeededSize = GENERAL_INFO_BYTES;
    result = lineGetGeneralInfo(*line, info);
  }
  bool read = false;
  if (result == 0) {
    // The text is taken only where the answer holds it, and only as far as it is kept.
    DWORD extent = info->dwUsedSize != 0 && info->dwUsedSize <= GENERAL_INFO_BYTES ? info->dwUsedSize
                                                                                     : GENERAL_INFO_BYTES;
    DWORD size = info->dwSerialNumberSize;
    DWORD offset = info->dwSerialNumberOffset;
    // Testing size first keeps the subtraction from wrapping. With an extent of 100 and a size of
    // 20, offsets up to 80 pass.
    if (size <= extent && offset <= extent - size) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(buffer) + offset;
      std::int32_t units = static_cast<std::int32_t>(size / 2);
      serial->clear();
      for (std::int32_t i = 0; i < units && serial->length() < kDeviceSerialUnits; ++i) {
        char16_t unit;
        // The offset may be odd, so the unit is copied rather than read in place.
        std::memcpy(&unit, bytes + 2 * i, sizeof unit);
        if (unit == 0) break;  // the text ends at its terminator, should the size count it
        serial->appendChars(&unit, 1);
      }
      // An empty text counts as not read, so the next device is tried.
      read = serial->length() > 0;
    }
  }
  delete[] buffer;
  closeLine();
  return read;
}

void CDeviceIdReader::closeLine() {
  if (line == nullptr) return;
  lineClose(*line);
  delete line;
  line = nullptr;
}

// The line is closed before the session it belongs to. Both members are reset to null, which lets
// the destructor call this again after readSerialNumber.
void CDeviceIdReader::shutdown() {
  closeLine();
  if (lineApp != nullptr) {
    lineShutdown(lineApp);
    lineApp = nullptr;
  }
  deviceCount = 0;
}

CByteStringBuf<kDeviceSerialUnits> CDeviceIdReader::deviceId() const {
  CByteStringBuf<kDeviceSerialUnits> copy;
  copy.assign(deviceSerialNumber());
  return copy;
}
