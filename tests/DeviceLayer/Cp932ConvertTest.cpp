/*
 * Converts file names between UTF-16 and code page 932 in both directions and checks at which
 * length a destination becomes too small. The fixture initialises the process locks before each
 * test, ahead of any conversion.
 */
#include "DeviceLayer/Cp932Convert.h"

#include <gtest/gtest.h>

#include <string>

#include "DeviceLayer/ProcessLocks.h"

namespace {

class Cp932ConvertTest : public testing::Test {
protected:
    void SetUp() override { InitializeProcessLocks(); }
};

TEST_F(Cp932ConvertTest, ConvertsFileNamesBothWays) {
    char narrow[kCp932NarrowBytes];
    ASSERT_TRUE(Cp932Convert(narrow, u"save\\セーブ01.sav"));
    EXPECT_STREQ(narrow,
                 "save\\\x83Z\x81[\x83u"
                 "01.sav");

    char16_t wide[kCp932WideChars];
    ASSERT_TRUE(Cp932Convert(wide, narrow));
    EXPECT_EQ(std::u16string(wide), u"save\\セーブ01.sav");
}

TEST_F(Cp932ConvertTest, NamesLongerThanTheDestinationFail) {
    std::u16string name(255, u'漢');  // 510 bytes and a terminator: fits
    char narrow[kCp932NarrowBytes];
    EXPECT_TRUE(Cp932Convert(narrow, name.c_str()));
    name += u'a';  // 511 bytes
    EXPECT_TRUE(Cp932Convert(narrow, name.c_str()));
    // Now 512 bytes: with the terminator the name no longer fits.
    name += u'a';
    EXPECT_FALSE(Cp932Convert(narrow, name.c_str()));

    char16_t wide[4];
    EXPECT_TRUE(Cp932Convert(wide, "abc"));
    // Four units hold three characters and the terminator, so a fourth character fails.
    EXPECT_FALSE(Cp932Convert(wide, "abcd"));
    // 0x82 is a lead byte with no trail byte after it, so this fails for its content, not its
    // length.
    EXPECT_FALSE(Cp932Convert(wide, "\x82"));
}

}  // namespace
