// The screens' services that the layers below the game call: the string lists
// (loaded by the database core at its creation, read by the save layer and its
// dialogs), the movie table (read by the utility movie) and the message dialogs (the
// save layer's boot messages and its list dialog's detail box). The modules behind them
// live in the game layer, which these layers cannot link, so the game installs one
// table of them at start-up, before it creates the database core, the way it
// installs the save images. Until a table is installed every text answers "" and
// the lists do not load.
#pragma once

#include <cstddef>
#include <cstdint>

struct WindowRecord;

// The parameter block of the message dialogs: ten 32-bit words, in this order.
struct SimpleParam {
    int32_t frame;         // word 0: 1 draws the dialog frame around the text
    float dimRed;          // words 1 to 3: the colour of the screen dim
    float dimGreen;
    float dimBlue;
    float dimAlpha;        // word 4: 0 draws no dim
    float fadeIn;          // word 5: seconds
    float fadeOut;         // word 6: seconds
    uint32_t closeMask;    // word 7: pad buttons that close it; 0 none
    int32_t touchClose;    // word 8: non-zero (low byte) lets a tap on the box close it
    float timeout;         // word 9: seconds; above 0 arms the time-out
};
static_assert(sizeof(SimpleParam) == 10 * 4);
static_assert(offsetof(SimpleParam, fadeIn) == 5 * 4 && offsetof(SimpleParam, timeout) == 9 * 4);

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
    // The centred message dialog ("uiSimpleWnd") and its save-version form over the
    // text with the block (null: the dialog's defaults); the window or null.
    WindowRecord* (*simpleOpenWindow)(const char* text, const SimpleParam* param);
    WindowRecord* (*simpleSaveVerOpenWindow)(const char* text, const SimpleParam* param);
};

// Installs the table (kept by pointer; it must outlive its use). Null removes it.
void ScreenServicesInstall(const ScreenServices* services);
const ScreenServices* ScreenServicesGet();

// The calls of the layers below the game, through the installed table. A missing
// table or entry loads nothing, answers "" for a text and null for a record or a
// window.
void ScrStrListLoad();
const char* ScrStrSystemGet(int32_t n);
const char* ScrStrOptionGet(int32_t n);
const void* ScrDbEntryMovieFind(const char* name);
const char* ScrDbGetString4(const void* record);
// Null without a table or entry.
WindowRecord* ScrSimpleOpenWindow(const char* text, const SimpleParam* param);
WindowRecord* ScrSimpleSaveVerOpenWindow(const char* text, const SimpleParam* param);
