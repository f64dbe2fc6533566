// matool: writes picture-animation images ("MA") from their text description, and lists them.
//   matool <description> <output.ma>
//   matool --list <file.ma>
#include <cstdio>
#include <string>
#include <vector>

#include "common/DescriptionTool.h"
#include "ma/MaWriter.h"

namespace {

// The header of ma::Parse points here for the text form, so this text doubles as the format's
// reference and has to change together with the statements Parse accepts.
int Usage() {
    // The literals join into one string, and fputs prints it as it stands, so a percent sign added
    // here would need no escaping. Order matters in a description: a set belongs to the main set,
    // the last bone or the last part, whichever the preceding statements opened.
    std::fputs(
        "usage: matool <description> <output.ma>\n"
        "       matool --list <file.ma>\n"
        "\n"
        "Description statements, one a line (\"#\" starts a comment):\n"
        "  texture <name> <width> <height>\n"
        "  main                                    the picture's own set follows\n"
        "  bone <name> [pivot x y z] [parent <bone>] [breathing] [swing] [flags n]\n"
        "  group <name> texture <texture> [disabled]\n"
        "  part <name> [depth s] [amplitude a] [physics none|spring|cloth|sway|jelly|groups]\n"
        "       [params p0..p5] [flags n] [usedepth] [uvscroll] [forces] [keepmotion] [3d]\n"
        "       [divide] [uvfade] [scroll u v] [offset x y z] [scale x y] [maxforce f]\n"
        "  vertex <u> <v> [depth d] [influence w] [bone <bone> <weight>]...\n"
        "  grid <cols> <rows> <u0> <v0> <u1> <v1> [depth d] [influence w]\n"
        "  region <row0> <row1> [cols c0 c1] [bone <bone> <weight>]... [influence w] [depth d]\n"
        "  quad <c0> <c1> <c2> <c3>     link <a> <b>\n"
        "  motion     channel uv|amplitude|position     frame <duration> [v0..v3] [interpolate] [next i]\n"
        "  variant <id> [data n]     forcetable     forcegroup [skip] <vertex>...     pinned <vertex>...\n"
        "Key-track set of the main set, the last bone or the last part:\n"
        "  set     recordsize <n>\n"
        "  track <i> [default v] [fades] [flags n] [a x y z w] [b x y z w]\n"
        "  clip <n> [entries k] [loop start end] [norestart] [hold] [crossfade] [unselectable]\n"
        "  key <track> <frame> [v0..v3] [curve] [step] [word n] [offset n]\n"
        "  shape <frame> [v0..v3] [curve] [step] points x y ...      (track 4, a point per vertex)\n"
        "  layer <frame> [v0..v3] [curve] [step] textures <t0> <t1>  (track 5)\n",
        stderr);
    return 2;
}

}  // namespace

// ma::Error is the template argument because Parse, Build and List all report bad input by
// throwing it. The first lambda turns an image's bytes into text. The second goes the other way,
// passing Parse's result straight to Build, so no image bytes exist unless the whole description
// has parsed.
int main(int argc, char** argv) {
    return RunDescriptionTool<ma::Error>(
        argc, argv, "matool", Usage, [](const uint8_t* data, size_t size) { return ma::List(data, size); },
        [](const std::string& text) { return ma::Build(ma::Parse(text)); });
}
