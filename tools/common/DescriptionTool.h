#pragma once

// The command line shared by the tools that write a file from its text description
// and print a file back in the same form: `<tool> <description> <out>` builds,
// `<tool> --list <file>` lists. Errors go to standard error as "<tool>: <message>".

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/ToolFiles.h"

// Error is the format's parse and build error; list(bytes, size) answers the text,
// build(text) the file's bytes. Answers the exit status.
template <typename Error, typename List, typename Build>
int RunDescriptionTool(int argc, char** argv, const char* tool, int (*usage)(), List list, Build build) {
    if (argc != 3) return usage();
    auto fail = [tool](const std::string& message) {
        std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
        return 1;
    };
    const std::string first = argv[1];
    const bool listing = first == "--list";
    const std::string inputPath = listing ? argv[2] : first;
    std::vector<uint8_t> input;
    if (!ReadWholeFile(inputPath, &input)) return fail("cannot read " + inputPath);
    try {
        if (listing) {
            std::fputs(list(input.data(), input.size()).c_str(), stdout);
            return 0;
        }
        if (!WriteFileReplacing(argv[2], build(std::string(input.begin(), input.end()))))
            return fail(std::string("cannot write ") + argv[2]);
        return 0;
    } catch (const Error& error) {
        return fail(inputPath + ": " + error.what());
    }
}
