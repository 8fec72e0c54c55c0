// Notifications of the user interface: a sound file played without waiting, and a short
// vibration. The event handlers decide when; the sound options let the user hear a file.
#pragma once

#include "core/wide_string.h"
#include "platform/types.h"

// Room of the sound path, terminator included: "\Windows\" and the file name.
inline constexpr std::int32_t kSoundPathUnits = 260;
// How long a vibration lasts.
inline constexpr UINT kVibrationMs = 2000;

// Plays "\Windows\" + name asynchronously. A name that does not fit the path plays nothing
// (rather than some other file named by a cut-off path).
void playSoundFile(const CWString& name);

// Starts the vibration and a 2000 ms thread timer that stops it. Each call starts its own
// timer; the first to expire stops the vibration.
void vibrateBriefly();

// The vibration timer's procedure: stops the vibration and kills its own timer.
void stopVibration(HWND window, UINT message, UINT_PTR timerId, DWORD time);
