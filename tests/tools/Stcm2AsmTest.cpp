/*
 * Assembles script sources into images and checks them in two ways: the listing of an image has to
 * assemble to the same bytes, and the game's own image reader has to see the operands that the
 * source wrote. Describer does the second by turning decoded parameters into short phrases that
 * tables of expected results can hold. Further tests cover texts in code page 932, mnemonics,
 * refused sources with their exact messages, damaged images and the command line tool.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/Stcm2Image.h"
#include "stcm2/Stcm2Assembler.h"
#include "support/CommandLine.h"

namespace {

// Reads in binary so that images can be compared too. A file that cannot be opened gives an empty
// string, which callers have to check where it matters.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A failure is recorded but does not stop the caller, which then gets whatever the assembler left
// in the image.
std::vector<uint8_t> Assembled(const std::string& source) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(stcm2::Assemble(source, &image, &error)) << error;
    return image;
}

std::string Listed(const std::vector<uint8_t>& image) {
    std::string listing, error;
    EXPECT_TRUE(stcm2::ListImage(image.data(), image.size(), &listing, &error)) << error;
    return listing;
}

// The listing of an image assembles back to the same bytes.
void ExpectRoundTrip(const std::vector<uint8_t>& image) {
    // Lists first and assembles that text; on a mismatch the listing is printed, since it shows
    // what the assembler was given.
    const std::string listing = Listed(image);
    EXPECT_EQ(Assembled(listing), image) << listing;
}

// What the shared reader makes of an index word or a parameter, in words a test can
// compare: "imm 5", "reg 1", "local 2 [imm 0]", "global 0 [imm 1, arg 0] = 20"...
class Describer {
public:
    // Keeps a pointer into the vector, so the vector has to outlive the describer and must not be
    // resized meanwhile. The header check is an EXPECT because gtest's fatal assertions cannot be
    // used in a constructor.
    explicit Describer(std::vector<uint8_t>& image) : image_{image.data(), image.size()} {
        EXPECT_EQ(ReadStcm2Header(image_, &header_), Stcm2Fault::None);
    }

    // Describes a single word, either an operand or an index inside one. The kind decides how the
    // rest of the word is read; registers and caller parameters are told apart by range.
    std::string Word(uint32_t word) const {
        switch (Stcm2Kind(word)) {
            // The word is the offset of a block, whose values begin 16 bytes in, so this prints
            // the first value: for $tab that is 10.
            case kStcm2KindGlobal: return "block " + std::to_string(static_cast<int32_t>(At(word + 16)));
            case kStcm2KindImmediate: return "imm " + std::to_string(word & kStcm2ValueMask);
            case kStcm2KindLocal: return "local " + std::to_string(word & kStcm2ValueMask);
            default:
                // The subtraction is unsigned: a word below the base wraps to a huge number and
                // fails the comparison, so one test covers both ends of the range.
                if (word - kStcm2Register < 8) return "reg " + std::to_string(word - kStcm2Register);
                if (word - kStcm2CallerParam < 16) return "arg " + std::to_string(word - kStcm2CallerParam);
                return "?";
        }
    }

    // Describes a whole parameter of three words. w0 gives the kind, while w1 and w2 hold indexes,
    // an offset or nothing of interest, depending on that kind.
    std::string Param(const Stcm2Param& p) const {
        switch (Stcm2Kind(p.w0)) {
            case kStcm2KindGlobal: {
                const uint32_t type = At(p.w0);
                std::string text = "global " + std::to_string(type) + " [" + Word(p.w1) + ", " + Word(p.w2) + "]";
                // The value can be shown only when both indexes are immediates; a register or
                // local index is known only when the script runs.
                if (Stcm2Kind(p.w1) == kStcm2KindImmediate && Stcm2Kind(p.w2) == kStcm2KindImmediate) {
                    // The first index runs fastest, and the word at offset 4 of the block is the
                    // size of that dimension. With tab as 2 wide, [1, 0] is element 1, which is
                    // 20, and [0, 1] is element 0 + 1 * 2 = 2, which is 30.
                    const uint32_t element = (p.w1 & kStcm2ValueMask) + (p.w2 & kStcm2ValueMask) * At(p.w0 + 4);
                    const uint32_t word = At(p.w0 + 16 + 4 * element);
                    float real;
                    // Copies the bits instead of converting the number, because the word may hold
                    // a float; the block's type decides below which reading is printed.
                    std::memcpy(&real, &word, 4);
                    char value[32];
                    if (type == 1)
                        std::snprintf(value, sizeof value, "%g", static_cast<double>(real));
                    else
                        std::snprintf(value, sizeof value, "%d", static_cast<int32_t>(word));
                    text += std::string(" = ") + value;
                }
                return text;
            }
            case kStcm2KindImmediate: return Word(p.w0);
            // A local has one index, and it stands in w2, not in w1.
            case kStcm2KindLocal: return Word(p.w0) + " [" + Word(p.w2) + "]";
            default:
                // Texts and data keep their offset in w1. They are tested here because Word would
                // not recognise these markers and would answer "?".
                if (p.w0 == kStcm2ImageText || p.w0 == kStcm2ImageData) {
                    const char* text = reinterpret_cast<const char*>(image_.bytes + p.w1);
                    std::string utf8;
                    if (!stcm2::Cp932ToUtf8(text, &utf8)) utf8 = "?";
                    return std::string(p.w0 == kStcm2ImageText ? "text" : "data") + " at " + std::to_string(p.w1) +
                           " \"" + utf8 + "\"";
                }
                // w1 points at an entry of the link table, so the distance from the table's start
                // divided by the entry size gives the link's number.
                if (p.w0 == kStcm2LinkRef)
                    return "link " + std::to_string((p.w1 - header_.linkEntriesOffset) / kStcm2LinkEntrySize);
                return Word(p.w0);
        }
    }

    // Every parameter of the actions from the start of the code to the first export.
    std::vector<std::string> Params() const {
        std::vector<std::string> out;
        // Actions follow one another without gaps, so adding each length leads to the next. The
        // first position that does not read as an action ends the walk.
        for (uint64_t at = kStcm2HeaderSize;;) {
            Stcm2Action action;
            if (ReadStcm2Action(image_, header_, at, &action) != Stcm2Fault::None) break;
            for (uint32_t i = 0; i < action.paramCount; ++i) out.push_back(Param(action.params[i]));
            at += action.length;
        }
        return out;
    }

private:
    // Gives 0 for a word that would reach past the image. The offset is 64 bits wide so that
    // adding 4 to a large one cannot wrap around and pass the check.
    uint32_t At(uint64_t offset) const {
        uint32_t word = 0;
        if (offset + 4 <= image_.size) std::memcpy(&word, image_.bytes + offset, 4);
        return word;
    }
    Stcm2Image image_;
    Stcm2Header header_;
};

// Besides %L, the expected text may hold %B for the offset of the block tab and %T for the offset
// of a pooled text.
struct OperandCase {
    const char* source;
    const char* decoded;  // "%L" stands for the offset of the label "here"
};

// Integers up to 0x3FFFFFFF fit into the operand itself. Larger ones, negative ones and floats go
// into a block of their own and are read through [imm 0, imm 0], with type 0 for integers and 1
// for floats. An index that is too large goes the same way, so 0x50000000 decodes as a block.
const OperandCase kOperands[] = {
    {"5", "imm 5"},
    {"0x3FFFFFFF", "imm 1073741823"},                      // the largest immediate
    {"0x40000000", "global 0 [imm 0, imm 0] = 1073741824"},  // just past it: pooled
    {"-1", "global 0 [imm 0, imm 0] = -1"},
    {"-2147483648", "global 0 [imm 0, imm 0] = -2147483648"},
    {"0xFFFFFFFF", "global 0 [imm 0, imm 0] = -1"},
    {"1.5", "global 1 [imm 0, imm 0] = 1.5"},
    {"-2e3", "global 1 [imm 0, imm 0] = -2000"},
    {"r0", "reg 0"},
    {"r7", "reg 7"},
    {"arg15", "arg 15"},
    {"local0", "local 0 [imm 0]"},
    {"local2[r1]", "local 2 [reg 1]"},
    {"local1[arg3]", "local 1 [arg 3]"},
    {"$tab[1, 0]", "global 0 [imm 1, imm 0] = 20"},
    {"$tab[0, 1]", "global 0 [imm 0, imm 1] = 30"},
    {"$tab[r2, local0]", "global 0 [reg 2, local 0]"},
    {"$tab[$tab, 0x50000000]", "global 0 [block 10, block 1342177280]"},
    {"\"表示\"", "text at %T \"表示\""},  // 0x95 0x5C: a trail byte that looks like '\'
    {"&\"ソ\\\\\"", "data at %T \"ソ\\\""},
    {"@here", "text at %L \"\""},
    {"&tab", "data at %B \"\""},
    {"link1", "link 1"},
    {"raw(0xFFFFFF21, 0, 0)", "reg 1"},
};

// Puts each operand on an action of its own, so that the decoded parameters line up with the table
// by index. The .links 2 line is needed for link1 to be accepted.
TEST(Stcm2Asm, EveryOperandKindReadsBackToItsKindAndValue) {
    std::string source = ".links 2\nexport main\n";
    for (const OperandCase& c : kOperands) source += "  100 " + std::string(c.source) + "\n";
    source += "here:\n  0\n.global tab int 2 10 20 30 40\n";
    std::vector<uint8_t> image = Assembled(source);
    ASSERT_FALSE(image.empty());
    const std::vector<std::string> decoded = Describer(image).Params();
    ASSERT_EQ(decoded.size(), std::size(kOperands));

    // An action with one operand takes 28 bytes: 16 plus three words for the parameter. The label
    // therefore lies that many bytes per case after the header, and tab follows the operand-less
    // action at the label, 16 bytes later.
    const uint32_t here = kStcm2HeaderSize + 28 * std::size(kOperands);
    for (size_t i = 0; i < decoded.size(); ++i) {
        std::string expected = kOperands[i].decoded;
        if (size_t at = expected.find("%L"); at != std::string::npos) expected.replace(at, 2, std::to_string(here));
        if (size_t at = expected.find("%B"); at != std::string::npos)
            expected.replace(at, 2, std::to_string(here + 16));
        if (size_t at = expected.find("%T"); at != std::string::npos) {
            // Texts lie in the pool: compare the text, not its offset.
            expected.erase(at, 2);
            std::string got = decoded[i];
            // Cuts the digits between " at " and the next space out of the decoded text, to match
            // the expected text after %T has been erased.
            const size_t digits = got.find(" at ") + 4;
            got.erase(digits, got.find(' ', digits) - digits);
            EXPECT_EQ(got, expected) << kOperands[i].source;
        } else {
            EXPECT_EQ(decoded[i], expected) << kOperands[i].source;
        }
    }
    ExpectRoundTrip(image);
}

TEST(Stcm2Asm, DoubleByteTextsKeepTheirTrailBytes) {
    std::vector<uint8_t> image = Assembled("export main\n  100 \"表\\\\ソ\"\n");
    // The source holds two backslashes, an escape for one. The bytes are 0x95 0x5C for the first
    // character, 0x5C for the backslash, 0x83 0x5C for the last character and the closing zero.
    // Treating a trail byte 0x5C as an escape would lose part of a character.
    const uint8_t expected[] = {0x95, 0x5C, 0x5C, 0x83, 0x5C, 0x00};
    EXPECT_NE(std::search(image.begin(), image.end(), std::begin(expected), std::end(expected)), image.end());
    ExpectRoundTrip(image);
    // The listing has to escape the real backslash again and leave both trail bytes alone.
    EXPECT_NE(Listed(image).find("\"表\\\\ソ\""), std::string::npos);
}

TEST(Stcm2Asm, SampleAndDemoSourcesRoundTripThroughTheListing) {
    for (const char* path : {"/tools/stcm2/sample.s2", "/demo/scripts/demo.s2", "/demo/STORY/script/prologue.s2",
                             "/demo/containers/STORY/system/startup/startup.s2"}) {
        const std::string source = ReadText(std::string(VELMORA_PROJECT_DIR) + path);
        // Without this, a missing file would be assembled as an empty source and tell nothing
        // about the sample.
        ASSERT_FALSE(source.empty()) << path;
        ExpectRoundTrip(Assembled(source));
    }
}

// set_flag stands for action 520 with 1 in front of its operands, so both sources have to give
// identical bytes.
TEST(Stcm2Asm, SubOperationMnemonicsPutTheirNumberFirst) {
    // A sub-operation's mnemonic is the command with its number as the first operand,
    // and the lister names it only when that operand is the plain immediate.
    EXPECT_EQ(Assembled("export main\n  set_flag \"love\", 4\n  0\n"),
              Assembled("export main\n  520 1, \"love\", 4\n  0\n"));
    const std::vector<uint8_t> image =
        Assembled("export main\n  set_flag \"love\", 4\n  flag 9, \"x\"\n  flag r0, \"x\"\n  batch\n"
                  "  startup_script 3, \"boot\"\n  movie_play \"op\"\n  0\n");
    const std::string listing = Listed(image);
    // The flag lines with 9 and r0 keep the plain command name and show their first operand. Texts
    // come back as references to labels starting with d_, so only the beginning of each line is
    // compared.
    for (const char* line : {"    set_flag @d_", "    flag 9, @d_", "    flag r0, @d_", "    batch  ;",
                             "    startup_script 3, @d_", "    movie_play @d_"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
    ExpectRoundTrip(image);
}

struct ErrorCase {
    const char* source;
    const char* error;
};

// Messages are compared whole, including the line. Several cases sit just past a limit: 17
// operands, r8, arg16, link1 in a table of one, a 32-byte export name and 4294967296, which is 2
// to the power of 32.
const ErrorCase kErrors[] = {
    {"export main\n  call nowhere\n", "line 2: \"nowhere\" is not defined"},
    {"export main\n  6 @nowhere\n", "line 2: \"nowhere\" is not defined"},
    {"export main\n  set r0, $main\n", "line 2: \"main\" is not a global block"},
    {"export main\n  100 \"\xF0\x9F\x98\x80\"\n", "line 2: text does not convert to code page 932"},
    {".text t \"\xE2\x82\xAC\"\n", "line 1: text does not convert to code page 932"},
    {"export main\n  100 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n", "line 2: more than 16 operands"},
    {"export main\n  set r8, 1\n", "line 2: register outside r0 to r7"},
    {"export main\n  set arg16, 1\n", "line 2: parameter outside arg0 to arg15"},
    {"export main\n  100 link0\n", "line 2: link 0 is not in the link table"},
    {".links 1\nexport main\n  100 link1\n", "line 3: link 1 is not in the link table"},
    {"a:\nexport a\n", "line 2: \"a\" is defined twice"},
    {"export aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n", "line 1: export name longer than 31 bytes"},
    {"export main\n  leap r0\n", "line 2: unknown action \"leap\""},
    {"export main\n  set r0, 4294967296\n", "line 2: integer does not fit 32 bits"},
    {"export main\n  set r0, $t[1.5]\n.global t int 1 0\n", "line 2: a float, text, address or link cannot be an index"},
    {"export main\n  set r0, foo\n", "line 2: unknown operand \"foo\""},
    {"export main\n  set r0, \"open\n", "line 2: text not closed"},
};

TEST(Stcm2Asm, WhatCannotBeEncodedIsRefusedWithItsLine) {
    for (const ErrorCase& c : kErrors) {
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_FALSE(stcm2::Assemble(c.source, &image, &error)) << c.source;
        EXPECT_EQ(error, c.error) << c.source;
        // A refused source must not leave a partly built image behind.
        EXPECT_TRUE(image.empty());
    }
}

// The lister copes with whatever an image holds: every byte of the sample turned to
// 0xFF and every prefix of it (under the sanitizers).
TEST(Stcm2Asm, ListerHoldsOnDamagedImages) {
    const std::vector<uint8_t> sample = Assembled(ReadText(std::string(VELMORA_PROJECT_DIR) + "/tools/stcm2/sample.s2"));
    std::string listing, error;
    for (size_t at = 0; at < sample.size(); ++at) {
        std::vector<uint8_t> flipped = sample;
        flipped[at] = 0xFF;
        // The result is ignored, since a damaged image may still be listable; the test is that the
        // call returns without a memory error.
        stcm2::ListImage(flipped.data(), flipped.size(), &listing, &error);
    }
    // The lengths start at 0, so an image without any bytes is covered too.
    for (size_t size = 0; size < sample.size(); size += 7) {
        std::vector<uint8_t> cut(sample.begin(), sample.begin() + size);
        stcm2::ListImage(cut.data(), cut.size(), &listing, &error);
    }
    // 20 bytes cannot hold the 48-byte header, so here the refusal and its message are fixed.
    EXPECT_FALSE(stcm2::ListImage(sample.data(), 20, &listing, &error));
    EXPECT_EQ(error, "header shorter than 48 bytes");
}

TEST(Stcm2Asm, CommandLineAssemblesListsAndReassembles) {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the X
    // characters.
    char folder[] = "/tmp/stcm2asm-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder, tool = STCM2ASM_PATH;
    std::string output;
    const std::string sample = std::string(VELMORA_PROJECT_DIR) + "/tools/stcm2/sample.s2";
    ASSERT_EQ(RunCommandLine(tool + " " + sample + " -o " + dir + "/a.bin", &output), 0) << output;
    // The listing goes to standard output, so the shell redirects it into the file that the next
    // step assembles.
    ASSERT_EQ(RunCommandLine(tool + " --list " + dir + "/a.bin > " + dir + "/a.s2", &output), 0) << output;
    ASSERT_EQ(RunCommandLine(tool + " " + dir + "/a.s2 -o " + dir + "/b.bin", &output), 0) << output;
    EXPECT_EQ(ReadText(dir + "/a.bin"), ReadText(dir + "/b.bin"));

    std::ofstream(dir + "/bad.s2") << "export main\n  call nowhere\n";
    // A source that is refused ends with status 1, gives the message with its line and leaves no
    // output file. Status 2, checked below, is for a call without arguments.
    EXPECT_EQ(RunCommandLine(tool + " " + dir + "/bad.s2 -o " + dir + "/bad.bin", &output), 1);
    EXPECT_NE(output.find("line 2: \"nowhere\" is not defined"), std::string::npos) << output;
    EXPECT_FALSE(std::ifstream(dir + "/bad.bin").good());
    EXPECT_EQ(RunCommandLine(tool, &output), 2);
    std::system(("rm -rf " + dir).c_str());
}

}  // namespace
