// The status screen of the in-game menu: the character whose route is played (the
// feeling record of "play_chara") over a background chosen by the first affection
// gauge's level, with the levels of both gauges and the character's name plate, until
// the player cancels. It fades through black on the way in and out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/Easing.h"

struct GptTexture;
struct Task;

struct AdvUiStatusWork {
    Task* drawScreen;  // "taskAdvUiStatusDrawScreen"
    Task* drawFront;   // "taskAdvUiStatusDraw"
    GptTexture* character;
    GptTexture* rank;
    GptTexture* parts;
    uint32_t step;  // 0..4
    EaseCurve fade;
    float fadeValue;
    uint32_t fadeColour;  // 0: black
};

// Creates "AdvUiStatus" under the parent (the default parent for null) with the kind;
// its screen draw task gets the priority. The task, or null.
Task* AdvUiStatus(Task* parent, uint32_t kind, int32_t priority);
AdvUiStatusWork* advUiStatusGetWork(Task* task);
// The character picture's path for the feeling record and the played character:
// "/FEELING/FEELING_CHARA/%02d%02d%02d.tid" of the character, the shown value + 1 and
// the second gauge's level + 1. False (no picture) for a negative number.
bool advUiStatusCharaPath(char* path, size_t size, const void* feeling, int32_t playChara);
