#include "ui/notifications.h"

#include "platform/shell/shell.h"
#include "platform/sound/sound.h"
#include "platform/user/user.h"

namespace {

constexpr DWORD kInfinite = 0xFFFFFFFFu;

}  // namespace

void playSoundFile(const CWString& name) {
  static constexpr char16_t kFolder[] = u"\\Windows\\";
  CWStringBuf<kSoundPathUnits> path;
  path.assignCString(kFolder);
  // One unit stays for the terminator.
  if (path.length() + name.length() > kSoundPathUnits - 1) return;
  path.append(name);
  sndPlaySoundW(path.cStr(), SND_FILENAME | SND_ASYNC);
}

void vibrateBriefly() {
  // The answers are not needed; the query belongs to starting the device.
  VibrateGetDeviceCaps(VDC_AMPLITUDE);
  VibrateGetDeviceCaps(VDC_FREQUENCY);
  Vibrate(0, nullptr, FALSE, kInfinite);
  SetTimer(nullptr, 0, kVibrationMs, stopVibration);
}

void stopVibration(HWND window, UINT, UINT_PTR timerId, DWORD) {
  VibrateStop();
  KillTimer(window, timerId);
}
