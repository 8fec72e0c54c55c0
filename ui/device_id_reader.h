// The device identity: the phone's serial number, read once at start-up from the telephony
// service, which the support page sends along.
#pragma once

#include "core/byte_string.h"
#include "core/wide_string.h"
#include "platform/telephony/telephony.h"
#include "platform/types.h"

class CApplication;

// Units of the serial number that are kept.
inline constexpr std::int32_t kDeviceSerialUnits = 20;

// The serial number as 8-bit text, empty until read (and when none could be read). Made on
// first use, so it exists before anything at start-up reads it.
CByteStringBuf<kDeviceSerialUnits>& deviceSerialNumber();

class CDeviceIdReader {
 public:
  // Where the retry of an initialisation the service asks to repeat reads its time from.
  using TickSource = DWORD (*)();
  // How long lineInitialize is repeated while it answers LINEERR_REINIT.
  static constexpr DWORD REINIT_RETRY_MS = 5000;
  static constexpr DWORD GENERAL_INFO_BYTES = 65536;

  explicit CDeviceIdReader(CApplication* owner);
  CDeviceIdReader(CApplication* owner, TickSource ticks);
  ~CDeviceIdReader();
  CDeviceIdReader(const CDeviceIdReader&) = delete;
  CDeviceIdReader& operator=(const CDeviceIdReader&) = delete;

  // Fills deviceSerialNumber from the first line device that reports one. With no line
  // devices at all it says so in a message box.
  void readSerialNumber();
  // Closes the open line and shuts the telephony session down; nothing when none is open.
  void shutdown();
  // A copy of deviceSerialNumber.
  CByteStringBuf<kDeviceSerialUnits> deviceId() const;

 private:
  // The serial number of one device, or false when it cannot be opened or asked.
  bool readDevice(DWORD device, CWStringBuf<kDeviceSerialUnits>* serial);
  void closeLine();

  CApplication* owner;
  HLINEAPP lineApp;
  DWORD deviceCount;
  HLINE* line;
  TickSource tickSource;
};
