// savetool: writes, lists and verifies the save slots of a cloud folder.
//   savetool write <cloud folder> <prefix> <slot> <data file> [options]
//   savetool list <cloud folder>
//   savetool verify <file.savslot>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/SaveSlotFile.h"
#include "common/ToolFiles.h"
#include "platform/base/TextConvert.h"
#include "save/SaveWriter.h"

namespace {

// Printed on standard error together with exit code 2 whenever the command or its argument count
// is wrong.
constexpr const char* kUsage =
    "usage: savetool write <cloud folder> <prefix> <slot> <data file> [--title T] [--detail D]\n"
    "                      [--third X] [--time \"YYYY-MM-DD hh:mm:ss\"] [--language N] "
    "[--version 0]\n"
    "       savetool list <cloud folder>\n"
    "       savetool verify <file.savslot>   (or a kept copy, <file.savslot>.damaged[.N])\n"
    "Texts are given in UTF-8 and stored in code page 932; the language picks the folder\n"
    "(0 SaveData/JP, 1 SaveData/NA, 4 SaveData/CN, else SaveData). Times are local.\n";

// UTF-8 from the command line to the code page 932 the game shows.
bool ToCp932(const std::string& text, std::string* out) {
    // UTF-16 never needs more units than UTF-8 has bytes: a three-byte character gives one unit, a
    // four-byte one gives two. One more unit holds the closing zero.
    std::vector<char16_t> wide(text.size() + 1);
    // A unit takes at most two bytes in code page 932, so twice the text length leaves room for
    // the terminator.
    std::vector<char> narrow(text.size() * 2 + 2);
    if (!Utf8ToUtf16(wide.data(), wide.size() * sizeof(char16_t), text.c_str())) return false;
    size_t units = 0;
    // The units are counted by hand because the next conversion takes its input length in bytes,
    // without the closing zero.
    while (wide[units] != 0)
        ++units;
    if (!Utf16ToSjis(narrow.data(), narrow.size(), wide.data(), units * sizeof(char16_t)))
        return false;
    *out = narrow.data();
    return true;
}

// Code page 932 from a slot file to UTF-8 for printing; the bytes as they are
// when they do not convert.
std::string ToUtf8(const char* text) {
    const size_t length = std::strlen(text);
    // Each character of code page 932 takes at least one byte and gives one unit, so length + 1
    // units are enough.
    std::vector<char16_t> wide(length + 1);
    // One UTF-16 unit becomes at most three UTF-8 bytes, so a title of 10 bytes needs at most 31
    // with its terminator.
    std::vector<char> narrow(length * 3 + 1);
    if (!SjisToUtf16(wide.data(), wide.size() * sizeof(char16_t), text, length)) return text;
    size_t units = 0;
    while (wide[units] != 0)
        ++units;
    if (!Utf16ToUtf8(narrow.data(), narrow.size(), wide.data(), units * sizeof(char16_t)))
        return text;
    return narrow.data();
}

// Takes a whole decimal number from low to high, both included. *value changes only on success, so
// a caller's earlier value survives a refusal.
bool ParseInt(const char* text, long low, long high, long* value) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    // end == text means that no digit was read, and a character left at end means trailing text:
    // "12x" is refused, not read as 12.
    if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

// Answers the process exit code: 2 for arguments that do not parse, 1 when the data file cannot be
// read or the slot cannot be written, 0 when both are done.
int Write(int argc, char** argv) {
    if (argc < 6) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    SaveSlotSpec spec;
    spec.prefix = argv[3];
    long number = 0;
    // The prefix length is counted in bytes as given on the command line, not in characters.
    if (spec.prefix.empty() || spec.prefix.size() >= 64 || !ParseInt(argv[4], 0, 9999, &number)) {
        std::fprintf(stderr, "savetool: a prefix of 1 to 63 bytes and a slot 0..9999 are needed\n");
        return 2;
    }
    spec.slot = static_cast<int32_t>(number);
    // Options start after the four fixed arguments in argv[2] to argv[5]. Each takes one value, so
    // a round moves i by two; an option given again replaces its earlier value.
    for (int i = 6; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "savetool: %s needs a value\n", option.c_str());
            return 2;
        }
        const char* value = argv[++i];
        // The three text options differ only in the field they fill, so they share one conversion
        // below. A null pointer sends the option on to the other branches.
        std::string* text = option == "--title"    ? &spec.title
                            : option == "--detail" ? &spec.detail
                            : option == "--third"  ? &spec.third
                                                   : nullptr;
        if (text != nullptr) {
            // The field receives code page 932 bytes, not the UTF-8 given; a text that does not
            // convert ends the command before any file is touched.
            if (!ToCp932(value, text)) {
                std::fprintf(stderr, "savetool: %s is not text that code page 932 holds\n", value);
                return 2;
            }
        } else if (option == "--language") {
            if (!ParseInt(value, 0, 99, &number)) return 2;
            spec.language = static_cast<int32_t>(number);
        } else if (option == "--version") {
            if (!ParseInt(value, 0, 9999, &number)) return 2;
            spec.version = static_cast<int>(number);
        } else if (option == "--time") {
            unsigned y, mo, d, h, mi, s;
            // All six numbers must be read, so a date without its time is refused. The year must
            // also fit the 16-bit field it is cast to.
            if (std::sscanf(value, "%u-%u-%u %u:%u:%u", &y, &mo, &d, &h, &mi, &s) != 6 ||
                y > 65535) {
                std::fprintf(stderr, "savetool: a time reads \"YYYY-MM-DD hh:mm:ss\"\n");
                return 2;
            }
            spec.year = static_cast<uint16_t>(y);
            spec.month = static_cast<uint16_t>(mo);
            spec.day = static_cast<uint16_t>(d);
            spec.hour = static_cast<uint16_t>(h);
            spec.minute = static_cast<uint16_t>(mi);
            spec.second = static_cast<uint16_t>(s);
        } else {
            std::fprintf(stderr, "savetool: unknown option %s\n%s", option.c_str(), kUsage);
            return 2;
        }
    }
    std::vector<uint8_t> data;
    // The data is read only after all options have parsed, so a usage error is reported ahead of
    // an unreadable file. An empty file is refused as well.
    if (!ReadWholeFile(argv[5], &data) || data.empty()) {
        std::fprintf(stderr, "savetool: cannot read %s (or it is empty)\n", argv[5]);
        return 1;
    }
    std::string error;
    if (!WriteSaveSlot(argv[2], spec, data, &error)) {
        std::fprintf(stderr, "savetool: %s\n", error.c_str());
        return 1;
    }
    // On success the two file names, slot file first, go to standard output, one a line, for a
    // script to pick up.
    std::printf("%s\n%s\n", SaveSlotFileName(spec).c_str(), SaveDataFileName(spec).c_str());
    return 0;
}

// What the checks of one pair found: "valid" (with its record), or why not.
std::string CheckPair(const std::filesystem::path& slotFile, const std::filesystem::path& dataFile,
                      SlotRecord* record) {
    std::vector<uint8_t> header, data;
    // An empty file counts as missing, so the header check below gets at least one byte of both.
    const bool haveHeader = ReadWholeFile(slotFile.string(), &header) && !header.empty();
    const bool haveData = ReadWholeFile(dataFile.string(), &data) && !data.empty();
    if (!haveHeader || !haveData)
        return std::string("missing (") + (haveHeader ? "data file" : "slot file") + ")";
    const SlotCheck check =
        SlotHeaderCheck(header.data(), header.size(), data.data(), data.size(), record);
    // Report compares this text with exactly "valid", so a change of the word must be made in both
    // places.
    return check == SlotCheck::kValid ? "valid" : std::string("damaged (") + SlotCheckName(check) + ")";
}

// Checks one pair; prints a line and answers true when the game loads it whole. A
// save cut short leaves its whole new pair under the ".new" names, which the game's
// next start commits: such a slot is valid too, and the line says so.
bool Report(const std::filesystem::path& slotFile, const std::string& shown) {
    // The data file beside it: ".savslot" becomes ".sav", also in the name of a kept
    // copy ("x.savslot.damaged.2" pairs with "x.sav.damaged.2").
    std::filesystem::path dataFile = slotFile;
    const std::string name = slotFile.filename().string();
    // The last ".savslot" is the one replaced, so an earlier one inside the name stays. The 8
    // below is its length.
    const size_t at = name.rfind(".savslot");
    if (at != std::string::npos)
        dataFile.replace_filename(name.substr(0, at) + ".sav" + name.substr(at + 8));
    else
        dataFile.replace_extension(".sav");
    // Both checks below fill this one record, so what is printed comes from the pair that was
    // found valid last.
    SlotRecord record;
    std::string verdict = CheckPair(slotFile, dataFile, &record);
    if (verdict != "valid") {
        // The suffix goes after the whole name and replaces no extension: "x.savslot" gives
        // "x.savslot.new", and its data file "x.sav.new".
        const std::filesystem::path slotSide = slotFile.string() + ".new";
        const std::filesystem::path dataSide = dataFile.string() + ".new";
        // When the new pair is not valid either, the line shows the verdict of the pair itself,
        // not that of the new one.
        if (CheckPair(slotSide, dataSide, &record) != "valid") {
            std::printf("%s  %s\n", shown.c_str(), verdict.c_str());
            return false;
        }
        verdict = "valid (a save cut short: the pair itself is " + verdict +
                  ", the whole new pair under the .new names is taken at the game's next start)";
    }
    const SlotSaveTime& t = record.time;
    std::printf("%s  %s  %04u/%02u/%02u %02u:%02u:%02u  %s\n", shown.c_str(), verdict.c_str(),
                t.year, t.month, t.day, t.hour, t.minute, t.second, ToUtf8(record.title).c_str());
    return true;
}

int List(int argc, char** argv) {
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::filesystem::path root(argv[2]);
    std::vector<std::string> pairs;
    // The iterator does not go into subfolders, so "SaveData" adds only the files directly in it
    // and the regional ones are not listed twice.
    for (const char* folder : {"SaveData/JP", "SaveData/NA", "SaveData/CN", "SaveData"}) {
        std::error_code failed;
        // With an error code given, a folder that cannot be opened yields no entries, so a missing
        // region is passed over.
        for (const auto& entry : std::filesystem::directory_iterator(root / folder, failed)) {
            if (!entry.is_regular_file()) continue;
            std::filesystem::path name = entry.path().filename();
            const std::string ext = name.extension().string();
            if (ext != ".sav" && ext != ".savslot") continue;
            // Both files of a pair are reduced to the slot file's name. A data file without its
            // slot file is thus still listed, and reported as missing its partner.
            name.replace_extension(".savslot");
            pairs.push_back(std::string(folder) + "/" + name.string());
        }
    }
    std::sort(pairs.begin(), pairs.end());
    // unique removes only neighbours that are equal, so the sort must come first.
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (const std::string& pair : pairs)
        Report(root / pair, pair.substr(0, pair.size() - 4));
    if (pairs.empty()) std::printf("no save slots\n");
    return 0;
}

int Verify(int argc, char** argv) {
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The path serves both as the file to check and as the name shown; a damaged or missing pair
    // gives exit code 1.
    return Report(argv[2], argv[2]) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // argc is tested first because argv[1] may not be there.
    if (argc >= 2 && std::strcmp(argv[1], "write") == 0) return Write(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "list") == 0) return List(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "verify") == 0) return Verify(argc, argv);
    std::fputs(kUsage, stderr);
    return 2;
}
