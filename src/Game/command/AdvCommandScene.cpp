// Scene commands: camera operations (batch code 15), background and animated
// pictures (7), character entry, emotion, pattern, pose and moves (8, 9, 10) and
// screen effects (16). Picture and character names are the novel database's; the
// commands that need an entry look it up through the host, and a name the database
// lacks appends nothing. Layers and effect numbers are only copied here.
#include <algorithm>
#include <cstdint>

#include "Game/AdvHost.h"
#include "Game/AdvProc.h"
#include "Game/command/AdvCommandHandlers.h"
#include "Game/command/AdvCommandItem.h"
#include "Game/scene/AdvEffect.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/LumenreelLoader.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"
#include "platform/base/DebugPrint.h"

using namespace advcmd;

namespace {

// The character table of the database, asked by name, and its field 1 (the word of
// the character's first file slot).
constexpr uint32_t kDbKindCharacter = 5;
constexpr uint32_t kCharacterFileWord = 1;

// Picture operations (code 7, item word 0).
enum : int32_t {
    kPictureFadeIn = 1,
    kPictureFadeOut = 2,
};

// A column move: the screen's width split into p1 equal columns.
constexpr int64_t kScreenWidth = 1920;
constexpr int64_t kScreenCentre = 960;

// Opcode 690's immediate query of an effect's global flag.
constexpr int32_t kEffectQueryFlag = 101;

// The camera item has its code and t0 = text p2 before p0 selects the operation; an
// operation outside the table leaves only those.
constexpr ItemSpec kCameraItem = Item(kBatchCamera).Texts({2});
constexpr SubOpRow kCamera[] = {
    {0, Item(kBatchCamera, {K(1), P(1)})},
    {1, Item(kBatchCamera, {K(2), P(1), P(3), P(4), P(5), P(6), P(7)})},
    {2, Item(kBatchCamera, {K(3), P(1), P(3), P(4), P(5), P(6), P(7)})},
    {3, Item(kBatchCamera, {K(4), P(1), P(3), P(4), P(5), P(6), P(7)})},
    {4, Item(kBatchCamera, {K(5), P(1), P(3), P(4), P(5), P(6), P(7)})},
    {5, Item(kBatchCamera, {K(6), P(1), P(3), P(4), P(5), P(6), P(7), P(8), P(9)})},
    {6, Item(kBatchCamera, {K(7), P(1), P(3), P(4), P(5), P(6), P(7)})},
    {7, Item(kBatchCamera, {K(8), P(1), P(3), P(4), P(5), P(6), P(7)})},
    {8, Item(kBatchCamera, {K(9), P(1), P(3), P(4), P(5), P(6), P(7)})},
    {9, Item(kBatchCamera, {K(10), P(1), P(3), P(4), P(5), P(6), P(7)})},
    {10, Item(kBatchCamera, {K(11), P(1), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10)})},
    {11, Item(kBatchCamera, {K(12), P(1), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10)})},
    {12, Item(kBatchCamera,
              {K(14), P(1), P(3), P(4), P(5), P(6), P(7), P(8)})},  // 13 is never produced
    {13, Item(kBatchCamera, {K(15), P(1), P(3), P(4), P(5)})},
};

constexpr ItemSpec kPictureFadeInItem =
    Item(kBatchPicture, {K(kPictureFadeIn)}).Texts({0}).Page(kBatchPagePicture);

constexpr CommandRow kPictureCommands[] = {
    {601, Item(kBatchPicture, {K(kPictureFadeOut), P(0), P(1)}).Page(kBatchPagePicture)},
};

constexpr SubOpRow kPictureOps[] = {
    {3, Item(kBatchPicture, {K(3), P(1), P(2)})},
    {7, Item(kBatchPicture, {K(7), P(1), P(2), P(3)})},
};

// Text p0, the character's name, is t0 of every character item. The executors'
// emotion operations (code 9): 1 kind, 2 face, 3 animation, 4 position, 5 rotation,
// 6 colour, 7 alpha, 8 scale, 9 priority, 10 fade, 11 face control; moves (code 10)
// name a channel.
constexpr CommandRow kCharaCommands[] = {
    {650, Item(kBatchCharaEntry, {K(0), P(1)}).Texts({0})},
    {651, Item(kBatchCharaEntry, {K(1)}).Texts({0})},
    {653, Item(kBatchCharaEmotion, {K(1), P(1)}).Texts({0})},
    {660, Item(kBatchCharaEmotion, {K(2), P(2)}).Texts({0, 1})},
    {661, Item(kBatchCharaEmotion, {K(3), P(1)}).Texts({0})},
    {670, Item(kBatchCharaEmotion, {K(4), P(1), P(2), P(3)}).Texts({0})},
    {671, Item(kBatchCharaEmotion, {K(5), P(1), P(2), P(3)}).Texts({0})},
    {672, Item(kBatchCharaEmotion, {K(8), P(1)}).Texts({0})},
    {673, Item(kBatchCharaEmotion, {K(6), P(1), P(2), P(3)}).Texts({0})},
    {674, Item(kBatchCharaEmotion, {K(7), P(1)}).Texts({0})},
    {676, Item(kBatchCharaEmotion, {K(9), P(1)}).Texts({0})},
    {677, Item(kBatchCharaEmotion, {K(10), P(1)}).Texts({0})},
    {678, Item(kBatchCharaEmotion, {K(11), P(1), P(2)}).Texts({0})},
    {679, Item(kBatchCharaMove, {P(1), P(2), P(3)}).Texts({0})},
    {680, Item(kBatchCharaMove, {P(1), P(2), P(3), Ms(4), P(5), P(6)})
              .Texts({0})
              .PageWhen(kBatchPageCharaMoveText, {6})},
};

// 652 fills its item only when the database knows the character; 675 computes its x.
constexpr ItemSpec kCharaPattern = Item(kBatchCharaEmotion, {K(0)}).Texts({0, 1});
constexpr ItemSpec kCharaColumnMove = Item(kBatchCharaMove, {K(0), K(0), K(0), Ms(4), P(5), P(6)})
                                          .Texts({0})
                                          .PageWhen(kBatchPageCharaMoveText, {6});

// p1 is the effect number of every effect item; parameters 4 to 7 are not used.
constexpr SubOpRow kEffect[] = {
    {0, Item(kBatchEffect, {K(1), P(1)})},
    {1, Item(kBatchEffect, {K(2), P(1), P(2), P(3)})},
    {10, Item(kBatchEffect, {K(3), P(1)})},
    {11, Item(kBatchEffect, {K(4), P(1)})},
    {21, Item(kBatchEffect, {K(5), P(1)})},
    {31, Item(kBatchEffect, {K(6), P(1)})},
    {102, Item(kBatchEffect, {K(7), P(1), P(2), P(3), P(3)})},
    {201, Item(kBatchEffect, {K(8), P(1), P(2), P(3)})},
    {1001, Item(kBatchEffect, {K(9), P(1), P(2)})},
};

int32_t Clamp32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The picture's database index and kind word (0 background, 1 effect), asked of the
// host by name and kind.
bool FindPicture(const char* name, int32_t kind, int32_t* index, uint32_t* type) {
    AdvHostCallbacks* host = advHostGetCallbacks();
    return host && host->findPicture && name &&
           host->findPicture(name, static_cast<uint32_t>(kind), index, type);
}

// The character of pose p1 (by name, else by alias p0): its file word and its index.
bool FindCharacterOfPose(const char* pose, const char* alias, int32_t* fileWord, int32_t* index) {
    AdvRequestBlock request{};
    request.pointers[0] = nullptr;
    request.pointers[1] = pose;
    request.pointers[2] = alias;
    AdvRequestBlock entry{};
    if (!advHostDbFindByName(kDbKindCharacter, &request, &entry)) return false;
    AdvRequestBlock field{};
    if (!advHostDbQuery(kDbKindCharacter, entry.pointers[0], kCharacterFileWord, nullptr, &field))
        return false;
    *fileWord = field.words[0];
    *index = entry.words[0];
    return true;
}

// The centre of column p2 of p1 equal columns, plus the offset p3, in 64 bits and
// clamped to 32 (960 + p3 without columns).
int32_t ColumnX(Stcm2Vm* vm) {
    const int64_t columns = Param(vm, 1);
    int64_t x = kScreenCentre;
    if (columns >= 1) x = Clamp32((int64_t{Param(vm, 2)} * kScreenWidth + kScreenCentre) / columns);
    return Clamp32(x + Param(vm, 3));
}

// p3 = global flag p2 of effect p1's frame animation, when the running process has
// that effect.
void QueryEffectFlag(Stcm2Vm* vm) {
    const AdvEffectManage* manage = advProcGetEffectManage();
    if (!manage) return;
    const auto* effect = static_cast<const AdvEffectRecord*>(
        advTaskFindChildWork(manage, static_cast<uint32_t>(Param(vm, 1))));
    if (!effect || !GetCommandParamOutput(vm, 3)) return;
    SetCommandParamInt(
        vm, 3, lrlGetGlobalFlag(effect->animation, static_cast<uint32_t>(Param(vm, 2))));
}

}  // namespace

uint32_t stcmFuncCamera(Stcm2Vm* vm) {
    Batch_item* item = AppendItem(vm, kCameraItem);
    if (const ItemSpec* row = FindSubOp(vm, kCamera)) FillItem(item, vm, *row);
    return kScriptResultAdvance;
}

uint32_t stcmFuncBasicPicSetFadeIn(Stcm2Vm* vm) {
    const char* name = Text(vm, 0);
    int32_t index = 0;
    uint32_t type = 0;
    if (!FindPicture(name, Param(vm, 2), &index, &type)) {
        DebugPrint("stcmFuncBasicPicSetFadeIn : not entry ! [%s]\n", name ? name : "");
        return kScriptResultAdvance;
    }
    Batch_item* item = AppendItem(vm, kPictureFadeInItem);
    const int32_t slots[] = {Param(vm, 1), static_cast<int32_t>(type), Param(vm, 2), index,
                             Param(vm, 3)};
    for (uint32_t i = 0; i < std::size(slots); ++i)
        advDataBatchSetItemParam(item, 1 + i, slots[i]);
    return kScriptResultAdvance;
}

uint32_t stcmFuncPictureFadeOut(Stcm2Vm* vm) {
    return RowCommand<kPictureCommands, 601>(vm);
}

uint32_t stcmFuncPicture(Stcm2Vm* vm) {
    AppendSubOp(vm, kPictureOps);
    return kScriptResultAdvance;
}

// clang-format off
uint32_t stcmFuncCharaEntry(Stcm2Vm* vm) { return RowCommand<kCharaCommands, 650>(vm); }
uint32_t stcmFuncCharaExit(Stcm2Vm* vm) { return RowCommand<kCharaCommands, 651>(vm); }
// clang-format on

// Item first: without the character the empty item stays.
uint32_t stcmFuncCharaPattern(Stcm2Vm* vm) {
    Batch_item* item = NewItem(nullptr);
    int32_t fileWord = 0;
    int32_t index = 0;
    if (!FindCharacterOfPose(Text(vm, 1), Text(vm, 0), &fileWord, &index))
        return kScriptResultAdvance;
    FillItem(item, vm, kCharaPattern);
    advDataBatchSetItemParam(item, 1, fileWord);
    advDataBatchSetItemParam(item, 2, index);
    advDataBatchSetItemParam(item, 3, Param(vm, 2));
    return kScriptResultAdvance;
}

// clang-format off
uint32_t stcmFuncCharaKind(Stcm2Vm* vm) { return RowCommand<kCharaCommands, 653>(vm); }
uint32_t stcmFuncCharaFace(Stcm2Vm* vm) { return RowCommand<kCharaCommands, 660>(vm); }
uint32_t stcmFuncCharaAnimation(Stcm2Vm* vm) { return RowCommand<kCharaCommands, 661>(vm); }
uint32_t stcmFuncCharaPosition(Stcm2Vm* vm) { return RowCommand<kCharaCommands, 670>(vm); }
uint32_t stcmFuncCharaRotation(Stcm2Vm* vm) { return RowCommand<kCharaCommands, 671>(vm); }
uint32_t stcmFuncCharaScale(Stcm2Vm* vm) { return RowCommand<kCharaCommands, 672>(vm); }
uint32_t stcmFuncCharaColor(Stcm2Vm* vm) { return RowCommand<kCharaCommands, 673>(vm); }
uint32_t stcmFuncCharaAlpha(Stcm2Vm* vm) { return RowCommand<kCharaCommands, 674>(vm); }
// clang-format on

uint32_t stcmFuncCharaColumnMove(Stcm2Vm* vm) {
    advDataBatchSetItemParam(AppendItem(vm, kCharaColumnMove), 2, ColumnX(vm));
    return kScriptResultAdvance;
}

// clang-format off
uint32_t stcmFuncCharaPriority(Stcm2Vm* vm) { return RowCommand<kCharaCommands, 676>(vm); }
uint32_t stcmFuncCharaFade(Stcm2Vm* vm) { return RowCommand<kCharaCommands, 677>(vm); }
uint32_t stcmFuncCharaFaceControl(Stcm2Vm* vm) { return RowCommand<kCharaCommands, 678>(vm); }
uint32_t stcmFuncCharaChannel(Stcm2Vm* vm) { return RowCommand<kCharaCommands, 679>(vm); }
uint32_t stcmFuncCharaMove(Stcm2Vm* vm) { return RowCommand<kCharaCommands, 680>(vm); }
// clang-format on

uint32_t stcmFuncEffect(Stcm2Vm* vm) {
    AppendItemFirst(vm, nullptr, kEffect);
    if (Param(vm, 0) == kEffectQueryFlag) QueryEffectFlag(vm);
    return kScriptResultAdvance;
}
