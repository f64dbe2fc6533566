// liptool: writes the lip-sync files (".lip") that the mouths of voiced lines follow.
//
//   liptool keys <out.lip> <keys.txt> [--end MS]
//       from lines "<ms> <phoneme> <value>" (phoneme A, I, U, E, O or SLT), each shape
//       held until the next; the file runs to MS or one frame past the last key.
//   liptool wave <out.lip> <voice.wav> [--threshold LEVEL]
//       from a 16-bit PCM WAVE file's loudness: the mouth opens (A, value = the frame's
//       peak x 100) in every frame louder than LEVEL (0..1, default 0.05).
//
// The file is written through a temporary one renamed into place; the exit status is
// non-zero when anything fails.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/ToolFiles.h"
#include "lip/LipWriter.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: liptool keys <out.lip> <keys.txt> [--end MS]\n"
                 "       liptool wave <out.lip> <voice.wav> [--threshold LEVEL]\n");
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "liptool: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return Usage();
    const std::string mode = argv[1], out = argv[2], in = argv[3];
    uint32_t endMs = 0;
    float threshold = 0.05f;
    for (int i = 4; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        char* end = nullptr;
        if (option == "--end") {
            const unsigned long value = std::strtoul(argv[i + 1], &end, 10);
            if (*end != '\0') return Usage();
            endMs = static_cast<uint32_t>(value);
        } else if (option == "--threshold") {
            threshold = std::strtof(argv[i + 1], &end);
            if (*end != '\0' || !(threshold >= 0.0f && threshold <= 1.0f)) return Usage();
        } else {
            return Usage();
        }
    }
    if ((argc - 4) % 2 != 0) return Usage();
    std::vector<lip::Key> keys;
    std::string error;
    if (mode == "keys") {
        std::string source;
        if (!ReadWholeFile(in, &source)) return Fail("cannot read " + in);
        if (!lip::ParseKeys(source, &keys, &error)) return Fail(in + ": " + error);
    } else if (mode == "wave") {
        std::vector<uint8_t> wave;
        if (!ReadWholeFile(in, &wave)) return Fail("cannot read " + in);
        if (!lip::KeysFromWave(wave, threshold, &keys, &endMs, &error))
            return Fail(in + ": " + error);
    } else {
        return Usage();
    }
    std::string text;
    if (!lip::WriteKeys(keys, endMs, &text, &error)) return Fail(error);
    if (!WriteFileReplacing(out, std::vector<uint8_t>(text.begin(), text.end())))
        return Fail("cannot write " + out);
    return 0;
}
