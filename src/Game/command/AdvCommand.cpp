#include "Game/command/AdvCommand.h"

#include <cstdlib>
#include <iterator>
#include <cstring>

#include "ApplicationLayer/Win32/stubs/TextObjectStub.h"
#include "Game/AdvDatabase.h"
#include "Game/command/AdvCommandHandlers.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"

namespace {

// A handler and its opcode's offset from the base. A null handler is a command of a
// family still to be built: it registers nothing, and the VM ends a thread that meets
// it.
struct AdvCommandEntry {
    uint32_t offset;
    ScriptCommandFn handler;
};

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
    {30, nullptr},
    {31, nullptr},
    {35, nullptr},
    {50, nullptr},
    // Camera, pictures, characters and screen effects.
    {90, nullptr},
    {100, nullptr},
    {101, nullptr},
    {102, nullptr},
    {150, nullptr},
    {151, nullptr},
    {152, nullptr},
    {153, nullptr},
    {160, nullptr},
    {161, nullptr},
    {170, nullptr},
    {171, nullptr},
    {172, nullptr},
    {173, nullptr},
    {174, nullptr},
    {175, nullptr},
    {176, nullptr},
    {177, nullptr},
    {178, nullptr},
    {179, nullptr},
    {180, nullptr},
    {190, nullptr},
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
static_assert(std::size(kAdvCommands) == 58);

// "test[n]": nothing in the game reads the value; the tag only has to be known.
const char* TestTag(const char* text, int32_t* value) {
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (value) *value = static_cast<int32_t>(number);
    const char* close = std::strchr(end, ']');
    return close ? close + 1 : end + std::strlen(end);
}

}  // namespace

void RegisterAdvCommands(Stcm2Vm* vm, uint32_t base) {
    if (!vm) return;
    for (const AdvCommandEntry& entry : kAdvCommands)
        if (entry.handler) RegisterScriptCommand(vm, base + entry.offset, entry.handler);
    TextRegisterTag(GetSharedTextSystem(), "test[", TestTag);
}

void RegisterGameCommands(Stcm2Vm* vm) {
    RegisterAdvCommands(vm, kAdvCommandBase);
    if (!vm) return;
    RegisterScriptCommand(vm, kAdvCommandNop, stcmFuncNop);
    RegisterScriptCommand(vm, kAdvDbCommand, advDbCommand);
    RegisterScriptCommand(vm, kAdvCommandChapter, stcmFuncChapter);
}
