/*
 * Builds small STCM2 script images in memory and checks that the reader takes them apart correctly
 * or refuses them with the right fault. Script text or a program object is assembled into bytes,
 * wrapped in a view, and read header first, because reading an action needs the header already
 * read from the same image. The later tests start from a good image, patch single words or cut its
 * end, and expect a particular fault. Damaged, cut and flipped images also go through the fuzz
 * entry point, where the test checks no result and only a crash or a sanitizer report can fail.
 */
#include "SystemLayer/highend/zel/Stcm2Image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stcm2/Stcm2Assembler.h"
#include "stcm2/Stcm2Fuzz.h"

namespace {

// Uses EXPECT rather than ASSERT because a gtest ASSERT can't be used in a function that returns a
// value. After a failed assembly the test therefore runs on with whatever the image holds.
std::vector<uint8_t> Assembled(const std::string& source) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(stcm2::Assemble(source, &image, &error)) << error;
    return image;
}

// The view borrows the vector's storage and its present size. Resizing or reassigning the vector
// can leave an older view stale, so the tests make a new one for each call.
Stcm2Image View(std::vector<uint8_t>& bytes) { return {bytes.data(), bytes.size()}; }

// Copies the word out with memcpy, so the offset need not be aligned. There is no bounds check:
// offset + 4 must not exceed the size.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t word;
    std::memcpy(&word, bytes.data() + offset, 4);
    return word;
}
void PutWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t word) { std::memcpy(bytes.data() + offset, &word, 4); }

TEST(Stcm2Image, AssignmentToTheNewestLocalIsTheFortyByteAction) {
    std::vector<uint8_t> image = Assembled("export main\n  set local0[0], 5\n");
    // Words 0 to 3 are the action's header, with the opcode, the parameter count 2 and the length
    // in bytes, 16 + 2 * 12 = 40. Three words follow for each parameter. An immediate carries its
    // value in the low bits below 0x40000000, so the element index 0 is stored as 0x40000000 and
    // the value 5 as 0x40000005.
    const uint32_t expected[] = {0, 0xFFFFFF14, 2, 40, 0x80000000, 0, 0x40000000, 0x40000005, 0, 0};
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(WordAt(image, kStcm2HeaderSize + 4 * i), expected[i]) << i;

    Stcm2Header header;
    ASSERT_EQ(ReadStcm2Header(View(image), &header), Stcm2Fault::None);
    Stcm2Action action;
    ASSERT_EQ(ReadStcm2Action(View(image), header, kStcm2HeaderSize, &action), Stcm2Fault::None);
    EXPECT_EQ(action.opcode, 0xFFFFFF14u);
    EXPECT_EQ(action.length, 40u);
    EXPECT_EQ(action.params[0].w2, 0x40000000u);
    EXPECT_EQ(action.params[1].w0, 0x40000005u);
}

TEST(Stcm2Image, GlobalParameterNamesColumnAndRowOfTheBlockAt256) {
    stcm2::Program program;
    program.Export("main");
    // The indices are given as column 2, then row 1, and must arrive in w1 and w2 in that order,
    // while w0 takes the block's offset.
    program.Action(100, {stcm2::Global("block", stcm2::Int(2), stcm2::Int(1))});
    // The one action takes 16 + 12 = 28 bytes, so this padding puts the block exactly at offset
    // 256, the 0x100 expected in w0 below.
    program.Bytes("pad", std::vector<uint8_t>(256 - kStcm2HeaderSize - 28));
    program.GlobalBlock("block", 0, 3, {0, 1, 2, 3, 4, 5});
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(program.Build(&image, &error)) << error;

    Stcm2Header header;
    Stcm2Action action;
    ASSERT_EQ(ReadStcm2Header(View(image), &header), Stcm2Fault::None);
    ASSERT_EQ(ReadStcm2Action(View(image), header, kStcm2HeaderSize, &action), Stcm2Fault::None);
    EXPECT_EQ(action.params[0].w0, 0x100u);
    EXPECT_EQ(action.params[0].w1, 0x40000002u);
    EXPECT_EQ(action.params[0].w2, 0x40000001u);
    // Element (2, 1) with row width 3 is word 4 + 2 + 3 of the block.
    EXPECT_EQ(WordAt(image, 0x100 + 4 * (4 + 2 + 1 * 3)), 5u);
}

TEST(Stcm2Image, HeaderSwitchesReadBackAndGateTheExportParameters) {
    // Both letters give a readable header and a findable export; only the access to the export's
    // parameters depends on the letter.
    for (const char* format : {"L", "X"}) {
        std::vector<uint8_t> image =
            Assembled(std::string(".format ") + format + "\n.start 7\nexport main\n  set r0, 1\n");
        Stcm2Header header;
        ASSERT_EQ(ReadStcm2Header(View(image), &header), Stcm2Fault::None);
        EXPECT_EQ(header.format, format[0]);
        EXPECT_EQ(header.startWord, 7u);
        EXPECT_EQ(FindScriptExport(View(image), "main"), image.data() + kStcm2HeaderSize);
        const uint8_t* params = GetScriptExportParams(View(image), 0);
        if (format[0] == 'L') {
            ASSERT_EQ(params, image.data() + kStcm2HeaderSize + kStcm2ActionHeaderSize);
            EXPECT_EQ(GetScriptWordBefore(View(image), params), 40u);  // the action's length
        } else {
            EXPECT_EQ(params, nullptr);
        }
        // The image has one export, so index 1 is the first one out of range; -1 checks that a
        // negative index is refused too.
        EXPECT_EQ(GetScriptExportParams(View(image), 1), nullptr);
        EXPECT_EQ(GetScriptExportParams(View(image), -1), nullptr);
    }
}

TEST(Stcm2Image, ExportNamesMatchWholeWithinTheirField) {
    // 31 characters and the closing NUL fill the 32 bytes of a label exactly.
    const std::string longest(31, 'a');
    std::vector<uint8_t> image = Assembled("export main\n  0\nexport " + longest + "\n  0\n");
    EXPECT_NE(FindScriptExport(View(image), "main"), nullptr);
    // The action "0" has no parameters and is a bare 16-byte header, so the second export starts
    // 16 bytes after the first.
    EXPECT_EQ(FindScriptExport(View(image), longest.c_str()), image.data() + kStcm2HeaderSize + 16);
    EXPECT_EQ(FindScriptExport(View(image), "mai"), nullptr);
    EXPECT_EQ(FindScriptExport(View(image), "main2"), nullptr);
    EXPECT_EQ(FindScriptExport(View(image), "Main"), nullptr);

    // A label that fills its field without a NUL never matches, neither whole nor cut.
    Stcm2Header header;
    ASSERT_EQ(ReadStcm2Header(View(image), &header), Stcm2Fault::None);
    // Overwrites the closing NUL of the second export's label; kStcm2ExportSize steps over the
    // entry of main.
    image[header.exportOffset + kStcm2ExportSize + kStcm2LabelOffset + 31] = 'a';
    EXPECT_EQ(FindScriptExport(View(image), longest.c_str()), nullptr);
    EXPECT_EQ(FindScriptExport(View(image), (longest + "a").c_str()), nullptr);
}

TEST(Stcm2Image, CollectionLinksNeedATableAndAnIndexBelowItsCount) {
    std::vector<uint8_t> none = Assembled("export main\n  0\n");
    EXPECT_EQ(GetScriptCollectionLink(View(none), 0), nullptr);

    std::vector<uint8_t> image = Assembled(".links 3\nexport main\n  0\n");
    Stcm2Header header;
    ASSERT_EQ(ReadStcm2Header(View(image), &header), Stcm2Fault::None);
    EXPECT_EQ(header.linkEntriesOffset, header.linkTableOffset + kStcm2LinkHeaderSize);
    // Entries are 32 bytes apart, so the last of the three, index 2, starts at 64.
    EXPECT_EQ(GetScriptCollectionLink(View(image), 2), image.data() + header.linkEntriesOffset + 64);
    EXPECT_EQ(GetScriptCollectionLink(View(image), 3), nullptr);
}

// One fault of the header or of the first action, made by patching a good image.
struct Damage {
    const char* name;
    // The header is the one read from the undamaged image, so a patch can find the link table
    // through it.
    void (*patch)(std::vector<uint8_t>& image, const Stcm2Header& header);
    Stcm2Fault fault;
};

constexpr size_t kFirst = kStcm2HeaderSize;       // the first action: set r0, 5
constexpr size_t kSecond = kStcm2HeaderSize + 40;  // the second: 100 link0, "t", $b[$b, 0]

// Offsets follow the layout: 16 bytes of action header, then 12 per parameter. In the second
// action link0 starts at 16, the text at 28 and the global at 40, its first index at 44. Several
// values are chosen to wrap in 32 bits: 0x08000000 link entries of 32 bytes come to 0x100000000,
// which would wrap to 0, and a length of 0xFFFFFFF0 added to the action's offset would land before
// the action. Others miss by little: length 39 is one byte short of 40, and an index block 16
// bytes before the end has room for its header but no element.
const Damage kDamages[] = {
    {"no magic", [](auto& i, auto&) { i[4] = '3'; }, Stcm2Fault::NotStcm2},
    {"short header", [](auto& i, auto&) { i.resize(40); }, Stcm2Fault::HeaderTruncated},
    {"negative export count", [](auto& i, auto&) { PutWord(i, 36, 0xFFFFFFFF); }, Stcm2Fault::ExportCountNegative},
    {"export count past the end", [](auto& i, auto&) { PutWord(i, 36, 0x7FFFFFFF); }, Stcm2Fault::ExportTablePastEnd},
    {"export offset past the end", [](auto& i, auto&) { PutWord(i, 32, 0xFFFFFFF0); }, Stcm2Fault::ExportTablePastEnd},
    {"link table past the end", [](auto& i, auto&) { PutWord(i, 44, static_cast<uint32_t>(i.size()) - 8); },
     Stcm2Fault::LinkHeaderPastEnd},
    {"link entries past the end", [](auto& i, auto& h) { PutWord(i, h.linkTableOffset + 4, 0xFFFFFFE0); },
     Stcm2Fault::LinkEntriesPastEnd},
    {"link count past the end", [](auto& i, auto& h) { PutWord(i, h.linkTableOffset + 8, 0x08000000); },
     Stcm2Fault::LinkEntriesPastEnd},
    {"action length 0", [](auto& i, auto&) { PutWord(i, kFirst + 12, 0); }, Stcm2Fault::ActionTooShort},
    {"action length 15", [](auto& i, auto&) { PutWord(i, kFirst + 8, 0); PutWord(i, kFirst + 12, 15); },
     Stcm2Fault::ActionTooShort},
    {"action length short of its parameters", [](auto& i, auto&) { PutWord(i, kFirst + 12, 39); },
     Stcm2Fault::ActionTooShort},
    {"action length past the end", [](auto& i, auto&) { PutWord(i, kFirst + 12, 0xFFFFFFF0); },
     Stcm2Fault::ActionEndPastImage},
    {"17 parameters", [](auto& i, auto&) { PutWord(i, kFirst + 8, 17); }, Stcm2Fault::ParamCountOutOfRange},
    {"opcode 4096", [](auto& i, auto&) { PutWord(i, kFirst + 4, 4096); }, Stcm2Fault::BadOpcode},
    {"opcode past the assignments", [](auto& i, auto&) { PutWord(i, kFirst + 4, 0xFFFFFF15); }, Stcm2Fault::BadOpcode},
    {"unknown special value", [](auto& i, auto&) { PutWord(i, kFirst + 16, 0xFFFFFF30); }, Stcm2Fault::BadSpecialValue},
    {"register 8", [](auto& i, auto&) { PutWord(i, kFirst + 16, 0xFFFFFF28); }, Stcm2Fault::BadSpecialValue},
    {"text past the end", [](auto& i, auto&) { PutWord(i, kSecond + 32, static_cast<uint32_t>(i.size())); },
     Stcm2Fault::DataPastEnd},
    {"link reference inside an entry", [](auto& i, auto&) { PutWord(i, kSecond + 20, WordAt(i, kSecond + 20) + 4); },
     Stcm2Fault::LinkEntryNotInTable},
    {"global block past the end", [](auto& i, auto&) { PutWord(i, kSecond + 40, static_cast<uint32_t>(i.size()) - 8); },
     Stcm2Fault::GlobalBlockPastEnd},
    {"index block past the end", [](auto& i, auto&) { PutWord(i, kSecond + 44, static_cast<uint32_t>(i.size()) - 16); },
     Stcm2Fault::GlobalBlockPastEnd},
};

// Answers the first fault in the order header, first action, second action. The second action is
// read at its fixed offset, not at one computed from the first action's length, so a patch to the
// first can't move it.
Stcm2Fault FirstFault(std::vector<uint8_t>& image) {
    Stcm2Header header;
    const Stcm2Fault fault = ReadStcm2Header(View(image), &header);
    if (fault != Stcm2Fault::None) return fault;
    Stcm2Action action;
    for (size_t at : {kFirst, kSecond}) {
        const Stcm2Fault actionFault = ReadStcm2Action(View(image), header, at, &action);
        if (actionFault != Stcm2Fault::None) return actionFault;
    }
    return Stcm2Fault::None;
}

TEST(Stcm2Image, DamagedImagesAreRefusedWithTheirReasons) {
    // The source gives the patches something to hit: a link table, a text, and a global whose
    // index is itself a global.
    const std::vector<uint8_t> good =
        Assembled(".links 1\nexport main\n  set r0, 5\n  100 link0, \"t\", $b[$b, 0]\n  0\n.global b int 1 0\n");
    std::vector<uint8_t> copy = good;
    // The undamaged image has to pass, or a fault found below could not be put down to its patch.
    ASSERT_EQ(FirstFault(copy), Stcm2Fault::None);
    Stcm2Header header;
    ASSERT_EQ(ReadStcm2Header(View(copy), &header), Stcm2Fault::None);
    for (const Damage& damage : kDamages) {
        // Each case starts from a fresh copy, so the patches don't add up.
        std::vector<uint8_t> image = good;
        damage.patch(image, header);
        EXPECT_EQ(FirstFault(image), damage.fault) << damage.name << ": " << Stcm2FaultText(FirstFault(image));
        FuzzStcm2Image(image.data(), image.size());
    }
}

TEST(Stcm2Image, TruncatedLastActionIsRefused) {
    // Without tables behind the code, a cut image keeps a valid header.
    std::vector<uint8_t> image = Assembled("export main\n  set r0, 5\n  set r1, 6\n");
    // An empty export table placed right behind the header stays inside the image however much of
    // the code is cut off.
    PutWord(image, kStcm2ExportOffsetField, kStcm2HeaderSize);
    PutWord(image, kStcm2ExportCountField, 0);
    // Keeps just the two 40-byte actions and drops everything behind them.
    image.resize(kStcm2HeaderSize + 80);
    const std::vector<uint8_t> whole = image;
    // Leaves 30 bytes of the second action: its 16-byte header can still be read, but the length
    // 40 it gives runs past the end.
    image.resize(kStcm2HeaderSize + 40 + 30);
    Stcm2Header header;
    ASSERT_EQ(ReadStcm2Header(View(image), &header), Stcm2Fault::None);
    Stcm2Action action;
    EXPECT_EQ(ReadStcm2Action(View(image), header, kStcm2HeaderSize, &action), Stcm2Fault::None);
    EXPECT_EQ(ReadStcm2Action(View(image), header, kStcm2HeaderSize + 40, &action), Stcm2Fault::ActionEndPastImage);
    // With 10 bytes left not even the action's header fits, which is a different fault from a
    // length that reaches too far.
    image.resize(kStcm2HeaderSize + 40 + 10);
    EXPECT_EQ(ReadStcm2Action(View(image), header, kStcm2HeaderSize + 40, &action), Stcm2Fault::ActionPastEnd);
    // The position after the last action may be the end itself.
    image = whole;
    EXPECT_EQ(ReadStcm2Action(View(image), header, kStcm2HeaderSize + 40, &action), Stcm2Fault::None);
}

// Every prefix of the sample and every byte of it turned to 0xFF, through the fuzz
// entry point (the sanitizers catch what a check missed).
TEST(Stcm2Image, FuzzEntryHoldsOnCutAndFlippedSamples) {
    std::vector<uint8_t> sample = Assembled(
        ".links 2\nexport main\n  set r0, 5\n  set $t[r1, 1], 1.5\n  call f, r0, \"表\"\n  100 link1, local0[$t]\n"
        "export f\n  add r0, arg0, arg1\n  0\n.global t float 2 1 2 3 4\n");
    // The bound is inclusive, so the run covers the empty image as well as the whole sample.
    for (size_t size = 0; size <= sample.size(); ++size) FuzzStcm2Image(sample.data(), size);
    for (size_t at = 0; at < sample.size(); ++at) {
        // A new copy for each position keeps the damage to one byte at a time.
        std::vector<uint8_t> flipped = sample;
        flipped[at] = 0xFF;
        FuzzStcm2Image(flipped.data(), flipped.size());
    }
}

}  // namespace
