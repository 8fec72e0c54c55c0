// The virtual line devices behind the telephony calls.
#include "platform/telephony/telephony.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

namespace {

// Simulates telephony sessions in memory: lineInitialize allocates a session, lineOpen attaches a
// line to it, and lineClose or lineShutdown frees them. Handles are object addresses cast to
// opaque types, looked up among the live objects before use, so an unknown one yields an error
// code. One State behind a mutex holds these objects, the device script, the power flags and the
// counters. The script comes from setTelephonyScript or, when none is set, from the environment at
// the first call that needs the devices.
struct LineApp {
    std::size_t deviceCount = 0;
};

// The device index can outlive the list it was checked against, because a new script may be
// shorter, so callers compare it with the current list size before indexing.
struct Line {
    LineApp* app = nullptr;
    std::size_t device = 0;
};

struct State {
    std::mutex lock;
    bool scripted = false;
    platform::TelephonyScript script;
    int reinitLeft = 0;
    // Runs parallel to script.devices: both places that replace the script also resize this, so an
    // index checked against the device list is valid here too.
    std::vector<bool> poweredUp;
    std::set<LineApp*> apps;
    std::set<Line*> lines;
    platform::TelephonyCounts counts;
};

State& state() {
    static State s;
    return s;
}

std::u16string fromUtf8(const char* text) {
    // The serial number is plain ASCII on any real device; other bytes become U+FFFD.
    std::u16string out;
    for (const char* p = text; *p != 0; ++p) {
        // The cast to unsigned keeps bytes from 0x80 up from turning negative and passing the
        // ASCII test. Bytes are replaced one by one, so a two-byte UTF-8 character gives two
        // U+FFFD units.
        auto c = static_cast<unsigned char>(*p);
        out.push_back(c < 0x80 ? static_cast<char16_t>(c) : u'\uFFFD');
    }
    return out;
}

// The devices as configured now; called with the lock held.
const std::vector<platform::VirtualLineDevice>& devices(State& s) {
    // The environment is read once and then kept as the script; a changed variable shows up only
    // after resetTelephony clears the flag. The returned reference points into the shared state,
    // so it must not be used after the lock is released.
    if (!s.scripted) {
        s.script = platform::TelephonyScript{};
        platform::VirtualLineDevice device;
        if (const char* serial = std::getenv("VUX_DEVICE_SERIAL")) device.serialNumber = fromUtf8(serial);
        s.script.devices.push_back(device);
        s.scripted = true;
        s.reinitLeft = 0;
        s.poweredUp.assign(1, false);
    }
    return s.script.devices;
}

// Compares the handle's address with the live lines and does not dereference it, so a closed or
// made-up handle gives null.
Line* findLine(State& s, HLINE handle) {
    auto* line = reinterpret_cast<Line*>(handle);
    return s.lines.count(line) != 0 ? line : nullptr;
}

}  // namespace

LONG lineInitialize(HLINEAPP* lineApp, HINSTANCE, LINECALLBACK, LPCWSTR, DWORD* deviceCount) {
    if (lineApp == nullptr || deviceCount == nullptr) return LINEERR_INVALPOINTER;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto& list = devices(s);
    ++s.counts.initializeCalls;
    // With reinitLeft at 2, two calls answer LINEERR_REINIT and the third opens a session. A
    // negative value is not counted down and so refuses until the script changes. Refused calls
    // still count in initializeCalls but leave both outputs untouched.
    if (s.reinitLeft != 0) {
        if (s.reinitLeft > 0) --s.reinitLeft;
        return LINEERR_REINIT;
    }
    auto* app = new LineApp{list.size()};
    s.apps.insert(app);
    ++s.counts.openApps;
    *lineApp = reinterpret_cast<HLINEAPP>(app);
    *deviceCount = static_cast<DWORD>(list.size());
    return 0;
}

// Erasing first doubles as the handle check: nothing is dereferenced or deleted unless the address
// was in the set.
LONG lineShutdown(HLINEAPP handle) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    auto* app = reinterpret_cast<LineApp*>(handle);
    if (s.apps.erase(app) == 0) return LINEERR_INVALAPPHANDLE;
    // Lines still open on the session close with it.
    for (auto it = s.lines.begin(); it != s.lines.end();) {
        if ((*it)->app == app) {
            delete *it;
            // erase returns the next element, which keeps the loop valid after the current
            // iterator is gone.
            it = s.lines.erase(it);
            --s.counts.openLines;
        } else {
            ++it;
        }
    }
    delete app;
    --s.counts.openApps;
    return 0;
}

// Picks the highest version both sides share: a range of 0x00010004 to 0x00030000 gives
// 0x00020000, and 0x00010000 to 0x00010004 gives 0x00010004. A range ending at 0x00010002 has no
// overlap and fails.
LONG lineNegotiateAPIVersion(HLINEAPP handle, DWORD device, DWORD lowVersion, DWORD highVersion, DWORD* apiVersion,
                             LINEEXTENSIONID* extensionId) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    auto* app = reinterpret_cast<LineApp*>(handle);
    if (s.apps.count(app) == 0) return LINEERR_INVALAPPHANDLE;
    if (apiVersion == nullptr) return LINEERR_INVALPOINTER;
    if (device >= app->deviceCount) return LINEERR_BADDEVICEID;
    // The virtual device speaks versions 1.3 to 2.0.
    constexpr DWORD kLowest = 0x00010003u;
    constexpr DWORD kHighest = 0x00020000u;
    if (lowVersion > highVersion || highVersion < kLowest || lowVersion > kHighest) return LINEERR_INCOMPATIBLEAPIVERSION;
    *apiVersion = highVersion < kHighest ? highVersion : kHighest;
    if (extensionId != nullptr) *extensionId = LINEEXTENSIONID{};
    return 0;
}

LONG lineOpen(HLINEAPP handle, DWORD device, HLINE* line, DWORD, DWORD, DWORD_PTR, DWORD privileges, DWORD,
              const LINECALLPARAMS*) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    auto* app = reinterpret_cast<LineApp*>(handle);
    if (s.apps.count(app) == 0) return LINEERR_INVALAPPHANDLE;
    if (line == nullptr) return LINEERR_INVALPOINTER;
    const auto& list = devices(s);
    // Both bounds matter because a session keeps the device count it was told at lineInitialize.
    // If the script shrinks from two devices to one, index 1 passes the first test but fails the
    // second.
    if (device >= app->deviceCount || device >= list.size()) return LINEERR_BADDEVICEID;
    if (privileges == 0) return LINEERR_INVALPARAM;
    if (list[device].failsToOpen) return LINEERR_OPERATIONFAILED;
    auto* opened = new Line{app, device};
    s.lines.insert(opened);
    ++s.counts.openLines;
    *line = reinterpret_cast<HLINE>(opened);
    return 0;
}

LONG lineClose(HLINE handle) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    Line* line = findLine(s, handle);
    if (line == nullptr) return LINEERR_INVALLINEHANDLE;
    s.lines.erase(line);
    delete line;
    --s.counts.openLines;
    return 0;
}

LONG lineGetGeneralInfo(HLINE handle, LINEGENERALINFO* info) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    Line* line = findLine(s, handle);
    if (line == nullptr) return LINEERR_INVALLINEHANDLE;
    if (info == nullptr) return LINEERR_INVALPOINTER;
    if (info->dwTotalSize < sizeof(LINEGENERALINFO)) return LINEERR_STRUCTURETOOSMALL;
    const auto& list = devices(s);
    if (line->device >= list.size()) return LINEERR_OPERATIONFAILED;
    const auto& device = list[line->device];
    // The power flag belongs to the device, not to the line, so full power set through one line
    // also serves others on the same device.
    if (device.radioOff && !s.poweredUp[line->device]) return LINEERR_OPERATIONFAILED;

    DWORD total = info->dwTotalSize;
    // Clears the fixed part except dwTotalSize, the caller's own input. Bytes after the fixed part
    // are left as they were.
    std::memset(reinterpret_cast<char*>(info) + sizeof(DWORD), 0, sizeof(LINEGENERALINFO) - sizeof(DWORD));
    DWORD serialBytes = static_cast<DWORD>(device.serialNumber.size() * sizeof(char16_t));
    DWORD needed = static_cast<DWORD>(sizeof(LINEGENERALINFO)) + serialBytes;
    info->dwNeededSize = needed;
    info->dwUsedSize = sizeof(LINEGENERALINFO);
    // The fixed part takes 52 bytes. A four-unit serial adds 8, so a 60-byte buffer gets it at
    // offset 52 with size 8, while a 52-byte buffer gets size 0 and dwNeededSize 60. No terminator
    // is written; readers must go by the size.
    if (needed <= total && serialBytes != 0) {
        std::memcpy(reinterpret_cast<char*>(info) + sizeof(LINEGENERALINFO), device.serialNumber.data(), serialBytes);
        info->dwSerialNumberSize = serialBytes;
        info->dwSerialNumberOffset = sizeof(LINEGENERALINFO);
        info->dwUsedSize = needed;
    }
    // Applied last so that the scripted values win over the real ones, even when no serial was
    // copied.
    if (device.reportedSerialSize) info->dwSerialNumberSize = *device.reportedSerialSize;
    if (device.reportedSerialOffset) info->dwSerialNumberOffset = *device.reportedSerialOffset;
    return 0;
}

LONG lineSetEquipmentState(HLINE handle, DWORD stateValue) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    Line* line = findLine(s, handle);
    if (line == nullptr) return LINEERR_INVALLINEHANDLE;
    ++s.counts.equipmentStateCalls;
    if (stateValue == 0 || stateValue > LINEEQUIPSTATE_FULL) return LINEERR_INVALPARAM;
    if (line->device >= devices(s).size()) return LINEERR_OPERATIONFAILED;
    // A valid state below full switches the flag off again.
    s.poweredUp[line->device] = stateValue == LINEEQUIPSTATE_FULL;
    return 0;
}

namespace platform {

// Sessions and lines already open survive the change, so their two counters are kept while the
// call counters restart.
void setTelephonyScript(const TelephonyScript& script) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.script = script;
    s.scripted = true;
    s.reinitLeft = script.reinitAnswers;
    s.poweredUp.assign(script.devices.size(), false);
    s.counts.initializeCalls = 0;
    s.counts.equipmentStateCalls = 0;
}

void resetTelephony() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Only the flag is cleared here; the next call to devices() rebuilds the script, the power
    // flags and reinitLeft together.
    s.scripted = false;
    s.counts.initializeCalls = 0;
    s.counts.equipmentStateCalls = 0;
}

TelephonyCounts telephonyCounts() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.counts;
}

}  // namespace platform
