// The parts of the game's road outside the title: name entry, character select, the
// story, and the record, extras and dictionary screens. Each is a task under the work
// root that starts its screen as its child, waits for it, creates its successor and
// ends. Main thread only.
//
//   name entry  -> back: title (menu at once); confirmed: character select
//   chara select -> confirmed: story at the character's start script; left: name entry
//   story       -> the novel process ends (exit code 1..3): title (menu at once)
//   record      -> a chapter started: that story; otherwise title (cursor on record)
//   extras      -> title (cursor on extras)
//   dictionary  -> system data saved, then title (cursor on dictionary)
#pragma once

#include <cstdint>

struct Task;

// The played bytes of the start characters in the system extra area.
constexpr uint32_t kPlayedByte = 70912;
constexpr uint32_t kStartCharacters = 12;

// Each creates its part under the work root; true when the task was created.
bool partNameEntryStart();
bool partCharaSelectStart();
bool partRecordStart();
bool partExtraStart();
bool partDictionaryStart();
// "PartStory": an id below 0 resumes the loaded game, otherwise a new game starts at
// the script entry and label (with the glossary words seen loaded). True when the task
// was created; a novel process that cannot start ends the part back at the title.
bool partStoryStartScript(int32_t scriptEntry, const char* label);
bool partStoryResume();

// Marks start character `id` as played (ids 0..11 only) and awards its group's
// achievement when every character of the group has been played.
void partCharaSelectMarkPlayed(uint32_t id);
