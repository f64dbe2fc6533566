/*
 * Checks a small printf-like formatter, its bounded append and a variant that expands nothing but
 * "%s". Sizes count the whole destination with its terminator, and the results count the
 * characters produced after cutting, not the length the full text would have had as snprintf
 * reports it. Most tests reuse one buffer from call to call, so each text check belongs to the
 * call just before it. The cases pin down where this formatter differs from printf: unknown
 * conversions, null strings, oversized fields and cuts inside a field.
 */
#include "DeviceLayer/Format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Calls the formatter without the compiler's printf checks, so that the
// conversions printf does not know ("%q") can be tried.
int32_t Format(char* destination, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int32_t produced = BoundedFormat(destination, size, format, args);
    va_end(args);
    return produced;
}

struct IntCase {
    const char* format;
    int value;
    const char* expected;
};

TEST(BoundedFormat, ConversionsOfOneArgument) {
    // A width counts the sign, so "%05d" of -42 has two zeros. "%c" keeps the low byte: 0x141
    // becomes 0x41, "A". An unknown conversion leaves just its letter and loses its width, and a
    // lone "%" at the end gives nothing.
    const IntCase cases[] = {
        {"%5d", -42, "  -42"},    {"%05d", -42, "-0042"},
        {"%03d", 7, "007"},       {"%d", -2147483647 - 1, "-2147483648"},
        {"%u", -1, "4294967295"}, {"%5u", 42, "   42"},
        {"%05u", 42, "00042"},    {"%x", 255, "ff"},
        {"%X", 255, "FF"},        {"%4x", 255, "  ff"},
        {"%04X", 255, "00FF"},    {"%c", 0x141, "A"},
        {"%%", 0, "%"},           {"%q", 0, "q"},
        {"%08q", 0, "q"},         {"a%", 0, "a"},
    };
    for (const IntCase& c : cases) {
        char buffer[64];
        int32_t produced = Format(buffer, sizeof buffer, c.format, c.value);
        EXPECT_STREQ(buffer, c.expected) << c.format;
        EXPECT_EQ(produced, static_cast<int32_t>(std::strlen(c.expected))) << c.format;
    }
}

TEST(BoundedFormat, StringsAlignRight) {
    char buffer[32];
    // A width is only a minimum: "%2s" leaves the longer "abc" whole. The zero flag in the next
    // format still pads a string with spaces.
    Format(buffer, sizeof buffer, "%6s|%2s|%s", "abc", "abc", "");
    EXPECT_STREQ(buffer, "   abc|abc|");
    Format(buffer, sizeof buffer, "%06s", "abc");
    EXPECT_STREQ(buffer, "   abc");
    Format(buffer, sizeof buffer, "[%s]", static_cast<const char*>(nullptr));
    EXPECT_STREQ(buffer, "[]");
}

TEST(BoundedFormat, StopsAtTheSize) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    // Size 5 leaves four characters and the terminator, so the output ends after "2018" and the
    // result is 4, not the 7 of the full text.
    EXPECT_EQ(FormatText(buffer, 5, "%04d/%02d", 2018, 5), 4);
    EXPECT_STREQ(buffer, "2018");
    EXPECT_EQ(buffer[5], 'x');

    // A field is cut to the room that is left.
    EXPECT_EQ(Format(buffer, 4, "%05d", -42), 3);
    // The whole field would be "-0042"; three characters of it fit.
    EXPECT_STREQ(buffer, "-00");
    // "ab" uses two of the five places, and the field "   xyz" has only its padding in the
    // remaining three.
    EXPECT_EQ(Format(buffer, 6, "ab%6s", "xyz"), 5);
    EXPECT_STREQ(buffer, "ab   ");

    EXPECT_EQ(Format(buffer, 1, "abc"), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(BoundedFormat, CountsWithoutADestination) {
    // With a null destination, size 0 means no limit and gives the full length, while size 4 still
    // limits the count to three.
    EXPECT_EQ(Format(nullptr, 0, "%s", "0123456789"), 10);
    EXPECT_EQ(Format(nullptr, 4, "%s", "0123456789"), 3);
}

TEST(BoundedFormat, FieldsAreClampedToTheirBuffers) {
    char buffer[128];
    testing::internal::CaptureStdout();
    // The huge width makes the formatter print a message to stdout, so the output is captured to
    // be compared. The field itself shrinks to 36 characters: 35 spaces and the digit.
    int32_t produced = Format(buffer, sizeof buffer, "%99999999999999d", 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error!!!");
    EXPECT_EQ(produced, 36);
    EXPECT_EQ(std::string(buffer), std::string(35, ' ') + "1");

    // -2.25 is exact in binary and lies halfway between two results; the expected one is -2.2, not
    // -2.3.
    Format(buffer, sizeof buffer, "%5.2f|%.1f", 3.14159, -2.25);
    EXPECT_STREQ(buffer, " 3.14|-2.2");
    // A "%f" sequence of 16 characters or more is not a conversion.
    Format(buffer, sizeof buffer, "%0000000000002.1f", 1.5);
    EXPECT_STREQ(buffer, "%0000000000002.1f");
    EXPECT_EQ(Format(buffer, 4, "%f", 1.0), 3);
    EXPECT_STREQ(buffer, "1.0");
    // This form takes no size, so the caller must supply a buffer large enough for the whole
    // result.
    EXPECT_EQ(FormatTextUnbounded(buffer, "%.3f", 0.5), 5);
    EXPECT_STREQ(buffer, "0.500");
}

TEST(AppendText, AppendsAndCuts) {
    char buffer[8] = "ab";
    EXPECT_EQ(AppendText(buffer, ""), buffer);
    EXPECT_EQ(AppendText(buffer, nullptr), buffer);
    EXPECT_STREQ(buffer, "ab");
    AppendText(buffer, "cd");
    EXPECT_STREQ(buffer, "abcd");

    // The size is that of the whole buffer, not the room left: four characters are already there,
    // so only "efg" fits before the terminator.
    EXPECT_EQ(AppendText(buffer, sizeof buffer, "efghij"), buffer);
    EXPECT_STREQ(buffer, "abcdefg");
    AppendText(buffer, sizeof buffer, "z");
    EXPECT_STREQ(buffer, "abcdefg");

    char unterminated[4] = {'a', 'b', 'c', 'd'};
    // No terminator is found within the size, so the last byte is given up for one: "d" is lost
    // and "e" is not added.
    AppendText(unterminated, sizeof unterminated, "e");
    EXPECT_STREQ(unterminated, "abc");
}

TEST(FormatStringsOnly, TakesItsArgumentsForEachPercentSAndCopiesTheRest) {
    const char* const names[] = {"Aoi", "Ren"};
    struct Case {
        const char* format;
        size_t count;
        const char* expected;
    } const cases[] = {
        {"%s#n%s", 2, "Aoi#nRen"},
        // A missing argument gives nothing.
        {"%s and %s and %s", 2, "Aoi and Ren and "},
        {"%s!", 0, "!"},
        // Every other sequence stays as it stands: nothing else is read.
        {"%d %n %x %% %", 2, "%d %n %x %% %"},
        {"100%s%", 1, "100Aoi%"},
        {"", 2, ""},
    };
    char buffer[64];
    for (const Case& c : cases) {
        EXPECT_EQ(FormatStringsOnly(buffer, sizeof buffer, c.format, names, c.count),
                  static_cast<int32_t>(std::strlen(c.expected)))
            << c.format;
        EXPECT_STREQ(buffer, c.expected) << c.format;
    }
    // A null argument gives nothing; a null format gives the empty text.
    const char* const withNull[] = {nullptr, "x"};
    FormatStringsOnly(buffer, sizeof buffer, "[%s|%s]", withNull, 2);
    EXPECT_STREQ(buffer, "[|x]");
    EXPECT_EQ(FormatStringsOnly(buffer, sizeof buffer, nullptr, names, 2), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(FormatStringsOnly, StaysWithinItsSizeOnACharacterBoundary) {
    // "\xE3\x81\x82" is one three-byte character.
    const char* const names[] = {"ab\xE3\x81\x82" "cd"};
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // Six bytes fit before the terminator: "ab", the character, then "c".
    EXPECT_EQ(FormatStringsOnly(buffer, 7, "%s", names, 1), 6);
    EXPECT_STREQ(buffer, "ab\xE3\x81\x82" "c");
    EXPECT_EQ(buffer[7], '#');
    // Four bytes: the character does not fit whole and is left out.
    EXPECT_EQ(FormatStringsOnly(buffer, 5, "%s", names, 1), 2);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(FormatStringsOnly(buffer, 1, "%s", names, 1), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(FormatStringsOnly(buffer, 0, "%s", names, 1), 0);
    EXPECT_EQ(buffer[0], '\0');
}

}  // namespace
