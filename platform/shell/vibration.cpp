// Vibration: the desktop has no vibrator, so each start and stop is recorded as an event that
// tests and the automation interface read.
#include "platform/shell/shell.h"
#include "platform/user/window_manager.h"

namespace {
bool g_vibrating = false;
}

int VibrateGetDeviceCaps(VIBRATEDEVICECAPS capability) {
    // One step each: the stand-in only knows on and off.
    return (capability == VDC_AMPLITUDE || capability == VDC_FREQUENCY) ? 1 : 0;
}

HRESULT Vibrate(DWORD noteCount, const VIBRATENOTE* notes, BOOL, DWORD timeoutMs) {
    if (noteCount != 0 && notes == nullptr) return E_INVALIDARG;
    g_vibrating = true;
    platform::PlatformEvent event;
    event.kind = "vibrate";
    event.text = u"start";
    event.style = timeoutMs;
    platform::logEvent(event);
    return S_OK;
}

HRESULT VibrateStop() {
    bool was = g_vibrating;
    g_vibrating = false;
    if (was) {
        platform::PlatformEvent event;
        event.kind = "vibrate";
        event.text = u"stop";
        platform::logEvent(event);
    }
    return S_OK;
}

namespace platform {
bool isVibrating() { return g_vibrating; }
}  // namespace platform
