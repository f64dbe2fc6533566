#include "DeviceLayer/IniFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "DeviceLayer/CloudStorage.h"
#include "DeviceLayer/ProcessLocks.h"
#include "platform/steam/SteamApi.h"
#include "support/CloudFixture.h"
#include "support/FakeRemoteStorage.h"
#include "support/StorefrontSandbox.h"

namespace {

const char16_t* const kPath = kIniFileName;

std::u16string ReadString(const char16_t* section, const char16_t* key,
                          const char16_t* defaultValue = u"(default)") {
    char16_t buffer[255];
    size_t length = IniReadString(section, key, defaultValue, buffer, 255, kPath);
    EXPECT_EQ(length, std::char_traits<char16_t>::length(buffer));
    return buffer;
}

class IniFileTest : public CloudFixture {
protected:
    std::string file() const { return sandbox.cloudFolder() + "/VelmoraMiro.ini"; }
    void Store(const std::string& text) const { StorefrontSandbox::WriteFile(file(), text); }
    std::string Stored() const { return StorefrontSandbox::ReadFile(file()); }
};

TEST(IniFile, BeforeTheStorefrontStartsReadsGiveDefaultsAndWritesFail) {
    InitializeProcessLocks();
    CloudSetRemoteStorage(nullptr);
    EXPECT_EQ(IniReadInt(u"SYSTEM", u"logDetail", 0, kPath), 0);
    EXPECT_EQ(IniReadInt(u"GRAPHICS", u"Width", 1920, kPath), 1920);
    EXPECT_EQ(ReadString(u"System", u"Controller", u""), u"");
    EXPECT_FALSE(IniWriteString(u"GRAPHICS", u"Width", u"1920", kPath));
}

TEST(IniFile, PathComesInBothForms) {
    EXPECT_EQ(std::u16string(IniGetFilePath()), u"VelmoraMiro.ini");
    char16_t path[kIniPathChars];
    EXPECT_TRUE(IniGetFilePath(path, kIniPathChars));
    EXPECT_EQ(std::u16string(path), u"VelmoraMiro.ini");
    char16_t tiny[15];
    EXPECT_FALSE(IniGetFilePath(tiny, 15));
    EXPECT_EQ(tiny[0], 0);
}

TEST_F(IniFileTest, FirstStartReadsDefaultsAndWritesThemBackCreatingTheFile) {
    EXPECT_EQ(IniReadInt(u"GRAPHICS", u"FullScreen", 0, kPath), 0);
    EXPECT_EQ(IniReadInt(u"GRAPHICS", u"Width", 1920, kPath), 1920);
    EXPECT_EQ(IniReadInt(u"GRAPHICS", u"Height", 1080, kPath), 1080);
    EXPECT_EQ(ReadString(u"System", u"Controller", u""), u"");

    EXPECT_TRUE(IniWriteString(u"GRAPHICS", u"FullScreen", u"0", kPath));
    EXPECT_TRUE(IniWriteString(u"GRAPHICS", u"Width", u"1920", kPath));
    EXPECT_TRUE(IniWriteString(u"GRAPHICS", u"Height", u"1080", kPath));
    EXPECT_EQ(Stored(), "[GRAPHICS]\nFullScreen = 0\nWidth = 1920\nHeight = 1080\n");
    EXPECT_EQ(IniReadInt(u"graphics", u"WIDTH", 0, kPath), 1920);
}

TEST_F(IniFileTest, SectionsAndKeysCompareWithoutRegardToCase) {
    Store("[SYSTEM]\nlogDetail = 3\n\n[System]\nController = Controller {0A1B}\n");
    EXPECT_EQ(IniReadInt(u"System", u"LOGDETAIL", 0, kPath), 3);
    EXPECT_EQ(ReadString(u"SYSTEM", u"controller"), u"Controller {0A1B}");
    EXPECT_TRUE(IniWriteString(u"system", u"CONTROLLER", u"Controller {FFFF}", kPath));
    EXPECT_EQ(Stored(), "[SYSTEM]\nlogDetail = 3\nController = Controller {FFFF}\n");
}

TEST_F(IniFileTest, AnEmptyValueStaysEmptyAndMissingNamesGiveTheDefault) {
    Store("[System]\nController =\n");
    EXPECT_EQ(ReadString(u"System", u"Controller"), u"");
    EXPECT_EQ(ReadString(u"System", u"Other"), u"(default)");
    EXPECT_EQ(ReadString(u"Nowhere", u"Controller"), u"(default)");
    EXPECT_EQ(ReadString(nullptr, u"Controller"), u"(default)");
    EXPECT_EQ(ReadString(u"System", nullptr), u"(default)");
    EXPECT_EQ(ReadString(u"System", u"Other", nullptr), u"");
}

TEST_F(IniFileTest, StringReadsAreBoundedAndTerminated) {
    Store("[S]\nlong = " + std::string(300, 'v') + "\n");
    char16_t buffer[256];
    buffer[255] = u'#';
    EXPECT_EQ(IniReadString(u"S", u"long", u"", buffer, 255, kPath), 254u);
    EXPECT_EQ(std::u16string(buffer), std::u16string(254, u'v'));
    EXPECT_EQ(buffer[255], u'#');  // nothing past the given size
    EXPECT_EQ(IniReadString(u"S", u"long", u"", buffer, 1, kPath), 0u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(IniReadString(u"S", u"long", u"", buffer, 0, kPath), 0u);

    // A cut inside a surrogate pair drops its first half (UTF-8 text can hold one).
    Store("\xEF\xBB\xBF[S]\npair = ab\xF0\x9F\x98\x80\n");
    EXPECT_EQ(IniReadString(u"S", u"pair", u"", buffer, 4, kPath), 2u);
    EXPECT_EQ(std::u16string(buffer), u"ab");
}

TEST_F(IniFileTest, AWriteKeepsTheOtherSectionsAndKeys) {
    Store(
        "; player notes\n\n[GRAPHICS]\nFullScreen = 1\nWidth = 1280\n\n"
        "[Controller {0A1B}]\nInput00 = 1,2,3,4\nInput01 = 5,6\n");
    EXPECT_TRUE(IniWriteString(u"GRAPHICS", u"Width", u"2560", kPath));
    EXPECT_TRUE(IniWriteString(u"GRAPHICS", u"MovieResolution", u"1", kPath));
    EXPECT_EQ(IniReadInt(u"GRAPHICS", u"FullScreen", 0, kPath), 1);
    EXPECT_EQ(IniReadInt(u"GRAPHICS", u"Width", 0, kPath), 2560);
    EXPECT_EQ(ReadString(u"Controller {0A1B}", u"Input00"), u"1,2,3,4");
    EXPECT_EQ(ReadString(u"Controller {0A1B}", u"Input01"), u"5,6");
    EXPECT_NE(Stored().find("; player notes"), std::string::npos);
}

// Several values stored at once leave the file as the same writes one by one do,
// a later value of a key winning; a stored file that cannot be read stays as it is.
TEST_F(IniFileTest, ValuesWrittenTogetherLeaveTheFileAsWritesOneByOne) {
    const std::string stored =
        "; player notes\n\n[GRAPHICS]\nFullScreen = 1\nWidth = 1280\n\n"
        "[Controller {0A1B}]\nInput00 = 1,2,3,4\n";
    const IniEntry entries[] = {{u"System", u"Controller", u"Controller {0A1B}"},
                                {u"controller {0a1b}", u"Input00", u"7,8"},
                                {u"Controller {0A1B}", u"Input01", u"5,6"},
                                {u"GRAPHICS", nullptr, u"9"},
                                {u"GRAPHICS", u"Width", u"1920"},
                                {u"GRAPHICS", u"Width", u"2560"}};
    Store(stored);
    for (const IniEntry& entry : entries)
        IniWriteString(entry.section, entry.key, entry.value, kPath);
    const std::string oneByOne = Stored();
    Store(stored);
    EXPECT_FALSE(IniWriteStrings(entries, std::size(entries), kPath));  // the entry without a key
    EXPECT_EQ(Stored(), oneByOne);
    EXPECT_EQ(IniReadInt(u"GRAPHICS", u"Width", 0, kPath), 2560);
    EXPECT_EQ(ReadString(u"Controller {0A1B}", u"Input00"), u"7,8");

    const std::string unreadable = "[GRAPHICS]\nWidth = 1280\n" + std::string(kIniFileCap, ';');
    Store(unreadable);
    EXPECT_FALSE(IniWriteStrings(entries, 1, kPath));
    EXPECT_EQ(Stored(), unreadable);
}

TEST_F(IniFileTest, IntegersFollowTheStrtolRuleOfA32BitPlatform) {
    struct Case {
        const char* stored;
        int32_t value;
    } cases[] = {{"12", 12},
                 {"-5", -5},
                 {"0x1F", 31},
                 {"12abc", -7},
                 {"", -7},
                 {"0x", -7},
                 {"99999999999", INT32_MAX},
                 {"-99999999999", INT32_MIN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Store(std::string("[S]\nk = ") + c.stored + "\n");
        EXPECT_EQ(IniReadInt(u"S", u"k", -7, kPath), c.value);
    }
}

TEST_F(IniFileTest, TextIsCodePage932OrUtf8AfterItsSignature) {
    Store("[S]\nname = \x83\x5A\x81\x5B\x83\x75\n");
    EXPECT_EQ(ReadString(u"S", u"name"), u"\u30BB\u30FC\u30D6");
    EXPECT_TRUE(IniWriteString(u"S", u"other", u"\u30A2", kPath));
    EXPECT_EQ(Stored(), "[S]\nname = \x83\x5A\x81\x5B\x83\x75\nother = \x83\x41\n");

    Store("\xEF\xBB\xBF[S]\nname = \xE3\x82\xBB\n");
    EXPECT_EQ(ReadString(u"S", u"name"), u"\u30BB");
    EXPECT_TRUE(IniWriteString(u"S", u"other", u"\u30A2", kPath));
    EXPECT_EQ(Stored(), "\xEF\xBB\xBF[S]\nname = \xE3\x82\xBB\nother = \xE3\x82\xA2\n");
}

// Bytes that are not text in the file's encoding, and zero bytes, cost only
// themselves: the keys around them keep their values, a write keeps every line,
// and the bad byte is stored back as "?".
TEST_F(IniFileTest, TextThatDoesNotDecodeCostsOnlyItsOwnBytes) {
    struct Case {
        const char* what;
        std::string stored;
        std::string afterWrite;
    };
    const Case cases[] = {
        {"UTF-8 comment", "; done \xE2\x9C\x93 ok\n[GRAPHICS]\nWidth = 1280\n",
         "; done \xE2\x9C? ok\n\n\n[GRAPHICS]\nWidth = 1280\nHeight = 720\n"},
        {"lone bytes", "[GRAPHICS]\nbroken = \x80\xFD\xFF\x82\nWidth = 1280\n",
         "[GRAPHICS]\nbroken = ????\nWidth = 1280\nHeight = 720\n"},
        {"a good double-byte character beside a bad byte",
         "[GRAPHICS]\nname = \x83\x5A\xFF\nWidth = 1280\n",
         "[GRAPHICS]\nname = \x83\x5A?\nWidth = 1280\nHeight = 720\n"},
        {"zero byte", std::string("[GRAPHICS]\nFullScreen = 2") + '\0' + "Width = 1280\n",
         "[GRAPHICS]\nFullScreen = 2\nWidth = 1280\nHeight = 720\n"},
        {"UTF-8 file with a bad byte", "\xEF\xBB\xBF[GRAPHICS]\nx = \xE3\x82\nWidth = 1280\n",
         "\xEF\xBB\xBF[GRAPHICS]\nx = ??\nWidth = 1280\nHeight = 720\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store(c.stored);
        EXPECT_EQ(IniReadInt(u"GRAPHICS", u"Width", 1920, kPath), 1280);
        EXPECT_TRUE(IniWriteString(u"GRAPHICS", u"Height", u"720", kPath));
        EXPECT_EQ(Stored(), c.afterWrite);
        EXPECT_EQ(IniReadInt(u"GRAPHICS", u"Width", 1920, kPath), 1280);
    }
}

TEST_F(IniFileTest, AStoredFileThatCannotBeReadGivesDefaultsAndIsNeverReplaced) {
    const std::string cases[] = {
        "[GRAPHICS]\nWidth = 1280\n" + std::string(kIniFileCap, ';'),  // over the cap
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.size());
        Store(text);
        EXPECT_EQ(IniReadInt(u"GRAPHICS", u"Width", 1920, kPath), 1920);
        EXPECT_FALSE(IniWriteString(u"GRAPHICS", u"Width", u"1920", kPath));
        EXPECT_EQ(Stored(), text);
    }
    Store("");  // empty is not unreadable
    EXPECT_TRUE(IniWriteString(u"GRAPHICS", u"Width", u"1920", kPath));
}

TEST(IniFile, AReadErrorOfTheStorefrontNeverLetsAWriteReplaceTheFile) {
    InitializeProcessLocks();
    FakeRemoteStorage storage;
    storage.files["VelmoraMiro.ini"] = "[GRAPHICS]\nWidth = 1280\n";
    storage.readLimit = 0;
    CloudSetRemoteStorage(&storage);
    EXPECT_FALSE(IniWriteString(u"GRAPHICS", u"Height", u"720", kPath));
    EXPECT_EQ(storage.files["VelmoraMiro.ini"], "[GRAPHICS]\nWidth = 1280\n");

    storage.readLimit = -1;
    storage.failWrites = true;
    EXPECT_FALSE(IniWriteString(u"GRAPHICS", u"Height", u"720", kPath));
    storage.failWrites = false;
    EXPECT_TRUE(IniWriteString(u"GRAPHICS", u"Height", u"720", kPath));
    EXPECT_EQ(storage.files["VelmoraMiro.ini"], "[GRAPHICS]\nWidth = 1280\nHeight = 720\n");
    CloudSetRemoteStorage(nullptr);
}

// A line that opens a section name and never closes it is no section header: it is
// kept as a comment and the keys after it stay in the section before it. Such a
// line (with zero bytes and a comment after it, as a fuzz run found) once left the
// parser a section name running on over the following lines, so that every write
// stored those lines once more and the file doubled; now it keeps its size over
// any number of writes, and a write of values already stored changes nothing.
TEST(IniFile, ALineOpeningASectionNameThatNeverClosesIsACommentAndNeverGrows) {
    using namespace std::string_literals;
    InitializeProcessLocks();
    FakeRemoteStorage storage;
    CloudSetRemoteStorage(&storage);
    const std::string& stored = storage.files["VelmoraMiro.ini"];
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"found by the fuzz target",
         "[Controller {6f1d2b60-d5a0-11cf-bfc7-44455354\xFF\xFF`\x80\0\0;SI\0\0\0\0\0\0\0\0"
         " 99999,-5,4,-1\r\nInput01 = 2,40\r\nInput02\0\0\0\0\0\0\0\0 == abc\r\n"
         "Input03 = 12345678901234567890\r\n"s},
        {"zero bytes and a comment", "[GRAPHICS]\nWidth = 1280\n[Controller {0A1B}\0\0;x\0"
                                     "Height = 720\n"s},
        {"line breaks inside the brackets", "[GRAPHICS]\nWidth = 1280\n[\n\n;x\nname]\n"
                                            "Height = 720\n"s},
        {"a carriage return", "[GRAPHICS]\nWidth = 1280\n[Controller\r]\n;x\nHeight = 720\n"s},
    };
    // The writes of one key-configuration save: 21 keys, each stored on its own.
    const auto save = [](int round) {
        const char16_t value[] = {static_cast<char16_t>(u'0' + round), 0};
        bool stored = true;
        for (int i = 0; i < 21; ++i) {
            const char16_t key[] = {u'I', u'n', u'p', u'u', u't', static_cast<char16_t>(u'0' + i / 10),
                                    static_cast<char16_t>(u'0' + i % 10), 0};
            stored = IniWriteString(u"Controller {0A1B}", key, value, kPath) && stored;
        }
        return stored;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storage.files["VelmoraMiro.ini"] = c.text;
        EXPECT_EQ(IniReadInt(u"GRAPHICS", u"Height", 720, kPath), 720);
        EXPECT_TRUE(save(0));
        const size_t first = stored.size();
        EXPECT_LT(first, c.text.size() + 21 * 16);
        for (int round = 1; round < 10; ++round) {
            EXPECT_TRUE(save(round));
            EXPECT_EQ(stored.size(), first) << "round " << round;
        }
        const std::string settled = stored;
        EXPECT_TRUE(save(9));
        EXPECT_EQ(stored, settled);
        EXPECT_EQ(ReadString(u"Controller {0A1B}", u"Input20"), u"9");
        EXPECT_EQ(IniReadInt(u"GRAPHICS", u"Width", 1280, kPath), 1280);
        EXPECT_EQ(IniReadInt(u"GRAPHICS", u"Height", 720, kPath), 720);
    }
    CloudSetRemoteStorage(nullptr);
}

// The lines on standard error that say the settings cannot be written, while the
// writes run.
size_t said(const std::function<void()>& writes) {
    testing::internal::CaptureStderr();
    writes();
    const std::string text = testing::internal::GetCapturedStderr();
    size_t count = 0;
    for (size_t at = text.find("cannot be written"); at != std::string::npos;
         at = text.find("cannot be written", at + 1))
        ++count;
    return count;
}

// Settings that cannot be written are said on standard error, once for a run of
// failed writes (every key the game stores fails the same way), and again after a
// write that succeeded.
TEST(IniFile, AFailedWriteIsSaidOnceUntilAWriteSucceeds) {
    InitializeProcessLocks();
    FakeRemoteStorage storage;
    CloudSetRemoteStorage(&storage);
    storage.failWrites = true;
    EXPECT_EQ(said([] {
                  for (const char16_t* key : {u"Width", u"Height", u"FullScreen"})
                      EXPECT_FALSE(IniWriteString(u"GRAPHICS", key, u"1", kPath));
              }),
              1u);
    storage.failWrites = false;
    EXPECT_EQ(said([] { EXPECT_TRUE(IniWriteString(u"GRAPHICS", u"Width", u"1", kPath)); }), 0u);
    storage.failWrites = true;
    EXPECT_EQ(said([] { EXPECT_FALSE(IniWriteString(u"GRAPHICS", u"Width", u"2", kPath)); }), 1u);
    storage.failWrites = false;
    CloudSetRemoteStorage(nullptr);
}

// A file just under the read cap, which a start's own writes (the Controller line, the
// key rows) would push past it: a write that keeps the file within the cap is stored,
// one that would not is refused and the file stays as the next start reads it. The
// refusal is said once, though writes that succeed come between the refused ones.
TEST(IniFile, NoWriteStoresAFileLargerThanAStartReads) {
    InitializeProcessLocks();
    FakeRemoteStorage storage;
    CloudSetRemoteStorage(&storage);
    std::string& stored = storage.files["VelmoraMiro.ini"];
    const std::string head = "[GRAPHICS]\nWidth = 1280\nPad = ";
    const auto file = [&](size_t size) {
        return head + std::string(size - head.size() - 1, 'x') + "\n";
    };
    const auto controller = [] {
        return IniWriteString(u"System", u"Controller", u"Controller {0A1B}", kPath);
    };
    stored = file(head.size() + 1);
    ASSERT_TRUE(controller());
    const size_t added = stored.size() - (head.size() + 1);

    const size_t cap = static_cast<size_t>(kIniFileCap);
    stored = file(cap - added);
    EXPECT_TRUE(controller());
    EXPECT_EQ(stored.size(), cap);
    EXPECT_EQ(ReadString(u"System", u"Controller"), u"Controller {0A1B}");

    const std::string under = file(cap - added + 1);
    stored = under;
    const IniEntry rows[] = {{u"Controller {0A1B}", u"Input00", u"1,2,3,4"},
                             {u"Controller {0A1B}", u"Input01", u"5,6,7,8"}};
    EXPECT_EQ(said([&] {
                  EXPECT_FALSE(controller());
                  EXPECT_FALSE(IniWriteStrings(rows, std::size(rows), kPath));
                  EXPECT_TRUE(IniWriteString(u"GRAPHICS", u"Width", u"1280", kPath));
                  EXPECT_FALSE(controller());
              }),
              1u);
    EXPECT_EQ(stored, under);
    EXPECT_EQ(IniReadInt(u"GRAPHICS", u"Width", 1920, kPath), 1280);
    CloudSetRemoteStorage(nullptr);
}

}  // namespace
