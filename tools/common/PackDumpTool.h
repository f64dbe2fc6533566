#pragma once

// The command line shared by the tools that pack a file from a text form and print it
// back: `<tool> pack ...` builds (the tool parses its own options), `<tool> dump <file>`
// prints. Errors go to standard error as "<tool>: <message>".

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/ToolFiles.h"

// Reports "<tool>: <message>"; answers the exit status 1.
inline int ToolFail(const char* tool, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
    return 1;
}

// Prints the file at path in its text form to standard output. dump(bytes, &text, &error)
// answers false with the error when the file is not of its format.
template <typename Dump>
int DumpFileToStdout(const char* tool, const std::string& path, Dump dump) {
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, &file)) return ToolFail(tool, "cannot read " + path);
    std::string text, error;
    if (!dump(file, &text, &error)) return ToolFail(tool, path + ": " + error);
    std::fputs(text.c_str(), stdout);
    return 0;
}

// Runs `pack` (pack(argc, argv), options from argv[2]) or `dump <file>` (dump(path));
// anything else answers usage(). Answers the exit status.
template <typename Pack, typename Dump>
int RunPackDumpTool(int argc, char** argv, int (*usage)(), Pack pack, Dump dump) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
    if (command == "pack") return pack(argc, argv);
    if (command == "dump" && argc == 3) return dump(std::string(argv[2]));
    return usage();
}
