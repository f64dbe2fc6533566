// Sound, movie and blackout commands: the page's music, sound effects and looping
// effects (batch code 12), its movie (17) and its blackout layers, the full-screen
// wipes and fades (11). Sound ids, channels, volumes and layer numbers are only
// copied here; their executors bound them.
#include "Game/command/AdvCommandHandlers.h"
#include "Game/command/AdvCommandItem.h"

using namespace advcmd;

namespace {

// Sound operations (item word 0).
enum : int32_t {
    kBgmPlay = 0,
    kBgmStop = 1,
    kBgm2Play = 2,
    kBgm2Stop = 3,
    kSePlay = 4,
    kSeStop = 5,
    kLoopSePlay = 6,
    kLoopSeStop = 7,
};

// Blackout operations (item word 1; word 0 is the layer). Operation 6 (a grid by
// columns and rows) is the executor's, and no command produces it.
enum : int32_t {
    kBlackoutReset = 0,
    kBlackoutStart = 1,  // word 2: 0 fade in, 1 fade out
    kBlackoutShape = 2,
    kBlackoutColor = 3,
    kBlackoutAlpha = 4,
    kBlackoutTileSize = 5,
    kBlackoutTiming = 7,
    kBlackoutFlags = 8,
};

// Page flag 64 marks the page's sound where a time and a flag are both given.
constexpr CommandRow kSoundCommands[] = {
    {700, Item(kBatchSound, {K(kBgmPlay), P(0), P(1), P(2)}).PageWhen(kBatchPageSound, {2, 1})},
    {701, Item(kBatchSound, {K(kBgmStop), K(0), P(0), P(1)}).PageWhen(kBatchPageSound, {1, 0})},
    {702, Item(kBatchSound, {K(kBgm2Play), P(0), P(1), P(2)}).PageWhen(kBatchPageSound, {2, 1})},
    {703, Item(kBatchSound, {K(kBgm2Stop), K(0), P(0), P(1)}).PageWhen(kBatchPageSound, {1}, 0)},
    {710, Item(kBatchSound, {K(kSePlay), P(0), P(1), P(2)}).PageWhen(kBatchPageSound, {2, 1})},
    {711, Item(kBatchSound, {K(kSeStop), K(0), P(0), P(1)}).PageWhen(kBatchPageSound, {1, 0})},
    {720,
     Item(kBatchSound, {K(kLoopSePlay), P(0), P(1), P(2), P(3)}).PageWhen(kBatchPageSound, {3, 2})},
    {721, Item(kBatchSound, {K(kLoopSeStop), P(0), P(1), P(2)}).PageWhen(kBatchPageSound, {2, 1})},
};

constexpr CommandRow kBlackoutCommands[] = {
    {750, Item(kBatchBlackout, {P(0), K(kBlackoutReset)})},
    {751, Item(kBatchBlackout, {P(0), K(kBlackoutStart), K(0)}).Page(kBatchPageBlackout)},
    {752, Item(kBatchBlackout, {P(0), K(kBlackoutStart), K(1)}).Page(kBatchPageBlackout)},
    {760, Item(kBatchBlackout, {P(0), K(kBlackoutShape), P(1), P(2)})},
    {761, Item(kBatchBlackout, {P(0), K(kBlackoutColor), P(1), P(2), P(3), P(4), P(5), P(6)})},
    {762, Item(kBatchBlackout, {P(0), K(kBlackoutAlpha), P(1), P(2)})},
    {763, Item(kBatchBlackout, {P(0), K(kBlackoutTileSize), P(1), P(2)})},
    {765, Item(kBatchBlackout, {P(0), K(kBlackoutTiming), Ms(1), P(2), P(3)})},
    {766, Item(kBatchBlackout, {P(0), K(kBlackoutFlags), P(1)})},
};

// Item first: a movie command other than 1 leaves an empty item.
constexpr SubOpRow kMovie[] = {
    {1, Item(kBatchMovie, {K(1)}).Texts({1})},
};

}  // namespace

// clang-format off
uint32_t stcmFuncBgmPlay(Stcm2Vm* vm) { return RowCommand<kSoundCommands, 700>(vm); }
uint32_t stcmFuncBgmStop(Stcm2Vm* vm) { return RowCommand<kSoundCommands, 701>(vm); }
uint32_t stcmFuncBgm2Play(Stcm2Vm* vm) { return RowCommand<kSoundCommands, 702>(vm); }
uint32_t stcmFuncBgm2Stop(Stcm2Vm* vm) { return RowCommand<kSoundCommands, 703>(vm); }
uint32_t stcmFuncSePlay(Stcm2Vm* vm) { return RowCommand<kSoundCommands, 710>(vm); }
uint32_t stcmFuncSeStop(Stcm2Vm* vm) { return RowCommand<kSoundCommands, 711>(vm); }
uint32_t stcmFuncLoopSePlay(Stcm2Vm* vm) { return RowCommand<kSoundCommands, 720>(vm); }
uint32_t stcmFuncLoopSeStop(Stcm2Vm* vm) { return RowCommand<kSoundCommands, 721>(vm); }
// clang-format on

uint32_t stcmFuncMovie(Stcm2Vm* vm) {
    AppendItemFirst(vm, nullptr, kMovie);
    return kScriptResultAdvance;
}

// clang-format off
uint32_t stcmFuncBlackoutReset(Stcm2Vm* vm) { return RowCommand<kBlackoutCommands, 750>(vm); }
uint32_t stcmFuncBlackoutIn(Stcm2Vm* vm) { return RowCommand<kBlackoutCommands, 751>(vm); }
uint32_t stcmFuncBlackoutOut(Stcm2Vm* vm) { return RowCommand<kBlackoutCommands, 752>(vm); }
uint32_t stcmFuncBlackoutShape(Stcm2Vm* vm) { return RowCommand<kBlackoutCommands, 760>(vm); }
uint32_t stcmFuncBlackoutColor(Stcm2Vm* vm) { return RowCommand<kBlackoutCommands, 761>(vm); }
uint32_t stcmFuncBlackoutAlpha(Stcm2Vm* vm) { return RowCommand<kBlackoutCommands, 762>(vm); }
// 763 and 764 share this handler.
uint32_t stcmFuncBlackoutTile(Stcm2Vm* vm) { return RowCommand<kBlackoutCommands, 763>(vm); }
uint32_t stcmFuncBlackoutTiming(Stcm2Vm* vm) { return RowCommand<kBlackoutCommands, 765>(vm); }
uint32_t stcmFuncBlackoutFlags(Stcm2Vm* vm) { return RowCommand<kBlackoutCommands, 766>(vm); }
// clang-format on
