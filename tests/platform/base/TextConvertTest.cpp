#include "platform/base/TextConvert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// "かなカナ漢字\~ｱ" in code page 932.
constexpr char kSjisText[] = "\x82\xa9\x82\xc8\x83J\x83i\x8a\xbf\x8e\x9a\\~\xb1";
constexpr char16_t kWideText[] = u"かなカナ漢字\\~ｱ";

TEST(TextConvert, Cp932RoundTripOfKanaAndKanji) {
    char narrow[64];
    ASSERT_TRUE(Utf16ToSjis(narrow, sizeof narrow, kWideText, sizeof kWideText));
    EXPECT_STREQ(narrow, kSjisText);

    char16_t wide[64];
    ASSERT_TRUE(SjisToUtf16(wide, sizeof wide, narrow, sizeof narrow));
    EXPECT_EQ(std::u16string(wide), kWideText);
}

TEST(TextConvert, UnmappableCharactersBecomeQuestionMarks) {
    // The euro sign and a character outside the basic plane (a surrogate pair).
    const char16_t text[] = u"漢€字\U0001F600.";
    char narrow[16];
    ASSERT_TRUE(Utf16ToSjis(narrow, sizeof narrow, text, sizeof text));
    EXPECT_STREQ(narrow, "\x8a\xbf?\x8e\x9a?.");
}

TEST(TextConvert, InvalidInputFails) {
    char narrow[16] = "keep";
    char16_t wide[16] = u"keep";
    const char16_t loneHigh[] = {u'a', 0xD800, u'b', 0};
    const char16_t loneLow[] = {0xDC00, 0};
    EXPECT_FALSE(Utf16ToSjis(narrow, sizeof narrow, loneHigh, sizeof loneHigh));
    EXPECT_FALSE(Utf16ToUtf8(narrow, sizeof narrow, loneLow, sizeof loneLow));
    EXPECT_FALSE(SjisToUtf16(wide, sizeof wide, "a\x82", 3));  // a lead byte without its trail
    EXPECT_FALSE(SjisToUtf16(wide, sizeof wide, "\x82\x20", 3));
    const char* badUtf8[] = {
        "\xC0\xAF",          // overlong "/"
        "\xE0\x80\xAF",      // overlong "/"
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xE3\x81",          // cut short
        "\x80",              // a continuation byte alone
    };
    for (const char* text : badUtf8)
        EXPECT_FALSE(Utf8ToUtf16(wide, sizeof wide, text)) << text;
    EXPECT_STREQ(narrow, "keep");
    EXPECT_EQ(std::u16string(wide), u"keep");
}

TEST(TextConvert, Utf8AndUtf16RoundTrip) {
    const char text[] = "a\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80";  // a é 漢 😀
    char16_t wide[16];
    ASSERT_TRUE(Utf8ToUtf16(wide, sizeof wide, text));
    EXPECT_EQ(std::u16string(wide), u"aé漢😀");
    char back[16];
    ASSERT_TRUE(Utf16ToUtf8(back, sizeof back, wide, sizeof wide));
    EXPECT_STREQ(back, text);
}

TEST(TextConvert, ResultsThatDoNotFitWriteNothing) {
    char narrow[8];
    std::memset(narrow, 'x', sizeof narrow);
    EXPECT_FALSE(Utf16ToSjis(narrow, 4, u"漢字", sizeof u"漢字"));  // needs 5 bytes
    EXPECT_TRUE(Utf16ToSjis(narrow, 5, u"漢字", sizeof u"漢字"));
    EXPECT_FALSE(Utf16ToUtf8(narrow, 6, u"漢字", sizeof u"漢字"));  // needs 7 bytes
    EXPECT_EQ(narrow[5], 'x');

    char16_t wide[4];
    wide[0] = u'x';
    EXPECT_FALSE(Utf8ToUtf16(wide, 6, "abc"));  // needs 8 bytes
    EXPECT_EQ(wide[0], u'x');
    EXPECT_TRUE(Utf8ToUtf16(wide, 8, "abc"));
    EXPECT_FALSE(SjisToUtf16(wide, 6, "abc", 4));
}

TEST(TextConvert, InputStopsAtTheGivenSize) {
    // No terminator within the given size: the text ends there.
    const char16_t wide[] = {u'a', u'b', u'c', u'd'};
    char narrow[8];
    ASSERT_TRUE(Utf16ToSjis(narrow, sizeof narrow, wide, 2 * sizeof(char16_t)));
    EXPECT_STREQ(narrow, "ab");
    ASSERT_TRUE(Utf16ToUtf8(narrow, sizeof narrow, wide, 3 * sizeof(char16_t)));
    EXPECT_STREQ(narrow, "abc");
    char16_t out[8];
    ASSERT_TRUE(Utf8ToUtf16(out, sizeof out, "abcdef", 3));
    EXPECT_EQ(std::u16string(out), u"abc");
    ASSERT_TRUE(SjisToUtf16(out, sizeof out, "\x8a\xbfxyz", 3));
    EXPECT_EQ(std::u16string(out), u"漢x");
    // A pair cut by the size is an unpaired surrogate.
    EXPECT_FALSE(Utf16ToUtf8(narrow, sizeof narrow, u"\U0001F600", sizeof(char16_t)));
}

}  // namespace

TEST(TextConvert, AMessageShowsTheTextWithItsControlCharactersAsQuestionMarks) {
    EXPECT_EQ(Utf16ForMessage(u"Input04 = \u5b57"), "Input04 = \xe5\xad\x97");
    EXPECT_EQ(Utf16ForMessage(u"a\tb\nc\x7f"), "a?b?c?");
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(Utf16ForMessage(lone), "(not valid UTF-16)");
    EXPECT_EQ(Utf16ForMessage(u""), "");
}
