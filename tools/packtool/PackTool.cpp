// packtool: builds, lists and extracts pack archives.
//   packtool pack [--raw|--huffman] [--block-size N] <base> <folder>
//   packtool pack [options] <base> --files <list>   (lines: "name=host path" or "host path")
//   packtool list <base>
//   packtool extract <base> <entry> <output file>
// <base> is the archive's path without extension: data/GAME gives data/GAME.cpk
// and data/GAME00000.pac...
// Entry names are stored in code page 932, as the game looks them up: a host name
// in UTF-8 is converted, one that is already code page 932 is kept, any other is
// refused. list prints names in UTF-8; extract takes an entry in either form.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/ToolFiles.h"
#include "pack/PackWriter.h"

namespace {

int Usage() {
    std::fputs(
        "usage: packtool pack [--raw|--huffman] [--block-size N] <base> <folder>\n"
        "       packtool pack [--raw|--huffman] [--block-size N] <base> --files <list>\n"
        "       packtool list <base>\n"
        "       packtool extract <base> <entry> <output file>\n",
        stderr);
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "packtool: %s\n", message.c_str());
    return 1;
}

int Pack(int argc, char** argv) {
    pack::Options options;
    int at = 2;
    for (; at < argc && argv[at][0] == '-' && std::strcmp(argv[at], "--files") != 0; ++at) {
        if (std::strcmp(argv[at], "--raw") == 0) {
            options.coding = pack::Coding::Raw;
        } else if (std::strcmp(argv[at], "--huffman") == 0) {
            options.coding = pack::Coding::Huffman;
        } else if (std::strcmp(argv[at], "--block-size") == 0 && at + 1 < argc) {
            const unsigned long size = std::strtoul(argv[++at], nullptr, 0);
            if (size == 0 || size > 0x10000000) return Fail("bad block size");
            options.blockSize = static_cast<uint32_t>(size);
        } else {
            return Usage();
        }
    }
    if (at + 2 > argc) return Usage();
    const std::string base = argv[at++];
    std::vector<pack::Source> sources;
    std::string error;
    if (std::strcmp(argv[at], "--files") == 0) {
        if (at + 2 != argc) return Usage();
        std::ifstream list(argv[at + 1]);
        if (!list) return Fail(std::string("cannot read ") + argv[at + 1]);
        std::string line;
        while (std::getline(list, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            const size_t equals = line.find('=');
            pack::Source source;
            source.name = equals == std::string::npos ? line : line.substr(0, equals);
            const std::string host = equals == std::string::npos ? line : line.substr(equals + 1);
            if (!ReadWholeFile(host, &source.data)) return Fail("cannot read " + host);
            sources.push_back(std::move(source));
        }
    } else {
        if (at + 1 != argc) return Usage();
        if (!pack::CollectFolder(argv[at], &sources, &error)) return Fail(error);
    }
    if (!pack::SourceNamesToCp932(&sources, &error)) return Fail(error);
    pack::Image image;
    if (!pack::BuildPack(sources, options, &image, &error) || !pack::WritePack(base, image, &error))
        return Fail(error);
    return 0;
}

int List(const std::string& base) {
    std::vector<pack::Listing> entries;
    std::string error;
    if (!pack::ListPack(base, &entries, &error)) return Fail(error);
    for (const pack::Listing& entry : entries)
        std::printf("%05u:%05u %10u %10u %s %s\n", entry.fileId >> 16, entry.fileId & 0xFFFF,
                    entry.decodedSize, entry.storedSize, entry.flag == 1 ? "huffman" : "raw    ",
                    pack::Cp932ToUtf8(entry.name).c_str());
    return 0;
}

int Extract(const std::string& base, const std::string& name, const std::string& output) {
    // The game's reader takes code page 932 names, for the archive's path too.
    std::string archive;
    if (!pack::HostNameToCp932(base, &archive))
        return Fail("the path \"" + base + "\" cannot be given in code page 932");
    std::string entry;
    if (!pack::HostNameToCp932(name, &entry))
        return Fail("the entry name \"" + name + "\" is neither UTF-8 nor code page 932");
    std::vector<uint8_t> data;
    std::string error;
    if (!pack::ExtractEntry(archive, entry, &data, &error) &&
        (entry == name || !pack::ExtractEntry(archive, name, &data, &error)))
        return Fail(error);
    if (!WriteFileReplacing(output, data, &error)) return Fail(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    if (command == "pack") return Pack(argc, argv);
    if (command == "list" && argc == 3) return List(argv[2]);
    if (command == "extract" && argc == 5) return Extract(argv[2], argv[3], argv[4]);
    return Usage();
}
