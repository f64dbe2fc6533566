// The options with more voiced characters than the settings block holds entries: the
// comparison of "changed" and the character pages stop at the block's 64 entries.
#include <gtest/gtest.h>

#include <string>

#include "OptionsFixture.h"

namespace {

using ManyVoices = optiontest::Options<70>;

TEST_F(ManyVoices, OnlyTheBlocksSixtyFourEntriesCountAndPage) {
    EXPECT_EQ(optionVoiceCharaCount(), 64u);
    // Byte 270 lies where a 67th voice entry's on byte would be.
    uint8_t snapshot[kAdvConfigSize];
    std::memcpy(snapshot, advSaveGetConfig(), kAdvConfigSize);
    advSaveGetConfig()[270] ^= 1;
    EXPECT_FALSE(uiOptionConfigChanged(snapshot));
    advSaveGetConfig()[4 + 63 * 4 + 3] ^= 1;  // the last entry's volume
    EXPECT_TRUE(uiOptionConfigChanged(snapshot));

    Open();
    Frames(12);
    OpenCategory(1);
    for (int i = 0; i < 4; ++i)
        Press(kMkPadDown);
    Decide();
    Frames(12);
    Press(kOptionPadPrevPage);  // wraps to the last of eight pages
    const std::string text = Window("uiOptionSoundChara")->textEntry.text;
    EXPECT_NE(text.find("C57"), std::string::npos);
    EXPECT_NE(text.find("C64"), std::string::npos);
    EXPECT_EQ(text.find("C65"), std::string::npos);
}

}  // namespace
