// The string lists: files written by the list writer, taken directly or loaded
// through the database core's creation and the screens' services table with the
// real file service.
#include "Game/screens/data/StringList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/ScreenServices.h"
#include "Game/screens/data/ScreensServices.h"
#include "SystemLayer/highend/loader/DataBaseCore.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "smsg/SmsgWriter.h"
#include "support/FileServiceFixtures.h"
#include "support/PackFixtures.h"
#include "support/StringFiles.h"

namespace {

using teststrings::BuildFile;

// The file in a resource-heap buffer of one byte more, as the load makes it.
bool Take(uint32_t list, const std::vector<uint8_t>& file) {
    auto* buffer = static_cast<char*>(MemoryAreas::AllocResourceHigh(file.size() + 1, "TextData"));
    if (buffer == nullptr) return false;
    if (!file.empty()) std::memcpy(buffer, file.data(), file.size());
    return strListTakeFile(list, buffer, file.size());
}

void PutWord(std::vector<uint8_t>* file, size_t at, uint32_t value) {
    for (int b = 0; b < 4; ++b)
        (*file)[at + b] = static_cast<uint8_t>(value >> (24 - 8 * b));
}

const char* const kTexts =
    "# system texts\n"
    "0 \"はい\" \"是\" \"Yes\"\n"
    "1 \"いいえ\" \"否\" \"No\"\n"
    "3 \"same\" \"same\" \"same\"\n";

class StringListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testfso::EngineHeaps());
        strListUnloadAll();
    }
    void TearDown() override {
        strListUnloadAll();
        SlSetLanguage(1);
    }
};

TEST_F(StringListTest, ColumnsFollowTheLanguageCode) {
    ASSERT_TRUE(Take(kStrListSystem, BuildFile(kTexts)));
    EXPECT_STREQ(strListGet(kStrListSystem, 0, 0), "はい");
    EXPECT_STREQ(strListGet(kStrListSystem, 0, 4), "是");   // column 1
    EXPECT_STREQ(strListGet(kStrListSystem, 0, 1), "Yes");  // column 2
    SlSetLanguage(4);
    EXPECT_STREQ(strSystemGet(1), "否");
    // Index 2 was in no line: three empty texts.
    EXPECT_STREQ(strSystemGet(2), "");
    // Equal texts share one offset, so one pointer, across entries and columns.
    EXPECT_EQ(strListGet(kStrListSystem, 3, 0), strListGet(kStrListSystem, 3, 1));
    EXPECT_EQ(strListGet(kStrListSystem, 3, 0), strListGet(kStrListSystem, 3, 4));
    EXPECT_EQ(strListGet(kStrListSystem, 2, 0), strListGet(kStrListSystem, 2, 1));

    // What has no text answers "".
    struct Case {
        uint32_t list, index;
        int32_t language;
    };
    for (const Case& c : {Case{7, 0, 0}, Case{kStrListSystem, 0, 2}, Case{kStrListSystem, 0, 3},
                          Case{kStrListSystem, 0, -1}, Case{kStrListSystem, 4, 0},
                          Case{kStrListSystem, 0xFFFFFFFFu, 0}, Case{kStrListOption, 0, 0}})
        EXPECT_STREQ(strListGet(c.list, c.index, c.language), "")
            << c.list << " " << c.index << " " << c.language;
    EXPECT_STREQ(strSystemGet(-1), "");
    EXPECT_STREQ(strOptionGet(0), "");  // never loaded

    const StringList* list = strListGetList(kStrListSystem);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 4u);
    EXPECT_EQ(list->header[kSmsgBaseWord], kSmsgHeaderSize + 4 * kSmsgEntrySize);
}

// A text asked for that the list lacks in some language is reported once, whichever
// language asked; a full entry and an unloaded list report nothing.
std::vector<std::pair<uint32_t, uint32_t>> gMissing;

TEST_F(StringListTest, ATextMissingInSomeLanguageIsReportedOnce) {
    gMissing.clear();
    strListSetMissingHook(
        [](uint32_t list, uint32_t index) { gMissing.emplace_back(list, index); });
    EXPECT_STREQ(strListGet(kStrListSystem, 0, 0), "");  // not loaded: nothing to say
    ASSERT_TRUE(Take(kStrListSystem, BuildFile("0 \"a\" \"b\" \"c\"\n1 \"a\" \"b\" \"\"\n")));
    EXPECT_STREQ(strListGet(kStrListSystem, 0, 1), "c");
    EXPECT_STREQ(strListGet(kStrListSystem, 1, 0), "a");  // its English is empty
    EXPECT_STREQ(strListGet(kStrListSystem, 1, 1), "");
    EXPECT_STREQ(strListGet(kStrListSystem, 9, 4), "");  // past the list
    EXPECT_STREQ(strListGet(kStrListSystem, 9, 0), "");
    strListSetMissingHook(nullptr);
    const std::vector<std::pair<uint32_t, uint32_t>> want = {{kStrListSystem, 1},
                                                             {kStrListSystem, 9}};
    EXPECT_EQ(gMissing, want);
    EXPECT_STREQ(strListName(kStrListSystem), "strSystem");
    EXPECT_EQ(strListName(kStrListCount), nullptr);
}

TEST_F(StringListTest, TheWriterStoresCodePage932AndTheDumpReadsItBack) {
    const std::vector<uint8_t> file = BuildFile(kTexts, smsg::Encoding::Cp932);
    ASSERT_TRUE(Take(kStrListGame, file));
    // "はい" in code page 932.
    EXPECT_STREQ(strListGet(kStrListGame, 0, 0), "\x82\xCD\x82\xA2");
    EXPECT_STREQ(strListGet(kStrListGame, 0, 1), "Yes");
    std::string text, error;
    ASSERT_TRUE(smsg::DumpFile(file, &text, &error)) << error;
    smsg::Table table;
    ASSERT_TRUE(smsg::ParseTable(text, &table, &error)) << error;
    ASSERT_EQ(table.entries.size(), 4u);
    EXPECT_EQ(table.entries[1][0], "いいえ");
    EXPECT_EQ(table.entries[1][1], "否");
    EXPECT_EQ(table.entries[3][2], "same");
    // A character the code page cannot hold is refused by the writer.
    smsg::Table chinese;
    ASSERT_TRUE(smsg::ParseTable("0 \"这\" \"这\" \"这\"\n", &chinese, &error));
    std::vector<uint8_t> refused;
    EXPECT_FALSE(smsg::BuildFile(chinese, smsg::Encoding::Cp932, &refused, &error));
}

TEST_F(StringListTest, AFileWhoseCountOrOffsetsDoNotFitIsRefused) {
    const std::vector<uint8_t> good = BuildFile("0 \"a\" \"b\" \"c\"\n1 \"d\" \"e\" \"f\"\n");
    const size_t size = good.size();
    struct Case {
        const char* what;
        size_t at;  // word to patch, or SIZE_MAX: cut the file to `value` bytes
        uint32_t value;
    };
    const Case cases[] = {
        {"count past the file", 8, 3},
        {"count that overflows 32 bits x 12", 8, 0x40000000u},
        {"base past the file", 20, static_cast<uint32_t>(size)},
        {"offset at the file's end", 32, static_cast<uint32_t>(size - (32 + 24))},
        {"offset far past the end", 44, 0xFFFFFFF0u},
        {"shorter than the header", SIZE_MAX, 31},
        {"entry table cut", SIZE_MAX, 50},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = good;
        if (c.at == SIZE_MAX) file.resize(c.value);
        else PutWord(&file, c.at, c.value);
        EXPECT_FALSE(Take(kStrListSystem, file)) << c.what;
        EXPECT_EQ(strListGetList(kStrListSystem), nullptr) << c.what;
        EXPECT_STREQ(strListGet(kStrListSystem, 0, 0), "") << c.what;
        std::string text, error;
        EXPECT_FALSE(smsg::DumpFile(file, &text, &error)) << c.what;
    }
    // A refused file also takes the place of the list loaded before.
    ASSERT_TRUE(Take(kStrListSystem, good));
    EXPECT_STREQ(strListGet(kStrListSystem, 1, 1), "f");
    std::vector<uint8_t> bad = good;
    PutWord(&bad, 8, 9);
    EXPECT_FALSE(Take(kStrListSystem, bad));
    EXPECT_STREQ(strListGet(kStrListSystem, 1, 1), "");
    // The last string ends at the file's end: the added zero ends it.
    std::vector<uint8_t> open = good;
    open.pop_back();
    ASSERT_TRUE(Take(kStrListSystem, open));
    EXPECT_STREQ(strListGet(kStrListSystem, 1, 1), "f");
    // No entries at all is a list.
    EXPECT_TRUE(Take(kStrListTest, BuildFile("")));
}

// The command-line tool packs a table file and dumps the list back in the same form;
// a table it cannot store fails the run and writes nothing.
TEST_F(StringListTest, SmsgtoolPacksAndDumpsATableFile) {
    testpack::TempFolder folder;
    const std::string table = folder / "strSystem.txt";
    const std::string list = folder / "strSystem.smsg";
    const std::string dump = folder / "dump.txt";
    testpack::WriteFile(folder / "strSystem.txt", testpack::Bytes(kTexts));
    const std::string tool = SMSGTOOL_PATH;
    ASSERT_EQ(std::system((tool + " pack " + table + " " + list).c_str()), 0);
    ASSERT_TRUE(Take(kStrListSystem, testpack::ReadFile(list)));
    EXPECT_STREQ(strListGet(kStrListSystem, 1, 0), "\x82\xA2\x82\xA2\x82\xA6");  // いいえ
    ASSERT_EQ(std::system((tool + " dump " + list + " > " + dump).c_str()), 0);
    const std::vector<uint8_t> text = testpack::ReadFile(dump);
    EXPECT_NE(std::string(text.begin(), text.end()).find("1 \"いいえ\" \"否\" \"No\"\n"),
              std::string::npos);
    // Chinese has no code page 932 form: the run fails, the old list stays.
    testpack::WriteFile(folder / "zh.txt", testpack::Bytes("0 \"这\" \"这\" \"这\"\n"));
    EXPECT_NE(std::system((tool + " pack " + (folder / "zh.txt") + " " + list +
                           " 2>/dev/null").c_str()),
              0);
    EXPECT_EQ(testpack::ReadFile(list).size(), BuildFile(kTexts, smsg::Encoding::Cp932).size());
    ASSERT_EQ(std::system((tool + " pack --encoding utf8 " + (folder / "zh.txt") + " " +
                           list).c_str()),
              0);
}

// Loading through the core: the seven files in order from the system volume, each
// file's absence ending the sequence there.
class StringListLoad : public StringListTest {
protected:
    void SetUp() override {
        StringListTest::SetUp();
        ASSERT_TRUE(testfso::StartFileService());
    }
    void TearDown() override {
        dbCoreDestroy();
        ScreenServicesInstall(nullptr);
        StringListTest::TearDown();
        testfso::StopFileService();
    }
    void Mount(bool withKeyHelp) {
        std::vector<pack::Source> files;
        for (uint32_t n = 0; n < kStrListCount; ++n) {
            if (n == kStrListKeyHelp && !withKeyHelp) continue;
            const std::string text = "0 \"list " + std::to_string(n) + "\" \"\" \"List " +
                                     std::to_string(n) + "\"\n";
            files.push_back({std::string(strListPath(n) + 1), BuildFile(text.c_str())});
        }
        testpack::WritePack(folder_ / "SYSTEM", files);
        ASSERT_TRUE(fsoEntryArchive(0, (folder_ / "SYSTEM.cpk").c_str(), 0, 0, 0));
    }
    static void LoadAll() {
        ASSERT_TRUE(dbCoreCreate());
        for (int frame = 0; frame < 100 && fsoIsAnyLoadPending(); ++frame)
            testfso::LoadFrame();
    }
    testpack::TempFolder folder_;
};

TEST_F(StringListLoad, TheCoreLoadsTheListsThroughTheInstalledServices) {
    Mount(true);
    // Without the table the core loads no list and the port layer reads "".
    ScreenServicesInstall(nullptr);
    LoadAll();
    EXPECT_EQ(strListGetList(kStrListDebug), nullptr);
    EXPECT_STREQ(ScrStrSystemGet(0), "");
    EXPECT_STREQ(ScrStrOptionGet(0), "");
    EXPECT_EQ(ScrDbEntryMovieFind("op"), nullptr);
    EXPECT_STREQ(ScrDbGetString4(nullptr), "");
    dbCoreDestroy();

    screensInstallServices();
    LoadAll();
    for (uint32_t n = 0; n < kStrListCount; ++n)
        EXPECT_NE(strListGetList(n), nullptr) << n;
    SlSetLanguage(0);
    EXPECT_STREQ(ScrStrSystemGet(0), "list 5");
    EXPECT_STREQ(ScrStrOptionGet(0), "list 4");
    EXPECT_STREQ(strGameGet(0), "list 1");
    EXPECT_STREQ(strNameEntryGet(0), "list 3");
    SlSetLanguage(1);
    EXPECT_STREQ(ScrStrSystemGet(0), "List 5");
    // Chinese is column 1, empty here.
    SlSetLanguage(4);
    EXPECT_STREQ(ScrStrSystemGet(0), "");
    // The lists load once: a second call queues nothing.
    strListLoad();
    EXPECT_FALSE(fsoIsAnyLoadPending());
}

TEST_F(StringListLoad, AMissingFileEndsTheSequenceWhereItStands) {
    Mount(false);
    screensInstallServices();
    LoadAll();
    EXPECT_NE(strListGetList(kStrListDebug), nullptr);
    EXPECT_NE(strListGetList(kStrListGame), nullptr);
    for (uint32_t n = kStrListKeyHelp; n < kStrListCount; ++n)
        EXPECT_EQ(strListGetList(n), nullptr) << n;
    EXPECT_STREQ(strSystemGet(0), "");

    // Asked again, the lists already loaded stay as they are: a text handed out
    // before keeps pointing into a live file.
    SlSetLanguage(0);
    const char* held = strGameGet(0);
    const char* file = strListGetList(kStrListGame)->text;
    strListLoad();
    for (int frame = 0; frame < 100 && fsoIsAnyLoadPending(); ++frame)
        testfso::LoadFrame();
    EXPECT_EQ(strListGetList(kStrListGame)->text, file);
    EXPECT_EQ(strGameGet(0), held);
    EXPECT_STREQ(held, "list 1");
    EXPECT_EQ(strListGetList(kStrListKeyHelp), nullptr);
}

}  // namespace
