// The handlers of the game's commands, one for each row of the registration table
// (the opcode each serves with the base at 500). Internal to the command set.
#pragma once

#include <cstdint>

struct Stcm2Vm;

// Page flow, scene flow, system requests, variables and texts.
uint32_t stcmFuncBatch(Stcm2Vm* vm);       // 500
uint32_t stcmFuncProcWait(Stcm2Vm* vm);    // 501
uint32_t stcmFuncSystem(Stcm2Vm* vm);      // 502
uint32_t stcmFuncGameEnd(Stcm2Vm* vm);     // 510
uint32_t stcmFuncNextScript(Stcm2Vm* vm);  // 511
uint32_t stcmFuncNextThread(Stcm2Vm* vm);  // 512
uint32_t stcmFuncEndScript(Stcm2Vm* vm);   // 513
uint32_t stcmFuncFlag(Stcm2Vm* vm);        // 520
uint32_t stcmFuncSaveInfo(Stcm2Vm* vm);    // 521
uint32_t stcmFuncUnlock(Stcm2Vm* vm);      // 522
uint32_t stcmFuncRestrict(Stcm2Vm* vm);    // 523
uint32_t stcmFuncScreenMode(Stcm2Vm* vm);  // 524
uint32_t stcmFuncTextTrim(Stcm2Vm* vm);    // 525
uint32_t stcmFuncNop(Stcm2Vm* vm);         // 810
uint32_t stcmFuncChapter(Stcm2Vm* vm);     // 900

// Music, sound effects, movies and blackout layers.
uint32_t stcmFuncBgmPlay(Stcm2Vm* vm);         // 700
uint32_t stcmFuncBgmStop(Stcm2Vm* vm);         // 701
uint32_t stcmFuncBgm2Play(Stcm2Vm* vm);        // 702
uint32_t stcmFuncBgm2Stop(Stcm2Vm* vm);        // 703
uint32_t stcmFuncSePlay(Stcm2Vm* vm);          // 710
uint32_t stcmFuncSeStop(Stcm2Vm* vm);          // 711
uint32_t stcmFuncLoopSePlay(Stcm2Vm* vm);      // 720
uint32_t stcmFuncLoopSeStop(Stcm2Vm* vm);      // 721
uint32_t stcmFuncMovie(Stcm2Vm* vm);           // 731
uint32_t stcmFuncBlackoutReset(Stcm2Vm* vm);   // 750
uint32_t stcmFuncBlackoutIn(Stcm2Vm* vm);      // 751
uint32_t stcmFuncBlackoutOut(Stcm2Vm* vm);     // 752
uint32_t stcmFuncBlackoutShape(Stcm2Vm* vm);   // 760
uint32_t stcmFuncBlackoutColor(Stcm2Vm* vm);   // 761
uint32_t stcmFuncBlackoutAlpha(Stcm2Vm* vm);   // 762
uint32_t stcmFuncBlackoutTile(Stcm2Vm* vm);    // 763 and 764
uint32_t stcmFuncBlackoutTiming(Stcm2Vm* vm);  // 765
uint32_t stcmFuncBlackoutFlags(Stcm2Vm* vm);   // 766
