// The demo's texts against its fonts: every character of every entry of every built
// string list, in each of its three languages, has a glyph in each demo font, so no
// demo text draws a missing-glyph box in any language. A failure names the list, the
// entry, the language, the character and the font.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/window/FontSlot.h"

#ifndef VELMORA_DEMO_WORK
#error "VELMORA_DEMO_WORK names the demo's build folder (its strings/ and fonts/)"
#endif

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t U32be(const std::vector<uint8_t>& data, size_t at) {
    if (at + 4 > data.size()) return UINT32_MAX;
    return uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 |
           data[at + 3];
}

// The texts of a UTF-8 string list, entry by entry and column by column.
struct ListText {
    uint32_t entry;
    uint32_t column;  // 0 Japanese, 1 Chinese, 2 English
    std::string text;
};

std::vector<ListText> ReadList(const std::vector<uint8_t>& data) {
    std::vector<ListText> texts;
    const uint32_t count = U32be(data, 8), base = U32be(data, 20);
    if (count == UINT32_MAX || base == UINT32_MAX) return texts;
    for (uint32_t entry = 0; entry < count; ++entry)
        for (uint32_t column = 0; column < 3; ++column) {
            const uint64_t at = uint64_t{base} + U32be(data, 32 + (size_t{entry} * 3 + column) * 4);
            std::string text;
            for (uint64_t i = at; i < data.size() && data[i] != 0; ++i)
                text.push_back(static_cast<char>(data[i]));
            texts.push_back({entry, column, text});
        }
    return texts;
}

// Each character of UTF-8 text as the code the demo fonts store it under (code kind 1:
// its bytes packed, the first one highest), with the character itself.
std::vector<std::pair<uint32_t, std::string>> Characters(const std::string& text) {
    std::vector<std::pair<uint32_t, std::string>> out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t code = 0;
        for (size_t k = 0; k < length && i + k < text.size(); ++k)
            code = code << 8 | static_cast<uint8_t>(text[i + k]);
        out.emplace_back(code, text.substr(i, length));
        i += length;
    }
    return out;
}

TEST(DemoTexts, EveryCharacterOfEveryListHasAGlyphInEveryFont) {
    const fs::path work = VELMORA_DEMO_WORK;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> images;
    // The shared fonts and the Japanese and Chinese editions' copies below them.
    for (const auto& entry : fs::recursive_directory_iterator(work / "fonts"))
        if (entry.path().extension() == ".ffu")
            images.emplace_back(fs::relative(entry.path(), work / "fonts").string(),
                                ReadAll(entry.path()));
    ASSERT_FALSE(images.empty()) << "no fonts in " << (work / "fonts") << " (build the demo)";
    std::vector<std::unique_ptr<FontSlot>> fonts;
    for (auto& [name, image] : images) {
        auto slot = std::make_unique<FontSlot>();
        slot->Clear();
        ASSERT_TRUE(slot->Open(image.data(), image.size())) << name;
        fonts.push_back(std::move(slot));
    }
    constexpr const char* kLanguages[3] = {"Japanese", "Chinese", "English"};
    size_t lists = 0;
    for (const auto& entry : fs::directory_iterator(work / "strings")) {
        if (entry.path().extension() != ".smsg") continue;
        ++lists;
        const std::string list = entry.path().stem().string();
        for (const ListText& text : ReadList(ReadAll(entry.path())))
            for (const auto& [code, character] : Characters(text.text))
                for (size_t f = 0; f < fonts.size(); ++f) {
                    FfuGlyph glyph{};
                    EXPECT_TRUE(code < 0x20 || fonts[f]->FindGlyph(code, &glyph))
                        << list << " " << text.entry << " (" << kLanguages[text.column] << "): \""
                        << character << "\" has no glyph in " << images[f].first;
                }
    }
    EXPECT_EQ(lists, 7u) << "the demo's seven string lists in " << (work / "strings");
}

}  // namespace
