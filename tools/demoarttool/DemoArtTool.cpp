// demoarttool: paints a demo picture from its description as a PNG file for tidtool.
//   demoarttool <description.txt> <out.png>
#include <cstdio>
#include <string>

#include "common/PngFile.h"
#include "common/ToolFiles.h"
#include "demoart/DemoArt.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demoarttool <description.txt> <out.png>\n");
        return 2;
    }
    std::string text;
    if (!ReadWholeFile(argv[1], &text)) {
        std::fprintf(stderr, "demoarttool: cannot read %s\n", argv[1]);
        return 1;
    }
    demoart::Picture picture;
    try {
        picture = demoart::Paint(text);
    } catch (const demoart::ArtError& error) {
        std::fprintf(stderr, "demoarttool: %s: %s\n", argv[1], error.what());
        return 1;
    }
    // Written beside the name and renamed over it, so a failed run leaves no half file.
    const std::string path = argv[2], temporary = path + ".tmp.png";
    if (!WritePngFile(temporary, picture.width, picture.height, picture.rgba) ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "demoarttool: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
