// Telephony: the line calls the device-identity code makes.
//
// A desktop has no radio. The layer offers one virtual line device whose serial number comes
// from the environment variable VUX_DEVICE_SERIAL; without it the line reports no serial
// number (an empty one), which is what a phone without a readable serial answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

struct HLINEAPP__;
struct HLINE__;
using HLINEAPP = HLINEAPP__*;
using HLINE = HLINE__*;

using LINECALLBACK = void (*)(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2,
                              DWORD_PTR param3);

inline constexpr LONG LINEERR_BADDEVICEID = static_cast<LONG>(0x80000002u);
inline constexpr LONG LINEERR_INCOMPATIBLEAPIVERSION = static_cast<LONG>(0x8000000Cu);
inline constexpr LONG LINEERR_INVALAPPHANDLE = static_cast<LONG>(0x80000015u);
inline constexpr LONG LINEERR_INVALLINEHANDLE = static_cast<LONG>(0x8000002Bu);
inline constexpr LONG LINEERR_INVALPARAM = static_cast<LONG>(0x80000032u);
inline constexpr LONG LINEERR_INVALPOINTER = static_cast<LONG>(0x80000035u);
inline constexpr LONG LINEERR_OPERATIONFAILED = static_cast<LONG>(0x80000048u);
inline constexpr LONG LINEERR_REINIT = static_cast<LONG>(0x80000052u);
inline constexpr LONG LINEERR_STRUCTURETOOSMALL = static_cast<LONG>(0x8000004Du);

inline constexpr DWORD LINECALLPRIVILEGE_NONE = 0x00000001u;
inline constexpr DWORD LINECALLPRIVILEGE_MONITOR = 0x00000002u;
inline constexpr DWORD LINECALLPRIVILEGE_OWNER = 0x00000004u;
inline constexpr DWORD LINEEQUIPSTATE_FULL = 5;

struct LINEEXTENSIONID {
    DWORD dwExtensionID0;
    DWORD dwExtensionID1;
    DWORD dwExtensionID2;
    DWORD dwExtensionID3;
};

struct LINECALLPARAMS;

// The general information of a line. Every text is UTF-16, placed in the same buffer after
// the fixed part; its size is in bytes and its offset counts from the structure's start.
struct LINEGENERALINFO {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    DWORD dwManufacturerSize;
    DWORD dwManufacturerOffset;
    DWORD dwModelSize;
    DWORD dwModelOffset;
    DWORD dwRevisionSize;
    DWORD dwRevisionOffset;
    DWORD dwSerialNumberSize;
    DWORD dwSerialNumberOffset;
    DWORD dwSubscriberNumberSize;
    DWORD dwSubscriberNumberOffset;
};
static_assert(offsetof(LINEGENERALINFO, dwSerialNumberSize) == 36);
static_assert(offsetof(LINEGENERALINFO, dwSerialNumberOffset) == 40);

LONG lineInitialize(HLINEAPP* lineApp, HINSTANCE instance, LINECALLBACK callback, LPCWSTR appName,
                    DWORD* deviceCount);
LONG lineShutdown(HLINEAPP lineApp);
LONG lineNegotiateAPIVersion(HLINEAPP lineApp, DWORD device, DWORD lowVersion, DWORD highVersion,
                             DWORD* apiVersion, LINEEXTENSIONID* extensionId);
LONG lineOpen(HLINEAPP lineApp, DWORD device, HLINE* line, DWORD apiVersion, DWORD extVersion,
              DWORD_PTR callbackInstance, DWORD privileges, DWORD mediaModes, const LINECALLPARAMS* callParams);
LONG lineClose(HLINE line);
// Fills info up to its dwTotalSize; dwNeededSize says how much the whole answer takes. An
// answer that does not fit leaves its texts out (sizes 0) and still succeeds.
LONG lineGetGeneralInfo(HLINE line, LINEGENERALINFO* info);
LONG lineSetEquipmentState(HLINE line, DWORD state);

namespace platform {

// What a test makes the virtual line devices answer.
struct VirtualLineDevice {
    std::u16string serialNumber;
    // The radio starts switched off: general information fails with LINEERR_OPERATIONFAILED
    // until the equipment state is set to full power.
    bool radioOff = false;
    // The line cannot be opened.
    bool failsToOpen = false;
    // Replace the serial number's size and offset in the answer (a malformed answer).
    std::optional<DWORD> reportedSerialSize;
    std::optional<DWORD> reportedSerialOffset;
};

struct TelephonyScript {
    std::vector<VirtualLineDevice> devices;
    // lineInitialize answers LINEERR_REINIT this many times first (negative: always).
    int reinitAnswers = 0;
};
void setTelephonyScript(const TelephonyScript& script);
// Back to the environment's device: one line, serial number from VUX_DEVICE_SERIAL.
void resetTelephony();

struct TelephonyCounts {
    int initializeCalls = 0;
    int openLines = 0;           // opened and not closed yet
    int openApps = 0;            // initialised and not shut down yet
    int equipmentStateCalls = 0;
};
TelephonyCounts telephonyCounts();

}  // namespace platform
