// The handlers of the game's commands, one for each row of the registration table
// (the opcode each serves with the base at 500). Internal to the command set.
#pragma once

#include <cstdint>

// Declares the script command handlers, which share one signature so that a table can hold them by
// opcode. The interface, message, camera, picture, character and effect handlers read the running
// action's parameters through vm, append at most one item to the current batch and return
// kScriptResultAdvance even when a lookup fails.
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

// Name entry, choice lists, interface requests and message windows.
uint32_t stcmFuncNameEntry(Stcm2Vm* vm);  // 530
uint32_t stcmFuncSelect(Stcm2Vm* vm);     // 531
// With p0 at 50002 the host is asked at once and p2 receives the answer, with no item appended.
// Any other p0 without a row also appends nothing, unlike 531 and 550.
uint32_t stcmFuncUiRequest(Stcm2Vm* vm);  // 535
// For p0 of 31 with p3 below 400, the language's offset is added to p2: in English, p2 = 100 and
// p3 = 399 store 170, while p3 = 400 keeps 100.
uint32_t stcmFuncMessage(Stcm2Vm* vm);    // 550

// Camera, pictures, characters and screen effects.
uint32_t stcmFuncCamera(Stcm2Vm* vm);             // 590
// The picture is looked up by name p0 and kind p2 before the item is made, so an unknown name
// leaves the page untouched.
uint32_t stcmFuncBasicPicSetFadeIn(Stcm2Vm* vm);  // 600
uint32_t stcmFuncPictureFadeOut(Stcm2Vm* vm);     // 601
uint32_t stcmFuncPicture(Stcm2Vm* vm);            // 602
uint32_t stcmFuncCharaEntry(Stcm2Vm* vm);         // 650
uint32_t stcmFuncCharaExit(Stcm2Vm* vm);          // 651
// Here the item comes before the lookup, so an unknown character leaves an item with code 0.
uint32_t stcmFuncCharaPattern(Stcm2Vm* vm);       // 652
uint32_t stcmFuncCharaKind(Stcm2Vm* vm);          // 653
uint32_t stcmFuncCharaFace(Stcm2Vm* vm);          // 660
uint32_t stcmFuncCharaAnimation(Stcm2Vm* vm);     // 661
uint32_t stcmFuncCharaPosition(Stcm2Vm* vm);      // 670
uint32_t stcmFuncCharaRotation(Stcm2Vm* vm);      // 671
uint32_t stcmFuncCharaScale(Stcm2Vm* vm);         // 672
uint32_t stcmFuncCharaColor(Stcm2Vm* vm);         // 673
uint32_t stcmFuncCharaAlpha(Stcm2Vm* vm);         // 674
// With p1 = 4, p2 = 1 and p3 = 10, x is (1920 + 960) / 4 + 10 = 730.
uint32_t stcmFuncCharaColumnMove(Stcm2Vm* vm);    // 675
uint32_t stcmFuncCharaPriority(Stcm2Vm* vm);      // 676
uint32_t stcmFuncCharaFade(Stcm2Vm* vm);          // 677
uint32_t stcmFuncCharaFaceControl(Stcm2Vm* vm);   // 678
uint32_t stcmFuncCharaChannel(Stcm2Vm* vm);       // 679
uint32_t stcmFuncCharaMove(Stcm2Vm* vm);          // 680
// p0 of 101 has no row, so the flag query leaves an empty item as well as writing p3.
uint32_t stcmFuncEffect(Stcm2Vm* vm);             // 690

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
