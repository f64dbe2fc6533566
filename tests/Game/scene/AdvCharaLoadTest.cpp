// Character pictures loaded for real: containers written by the container, texture and
// picture-animation writers, packed into an archive and read through the file service
// and the container loader, the textures made on the GL device. A texture picture's
// body and faces, a body-only container, face indices at and past the count, the kept
// copies building later slots without another read, a read aborted in flight, a missing
// file, the animated picture of the demo's own description, the load pass taking a
// character from entry to shown, and pictures the device refuses or whose face sheet is
// damaged settling as nothing drawn.
#include "Game/scene/AdvCharaLoad.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../AdvSaveTestEngine.h"
#include "Game/AdvDisplayParam.h"
#include "Game/AdvHost.h"
#include "Game/scene/AdvCharaCommand.h"
#include "Game/scene/AdvCharaDraw.h"
#include "SystemLayer/highend/loader/Cl3Upload.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/lib/MA_Lib/MA_Draw.h"
#include "SystemLayer/highend/zel/lib/MA_Lib/MaInstance.h"
#include "cl3/Cl3Writer.h"
#include "ma/MaWriter.h"
#include "support/FileServiceFixtures.h"
#include "support/GlTestEnvironment.h"
#include "support/PackFixtures.h"
#include "support/PrimFrame.h"
#include "support/WindowTestSupport.h"
#include "tid/TidWriter.h"

namespace {

const bool kDebugOn = setenv("VELMORA_DEBUG", "1", 1) == 0;
constexpr uint32_t kArchive = 2;
// Character entries: 45 a body with three faces, 46 a body alone, 1 the animated
// picture, 9 nothing in the archive; 47 a body the device refuses (with good faces), 48
// a good body whose first face the device refuses, 49 a good body with a face sheet that
// is no container.
constexpr uint32_t kFaces = 45, kBodyOnly = 46, kAnimated = 1, kMissing = 9;
constexpr uint32_t kBadBody = 47, kBadFace = 48, kBadSheet = 49;

std::vector<uint8_t> Tid(const char* name, uint32_t width, uint32_t height, uint8_t shade) {
    tid::Image image;
    image.name = name;
    image.picture.width = width;
    image.picture.height = height;
    image.picture.rgba.assign(size_t{width} * height * 4, shade);
    return tid::Build({image}, tid::Options{});
}

// A TID whose header passes but whose data stops short: the device refuses it and the
// pool puts its entry on the failed list.
std::vector<uint8_t> RefusedTid(const char* name) {
    std::vector<uint8_t> data = Tid(name, 8, 8, 5);
    data.resize(100);
    return data;
}
// A texture of one opaque colour.
std::vector<uint8_t> Solid(const char* name, uint32_t width, uint32_t height, testprim::Rgb c) {
    tid::Image image;
    image.name = name;
    image.picture.width = width;
    image.picture.height = height;
    image.picture.rgba.resize(size_t{width} * height * 4);
    for (size_t at = 0; at < image.picture.rgba.size(); at += 4)
        for (int k = 0; k < 4; ++k)
            image.picture.rgba[at + k] = static_cast<uint8_t>(k < 3 ? c[k] : 255);
    return tid::Build({image}, tid::Options{});
}
constexpr testprim::Rgb kCharaColour = {200, 40, 90};

std::vector<uint8_t> Container(const std::vector<cl3::File>& files) {
    cl3::Container container;
    container.files = files;
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(cl3::BuildContainer(container, &image, &error)) << error;
    return image;
}

std::string ReadText(const std::string& path) {
    const std::vector<uint8_t> bytes = testpack::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// The database's file slots: slot 1 the texture picture's container, slot 0 (asked
// without a slot) the animated picture's. Each ask is counted.
std::vector<std::string> gAsked;
bool CharaPath(AdvRequestBlock* request, uint32_t* archive, char* path, size_t size) {
    if (request->words[2] != kAdvPathCharaFile) return false;
    std::snprintf(path, size, "/ADV/CHARA/%d.%s", request->words[0],
                  request->words[3] == 1 ? "CL3" : "tid");
    *archive = kArchive;
    gAsked.push_back(path);
    return true;
}

class CharaLoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
        ASSERT_TRUE(gptInit(1920, 1080));
        ASSERT_TRUE(MA_InitShaders());
    }
    void SetUp() override {
        ASSERT_TRUE(kDebugOn);
        data = AdvSaveTestEngine();
        ASSERT_NE(data, nullptr);
        data->host.resourcePath = CharaPath;
        gAsked.clear();
        ASSERT_TRUE(advDataCharaCreatePools(&kAdvGameInitParams.pools));
        const std::vector<uint8_t> sheet =
            Container({{"smile.tid", Tid("smile", 8, 8, 1), {}},
                       {"angry.tid", Tid("angry", 8, 8, 2), {}},
                       {"cry.tid", Tid("cry", 8, 8, 3), {}}});
        std::vector<uint8_t> badSheet = sheet;
        badSheet[0] = 'X';  // no container
        cl3::Container animated;
        animated.files = {
            {"chara.ma",
             ma::Build(ma::Parse(ReadText(VELMORA_PROJECT_DIR
                                          "/demo/containers/GAME/ADV/CHARA/1/chara.ma.txt"))),
             {{1, 0}}},
            {"chara.tid", Solid("chara", 256, 512, kCharaColour), {}}};
        std::vector<uint8_t> animation;
        std::string error;
        ASSERT_TRUE(cl3::BuildContainer(animated, &animation, &error)) << error;
        testpack::WritePack(
            folder / "GAME",
            {{"ADV/CHARA/45.CL3",
              Container({{"body.tid", Tid("body", 32, 64, 9), {}}, {"faces.cl3", sheet, {}}})},
             {"ADV/CHARA/46.CL3", Container({{"body.tid", Tid("body", 32, 64, 9), {}}})},
             {"ADV/CHARA/47.CL3",
              Container({{"body.tid", RefusedTid("body"), {}}, {"faces.cl3", sheet, {}}})},
             {"ADV/CHARA/48.CL3", Container({{"body.tid", Tid("body", 32, 64, 9), {}},
                                             {"faces.cl3",
                                              Container({{"smile.tid", RefusedTid("smile"), {}},
                                                         {"angry.tid", Tid("angry", 8, 8, 2), {}}}),
                                              {}}})},
             {"ADV/CHARA/49.CL3",
              Container({{"body.tid", Tid("body", 32, 64, 9), {}}, {"faces.cl3", badSheet, {}}})},
             {"ADV/CHARA/1.tid", animation}});
        // The service over the heaps the engine made (testfso::StartFileService would
        // make its own).
        InitializeProcessLocks();
        ASSERT_TRUE(InitThreadFactory());
        LkFsSetManualWorker(true);
        const FsoThreadParam param = {{172, 0, 155, 0}};
        ASSERT_TRUE(fsoInit(&param, 0));
        ASSERT_TRUE(fsoEntryArchive(kArchive, (folder / "GAME.cpk").c_str(), 0, 0, 0));
    }
    void TearDown() override {
        advDataCharaResetAll();
        for (AdvCharaSlotBlock& slot : slots)
            for (GptTexture* texture : {slot.body, slot.face})
                if (texture) gptReleaseTexture(texture);
        Frames(2);
        testfso::StopFileService();
    }
    static void Frames(int count) {
        for (int frame = 0; frame < count; ++frame) {
            testfso::LoadFrame();
            gptUpdateTexturePool();
        }
    }
    // A picture of that load kind and entry with a face, its load started.
    AdvCharaPicture* Start(uint32_t loadKind, uint32_t entry, int32_t face = 0) {
        int32_t index = -1;
        AdvCharaPicture* picture = advDataCharaAllocPicture(&index);
        EXPECT_NE(picture, nullptr);
        if (!picture) return nullptr;
        std::snprintf(picture->patternName, sizeof picture->patternName, "pattern%u", entry);
        picture->loadKind = loadKind;
        picture->patternEntry = entry;
        picture->faceEntry = face;
        picture->pending = kAdvCharaPictureBody | kAdvCharaPictureFace |
                           kAdvCharaPictureLoadRequested;
        advCharaPictureStartLoad(picture);
        return picture;
    }
    // Frames until the picture's load is done; the frames it took, or -1.
    static int UntilLoaded(AdvCharaPicture* picture) {
        for (int frame = 0; frame < 10; ++frame) {
            if (advCharaPictureIsLoadDone(picture)) return frame;
            Frames(1);
        }
        return -1;
    }

    AdvEngine_GlobalData* data = nullptr;
    testpack::TempFolder folder;
    AdvCharaSlotBlock slots[2] = {};
};

TEST_F(CharaLoad, ATexturePictureKeepsItsBodyAndFacesAndBuildsTheSlotFromThem) {
    AdvCharaPicture* picture = Start(kAdvCharaLoadTexture, kFaces, 1);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(gAsked, std::vector<std::string>{"/ADV/CHARA/45.CL3"});
    EXPECT_EQ(picture->loadState, kAdvCharaLoadStarted);
    EXPECT_FALSE(advDataCharaBuildBody(&slots[0], picture)) << "the read is still busy";
    EXPECT_FALSE(advDataCharaBuildFace(&slots[0], picture));
    ASSERT_GT(UntilLoaded(picture), 0);
    EXPECT_EQ(picture->loadState, kAdvCharaLoadStarted | kAdvCharaLoadReady);
    EXPECT_EQ(picture->body.size, Tid("body", 32, 64, 9).size());
    EXPECT_EQ(picture->faceCount, 3u);

    ASSERT_TRUE(advDataCharaBuildBody(&slots[0], picture));
    ASSERT_TRUE(advDataCharaBuildFace(&slots[0], picture));
    ASSERT_NE(slots[0].body, nullptr);
    ASSERT_NE(slots[0].face, nullptr);
    EXPECT_EQ(gptGetTextureWidth(slots[0].body), 32u);
    EXPECT_STREQ(gptGetTextureName(slots[0].face), "angry");
    // Finished only once both textures are ready.
    if (!advTextureIsReady(slots[0].body)) {
        advDataCharaFinishPicture(&slots[0], picture);
        EXPECT_NE(picture->pending, 0u);
    }
    Frames(1);
    advDataCharaFinishPicture(&slots[0], picture);
    EXPECT_EQ(picture->pending, 0u);

    // A second slot and a new face come from the kept copies: no second read.
    picture->faceEntry = 2;
    ASSERT_TRUE(advDataCharaBuildBody(&slots[1], picture));
    ASSERT_TRUE(advDataCharaBuildFace(&slots[1], picture));
    EXPECT_STREQ(gptGetTextureName(slots[1].face), "cry");
    EXPECT_EQ(picture->read.request, 0u);
    EXPECT_EQ(gAsked.size(), 1u);

    // A face index at the count, or none, leaves the slot without a face texture.
    for (int32_t face : {3, 40, -1}) {
        SCOPED_TRACE(face);
        picture->faceEntry = face;
        ASSERT_TRUE(advDataCharaBuildFace(&slots[1], picture));
        EXPECT_EQ(slots[1].face, nullptr);
    }
}

TEST_F(CharaLoad, ABodyOnlyContainerAndAMissingFileBuildWhatTheyHold) {
    AdvCharaPicture* body = Start(kAdvCharaLoadTexture, kBodyOnly);
    AdvCharaPicture* missing = Start(kAdvCharaLoadTexture, kMissing);
    ASSERT_GE(UntilLoaded(body), 0);
    EXPECT_EQ(body->faceCount, 0u);
    EXPECT_EQ(body->face.data, nullptr);
    ASSERT_TRUE(advDataCharaBuildBody(&slots[0], body));
    ASSERT_TRUE(advDataCharaBuildFace(&slots[0], body));
    EXPECT_NE(slots[0].body, nullptr);
    EXPECT_EQ(slots[0].face, nullptr);

    // No file: nothing started, done at once, nothing built; the record stays taken
    // (a slot shows it) until it is freed.
    EXPECT_EQ(missing->loadState, 0u);
    EXPECT_TRUE(advCharaPictureIsLoadDone(missing));
    EXPECT_TRUE(advDataCharaBuildBody(&slots[1], missing));
    EXPECT_EQ(slots[1].body, nullptr);
    EXPECT_FALSE(advDataCharaPictureIsFree(missing));
    advDataCharaFreePicture(missing);
    EXPECT_TRUE(advDataCharaPictureIsFree(missing));
}

TEST_F(CharaLoad, AReadAbortedInFlightLeavesNothingBehind) {
    AdvCharaPicture* picture = Start(kAdvCharaLoadTexture, kFaces);
    ASSERT_NE(picture->read.request, 0u);
    advDataCharaFreePicture(picture);
    EXPECT_TRUE(advDataCharaPictureIsFree(picture));
    EXPECT_EQ(picture->pending, 0u);
    Frames(3);  // the aborted read ends; its completion finds no record to fill
    EXPECT_TRUE(advDataCharaPictureIsFree(picture));
    EXPECT_EQ(picture->body.data, nullptr);
    EXPECT_EQ(picture->face.data, nullptr);

    // The record is taken again by the next picture and loads as usual.
    AdvCharaPicture* again = Start(kAdvCharaLoadTexture, kFaces);
    EXPECT_EQ(again, picture);
    ASSERT_GT(UntilLoaded(again), 0);
    EXPECT_EQ(again->faceCount, 3u);
}

TEST_F(CharaLoad, TheDemosAnimatedPictureLoadsOnceAndIsReleased) {
    AdvCharaPicture* picture = Start(kAdvCharaLoadAnimation, kAnimated);
    EXPECT_EQ(gAsked, std::vector<std::string>{"/ADV/CHARA/1.tid"});
    ASSERT_NE(picture->handles[0], nullptr);
    EXPECT_FALSE(advCharaPictureIsLoadDone(picture));
    ASSERT_GT(UntilLoaded(picture), 0);
    void* instance = picture->handles[1];
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(picture->loadState, kAdvCharaLoadStarted | kAdvCharaLoadReady);
    EXPECT_TRUE(advCharaPictureIsLoadDone(picture));
    EXPECT_EQ(picture->handles[1], instance) << "one instance, however often it is asked";
    advCharaPictureReleaseMA(picture);
    EXPECT_EQ(picture->handles[0], nullptr);
    EXPECT_EQ(picture->handles[1], nullptr);
    EXPECT_EQ(picture->loadState, 0u);

    testing::internal::CaptureStderr();
    AdvCharaPicture* missing = Start(kAdvCharaLoadAnimation, kMissing);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "advDataCharaExecLoadMA : Error !\n");
    EXPECT_EQ(missing->handles[0], nullptr);
    EXPECT_TRUE(advCharaPictureIsLoadDone(missing));
}

// The demo's animated character as a scene character shows it: loaded, set in its
// slot, then drawn (one update and the queued drawing) where its channels put it, its
// origin the middle of its bottom edge on the screen's bottom edge below channel y 0,
// and scaled by its scale channel; a selection picks its animation.
TEST_F(CharaLoad, TheDemosAnimatedCharacterIsDrawnWhereItsChannelsPutItAndTakesItsSelection) {
    velmora::test::WindowsReset();
    AdvCharaRecord* chara = advDataCharaFindByName("aoi", true, nullptr);
    ASSERT_NE(chara, nullptr);
    AdvCharaPicture* picture = Start(kAdvCharaLoadAnimation, kAnimated);
    ASSERT_NE(picture, nullptr);
    ASSERT_GT(UntilLoaded(picture), 0);
    auto* instance = static_cast<MaInstance*>(picture->handles[1]);
    ASSERT_NE(instance, nullptr);
    int32_t index = -1;
    ASSERT_EQ(advDataCharaFindPicture(kAdvCharaLoadAnimation, kAnimated, &index), picture);
    advDataCharaSetSlotPicture(chara, 0, index);
    chara->currentSlot = 0;
    chara->flags = kAdvCharaShown;

    struct Case {
        float x, y, scale;
        int left, right, top;  // the body plate's edges on screen
    } cases[] = {
        // The plate spans x -64..64 and y -256..0 of the picture.
        {960.0f, 0.0f, 100.0f, 896, 1024, 824},
        {1400.0f, -200.0f, 100.0f, 1336, 1464, 624},
        {960.0f, 0.0f, 50.0f, 928, 992, 952},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.scale);
        chara->tweens[kAdvCharaX].current = c.x;
        chara->tweens[kAdvCharaY].current = c.y;
        chara->tweens[kAdvCharaScale].current = c.scale;
        const uint32_t updates = instance->updateCount;
        testprim::BeginRecording();
        advCharaDraw(chara, picture);
        const testprim::Frame frame = testprim::ReplayFrame();
        EXPECT_EQ(instance->updateCount, updates + 1) << "one update a draw";
        const int bottom = 1080 + static_cast<int>(c.y);
        const int middleY = (c.top + bottom) / 2;
        testprim::ExpectNear(frame.At((c.left + c.right) / 2, middleY), kCharaColour, 3,
                             "the plate");
        testprim::ExpectNear(frame.At(c.left + 3, middleY), kCharaColour, 3, "its left edge");
        testprim::ExpectNear(frame.At(c.right - 3, c.top + 3), kCharaColour, 3, "its top right");
        // The arm hangs left of the plate; nothing lies right of it.
        testprim::ExpectNear(frame.At(c.right + 4, middleY), {0, 0, 0}, 3, "right of it");
        testprim::ExpectNear(frame.At(c.right + 4, c.top + 3), {0, 0, 0}, 3, "right of its top");
    }
    // Turned half round (z, in radians) about its origin, 400 up: the plate hangs below
    // the origin and the arm (x -128..-77 and y -256..-51 of the picture) comes out on
    // its right. Colour and alpha channels are not the animation's: it is drawn as it is.
    chara->tweens[kAdvCharaX].current = 960.0f;
    chara->tweens[kAdvCharaY].current = -400.0f;
    chara->tweens[kAdvCharaScale].current = 100.0f;
    chara->tweens[kAdvCharaRotZ].current = 3.14159265f;
    chara->tweens[kAdvCharaRed].current = 0.0f;
    chara->tweens[kAdvCharaAlpha].current = 0.0f;
    testprim::BeginRecording();
    advCharaDraw(chara, picture);
    const testprim::Frame turned = testprim::ReplayFrame();
    testprim::ExpectNear(turned.At(960, 800), kCharaColour, 3, "the plate below the origin");
    testprim::ExpectNear(turned.At(960, 660), {0, 0, 0}, 3, "nothing above the origin");
    testprim::ExpectNear(turned.At(960 + 100, 830), kCharaColour, 3, "the arm on the right");
    testprim::ExpectNear(turned.At(960 - 100, 830), {0, 0, 0}, 3, "nothing on the left");

    // The selection: a variant of an id no part has leaves every part plain; the
    // animation ids other than -1 are set in order, the last one set wins.
    AdvCharaAnimSelection selection{7, {-1, 1, -1, -1}};
    advCharaPictureApplyAnimSelection(picture, &selection);
    EXPECT_EQ(instance->animation, 1);
    EXPECT_NE(instance->flags & kMaAnimationSet, 0u);
    for (const MaPartState* part = instance->firstPart; part; part = part->next)
        EXPECT_EQ(part->variant, nullptr);
    selection = {-1, {0, -1, 1, -1}};
    advCharaPictureApplyAnimSelection(picture, &selection);
    EXPECT_EQ(instance->animation, 1);
    selection = {-1, {0, -1, -1, -1}};
    advCharaPictureApplyAnimSelection(picture, &selection);
    EXPECT_EQ(instance->animation, 0);
    selection = {-1, {-1, -1, -1, -1}};
    advCharaPictureApplyAnimSelection(picture, &selection);
    EXPECT_EQ(instance->animation, 0) << "nothing selected";
    advCharaPictureUpdateMA(picture);
    EXPECT_EQ(instance->flags & kMaAnimationSet, 0u);
}

TEST_F(CharaLoad, TheLoadPassShowsAnEnteredCharacterOnceItsTexturesAreReady) {
    AdvCharaRecord* chara = advDataCharaFindByName("mio", true, nullptr);
    ASSERT_NE(chara, nullptr);
    int32_t index = -1;
    AdvCharaPicture* picture = Start(kAdvCharaLoadTexture, kFaces, 0);
    advDataCharaFindPicture(kAdvCharaLoadTexture, kFaces, &index);
    advDataCharaSetSlotPicture(chara, 1, index);
    chara->flags |= kAdvCharaChangePending;
    int frames = 0;
    for (; frames < 10 && (chara->flags & kAdvCharaChangePending || picture->pending); ++frames) {
        advDataCharaUpdateLoad();
        EXPECT_TRUE(frames > 0 || advDataCharaIsBusy(true, false, false));
        Frames(1);
    }
    EXPECT_LT(frames, 10);
    EXPECT_EQ(chara->currentSlot, 1);
    EXPECT_EQ(chara->flags & kAdvCharaShown, kAdvCharaShown);
    EXPECT_EQ(chara->slotBody[1], chara->slotBlock[1].body);
    EXPECT_TRUE(advTextureIsReady(chara->slotBlock[1].body));
    EXPECT_STREQ(gptGetTextureName(chara->slotBlock[1].face), "smile");
    EXPECT_FALSE(advDataCharaIsBusy());
}

// A body or face the device refuses never becomes ready: the load pass releases it and
// shows the character without it, the page's wait ends, the character can be deleted,
// and the characters after it in the pool still get their pictures.
TEST_F(CharaLoad, ARefusedBodyOrFaceIsReleasedAndTheCharacterStillSwapsIn) {
    for (uint32_t refused : {kBadBody, kBadFace}) {
        SCOPED_TRACE(refused == kBadBody ? "the body refused" : "the face refused");
        const struct {
            const char* name;
            uint32_t entry;
        } cast[] = {{"mio", refused}, {"ren", kFaces}};
        AdvCharaRecord* charas[2] = {};
        AdvCharaPicture* pictures[2] = {};
        for (int i = 0; i < 2; ++i) {
            charas[i] = advDataCharaFindByName(cast[i].name, true, nullptr);
            ASSERT_NE(charas[i], nullptr);
            pictures[i] = Start(kAdvCharaLoadTexture, cast[i].entry, 0);
            int32_t index = -1;
            advDataCharaFindPicture(kAdvCharaLoadTexture, static_cast<int32_t>(cast[i].entry),
                                    &index);
            advDataCharaSetSlotPicture(charas[i], 1, index);
            charas[i]->flags |= kAdvCharaChangePending;
        }
        ASSERT_LT(charas[0], charas[1]) << "mio comes first in pool order";
        for (int frame = 0; frame < 10 && advDataCharaIsBusy(true, false, false); ++frame) {
            advDataCharaUpdateLoad();
            Frames(1);
        }
        EXPECT_FALSE(advDataCharaIsBusy());
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(cast[i].name);
            EXPECT_EQ(charas[i]->currentSlot, 1);
            EXPECT_EQ(charas[i]->flags & (kAdvCharaShown | kAdvCharaChangePending), kAdvCharaShown);
            EXPECT_EQ(pictures[i]->pending, 0u);
        }
        const AdvCharaSlotBlock& shown = charas[0]->slotBlock[1];
        if (refused == kBadBody) {
            EXPECT_EQ(shown.body, nullptr);
            EXPECT_EQ(charas[0]->slotBody[1], nullptr);
            EXPECT_STREQ(gptGetTextureName(shown.face), "smile");
        } else {
            EXPECT_TRUE(advTextureIsReady(shown.body));
            EXPECT_EQ(shown.face, nullptr);
        }
        EXPECT_TRUE(advTextureIsReady(charas[1]->slotBlock[1].body));
        EXPECT_TRUE(advTextureIsReady(charas[1]->slotBlock[1].face));
        // The refused entries went back to the pool.
        EXPECT_EQ(gptGetTexturePool()->failed.count, 0u);

        // The delete is taken and carried out by the next motion step.
        Batch_item* item = advDataBatchCreateItemData(advDataBatchCreateData(), "delete");
        ASSERT_NE(item, nullptr);
        advDataBatchSetItemParam(item, 0, 1);
        advDataBatchSetItemText(item, 0, "mio", 0);
        EXPECT_TRUE(CharaEntry(item));
        EXPECT_NE(charas[0]->flags & kAdvCharaDeleteRequest, 0u);
        advDataCharaUpdateMotion(0, 0);
        EXPECT_EQ(advDataCharaFind("mio"), nullptr);
        advDataBatchFreeAll();
        advDataCharaResetAll();
        Frames(2);
    }
}

// The finish of a slot takes a refused body or face as settled: released, nothing drawn.
TEST_F(CharaLoad, TheFinishSettlesARefusedBodyOrFace) {
    for (uint32_t refused : {kBadBody, kBadFace}) {
        SCOPED_TRACE(refused == kBadBody ? "the body refused" : "the face refused");
        AdvCharaPicture* picture = Start(kAdvCharaLoadTexture, refused, 0);
        ASSERT_GE(UntilLoaded(picture), 0);
        ASSERT_TRUE(advDataCharaBuildBody(&slots[0], picture));
        ASSERT_TRUE(advDataCharaBuildFace(&slots[0], picture));
        GptTexture* bad = refused == kBadBody ? slots[0].body : slots[0].face;
        ASSERT_TRUE(gptIsTextureFailed(bad));
        Frames(1);
        advDataCharaFinishPicture(&slots[0], picture);
        EXPECT_EQ(picture->pending, 0u);
        EXPECT_EQ(refused == kBadBody ? slots[0].body : slots[0].face, nullptr);
        EXPECT_FALSE(gptIsTextureFailed(bad)) << "released";
        advDataCharaFreePicture(picture);
    }
}

// A face sheet that is no container is kept with no faces: the face step still releases
// the face the slot showed before, so no face of the last picture is drawn on this body.
TEST_F(CharaLoad, ADamagedFaceSheetGivesNoFacesAndReleasesTheOldFace) {
    AdvCharaPicture* before = Start(kAdvCharaLoadTexture, kFaces, 0);
    ASSERT_GE(UntilLoaded(before), 0);
    ASSERT_TRUE(advDataCharaBuildFace(&slots[0], before));
    ASSERT_NE(slots[0].face, nullptr);
    AdvCharaPicture* damaged = Start(kAdvCharaLoadTexture, kBadSheet, 0);
    ASSERT_GE(UntilLoaded(damaged), 0);
    EXPECT_NE(damaged->face.data, nullptr) << "the sheet's copy is kept";
    EXPECT_EQ(damaged->faceCount, 0u);
    ASSERT_TRUE(advDataCharaBuildBody(&slots[0], damaged));
    ASSERT_TRUE(advDataCharaBuildFace(&slots[0], damaged));
    EXPECT_NE(slots[0].body, nullptr);
    EXPECT_EQ(slots[0].face, nullptr);
}

}  // namespace
