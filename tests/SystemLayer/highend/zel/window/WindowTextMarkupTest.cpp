#include "SystemLayer/highend/zel/window/WindowTextMarkup.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

TEST(WindowTextMarkupTest, CharactersAreCutAsUtf8FirstThenByTheTextMode) {
    struct Case {
        const char* text;
        bool utf8Mode;
        uint32_t length;
    };
    const Case cases[] = {
        {"", false, 0},
        {"A", false, 1},
        {"\xE3\x81\x82", false, 3},       // UTF-8 in Shift-JIS mode still UTF-8
        {"\xF0\x9F\x98\x80", false, 4},
        {"\x82\xA0", false, 2},           // Shift-JIS hiragana
        {"\x82\x20", false, 1},           // a lead byte before a byte out of range
        {"\x82", false, 1},               // a lead byte before the terminator
        {"\xE3\x81", false, 2},           // a cut UTF-8 sequence read as Shift-JIS
        {"\xE3\x00\x82", false, 1},       // a terminator inside is never passed
        {"\xC0\x80", true, 2},            // UTF-8 mode: any high byte takes two
        {"\xC0", true, 1},                // but never the terminator
        // Kept as the text format defines it: two Shift-JIS half-width katakana
        // (0xC2, 0xB1) form a valid UTF-8 pair and are cut as one character.
        {"\xC2\xB1", false, 2},
    };
    for (const Case& c : cases) {
        const TextChar cut = wndTextCutChar(c.text, c.utf8Mode);
        EXPECT_EQ(cut.length, c.length) << testing::PrintToString(c.text);
        EXPECT_EQ(std::memcmp(cut.bytes, c.text, cut.length), 0);
        for (uint32_t i = cut.length; i < 4; ++i) EXPECT_EQ(cut.bytes[i], 0);
    }
}

TEST(WindowTextMarkupTest, ArgumentsSaturateAcceptOnlyDigitsAndStopAtTheEnd) {
    struct Case {
        const char* text;
        uint32_t count;
        int32_t integer0, integer1;
        float decimal0;
        bool at0;
        const char* rest;  // what follows the tag
    };
    const Case cases[] = {
        {"[10,20]x", 2, 10, 20, 10.0f, false, "x"},
        {"[@,100]x", 2, 0, 100, 0.0f, true, "x"},
        {"[@0.5]x", 1, 0, 0, 0.5f, true, "x"},
        {"[ +7, -3]x", 2, 7, -3, 7.0f, false, "x"},
        {"[2147483648]x", 1, INT_MAX, 0, 2147483648.0f, false, "x"},
        {"[-99999999999999999999]x", 1, INT_MIN, 0, -1e20f, false, "x"},
        {"[nan]x", 1, 0, 0, 0.0f, false, "x"},
        {"[inf]x", 1, 0, 0, 0.0f, false, "x"},
        {"[1e5]x", 1, 1, 0, 1.0f, false, "x"},
        {"[]x", 1, 0, 0, 0.0f, false, "x"},
        {"[1,2,3]x", 2, 1, 2, 1.0f, false, "x"},   // extra arguments are consumed
        {"[5", 2, 5, 0, 5.0f, false, ""},          // no "]": the rest of the text
        {"[5,", 2, 5, 0, 5.0f, false, ""},
    };
    for (const Case& c : cases) {
        TagArgument args[2];
        bool present = false;
        const char* rest = wndTextReadArguments(c.text, args, c.count, &present);
        EXPECT_TRUE(present) << c.text;
        EXPECT_EQ(args[0].integer, c.integer0) << c.text;
        EXPECT_EQ(args[0].at, c.at0) << c.text;
        EXPECT_FLOAT_EQ(args[0].decimal, c.decimal0) << c.text;
        if (c.count > 1) {
            EXPECT_EQ(args[1].integer, c.integer1) << c.text;
        }
        EXPECT_STREQ(rest, c.rest) << c.text;
    }
    // Without "[" nothing is consumed.
    TagArgument arg;
    bool present = true;
    const char* text = "abc";
    EXPECT_EQ(wndTextReadArguments(text, &arg, 1, &present), text);
    EXPECT_FALSE(present);
}

}  // namespace
