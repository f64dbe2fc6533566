// The screens' services that the layers below the game call: the string lists
// (loaded by the database core at its creation, read by the save layer and its
// dialogs) and the movie table (read by the utility movie). The modules behind them
// live in the game layer, which these layers cannot link, so the game installs one
// table of them at start-up, before it creates the database core, the way it
// installs the save images. Until a table is installed every text answers "" and
// the lists do not load.
#pragma once

#include <cstdint>

struct ScreenServices {
    // Loads the seven string lists, once.
    void (*strListLoad)();
    // Text n of the system and the option lists in the current language; never null.
    const char* (*strSystemGet)(int32_t n);
    const char* (*strOptionGet)(int32_t n);
    // The movie table's record with that name, or null; the record's movie file name
    // ("" for a null record or no name).
    const void* (*dbEntryMovieFind)(const char* name);
    const char* (*dbGetString4)(const void* record);
};

// Installs the table (kept by pointer; it must outlive its use). Null removes it.
void ScreenServicesInstall(const ScreenServices* services);
const ScreenServices* ScreenServicesGet();

// The calls of the layers below the game, through the installed table. A missing
// table or entry loads nothing, answers "" for a text and null for a record.
void ScrStrListLoad();
const char* ScrStrSystemGet(int32_t n);
const char* ScrStrOptionGet(int32_t n);
const void* ScrDbEntryMovieFind(const char* name);
const char* ScrDbGetString4(const void* record);
