// The screens' services, through one table: the string lists (loaded by the database
// core at its creation, read by the save layer and its dialogs), the movie table (read
// by the utility movie), the message dialogs (the save layer's boot messages and its
// list dialog's detail box) and the yes/no dialog (the save layer's boot questions and
// its list dialog's overwrite question). The modules behind them live in the game
// layer, which the engine below it cannot link, so the game installs the table at
// start-up, before it creates the database core. The save layer above the game reads
// them through the same table, so that its tests can stand numbered texts in for them.
// Until a table is installed every text answers "" and the lists do not load.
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

// The parameter block of the yes/no dialog: 25 32-bit words by number. Words 0 to 13
// are the message's text parameters; 14 keeps the placement; 15 the initial answer
// (1 first button, -1 second, else no cursor); 16 the cancel answer (0: cancel does
// nothing); 17 to 20 the dim colour and alpha (floats); 21 the cursor sound (low
// half) and the decide sound (high half), 22 the cancel sound (low half), signed
// 16-bit ids, negative for none; 23 and 24 the fade-in and fade-out in seconds
// (floats).
constexpr int kConfParamWords = 25;
struct ConfParam {
    uint32_t word[kConfParamWords];
};
static_assert(sizeof(ConfParam) == 25 * 4);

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
    // The yes/no dialog's window forms: words 0 to 13 of the block for the running
    // language; the low form ("uiConfWnd" at 0.78 of the screen's height) with
    // labels, and once into a slot; the half-size form once into a slot; the answer
    // of a window polled this frame (0 while it is open or fading out); the same for
    // an owner that waits on its question, where a window that could not be made or
    // is gone answers -1, no.
    void (*confTextParam)(ConfParam* param);
    WindowRecord* (*confOpenWindowLow)(const char* message, const ConfParam* param,
                                       const char* first, const char* second);
    void (*confOpenWindowLowOnce)(WindowRecord** slot, const char* message,
                                  const ConfParam* param);
    void (*confOpenWindowAltOnce)(WindowRecord** slot, const char* message,
                                  const ConfParam* param);
    int32_t (*confGetResult)(WindowRecord* window);
    int32_t (*confPollAnswer)(WindowRecord* window);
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
// Without a table or entry: the text words stay, no window opens (a slot stays 0)
// and the answer is 0.
void ScrConfTextParam(ConfParam* param);
WindowRecord* ScrConfOpenWindowLow(const char* message, const ConfParam* param, const char* first,
                                   const char* second);
void ScrConfOpenWindowLowOnce(WindowRecord** slot, const char* message, const ConfParam* param);
void ScrConfOpenWindowAltOnce(WindowRecord** slot, const char* message, const ConfParam* param);
int32_t ScrConfGetResult(WindowRecord* window);
// For a wait on the answer: -1 (no) for a window that does not exist, and without a
// table or entry, where no window can have been made; so the wait always ends.
int32_t ScrConfPollAnswer(WindowRecord* window);
