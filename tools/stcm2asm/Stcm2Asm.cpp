// stcm2asm: assembles script source into a compiled STCM2 image, and lists an
// image back in the source form.
//   stcm2asm <source> -o <image>
//   stcm2asm --list <image>
// tools/stcm2/SOURCE.md describes the source form.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/ToolFiles.h"
#include "stcm2/Stcm2Assembler.h"

namespace {

int Usage() {
    std::fputs("usage: stcm2asm <source> -o <image>\n"
               "       stcm2asm --list <image>\n",
               stderr);
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "stcm2asm: %s\n", message.c_str());
    return 1;
}


}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0) {
        std::string image, listing, error;
        if (!ReadWholeFile(argv[2], &image)) return Fail(std::string("cannot read ") + argv[2]);
        if (!stcm2::ListImage(reinterpret_cast<const uint8_t*>(image.data()), image.size(), &listing, &error))
            return Fail(std::string(argv[2]) + ": " + error);
        std::fputs(listing.c_str(), stdout);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[2], "-o") == 0) {
        std::string source, error;
        std::vector<uint8_t> image;
        if (!ReadWholeFile(argv[1], &source)) return Fail(std::string("cannot read ") + argv[1]);
        if (!stcm2::Assemble(source, &image, &error)) return Fail(std::string(argv[1]) + ": " + error);
        if (!WriteFileReplacing(argv[3], image, &error)) return Fail(error);
        return 0;
    }
    return Usage();
}
