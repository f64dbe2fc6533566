// Writer of the lip-sync files (".lip") that the mouths of voiced lines follow: a text
// of CR LF lines, three header lines, the start time, a comment, the entry count and one
// entry a frame (1/60 s): "MM:SS:FF PPP         VVVVV" with the phoneme code at columns
// 9..11 ("  A", "  I", "  U", "  E", "  O", "SLT") and the value at columns 21..25.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lip {

// A mouth shape from a time on, until the next key.
struct Key {
    uint32_t ms;
    std::string phoneme;  // "A", "I", "U", "E", "O" or "SLT"; other text is written as is
    int32_t value;        // 0..99999
};

constexpr uint32_t kFramesPerSecond = 60;
constexpr uint32_t kMaxFrames = 216000;  // one hour

// One entry a frame from frame 0 to the frame of endMs (at least past the last key),
// each taking the last key at or before its time (silence before the first). False
// with a message for keys out of order, an unknown phoneme or a value out of range.
bool WriteKeys(const std::vector<Key>& keys, uint32_t endMs, std::string* text, std::string* error);

// Keys from a text of lines "<ms> <phoneme> <value>" ('#' starts a comment).
bool ParseKeys(const std::string& source, std::vector<Key>* keys, std::string* error);

// Keys from a 16-bit PCM WAVE file's loudness: for each frame, the mouth opens ("A",
// value = the frame's peak level x 100) while the level is above the threshold (0..1),
// else it is silent. False with a message for a file that is not such a WAVE file.
bool KeysFromWave(const std::vector<uint8_t>& wave, float threshold, std::vector<Key>* keys,
                  uint32_t* lengthMs, std::string* error);

}  // namespace lip
