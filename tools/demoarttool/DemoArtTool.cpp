// demoarttool: paints a demo picture from its description as a PNG file for tidtool.
//   demoarttool <description.txt>... <out.png>
// Several descriptions paint one picture in turn, as if they were one text: the first
// gives the size, the later ones paint over it (an edition's changes to a sheet).
#include <cstdio>
#include <string>

#include "common/PngFile.h"
#include "common/ToolFiles.h"
#include "demoart/DemoArt.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: demoarttool <description.txt>... <out.png>\n");
        return 2;
    }
    std::string text, names;
    for (int i = 1; i + 1 < argc; ++i) {
        std::string part;
        if (!ReadWholeFile(argv[i], &part)) {
            std::fprintf(stderr, "demoarttool: cannot read %s\n", argv[i]);
            return 1;
        }
        text += part + "\n";
        names += std::string(i > 1 ? " + " : "") + argv[i];
    }
    demoart::Picture picture;
    try {
        picture = demoart::Paint(text);
    } catch (const demoart::ArtError& error) {
        std::fprintf(stderr, "demoarttool: %s: %s\n", names.c_str(), error.what());
        return 1;
    }
    // Written beside the name and renamed over it, so a failed run leaves no half file.
    const std::string path = argv[argc - 1], temporary = path + ".tmp.png";
    if (!WritePngFile(temporary, picture.width, picture.height, picture.rgba) ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "demoarttool: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
