// lrdtool: writes frame-animation files from their text description, and lists them.
//   lrdtool <description> <output.lrd>
//   lrdtool --list <file.lrd>
#include <cstdio>
#include <string>
#include <vector>

#include "common/DescriptionTool.h"
#include "lrd/LrdWriter.h"

namespace {

int Usage() {
    std::fputs("usage: lrdtool <description> <output.lrd>\n"
               "       lrdtool --list <file.lrd>\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    return RunDescriptionTool<lrd::Error>(
        argc, argv, "lrdtool", Usage, [](const uint8_t* data, size_t size) { return lrd::List(data, size); },
        [](const std::string& text) { return lrd::Build(lrd::Parse(text)); });
}
