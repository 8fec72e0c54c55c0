// make_sounds <folder>: writes the program's two notification sounds, made here from sine
// tones so that they belong to the project: vux-message.wav (two quick rising notes) and
// vux-online.wav (a soft three-note chime). 16-bit mono PCM at 22050 Hz.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Synthesises two short sounds from lists of notes and saves them as WAV files. render adds the
// notes into one floating-point buffer and converts it to 16-bit samples, which writeWav puts
// behind a header built field by field. main holds the note tables and turns the write results
// into the exit code.
constexpr int kRate = 22050;

struct Note {
    double frequency;
    double startSeconds;
    double lengthSeconds;
    double volume;
};

std::vector<std::int16_t> render(const std::vector<Note>& notes, double totalSeconds) {
    // Overlapping notes add up here, and whatever runs past the total length is cut off. A total
    // of 0.36 seconds gives 7938 samples.
    std::vector<double> mix(static_cast<std::size_t>(totalSeconds * kRate), 0.0);
    for (const Note& note : notes) {
        auto start = static_cast<std::size_t>(note.startSeconds * kRate);
        auto length = static_cast<std::size_t>(note.lengthSeconds * kRate);
        for (std::size_t i = 0; i < length && start + i < mix.size(); ++i) {
            double t = static_cast<double>(i) / kRate;
            // A short attack and an exponential decay: no clicks at either end.
            double attack = std::min(1.0, t / 0.005);
            // Scaled by the note's length, so each note falls to e^-6, about 0.0025, at its end
            // however long it is.
            double decay = std::exp(-t * 6.0 / note.lengthSeconds);
            // Ramps the last 10 ms down linearly, removing what the decay leaves. Since i <
            // length, the unsigned difference is at least 1.
            double fadeOut = std::min(1.0, static_cast<double>(length - i) / (0.01 * kRate));
            double tone = std::sin(2 * M_PI * note.frequency * t) + 0.3 * std::sin(4 * M_PI * note.frequency * t);
            mix[start + i] += note.volume * attack * decay * fadeOut * tone;
        }
    }
    std::vector<std::int16_t> samples(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i) {
        // Summed notes and the added overtone can exceed 1, so clamping comes before scaling; the
        // result stays within ±32000 and fits 16 bits.
        double v = std::max(-1.0, std::min(1.0, mix[i]));
        samples[i] = static_cast<std::int16_t>(std::lround(v * 32000));
    }
    return samples;
}

// Shifts put the low byte first whatever the host's byte order, as WAV requires.
void put32(std::FILE* f, std::uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void put16(std::FILE* f, std::uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

bool writeWav(const std::string& path, const std::vector<std::int16_t>& samples) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // Counts everything after this field: 4 bytes for "WAVE", 24 for the format chunk, 8 for the
    // data chunk's header, then the samples. For 7938 samples that is 36 + 15876 = 15912.
    put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);  // PCM
    put16(f, 1);  // mono
    put32(f, kRate);
    put32(f, kRate * 2);
    put16(f, 2);
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, dataBytes);
    for (std::int16_t s : samples) put16(f, static_cast<std::uint16_t>(s));
    // Buffered bytes may reach the disk only on closing, so a late write error shows up here.
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds <folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    bool ok = writeWav(folder + "/vux-message.wav",
                       render({{988, 0.0, 0.12, 0.45}, {1319, 0.11, 0.22, 0.45}}, 0.36));
    // writeWav stands before && ok so that the second file is written even when the first failed.
    ok = writeWav(folder + "/vux-online.wav",
                  render({{659, 0.0, 0.3, 0.35}, {831, 0.1, 0.3, 0.3}, {988, 0.2, 0.4, 0.3}}, 0.62)) && ok;
    return ok ? 0 : 1;
}
