#include "SystemLayer/highend/loader/Cl3Upload.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "SystemLayer/highend/loader/Cl3Container.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/FakeTexturePool.h"
#include "SystemLayer/highend/zel/LrdFile.h"
#include "SystemLayer/highend/zel/Lumenreel.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/Stcm2Image.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/Zkn2Model.h"
#include "SystemLayer/highend/zel/lib/MA_Lib/MaFile.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiFile.h"
#include "ma/MaWriter.h"
#include "support/Cl3Fixtures.h"
#include "support/FileServiceFixtures.h"
#include "support/PackFixtures.h"
#include "support/SilentSoundPlayers.h"
#include "zkn2/Zkn2Writer.h"

namespace {

// The diagnostics go to standard error, where the tests read them; the switch is
// read once, at the first diagnostic.
const bool kDiagnosticsOn = setenv("VELMORA_DEBUG", "1", 1) == 0;

using testcl3::Build;
using testcl3::File;
using testcl3::Magic;
using testcl3::Texture;
using testcl3::Word;

void PutWord(std::vector<uint8_t>* image, size_t at, uint32_t value) {
    std::memcpy(image->data() + at, &value, sizeof value);
}

// A layout with its texture table at 64 and no parts: names at entry byte 512.
std::vector<uint8_t> Layout(const std::vector<std::string>& names) {
    std::vector<uint8_t> data = Magic("TIB", 64 + names.size() * kTiTextureSize);
    PutWord(&data, kTiTextureTable, 64);
    PutWord(&data, kTiTextureCount, static_cast<uint32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        std::memcpy(data.data() + 64 + i * kTiTextureSize + kTiTextureName, names[i].c_str(),
                    names[i].size());
    return data;
}

// A picture animation with that many texture records and nothing else.
std::vector<uint8_t> PictureAnimation(uint32_t textures) {
    ma::File file;
    for (uint32_t t = 0; t < textures; ++t) file.textures.push_back({"t" + std::to_string(t), 16, 16});
    return ma::Build(file);
}

// Where texture record n's run-time texture lies in such an image.
size_t MaTextureWord(uint32_t n) {
    return kMaHeaderSize + n * kMaTextureSize + kMaTextureHandle;
}

class Cl3UploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testfso::EngineHeaps());  // for the named memory
        ASSERT_TRUE(testsound::StartSilentManager());  // for the sound banks
        textures_ = FakeLiveTextureCount();
        ids_ = ObjectIdCount();
        named_ = gMemoryAreas.resourceRegistry.GetCount();
    }
    void TearDown() override {
        // Every upload was released: nothing it made stays alive.
        EXPECT_EQ(FakeLiveTextureCount(), textures_);
        EXPECT_EQ(testsound::Silent().liveCueSheets, 0);
        EXPECT_EQ(ObjectIdCount(), ids_);
        EXPECT_EQ(gMemoryAreas.resourceRegistry.GetCount(), named_);
    }
    Cl3Upload* Upload(const std::vector<uint8_t>& image, uint32_t group = 7,
                      void** script = nullptr) {
        Cl3Upload* upload = CreateCl3Upload(image.data(), image.size(), group, script);
        EXPECT_NE(upload, nullptr);
        return upload;
    }

    uint32_t textures_ = 0, ids_ = 0, named_ = 0;
};

TEST_F(Cl3UploadTest, EqualNamesAreMadeUniqueWithinTheField) {
    Cl3Upload* upload = Upload(Build({File("a.tid", Texture()), File("a.tid", Texture()),
                                      File("sub/a.tid", Texture()), File("a.tid", Texture())}));
    EXPECT_STREQ(upload->records[0].name, "a");
    EXPECT_STREQ(upload->records[1].name, "a_(1)");
    EXPECT_STREQ(upload->records[2].name, "sub/a");
    EXPECT_STREQ(upload->records[3].name, "a_(2)");
    Cl3UploadRelease(upload);

    // Long equal names: the given name is cut so that each suffix fits, and the
    // loop ends with every name distinct.
    const std::string longName(200, 'x');
    std::vector<cl3::File> files;
    for (int i = 0; i < 12; ++i) files.push_back(File(longName + ".tid", Texture()));
    upload = Upload(Build(files));
    EXPECT_EQ(std::string(upload->records[0].name), std::string(121, 'x'));
    EXPECT_EQ(std::string(upload->records[1].name), std::string(121, 'x') + "_(1)");
    EXPECT_EQ(std::string(upload->records[11].name), std::string(121, 'x') + "_(11)");
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < i; ++j)
            EXPECT_STRNE(upload->records[i].name, upload->records[j].name);
    Cl3UploadRelease(upload);
}

TEST_F(Cl3UploadTest, TheScriptOutranksTheAnimationAndTheFirstTextureStandsAlone) {
    void* script = nullptr;
    Cl3Upload* upload =
        Upload(Build({File("fx.lrd", testcl3::Lumenreel()), File("bg.tid", Texture()),
                      File("scene.stcm2", testcl3::Script())}),
               7, &script);
    EXPECT_EQ(upload->main, 2);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(Cl3UploadGetMainRecord(upload)->object, script);
    EXPECT_EQ(Cl3UploadGetMainRecord(upload)->type, kCl3TypeScript);
    EXPECT_EQ(Cl3UploadFindRecordByType(upload, kCl3TypeLumenreel, 0), &upload->records[0]);
    EXPECT_EQ(Cl3UploadFindRecordByType(upload, kCl3TypeLumenreel, 1), nullptr);
    // The script went into named memory under the group.
    EXPECT_EQ(gMemoryAreas.resourceRegistry.FindByNameAndId("STCM2SCRIPT_GROUP7", 7),
              reinterpret_cast<uintptr_t>(script));
    Cl3UploadRelease(upload);

    upload = Upload(Build({File("x.bin", Magic("????", 8)), File("one.tid", Texture()),
                           File("two.tid", Texture())}));
    EXPECT_EQ(upload->records[0].type, kCl3TypeNone);
    EXPECT_EQ(upload->main, 1);
    EXPECT_EQ(Cl3UploadGetRecord(upload, 3), nullptr);
    Cl3UploadRelease(upload);
    EXPECT_EQ(Cl3UploadRelease(nullptr), 1);
}

// A picture animation enters the library's table with its upload and leaves it with its
// release; one that the library's check refuses is not uploaded at all.
TEST_F(Cl3UploadTest, PictureAnimationsAreCheckedWhenUploaded) {
    std::vector<uint8_t> damaged = PictureAnimation(1);
    PutWord(&damaged, 20, 9);  // nine textures in the room of one
    Cl3Upload* upload = Upload(Build({File("face.ma", PictureAnimation(1), {{2, 0}}),
                                      File("bad.ma", damaged, {{2, 0}}), File("face.tid", Texture())}));
    void* image = upload->records[0].object;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(upload->records[1].object, nullptr);
    EXPECT_EQ(upload->records[1].type, kCl3TypeNone);
    EXPECT_EQ(upload->main, 0);
    MaImage accepted{};
    ASSERT_TRUE(MA_FindImage(image, &accepted));
    EXPECT_EQ(accepted.size, damaged.size());
    EXPECT_EQ(ObjectResolve(testcl3::Word(static_cast<uint8_t*>(image) + MaTextureWord(0)), kObjectTexture),
              upload->records[2].object);
    Cl3UploadRelease(upload);
    EXPECT_FALSE(MA_FindImage(image, &accepted));
}

// A sound bank the players refuse is not uploaded, and keeps neither its named work
// nor its copies (the fixture's tear-down counts both).
TEST_F(Cl3UploadTest, ARefusedSoundBankKeepsNothing) {
    testsound::Silent().refuseCueSheet = true;
    Cl3Upload* upload = Upload(Build({File("se.acb", Magic("", 32)), File("bg.tid", Texture())}));
    testsound::Silent().refuseCueSheet = false;
    EXPECT_EQ(upload->records[0].object, nullptr);
    EXPECT_EQ(gMemoryAreas.resourceRegistry.GetCount(), named_);
    EXPECT_NE(upload->records[1].object, nullptr);
    Cl3UploadRelease(upload);
}

TEST_F(Cl3UploadTest, BigEndianImagesAreConvertedButNeverUploaded) {
    const std::vector<cl3::File> files = {
        File("scene.stcm2", testcl3::Script(), {{1, 0}, {1, -1}}), File("bg.tid", Texture())};
    const std::vector<uint8_t> little = Build(files);
    std::vector<uint8_t> big = Build(files, 3, true);
    ASSERT_EQ(std::memcmp(big.data(), "CL3B", 4), 0);
    const std::vector<uint8_t> before = big;
    ASSERT_TRUE(kDiagnosticsOn);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CreateCl3Upload(big.data(), big.size(), 3, nullptr), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("CL3 Endian NG!! group=[3]\n"),
              std::string::npos);
    EXPECT_EQ(big, before);
    EXPECT_EQ(Cl3FindSection(big.data(), big.size(), kCl3FileCollection, nullptr, nullptr), nullptr);

    ASSERT_TRUE(Cl3ByteOrder(big.data(), big.size()));
    EXPECT_EQ(big, little);
    ASSERT_TRUE(Cl3ByteOrder(big.data(), big.size()));  // little-endian already
    EXPECT_EQ(big, little);
    EXPECT_EQ(Cl3GetVersion(big.data(), big.size()), 3u);
    const uint8_t* link = Cl3GetLink(big.data(), big.size(), 0, 1);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(static_cast<int32_t>(Word(link + kCl3LinkSlot)), -1);
    EXPECT_EQ(Cl3GetLink(big.data(), big.size(), 0, 2), nullptr);
    EXPECT_EQ(Cl3GetLink(big.data(), big.size(), 1, 0), nullptr);
}

// A version-4 container matches its layout's textures by name, first among its own
// textures and then in the pool, even with links; an older one follows the links.
TEST_F(Cl3UploadTest, LayoutTexturesLinkByNameInVersionFour) {
    GptTexture* pooled = FakeAddPoolTexture("pooled", true);
    const std::vector<cl3::File> files = {
        File("ui.tib", Layout({"bg.tid", "missing.tid", "pooled.tid"}), {{2, 0}}),
        File("bg.tid", Texture()), File("other.tid", Texture())};
    auto word = [](Cl3Upload* upload, uint32_t slot) {
        return Word(static_cast<uint8_t*>(upload->records[0].object) + 64 + slot * kTiTextureSize +
                    kTiTextureHandle);
    };

    Cl3Upload* byName = Upload(Build(files, 4));
    EXPECT_EQ(ObjectResolve(word(byName, 0), kObjectTexture), byName->records[1].object);
    EXPECT_EQ(word(byName, 1), kObjectNoId);
    EXPECT_EQ(ObjectResolve(word(byName, 2), kObjectTexture), pooled);
    Cl3UploadRelease(byName);

    Cl3Upload* byLink = Upload(Build(files, 3));
    EXPECT_EQ(ObjectResolve(word(byLink, 0), kObjectTexture), byLink->records[2].object);
    EXPECT_EQ(word(byLink, 1), kObjectNoId);
    EXPECT_EQ(word(byLink, 2), kObjectNoId);
    Cl3UploadRelease(byLink);
    gptReleaseTexture(pooled);
}

// Each link lands in its object's table only inside the image and below the
// table's count; out-of-range targets and slots change nothing. Link words hold
// ids that resolve to the linked object until the upload is released. The script
// and the frame animation are written by their own writers and read back through
// their own readers.
TEST_F(Cl3UploadTest, LinksFillTheirSlotsWithIdsAndIgnoreOutOfRangeOnes) {
    zkn2::File model;
    model.meshes.resize(2);
    const std::vector<uint8_t> mesh = zkn2::Build(model);
    // The animation's resource section counts one record of the two written, so slot
    // 1 lies inside the file but past the count.
    std::vector<uint8_t> lumenreel = testcl3::Lumenreel({"bg", "spare"});
    PutWord(&lumenreel, kLrdSectionTableOffset + kLrdSectionResources * kLrdSectionSize, 1);
    const std::vector<uint8_t> script = testcl3::Script(2);
    std::vector<uint8_t> image = Build({
        File("tex.tid", Texture()),
        File("anim.ma", PictureAnimation(2), {{0, 0}, {0, 5}, {0, 1}}),
        File("fx.lrd", lumenreel, {{0, 0}, {0, 1}}),
        File("scene.stcm2", script, {{0, -1}, {0, 1}, {0, 2}}),
        File("m.zkn", mesh, {{0, 0}, {3, 1}, {0, 7}}),
        File("se.acb", Magic("", 32)),
    });
    // The third link of anim.ma names file 99.
    const uint8_t* links = Cl3FindSection(image.data(), image.size(), kCl3FileLink, nullptr, nullptr);
    PutWord(&image, static_cast<size_t>(links - image.data()) + 2 * kCl3LinkSize + kCl3LinkTarget, 99);

    Cl3Upload* upload = Upload(image);
    void* texture = upload->records[0].object;
    auto at = [&](uint32_t record, size_t offset) {
        return Word(static_cast<uint8_t*>(upload->records[record].object) + offset);
    };
    const uint32_t id = at(1, MaTextureWord(0));
    EXPECT_EQ(ObjectResolve(id, kObjectTexture), texture);
    EXPECT_EQ(ObjectResolve(id, kObjectMesh), nullptr);  // ids keep their kind
    EXPECT_EQ(at(1, MaTextureWord(1)), kObjectNoId);

    // The animation's one resource holds the id (its file name rewritten by the work's
    // set-up); slot 1 (past the count) wrote nothing.
    const uint8_t* lrdCopy = static_cast<uint8_t*>(upload->records[2].object) + kLrpFileWorkBytes;
    const LrdImage lrd = {lrdCopy, upload->records[2].objectSize};
    LrdResource resource;
    ASSERT_TRUE(LrdReadResource(lrd, 0, &resource));
    EXPECT_EQ(resource.handle, id);
    EXPECT_STREQ(resource.name, "bg");
    std::vector<uint8_t> written = lumenreel;
    PutWord(&written, resource.offset + kLrdResourceHandleOffset, id);
    LrdRewriteResourceFileNames(written.data(), written.size());
    EXPECT_EQ(std::vector<uint8_t>(lrdCopy, lrdCopy + lrd.size), written);
    EXPECT_EQ(static_cast<LR_FileWork*>(upload->records[2].object)->group, 7u);
    EXPECT_EQ(static_cast<LR_FileWork*>(upload->records[2].object)->imageSize, lumenreel.size());
    EXPECT_EQ(static_cast<LR_FileWork*>(upload->records[2].object)->image, lrdCopy);

    // The script's link entry 1 holds the id; slot -1 and slot 2 (past the count)
    // wrote nothing.
    const Stcm2Image copy = {static_cast<uint8_t*>(upload->records[3].object),
                             upload->records[3].objectSize};
    ASSERT_EQ(copy.size, script.size());
    EXPECT_EQ(Word(GetScriptCollectionLink(copy, 0) + kStcm2LinkWordOffset), kObjectNoId);
    EXPECT_EQ(Word(GetScriptCollectionLink(copy, 1) + kStcm2LinkWordOffset), id);
    written = script;
    PutWord(
        &written,
        static_cast<size_t>(GetScriptCollectionLink(copy, 1) - copy.bytes) + kStcm2LinkWordOffset,
        id);
    EXPECT_EQ(std::vector<uint8_t>(copy.bytes, copy.bytes + copy.size), written);

    auto* handle = static_cast<Zkn2Handle*>(upload->records[4].object);
    EXPECT_EQ(Zkn2GetMeshTexture(handle, 0), texture);
    EXPECT_EQ(Zkn2GetMeshTexture(handle, 1), nullptr);  // a script is no texture
    EXPECT_EQ(upload->records[5].type, kCl3TypeCueSheet);
    EXPECT_STREQ(upload->records[5].name, "se.acb");
    const auto* bank = static_cast<const mmMemoryAcbWork*>(upload->records[5].object);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->ready, 1);
    EXPECT_NE(bank->acb, nullptr);
    EXPECT_EQ(testsound::Silent().liveCueSheets, 1);

    int32_t slot = 0;
    void* target = nullptr;
    Cl3UploadRecord* targetRecord = nullptr;
    EXPECT_EQ(Cl3UploadGetLink(upload, 1, 0, &slot, &target, &targetRecord), 1);
    EXPECT_EQ(target, texture);
    EXPECT_EQ(targetRecord, &upload->records[0]);
    EXPECT_EQ(Cl3UploadGetLink(upload, 1, 2, &slot, &target, &targetRecord), 0);  // file 99

    Cl3UploadRelease(upload);
    EXPECT_EQ(ObjectResolve(id), nullptr);
}

// A damaged frame animation or script takes no link: the upload still makes it,
// but its readers find no table to write into.
TEST_F(Cl3UploadTest, LinksIntoDamagedTablesAreIgnored) {
    std::vector<uint8_t> lumenreel = testcl3::Lumenreel({"bg"});
    LrdSectionEntry resources;
    ASSERT_TRUE(LrdReadSectionEntry({lumenreel.data(), lumenreel.size()}, kLrdSectionResources,
                                    &resources));
    ASSERT_EQ(resources.count, 1);
    // The resource count now runs past the end of the file.
    PutWord(&lumenreel, kLrdSectionTableOffset + kLrdSectionResources * kLrdSectionSize, 1000);
    std::vector<uint8_t> script = testcl3::Script(2);
    PutWord(&script, kStcm2LinkTableField, 0xFFFFFF00);  // link table outside the image
    Cl3Upload* upload =
        Upload(Build({File("tex.tid", Texture()), File("fx.lrd", lumenreel, {{0, 0}}),
                      File("scene.stcm2", script, {{0, 0}, {0, 1}})}));
    const auto* lrdCopy = static_cast<uint8_t*>(upload->records[1].object) + kLrpFileWorkBytes;
    EXPECT_EQ(std::vector<uint8_t>(lrdCopy, lrdCopy + upload->records[1].objectSize), lumenreel);
    const auto* scriptCopy = static_cast<uint8_t*>(upload->records[2].object);
    EXPECT_EQ(std::vector<uint8_t>(scriptCopy, scriptCopy + upload->records[2].objectSize), script);
    Cl3UploadRelease(upload);
}

// Positions of the writer's layout: header 32 bytes, two sections, then the
// FILE_COLLECTION entries.
constexpr size_t kTable = 32;
constexpr size_t kCollection = kTable + 2 * kCl3SectionSize;
constexpr size_t kLinkSection = kTable + kCl3SectionSize;

std::vector<uint8_t> DamageSample(bool big) {
    return Build({File("scene.stcm2", testcl3::Script(), {{1, 0}}), File("bg.tid", Texture())}, 3,
                 big);
}

TEST_F(Cl3UploadTest, DamagedContainersAreRefusedWhole) {
    using Image = std::vector<uint8_t>;
    // A word set in the image's own order.
    auto set = [](size_t at, uint32_t value) {
        return [at, value](Image* image, bool big) {
            for (int i = 0; i < 4; ++i)
                (*image)[at + i] = static_cast<uint8_t>(value >> (big ? 24 - 8 * i : 8 * i));
        };
    };
    const struct {
        const char* what;
        std::function<void(Image*, bool)> damage;
    } cases[] = {
        {"header cut short", [](Image* image, bool) { image->resize(20); }},
        {"section table past the end", set(kCl3HeaderSectionTable, 0xFFFFFF00)},
        {"section count past the end", set(kCl3HeaderSectionCount, 0x10000000)},
        {"section data past the end", set(kTable + kCl3SectionData, 0x7FFFFFFF)},
        {"section size past the end", set(kTable + kCl3SectionBytes, 0xFFFFFFF0)},
        {"entries past the end", set(kTable + kCl3SectionCount, 1000)},
        {"file data past the end", set(kCollection + kCl3FileDataOffset, 0xFFFFFF00)},
        {"file size past the end", set(kCollection + kCl3FileDataSize, 0x01000000)},
        {"links past FILE_LINK", set(kCollection + kCl3FileLinkCount, 2)},
        {"first link past FILE_LINK", set(kCollection + kCl3FileFirstLink, 0xFFFFFFFF)},
        {"link table past the end", set(kLinkSection + kCl3SectionCount, 0x08000000)},
        {"section name unterminated",
         [](Image* image, bool) { std::memset(image->data() + kTable, 'S', kCl3SectionNameSize); }},
        {"file name unterminated",
         [](Image* image, bool) { std::memset(image->data() + kCollection, 'n', kCl3FileNameSize); }},
    };
    for (bool big : {false, true}) {
        for (const auto& c : cases) {
            Image image = DamageSample(big);
            c.damage(&image, big);
            const Image before = image;
            EXPECT_FALSE(Cl3ByteOrder(image.data(), image.size())) << c.what << " " << big;
            EXPECT_EQ(CreateCl3Upload(image.data(), image.size(), 1, nullptr), nullptr) << c.what;
            EXPECT_EQ(Cl3FindSection(image.data(), image.size(), kCl3FileCollection, nullptr, nullptr),
                      nullptr)
                << c.what;
            EXPECT_EQ(image, before) << c.what << " " << big;
        }
    }
}

// Thousands of damaged copies of a container with one file of every kind, in both
// byte orders: truncations, flipped bytes in the header, the tables and the
// entries, and random bytes; none may crash, overrun or leak.
TEST_F(Cl3UploadTest, DamagedCopiesNeverCrash) {
    std::vector<cl3::File> files = {
        File("scene.stcm2", testcl3::Script(2), {{1, 0}, {4, 1}}),
        File("bg.tid", Texture()),
        File("anim.ma", PictureAnimation(2), {{1, 1}}),
        File("fx.lrd", testcl3::Lumenreel({"bg"}), {{1, 0}}),
        File("ui.tib", Layout({"bg.tid"}), {{1, 0}}),
        File("se.acb", Magic("", 32)),
    };
    testpack::XorShift next{99};
    for (bool big : {false, true}) {
        const std::vector<uint8_t> good = Build(files, 3, big);
        for (size_t length = 0; length < good.size(); length += 1 + length / 8)
            LLVMFuzzerTestOneInput(good.data(), length);
        for (int round = 0; round < 2000; ++round) {
            std::vector<uint8_t> image = good;
            const int flips = 1 + static_cast<int>(next() % 4);
            for (int i = 0; i < flips; ++i) {
                const uint32_t where = next() % 4;
                const size_t at = where == 0   ? next() % 32
                                  : where == 1 ? kTable + next() % (2 * kCl3SectionSize)
                                  : where == 2 ? kCollection + 512 + next() % 48
                                               : next() % image.size();
                image[at] = static_cast<uint8_t>(next());
            }
            LLVMFuzzerTestOneInput(image.data(), image.size());
        }
    }
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> noise = testpack::Noise(28 + next() % 400, next());
        std::memcpy(noise.data(), next() % 2 ? "CL3L" : "CL3B", 4);
        LLVMFuzzerTestOneInput(noise.data(), noise.size());
    }
}

// --- CL3_Load over the file service ---------------------------------------------

class Cl3LoadTest : public Cl3UploadTest {
protected:
    void SetUp() override {
        Cl3UploadTest::SetUp();
        testpack::WritePack(folder_ / "CHARA",
                            {{"face.cl3", Build({File("face.tid", Texture()),
                                                 File("face.ma", PictureAnimation(1))})},
                             {"broken.cl3", Magic("CL3L", 40)}});
        ASSERT_TRUE(testfso::StartFileService());
        ASSERT_TRUE(fsoEntryArchive(2, (folder_ / "CHARA.cpk").c_str(), 0, 0, 0));
    }
    void TearDown() override {
        Frames(2);
        testfso::StopFileService();
        Cl3UploadTest::TearDown();
    }
    void Frames(int count) {
        for (int frame = 0; frame < count; ++frame) testfso::LoadFrame();
    }
    testpack::TempFolder folder_;
};

TEST_F(Cl3LoadTest, CompletesOnceItsTexturesAreReady) {
    EXPECT_EQ(Cl3LoadIsComplete(nullptr), -1);
    EXPECT_EQ(CL3_Load(2, "/none.cl3", 2), nullptr);
    Cl3LoadHandle* handle = CL3_Load(2, "/face.cl3", 2);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Cl3LoadIsComplete(handle), 0);
    EXPECT_EQ(CL3_Load_GetBasePointer(handle), nullptr);
    Frames(2);
    ASSERT_NE(handle->upload, nullptr);
    EXPECT_EQ(handle->image, nullptr);
    EXPECT_EQ(Cl3LoadIsComplete(handle), 1);
    EXPECT_EQ(CL3_Load_GetBasePointer(handle), handle->upload->records[1].object);  // the MA
    auto* texture = static_cast<GptTexture*>(handle->upload->records[0].object);
    FakeSetTextureReady(texture, false);
    EXPECT_EQ(Cl3LoadIsComplete(handle), 0);
    FakeSetTextureReady(texture, true);
    EXPECT_EQ(CL3_Load_Release(handle), 1);
    EXPECT_EQ(CL3_Load_Release(nullptr), 0);
}

TEST_F(Cl3LoadTest, AFailedUploadEndsCompleteWithoutAnObject) {
    Cl3LoadHandle* handle = CL3_Load(2, "/broken.cl3", 2);
    ASSERT_NE(handle, nullptr);
    Frames(2);
    EXPECT_EQ(handle->upload, nullptr);
    EXPECT_EQ(Cl3LoadIsComplete(handle), 1);
    EXPECT_EQ(CL3_Load_GetBasePointer(handle), nullptr);
    CL3_Load_Release(handle);
}

// Released while queued and while on a loader: the load stops, its buffer is freed
// once the service lets go of it (the leak check), nothing is uploaded.
TEST_F(Cl3LoadTest, ReleaseWhilePendingStopsTheLoad) {
    Cl3LoadHandle* queued = CL3_Load(2, "/face.cl3", 2);
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(CL3_Load_Release(queued), 1);
    EXPECT_FALSE(fsoIsAnyLoadPending());

    Cl3LoadHandle* running = CL3_Load(2, "/face.cl3", 2);
    ASSERT_NE(running, nullptr);
    fsoUpdate();  // on a loader now
    EXPECT_EQ(CL3_Load_Release(running), 1);
    Frames(2);
    EXPECT_FALSE(fsoIsAnyLoadPending());
}

}  // namespace
