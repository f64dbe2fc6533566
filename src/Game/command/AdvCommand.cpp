/*
 * Connects script opcodes to their handlers when a VM is set up. RegisterGameCommands passes the
 * base opcode to RegisterAdvCommands, which walks a constant table and adds a text tag, and then
 * registers a few opcodes that lie outside the table. Nothing is kept here: the VM and the shared
 * text system hold the result.
 */
#include "Game/command/AdvCommand.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "Game/AdvDatabase.h"
#include "Game/command/AdvCommandHandlers.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"
#include "SystemLayer/highend/zel/text/TextObject.h"

namespace {

// A handler and its opcode's offset from the base.
struct AdvCommandEntry {
    // With the base 500, offset 50 becomes opcode 550. Some handlers look up their item rows by
    // the full number, such as 501, so another base moves the opcode but not the row.
    uint32_t offset;
    ScriptCommandFn handler;
};

// Offsets without a row get no handler from here. The highest, 266, gives opcode 766, below the
// separately registered 810.
constexpr AdvCommandEntry kAdvCommands[] = {
    // Page flow, scene flow, system requests, variables and texts.
    {0, stcmFuncBatch},
    {1, stcmFuncProcWait},
    {2, stcmFuncSystem},
    {10, stcmFuncGameEnd},
    {11, stcmFuncNextScript},
    {12, stcmFuncNextThread},
    {13, stcmFuncEndScript},
    {20, stcmFuncFlag},
    {21, stcmFuncSaveInfo},
    {22, stcmFuncUnlock},
    {23, stcmFuncRestrict},
    {24, stcmFuncScreenMode},
    {25, stcmFuncTextTrim},
    // Name entry, choice lists, interface requests and message windows.
    {30, stcmFuncNameEntry},
    {31, stcmFuncSelect},
    {35, stcmFuncUiRequest},
    {50, stcmFuncMessage},
    // Camera, pictures, characters and screen effects.
    {90, stcmFuncCamera},
    {100, stcmFuncBasicPicSetFadeIn},
    {101, stcmFuncPictureFadeOut},
    {102, stcmFuncPicture},
    {150, stcmFuncCharaEntry},
    {151, stcmFuncCharaExit},
    {152, stcmFuncCharaPattern},
    {153, stcmFuncCharaKind},
    {160, stcmFuncCharaFace},
    {161, stcmFuncCharaAnimation},
    {170, stcmFuncCharaPosition},
    {171, stcmFuncCharaRotation},
    {172, stcmFuncCharaScale},
    {173, stcmFuncCharaColor},
    {174, stcmFuncCharaAlpha},
    {175, stcmFuncCharaColumnMove},
    {176, stcmFuncCharaPriority},
    {177, stcmFuncCharaFade},
    {178, stcmFuncCharaFaceControl},
    {179, stcmFuncCharaChannel},
    {180, stcmFuncCharaMove},
    {190, stcmFuncEffect},
    // Music, sound effects, movies and blackout layers.
    {200, stcmFuncBgmPlay},
    {201, stcmFuncBgmStop},
    {202, stcmFuncBgm2Play},
    {203, stcmFuncBgm2Stop},
    {210, stcmFuncSePlay},
    {211, stcmFuncSeStop},
    {220, stcmFuncLoopSePlay},
    {221, stcmFuncLoopSeStop},
    {231, stcmFuncMovie},
    {250, stcmFuncBlackoutReset},
    {251, stcmFuncBlackoutIn},
    {252, stcmFuncBlackoutOut},
    {260, stcmFuncBlackoutShape},
    {261, stcmFuncBlackoutColor},
    {262, stcmFuncBlackoutAlpha},
    {263, stcmFuncBlackoutTile},
    {264, stcmFuncBlackoutTile},
    {265, stcmFuncBlackoutTiming},
    {266, stcmFuncBlackoutFlags},
};
// Catches a row lost or added by accident, but not a repeated offset: the slot keeps its first
// handler, so the later row would have no effect.
static_assert(std::size(kAdvCommands) == 58);

// "test[n]": nothing in the game reads the value; the tag only has to be known.
const char* TestTag(const char* text, int32_t* value) {
    // strtol leaves end after the digits, or at text itself with the value 0 when there are none,
    // so end is never null below.
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (value) *value = static_cast<int32_t>(number);
    // "12]abc" stores 12 and goes on at "abc". Anything between number and bracket is skipped;
    // without a bracket the rest of the text is consumed.
    const char* close = std::strchr(end, ']');
    return close ? close + 1 : end + std::strlen(end);
}

}  // namespace

void RegisterAdvCommands(Stcm2Vm* vm, uint32_t base) {
    if (!vm) return;
    for (const AdvCommandEntry& entry : kAdvCommands)
        RegisterScriptCommand(vm, base + entry.offset, entry.handler);
    TextRegisterTag(GetSharedTextSystem(), "test[", TestTag);
}

void RegisterGameCommands(Stcm2Vm* vm) {
    RegisterAdvCommands(vm, kAdvCommandBase);
    // RegisterAdvCommands checks for null by itself; this test covers the registrations below.
    if (!vm) return;
    RegisterScriptCommand(vm, kAdvCommandNop, stcmFuncNop);
    RegisterScriptCommand(vm, kAdvDbCommand, advDbCommand);
    RegisterScriptCommand(vm, kAdvCommandChapter, stcmFuncChapter);
}
