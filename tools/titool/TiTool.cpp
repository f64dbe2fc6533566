// titool: writes UI layout images ("TIB"/"TIL") from their text description, and lists them.
//   titool <description> <output.tib>
//   titool --list <file.tib>
#include <cstdio>
#include <string>
#include <vector>

#include "common/DescriptionTool.h"
#include "ti/TiWriter.h"

namespace {

// Returns 2 for use as the exit code. The text is the only summary of the description statements
// in this tool, so a change to what ti::Parse accepts belongs here too.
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

}  // namespace

// Hands the arguments to the shared runner with two callbacks: the first lists an existing file
// from its bytes, the second turns description text into file bytes by parsing and building in one
// step. Usage goes along as a function, and ti::Error as the error type.
int main(int argc, char** argv) {
    return RunDescriptionTool<ti::Error>(
        argc, argv, "titool", Usage, [](const uint8_t* data, size_t size) { return ti::List(data, size); },
        [](const std::string& text) { return ti::Build(ti::Parse(text)); });
}
