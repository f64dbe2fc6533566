// smsgtool: builds ".smsg" string lists from UTF-8 text tables and prints them back.
//   smsgtool pack [--encoding cp932|utf8] <table.txt> <out.smsg>
//   smsgtool dump <file.smsg>
// The table's form is described in smsg/SmsgWriter.h. Texts are stored in code page
// 932 unless --encoding utf8 keeps them as UTF-8.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/PackDumpTool.h"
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

int Fail(const std::string& message) { return ToolFail("smsgtool", message); }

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

int Dump(const std::string& path) { return DumpFileToStdout("smsgtool", path, smsg::DumpFile); }

}  // namespace

int main(int argc, char** argv) { return RunPackDumpTool(argc, argv, Usage, Pack, Dump); }
