// Stand-in for the story flow parts until they land: the successors the title starts.
// New game runs the first start record's story at once (name entry and character
// select come with their parts); the story part ends back at the title's menu.
#pragma once

#include <cstdint>

// Creates "PartStory" under "gtfWork" and starts a new game at the script entry and
// label (AdvGameStart with the glossary words loaded); an id below 0 resumes the loaded
// game instead. Once the novel process ends with exit code 1, 2 or 3 every scene
// manager is reset, the process killed, and the title comes back with its menu
// (argument 1). True when the task was created.
bool partStoryStartScript(int32_t scriptEntry, const char* label);
// Creates "PartStory" and resumes the loaded game; true when the task was created.
bool partStoryResume();

// The title's successors. Name entry stands in by starting the story of start record
// 0; the record, extras and dictionary parts go straight back to the title with their
// argument (3, 5, 9). Each answers true when its task was created.
bool partNameEntryStart();
bool partRecordStart();
bool partExtraStart();
bool partDictionaryStart();
