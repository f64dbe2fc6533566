/*
 * Runs one table description through the writer in both byte orders and checks what comes back,
 * all in memory. A description is parsed, built into file bytes and then either dumped to text
 * again or opened with the game's own GbnOpen, so the writer is checked against the reader. The
 * last test keeps apart what the parser refuses and what only the build can refuse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SystemLayer/highend/loader/GbnTable.h"
#include "gbn/GbnWriter.h"
#include "support/GbnFixtures.h"

namespace {

const char kDescription[] =
    "# start scripts: character, script entry, label\n"
    "record 12\n"
    "field u32 0\n"
    "field u32 4\n"
    "field text 8\n"
    "row 0 1001 \"start_aoi\"\n"
    "row 1 1002 \"say \\\"hi\\\"\\n\"\n"
    "row 2 1003 -\n";

// Keeps only the row lines, so that a dump can be compared with the description whatever its
// comments and header lines look like.
std::vector<std::string> Rows(const std::string& text) {
    std::vector<std::string> rows;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        if (line.rfind("row ", 0) == 0) rows.push_back(line);
        // On a last line without a newline, end is npos: substr stops at the end of the text, and
        // at moves to the size so that the loop ends.
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return rows;
}

TEST(GbnToolTest, DumpGivesBackTheDescriptionsRowsInEitherOrder) {
    for (bool big : {false, true}) {
        std::string text, error;
        ASSERT_TRUE(gbn::DumpTable(testgbn::Table(kDescription, big), &text, &error)) << error;
        EXPECT_EQ(Rows(text), Rows(kDescription)) << text;
        EXPECT_NE(text.find("field text 8"), std::string::npos) << text;
        // The dump has to name the order for a big-endian file and stay silent for a little-endian
        // one.
        EXPECT_EQ(text.find("order B") != std::string::npos, big) << text;
    }
}

TEST(GbnToolTest, LittleAndBigEndianFilesGiveTheSameRecordsOnceOpened) {
    std::vector<uint8_t> little = testgbn::Table(kDescription, false);
    std::vector<uint8_t> big = testgbn::Table(kDescription, true);
    GbnFooter a = {}, b = {};
    ASSERT_EQ(GbnOpen(little.data(), little.size(), &a), kGbnOk);
    ASSERT_EQ(GbnOpen(big.data(), big.size(), &b), kGbnOk);
    EXPECT_EQ(a.recordCount, 3u);
    // Compares just the record area, here 3 records of 12 bytes, and only after both files have
    // been opened.
    const size_t records = size_t{a.recordCount} * a.recordSize;
    EXPECT_EQ(std::vector<uint8_t>(little.begin(), little.begin() + records),
              std::vector<uint8_t>(big.begin(), big.begin() + records));
}

TEST(GbnToolTest, RefusesDescriptionsThatDoNotFit) {
    const struct {
        const char* description;
        const char* reason;
    } cases[] = {
        {"record 4\nfield u32 2\n", "does not fit the record"},
        {"record 4\nfield u16 0\nrow 65536\n", "does not fit its field"},
        {"record 4\nfield u16 0\nrow 1 2\n", "one value a field"},
        {"record 4\nfield u32 0\nrow \"text\"\n", "must be a number"},
        {"record 4\nelement 2\nfield text 0\n", "element size 4"},
    };
    for (const auto& c : cases) {
        gbn::Table table;
        std::string error;
        // Each case has to parse, so that the refusal below comes from BuildTable. For example, a
        // u32 at offset 2 ends at byte 6 of a 4-byte record, and 65536 is one more than a u16
        // holds.
        ASSERT_TRUE(gbn::ParseDescription(c.description, &table, &error)) << error;
        std::vector<uint8_t> file;
        EXPECT_FALSE(gbn::BuildTable(table, &file, &error)) << c.description;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    gbn::Table table;
    std::string error;
    EXPECT_FALSE(gbn::ParseDescription("record 4\nrow \"open\n", &table, &error));
    EXPECT_FALSE(gbn::ParseDescription("colour red\n", &table, &error));
}

}  // namespace
