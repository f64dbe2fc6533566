// gbntool: builds ".gbin" tables from text descriptions and prints them back.
//   gbntool pack [--order L|B] <description> <out.gbin>
//   gbntool dump <file.gbin>
// The description's statements are listed in gbn/GbnWriter.h; --order overrides
// the description's own "order" line.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/PackDumpTool.h"
#include "common/ToolFiles.h"
#include "gbn/GbnWriter.h"

namespace {

int Usage() {
    std::fputs(
        "usage: gbntool pack [--order L|B] <description> <out.gbin>\n"
        "       gbntool dump <file.gbin>\n",
        stderr);
    return 2;
}

int Fail(const std::string& message) { return ToolFail("gbntool", message); }

int Pack(int argc, char** argv) {
    int at = 2;
    const char* order = nullptr;
    if (at < argc && std::strcmp(argv[at], "--order") == 0) {
        if (at + 1 >= argc) return Usage();
        order = argv[at + 1];
        if (std::strcmp(order, "L") != 0 && std::strcmp(order, "B") != 0) return Usage();
        at += 2;
    }
    if (at + 2 != argc) return Usage();
    std::vector<uint8_t> source;
    if (!ReadWholeFile(argv[at], &source)) return Fail(std::string("cannot read ") + argv[at]);
    gbn::Table table;
    std::string error;
    if (!gbn::ParseDescription(std::string(source.begin(), source.end()), &table, &error))
        return Fail(std::string(argv[at]) + ": " + error);
    if (order != nullptr) table.bigEndian = order[0] == 'B';
    std::vector<uint8_t> file;
    if (!gbn::BuildTable(table, &file, &error)) return Fail(std::string(argv[at]) + ": " + error);
    if (!WriteFileReplacing(argv[at + 1], file, &error)) return Fail(error);
    return 0;
}

int Dump(const std::string& path) { return DumpFileToStdout("gbntool", path, gbn::DumpTable); }

}  // namespace

int main(int argc, char** argv) { return RunPackDumpTool(argc, argv, Usage, Pack, Dump); }
