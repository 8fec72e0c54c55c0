// Playing sound files: sndPlaySoundW over SDL2 audio.
//
// "\Windows\<name>" is looked up in the sound folders (platform/kernel/sound_folders.h). Play
// is asynchronous and a new sound replaces the one playing; without an audio device nothing
// is heard and the calls behave the same. Every request is recorded as a "sound" event.
#pragma once

#include <string>

#include "platform/types.h"

inline constexpr UINT SND_SYNC = 0x0000;
inline constexpr UINT SND_ASYNC = 0x0001;
inline constexpr UINT SND_NODEFAULT = 0x0002;
inline constexpr UINT SND_FILENAME = 0x00020000;

// A null path stops the sound playing. Otherwise the WAV file is played: at once in the
// background with SND_ASYNC, else before the call returns. FALSE when the file is missing or
// is no WAV file this layer reads (nothing is played then). The event's text is the path as
// asked, its answer 1 when the file was played.
BOOL sndPlaySoundW(LPCWSTR path, UINT flags);

namespace platform {

// The file of the last sound started (playing, or played out), empty after a stop.
std::string currentSound();
// Whether an audio device took the sound (false where there is none).
bool soundDeviceOpen();

}  // namespace platform
