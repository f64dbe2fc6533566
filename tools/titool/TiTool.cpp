// titool: writes UI layout images ("TIB"/"TIL") from their text description, and lists them.
//   titool <description> <output.tib>
//   titool --list <file.tib>
#include <cstdio>
#include <string>
#include <vector>

#include "common/ToolFiles.h"
#include "ti/TiWriter.h"

namespace {

int Usage() {
    std::fputs(
        "usage: titool <description> <output.tib>\n"
        "       titool --list <file.tib>\n"
        "\n"
        "Description statements, one a line (\"#\" starts a comment); numbers may be hex:\n"
        "  magic TIB|TIL\n"
        "  texture <file name>                      texture entries, numbered from 0\n"
        "  part <name> [sel=n] [type=n] [items=first,count] [pos=x,y] [children=first,count]\n"
        "       [parent=n] [size=w,h] [priority=n] [flags=n] [pad=n] [transition=n] [link=n]\n"
        "  item [tex=n] [texel=x0,y0,x1,y1,x2,y2,x3,y3] [uv=u0,v0,..,u3,v3] [pos=x,y]\n"
        "       [corners=x1,y1,x2,y2,x3,y3] [blend=0|1|2] [flags=n]   items, numbered from 0\n"
        "Of the last part:\n"
        "  data <size> [offset=word]...             its data block, 32-bit words\n"
        "  keys <tracks> <clips>                    its key-track set\n"
        "  key <clip> <track> <frame> <v0> [v1 v2 v3]\n",
        stderr);
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "titool: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    const std::string first = argv[1];
    const std::string inputPath = first == "--list" ? argv[2] : first;
    std::vector<uint8_t> input;
    if (!ReadWholeFile(inputPath, &input)) return Fail("cannot read " + inputPath);
    try {
        if (first == "--list") {
            std::fputs(ti::List(input.data(), input.size()).c_str(), stdout);
            return 0;
        }
        const std::string text(input.begin(), input.end());
        if (!WriteFileReplacing(argv[2], ti::Build(ti::Parse(text))))
            return Fail(std::string("cannot write ") + argv[2]);
        return 0;
    } catch (const ti::Error& error) {
        return Fail(inputPath + ": " + error.what());
    }
}
