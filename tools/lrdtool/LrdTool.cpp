// lrdtool: writes frame-animation files from their text description, and lists them.
//   lrdtool <description> <output.lrd>
//   lrdtool --list <file.lrd>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/ToolFiles.h"
#include "lrd/LrdWriter.h"


namespace {

int Usage() {
    std::fputs("usage: lrdtool <description> <output.lrd>\n"
               "       lrdtool --list <file.lrd>\n",
               stderr);
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "lrdtool: %s\n", message.c_str());
    return 1;
}


}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    const std::string first = argv[1];
    std::string input;
    const std::string inputPath = first == "--list" ? argv[2] : first;
    if (!ReadWholeFile(inputPath, &input)) return Fail("cannot read " + inputPath);
    try {
        if (first == "--list") {
            const std::string text = lrd::List(reinterpret_cast<const uint8_t*>(input.data()), input.size());
            std::fputs(text.c_str(), stdout);
            return 0;
        }
        const std::vector<uint8_t> bytes = lrd::Build(lrd::Parse(input));
        std::ofstream out(argv[2], std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return Fail(std::string("cannot write ") + argv[2]);
        return 0;
    } catch (const lrd::Error& error) {
        return Fail(inputPath + ": " + error.what());
    }
}
