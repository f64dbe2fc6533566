// The start parameters of the novel engine: the sizes of the two save images, the
// counts of the script variables and of the read-text table, and the two character
// pools. The game fills them once at start-up; every size the engine allocates is
// computed from them, never read back from a loaded file.
#pragma once

#include <cstdint>

// The last six bytes of the parameters, also the work record of the engine task: the
// sizes of the character picture pool and the character pool, the mouth option that
// seeds the character root, and the face pass option.
struct AdvEngineWork {
    uint16_t pictureCount;
    uint16_t charaCount;
    uint8_t mouthOption;
    uint8_t facePassOption;
};

struct AdvEngineInitParams {
    uint32_t systemExtraSize;
    uint32_t gameExtraSize;
    uint32_t systemTailSize;
    uint32_t systemSwitchCount;
    uint32_t systemParamCount;
    uint32_t gameSwitchCount;
    uint32_t gameParamCount;
    uint32_t readEntryCount;
    AdvEngineWork pools;
};

// This game's values.
constexpr AdvEngineInitParams kAdvGameInitParams{71952, 1536, 1024,  64,           1024,
                                                 256,   400,  10000, {10, 8, 2, 1}};
