// smsgtool: builds ".smsg" string lists from UTF-8 text tables and prints them back.
//   smsgtool pack [--encoding cp932|utf8] <table.txt> <out.smsg>
//   smsgtool dump <file.smsg>
// The table's form is described in smsg/SmsgWriter.h. Texts are stored in code page
// 932 unless --encoding utf8 keeps them as UTF-8.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ToolFiles.h"
#include "smsg/SmsgWriter.h"

namespace {

int Usage() {
    std::fputs(
        "usage: smsgtool pack [--encoding cp932|utf8] <table.txt> <out.smsg>\n"
        "       smsgtool dump <file.smsg>\n",
        stderr);
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "smsgtool: %s\n", message.c_str());
    return 1;
}

int Pack(int argc, char** argv) {
    int at = 2;
    smsg::Encoding encoding = smsg::Encoding::Cp932;
    if (at < argc && std::strcmp(argv[at], "--encoding") == 0) {
        if (at + 1 >= argc) return Usage();
        if (std::strcmp(argv[at + 1], "utf8") == 0) encoding = smsg::Encoding::Utf8;
        else if (std::strcmp(argv[at + 1], "cp932") != 0) return Usage();
        at += 2;
    }
    if (at + 2 != argc) return Usage();
    std::string source;
    if (!ReadWholeFile(argv[at], &source)) return Fail(std::string("cannot read ") + argv[at]);
    smsg::Table table;
    std::string error;
    if (!smsg::ParseTable(source, &table, &error)) return Fail(std::string(argv[at]) + ": " + error);
    std::vector<uint8_t> file;
    if (!smsg::BuildFile(table, encoding, &file, &error))
        return Fail(std::string(argv[at]) + ": " + error);
    if (!WriteFileReplacing(argv[at + 1], file))
        return Fail(std::string("cannot write ") + argv[at + 1]);
    return 0;
}

int Dump(const std::string& path) {
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, &file)) return Fail("cannot read " + path);
    std::string text, error;
    if (!smsg::DumpFile(file, &text, &error)) return Fail(path + ": " + error);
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
