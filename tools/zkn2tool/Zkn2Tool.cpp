// zkn2tool: writes mesh-model images ("ZKN2") from their text description, and lists them.
//   zkn2tool make <description> <output.zkn2>
//   zkn2tool list <file.zkn2>
#include <cstdio>
#include <string>
#include <vector>

#include "common/ToolFiles.h"
#include "zkn2/Zkn2Writer.h"

namespace {

// Returns the exit status 2 so that main can return the call directly; a script can thus tell a
// wrong command line from a failed run, which gives 1 through Fail.
int Usage() {
    std::fputs(
        "usage: zkn2tool make <description> <output.zkn2>\n"
        "       zkn2tool list <file.zkn2>\n"
        "\n"
        "Description statements, one a line (\"#\" starts a comment):\n"
        "  position <x> <y> <z>                 a vertex position (section 2)\n"
        "  alpha <a>                            a vertex alpha, one a position (section 14)\n"
        "  flags <n>                            the flags byte (bit 0: depth scaling on screen)\n"
        "  mesh [first <t> count <n>] [textured] [cull] [blend <kind>] [depthalways]\n"
        "       [scroll <period u> <period v>]  without a run, the triangles that follow\n"
        "  triangle <c0> <c1> <c2> [uv u0 v0 u1 v1 u2 v2] [rgb r0 g0 b0 r1 g1 b1 r2 g2 b2]\n"
        "       [z <value>...] [zcount <n>] [lastz <value>]\n",
        stderr);
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "zkn2tool: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // With no arguments argv[1] is a null pointer, which std::string must not be built from, so an
    // empty command stands in and falls through to Usage.
    const std::string command = argc > 1 ? argv[1] : "";
    // argc counts the program name too: make with its two paths gives 4, list with its one path
    // gives 3. Past this check argv[2] exists, and argv[3] does for make.
    if (!((command == "make" && argc == 4) || (command == "list" && argc == 3))) return Usage();
    const std::string inputPath = argv[2];
    std::vector<uint8_t> input;
    if (!ReadWholeFile(inputPath, &input)) return Fail("cannot read " + inputPath);
    try {
        if (command == "list") {
            // The temporary string returned by List lives until the full expression ends, so
            // c_str() stays valid during fputs.
            std::fputs(zkn2::List(input.data(), input.size()).c_str(), stdout);
            return 0;
        }
        const std::string text(input.begin(), input.end());
        // Parse and Build finish before WriteFileReplacing is called, so a zkn2::Error from either
        // leaves the output path untouched.
        if (!WriteFileReplacing(argv[3], zkn2::Build(zkn2::Parse(text))))
            return Fail(std::string("cannot write ") + argv[3]);
        return 0;
    } catch (const zkn2::Error& error) {
        return Fail(inputPath + ": " + error.what());
    }
}
