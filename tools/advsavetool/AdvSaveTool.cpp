// advsave: makes, edits and dumps the novel engine's save images.
//   advsave new --game|--system <file>
//   advsave set <file> header <offset> <value>
//   advsave set <file> config <offset> <value>
//   advsave set <file> var <kind> <index> <value>
//   advsave set <file> read <entry> <script id> <label> <key byte> <page> [choice bits]
//   advsave set <file> position <script id> <label>
//   advsave set <file> page <page>
//   advsave dump <file>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "advsave/AdvSaveWriter.h"
#include "common/ToolFiles.h"

namespace {

int Usage() {
    std::fputs(
        "usage: advsave new --game|--system <file>\n"
        "       advsave set <file> header <offset> <value>\n"
        "       advsave set <file> config <offset> <value>\n"
        "       advsave set <file> var <kind> <index> <value>\n"
        "       advsave set <file> read <entry> <script id> <label> <key byte> <page> [choices]\n"
        "       advsave set <file> position <script id> <label>\n"
        "       advsave set <file> page <page>\n"
        "       advsave dump <file>\n",
        stderr);
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "advsave: %s\n", message.c_str());
    return 1;
}

// Written beside the old file and renamed over it, so a failed write keeps the old
// one; the reason is said on standard error.
bool WriteFile(const std::string& path, const AdvSaveBytes& data) {
    std::string error;
    if (WriteFileReplacing(path, data, &error)) return true;
    std::fprintf(stderr, "advsave: %s\n", error.c_str());
    return false;
}

// A whole decimal (or 0x hex) number within [low, high].
bool Number(const char* text, long long low, long long high, long long* value) {
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

int Set(int argc, char** argv) {
    if (argc < 5) return Usage();
    const std::string path = argv[2];
    const std::string field = argv[3];
    AdvSaveBytes image;
    if (!ReadWholeFile(path, &image)) return Fail("cannot read " + path);
    long long a = 0, b = 0, c = 0, d = 0, e = 0;
    bool done = false;
    if (field == "header" && argc == 6 && Number(argv[4], 0, 1024, &a) &&
        Number(argv[5], 0, UINT32_MAX, &b)) {
        done = AdvSaveSetHeaderWord(image, static_cast<uint32_t>(a), static_cast<uint32_t>(b));
    } else if (field == "config" && argc == 6 && Number(argv[4], 0, 439, &a) &&
               Number(argv[5], 0, 255, &b)) {
        done = AdvSaveSetConfigByte(image, static_cast<uint32_t>(a), static_cast<uint8_t>(b));
    } else if (field == "var" && argc == 7 && Number(argv[4], 0, 3, &a) &&
               Number(argv[5], 0, UINT32_MAX, &b) && Number(argv[6], INT32_MIN, INT32_MAX, &c)) {
        done = AdvSaveSetVariable(image, static_cast<uint32_t>(a), static_cast<uint32_t>(b),
                                  static_cast<int32_t>(c));
    } else if (field == "read" && (argc == 9 || argc == 10) &&
               Number(argv[4], 0, UINT32_MAX, &a) && Number(argv[5], 0, UINT32_MAX, &b) &&
               Number(argv[7], 0, 255, &c) && Number(argv[8], 0, 65535, &d) &&
               (argc == 9 || Number(argv[9], 0, 65535, &e))) {
        done = AdvSaveSetReadEntry(image, static_cast<uint32_t>(a), static_cast<uint32_t>(b),
                                   argv[6], static_cast<uint8_t>(c), static_cast<uint16_t>(d),
                                   static_cast<uint16_t>(e));
    } else if (field == "position" && argc == 6 && Number(argv[4], 0, UINT32_MAX, &a)) {
        done = AdvSaveSetPosition(image, static_cast<uint32_t>(a), argv[5]);
    } else if (field == "page" && argc == 5 && Number(argv[4], 0, 65535, &a)) {
        done = AdvSaveSetPage(image, static_cast<uint16_t>(a));
    } else {
        return Usage();
    }
    if (!done) return Fail("the field is not in this image");
    if (!WriteFile(path, image)) return 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "new" && argc == 4) {
        const std::string kind = argv[2];
        if (kind != "--game" && kind != "--system") return Usage();
        const AdvSaveBytes image = kind == "--game" ? AdvSaveWriteGame() : AdvSaveWriteSystem();
        if (!WriteFile(argv[3], image)) return 1;
        return 0;
    }
    if (command == "set") return Set(argc, argv);
    if (command == "dump" && argc == 3) {
        AdvSaveBytes image;
        if (!ReadWholeFile(argv[2], &image)) return Fail(std::string("cannot read ") + argv[2]);
        std::fputs(AdvSaveDump(image).c_str(), stdout);
        return 0;
    }
    return Usage();
}
