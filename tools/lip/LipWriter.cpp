/*
 * Writes a lip-sync text with one line for each frame, and makes the key lists it is written from.
 * ParseKeys reads keys from text and KeysFromWave derives them from the loudness of a WAVE file;
 * WriteKeys checks a list and spreads it over the frames, each key holding until the next takes
 * over. KeysFromWave also gives a length in the unit of WriteKeys' endMs. The error pointer is
 * written without a null test, so it must be valid.
 */
#include "lip/LipWriter.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/base/ByteReader.h"

namespace lip {

namespace {

// The codes are padded to three characters to keep the columns aligned. WriteKeys relies on
// nullptr for an unknown phoneme to refuse the key.
const char* Code(const std::string& phoneme) {
    static const char* const kNames[] = {"A", "I", "U", "E", "O", "SLT"};
    static const char* const kCodes[] = {"  A", "  I", "  U", "  E", "  O", "SLT"};
    for (int i = 0; i < 6; ++i)
        if (phoneme == kNames[i]) return kCodes[i];
    return nullptr;
}

uint32_t FrameOf(uint32_t ms) {
    // The product is made in 64 bits so that it cannot overflow, and the division rounds down: at
    // 60 frames a second, 49 ms falls in frame 2 and 50 ms in frame 3.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms) * kFramesPerSecond / 1000);
}

void Line(std::string* text, const std::string& line) {
    *text += line;
    *text += "\r\n";
}

}  // namespace

bool WriteKeys(const std::vector<Key>& keys, uint32_t endMs, std::string* text, std::string* error) {
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0 && keys[i].ms < keys[i - 1].ms) {
            *error = "the keys are not in time order";
            return false;
        }
        if (!Code(keys[i].phoneme)) {
            *error = "unknown phoneme \"" + keys[i].phoneme + "\"";
            return false;
        }
        if (keys[i].value < 0 || keys[i].value > 99999) {
            *error = "a value is outside 0..99999";
            return false;
        }
    }
    uint32_t frames = FrameOf(endMs);
    // The last key's frame is kept even when endMs comes earlier; the order check above makes that
    // key the latest one.
    if (!keys.empty() && FrameOf(keys.back().ms) + 1 > frames) frames = FrameOf(keys.back().ms) + 1;
    if (frames > kMaxFrames) {
        *error = "longer than one hour";
        return false;
    }
    // The checks that can fail are done by now, so a refused call leaves the caller's text as it
    // was.
    text->clear();
    Line(text, "VELMORA LIPSYNC");
    Line(text, "fps 60");
    Line(text, "time phoneme value");
    Line(text, "00:00:00");
    Line(text, "entries");
    Line(text, std::to_string(frames));
    size_t next = 0;
    const Key* current = nullptr;
    for (uint32_t frame = 0; frame < frames; ++frame) {
        // When several keys fall in one frame, the last of them wins. Before the first key current
        // stays null and the line shows SLT with 0.
        while (next < keys.size() && FrameOf(keys[next].ms) <= frame)
            current = &keys[next++];
        char line[64];
        // At 60 frames a second, frame 3725 prints as 01:02:05. The 0..99999 limit keeps the value
        // within its five columns.
        std::snprintf(line, sizeof line, "%02u:%02u:%02u %s         %5d",
                      frame / (kFramesPerSecond * 60) % 100, frame / kFramesPerSecond % 60,
                      frame % kFramesPerSecond, current ? Code(current->phoneme) : "SLT",
                      current ? current->value : 0);
        Line(text, line);
    }
    return true;
}

// Keys are appended to the list, and phoneme names and time order are left for WriteKeys to check.
bool ParseKeys(const std::string& source, std::vector<Key>* keys, std::string* error) {
    std::istringstream in(source);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        Key key{};
        long long ms = 0;
        if (!(fields >> ms)) continue;  // a blank or comment line
        if (!(fields >> key.phoneme >> key.value) || ms < 0 || ms > 0xFFFFFFFFLL) {
            *error = "line " + std::to_string(number) + ": expected <ms> <phoneme> <value>";
            return false;
        }
        key.ms = static_cast<uint32_t>(ms);
        keys->push_back(key);
    }
    return true;
}

bool KeysFromWave(const std::vector<uint8_t>& wave, float threshold, std::vector<Key>* keys,
                  uint32_t* lengthMs, std::string* error) {
    ByteReader file(wave.data(), wave.size());
    const std::string riff(file.fixedString(4));
    file.u32();
    const std::string kind(file.fixedString(4));
    if (file.failed() || riff != "RIFF" || kind != "WAVE") {
        *error = "not a RIFF WAVE file";
        return false;
    }
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    ByteReader samples;
    while (file.has(8)) {
        const std::string id(file.fixedString(4));
        const uint32_t size = file.u32();
        ByteReader chunk = file.take(size);
        if (file.failed()) break;
        // RIFF pads an odd-sized chunk with one byte that its size does not count.
        if (size % 2 == 1 && file.has(1)) file.skip(1);
        if (id == "fmt ") {
            format = chunk.u16();
            channels = chunk.u16();
            rate = chunk.u32();
            chunk.skip(6);
            bits = chunk.u16();
            if (chunk.failed()) format = 0;
        } else if (id == "data") {
            samples = chunk;
        }
    }
    if (format != 1 || bits != 16 || channels == 0 || rate == 0 || samples.size() == 0) {
        *error = "only 16-bit PCM WAVE files are read";
        return false;
    }
    const uint64_t frameBytes = 2ull * channels;
    const uint64_t count = samples.size() / frameBytes;
    // A rate of 44100 at 60 frames a second gives 735 samples a frame; the minimum of 1 keeps the
    // loop advancing at very low rates.
    const uint64_t perFrame = rate / kFramesPerSecond > 0 ? rate / kFramesPerSecond : 1;
    keys->clear();
    bool open = false;
    for (uint64_t first = 0, frame = 0; first < count; first += perFrame, ++frame) {
        float peak = 0.0f;
        for (uint64_t i = first; i < first + perFrame && i < count; ++i) {
            for (uint16_t c = 0; c < channels; ++c) {
                const int16_t s = static_cast<int16_t>(samples.u16At((i * channels + c) * 2));
                peak = std::fmax(peak, std::fabs(static_cast<float>(s)) / 32768.0f);
            }
        }
        const bool loud = peak > threshold;
        const uint32_t ms = static_cast<uint32_t>(frame * 1000 / kFramesPerSecond);
        // Each loud frame gets a key with its own peak, while a quiet stretch gets one SLT at its
        // start: quiet, loud, loud, quiet, quiet gives SLT, A, A, SLT.
        if (loud) {
            keys->push_back({ms, "A", static_cast<int32_t>(std::lround(peak * 100.0f))});
        } else if (open || frame == 0) {
            keys->push_back({ms, "SLT", 0});
        }
        open = loud;
    }
    *lengthMs = static_cast<uint32_t>(count * 1000 / rate);
    return true;
}

}  // namespace lip
