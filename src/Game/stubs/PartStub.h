// Stand-in for the part chain until it lands: the first part, the logo part with the
// demo's menu, and the story part that the menu's "Start" runs, so the prologue plays
// in the running game.
#pragma once

#include <cstdint>

// Creates "PartStart" under "gtfWork", the first part of the game; true. Once the
// system data is loaded it ends and creates "PartLogo".
bool partStartStart();
// Creates "PartLogo" under "gtfWork": the rating still "/CESA.tid" of the game
// archive fades in over 0.2 s and stays (the movies and the title come with their
// subsystems); once it has faded in, the demo's character appears over it
// (CharacterDemoStart) beside the demo's menu, whose "Start" begins the story of the
// first start record. True when the task was created.
bool partLogoStart();
// Test hook: the still's fade value while "PartLogo" shows it, else -1.
float StubLogoStillFade();

// Creates "PartStory" under "gtfWork" and starts a new game at the script entry and
// label (AdvGameStart with the glossary words loaded); an id below 0 resumes the loaded
// game instead. Once the novel process ends with exit code 1, 2 or 3 every scene
// manager is reset, the process killed, and the logo part comes back. True when the
// task was created.
bool partStoryStartScript(int32_t scriptEntry, const char* label);
