// sndPlaySoundW: WAV files decoded by SDL2, converted to one output format and queued on one
// audio device; a new sound clears the queue first.
#include <SDL.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/kernel/sound_folders.h"
#include "platform/sound/sound.h"
#include "platform/user/window_manager.h"

namespace {

constexpr int kRate = 22050;
constexpr SDL_AudioFormat kFormat = AUDIO_S16SYS;
constexpr Uint8 kChannels = 1;
// Notification sounds are short; a huge file is refused rather than held in memory.
constexpr Uint32 kMaxBytes = 32u * 1024 * 1024;

struct Player {
    std::mutex lock;
    bool started = false;
    SDL_AudioDeviceID device = 0;
    std::string current;
};

Player& player() {
    static auto* p = new Player();  // the audio thread may run until the process ends
    return *p;
}

// Opens the device on first use; later calls know whether there is one.
void start(Player& p) {
    if (p.started) return;
    p.started = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec wanted{};
    wanted.freq = kRate;
    wanted.format = kFormat;
    wanted.channels = kChannels;
    wanted.samples = 1024;
    p.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (p.device != 0) SDL_PauseAudioDevice(p.device, 0);
}

// The file's samples in the output format; false when it is not a WAV file SDL reads.
bool load(const std::string& file, std::vector<Uint8>* out) {
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV(file.c_str(), &spec, &buffer, &length) == nullptr) return false;
    bool ok = length <= kMaxBytes;
    SDL_AudioCVT cvt{};
    if (ok) ok = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, kFormat, kChannels, kRate) >= 0;
    if (ok) {
        out->assign(static_cast<std::size_t>(length) * static_cast<std::size_t>(cvt.len_mult), 0);
        std::copy(buffer, buffer + length, out->begin());
        cvt.buf = out->data();
        cvt.len = static_cast<int>(length);
        ok = cvt.needed == 0 || SDL_ConvertAudio(&cvt) == 0;
        if (ok) out->resize(static_cast<std::size_t>(cvt.len_cvt));
    }
    SDL_FreeWAV(buffer);
    return ok;
}

void record(LPCWSTR path, UINT flags, bool played) {
    platform::PlatformEvent event;
    event.kind = "sound";
    if (path != nullptr) event.text = path;
    event.style = flags;
    event.answer = played ? 1 : 0;
    platform::logEvent(event);
}

}  // namespace

BOOL sndPlaySoundW(LPCWSTR path, UINT flags) {
    Player& p = player();
    if (path == nullptr) {
        std::lock_guard<std::mutex> guard(p.lock);
        if (p.device != 0) SDL_ClearQueuedAudio(p.device);
        p.current.clear();
        record(path, flags, false);
        return TRUE;
    }
    std::string file = platform::resolveSoundPath(path);
    std::vector<Uint8> samples;
    if (file.empty() || !load(file, &samples)) {
        record(path, flags, false);
        return FALSE;
    }
    SDL_AudioDeviceID device = 0;
    {
        std::lock_guard<std::mutex> guard(p.lock);
        start(p);
        device = p.device;
        p.current = file;
        if (device != 0) {
            SDL_ClearQueuedAudio(device);
            SDL_QueueAudio(device, samples.data(), static_cast<Uint32>(samples.size()));
        }
    }
    record(path, flags, true);
    if ((flags & SND_ASYNC) == 0 && device != 0) {
        // Synchronous play waits for the queue to drain, at most the sound's length and a margin.
        auto limit = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(1000 + samples.size() * 1000 / (kRate * 2 * kChannels));
        while (SDL_GetQueuedAudioSize(device) > 0 && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return TRUE;
}

namespace platform {

std::string currentSound() {
    Player& p = player();
    std::lock_guard<std::mutex> guard(p.lock);
    return p.current;
}

bool soundDeviceOpen() {
    Player& p = player();
    std::lock_guard<std::mutex> guard(p.lock);
    return p.device != 0;
}

}  // namespace platform
