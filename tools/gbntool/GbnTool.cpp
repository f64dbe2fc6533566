// gbntool: builds ".gbin" tables from text descriptions and prints them back.
//   gbntool pack [--order L|B] <description> <out.gbin>
//   gbntool dump <file.gbin>
// The description's statements are listed in gbn/GbnWriter.h; --order overrides
// the description's own "order" line.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gbn/GbnWriter.h"

namespace {

int Usage() {
    std::fputs(
        "usage: gbntool pack [--order L|B] <description> <out.gbin>\n"
        "       gbntool dump <file.gbin>\n",
        stderr);
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "gbntool: %s\n", message.c_str());
    return 1;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>* data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes through a temporary file renamed into place, so a failed run leaves no
// half-written table behind.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()),
                  static_cast<std::streamsize>(data.size()));
        if (!out) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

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
    if (!ReadFile(argv[at], &source)) return Fail(std::string("cannot read ") + argv[at]);
    gbn::Table table;
    std::string error;
    if (!gbn::ParseDescription(std::string(source.begin(), source.end()), &table, &error))
        return Fail(std::string(argv[at]) + ": " + error);
    if (order != nullptr) table.bigEndian = order[0] == 'B';
    std::vector<uint8_t> file;
    if (!gbn::BuildTable(table, &file, &error)) return Fail(std::string(argv[at]) + ": " + error);
    if (!WriteFile(argv[at + 1], file)) return Fail(std::string("cannot write ") + argv[at + 1]);
    return 0;
}

int Dump(const std::string& path) {
    std::vector<uint8_t> file;
    if (!ReadFile(path, &file)) return Fail("cannot read " + path);
    std::string text, error;
    if (!gbn::DumpTable(file, &text, &error)) return Fail(path + ": " + error);
    std::fputs(text.c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    if (command == "pack") return Pack(argc, argv);
    if (command == "dump" && argc == 3) return Dump(argv[2]);
    return Usage();
}
