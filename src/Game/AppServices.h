// What the game asks of the application above it: the save layer's tasks and queries
// (ApplicationLayer/Win32/SaveLayer.cpp), the save images the layer reads, and the end
// of the run. The game cannot link the application, so the application installs one
// table of these at start-up (AppRegisterServices, the first step of AppStartup; tests
// that run game code without WinMain install the save layer's part through
// tests/support/SaveServices.h). Until a table is installed, and for an entry the
// table leaves null, each call does nothing and answers as it does for a null task.
#pragma once

#include <cstddef>
#include <cstdint>

struct Task;

// The texts the game gives a save; each keeps one byte for its terminator.
constexpr size_t kSaveTitleSize = 128;
constexpr size_t kSaveDetailSize = 512;
constexpr size_t kSaveThirdSize = 64;
struct SaveText {
    char title[kSaveTitleSize];
    char detail[kSaveDetailSize];
    char third[kSaveThirdSize];
};
static_assert(sizeof(SaveText) == 704);

// The novel engine's save images as the save layer sees them. The game installs them
// when its engine comes up (SlSetSaveImages); until then the layer has no image, and a
// load or save of one does nothing.
struct SlSaveImages {
    // The image and its size, null without one.
    uint8_t* (*gameData)(uint32_t* size);
    uint8_t* (*systemData)(uint32_t* size);
    // Take a loaded file into the image; false, the image unchanged, when it is not
    // one of the image's layout.
    bool (*acceptGameData)(const void* bytes, size_t size);
    bool (*acceptSystemData)(const void* bytes, size_t size);
    // Configuration bytes of the system image, 0..100: music, sound effects, movie.
    uint32_t (*bgmVolume)();
    uint32_t (*seVolume)();
    uint32_t (*movieVolume)();
};

struct AppServices {
    void (*setSaveImages)(const SlSaveImages* images);
    Task* (*gameDataLoad)(Task* parent, int32_t kind);
    Task* (*gameDataSave)(Task* parent, int32_t kind, const SaveText* text);
    bool (*gameDataIsBusy)(Task* task);
    int32_t (*gameDataGetResult)(Task* task);
    uint8_t (*gameDataGetFlag)(Task* task);
    Task* (*systemDataLoad)(Task* parent, int32_t kind);
    Task* (*systemDataSave)(Task* parent, int32_t kind);
    bool (*systemDataIsBusy)(Task* task);
    int32_t (*systemDataGetResult)(Task* task);
    void (*systemDataWrite)();
    bool (*loadNewestGameData)();
    void (*requestExit)(int code);
};

// Installs the table (kept by pointer; it must outlive its use). Null removes it.
void AppServicesInstall(const AppServices* services);
const AppServices* AppServicesGet();

// The calls, under the save layer's names.

// Null removes the images.
void SlSetSaveImages(const SlSaveImages* images);

// The game-data tasks. The second argument is both the task's kind and its priority; a
// null parent puts the task at the root. Without the service no task starts (null).
Task* SlGameDataLoad(Task* parent, int32_t kind);
// The title gets one blank appended; with language 1 every '@' of the detail
// becomes '"'.
Task* SlGameDataSave(Task* parent, int32_t kind, const SaveText* text);
// True until the task has finished (false for a null task).
bool SlGameDataIsBusy(Task* task);
// 0 while running; load: 1 nothing chosen, 2 failed, 3 loaded; save: 1 done (also when
// cancelled), 2 failed; 1 for a null task. A save that was not written first shows the
// layer's failure message (and says so on standard error); its result follows.
int32_t SlGameDataGetResult(Task* task);
uint8_t SlGameDataGetFlag(Task* task);

// The system-data tasks: the boot sequence and the later save. The save waits for its
// write: written, it shows "saved" (system text 29); not written, it shows the layer's
// failure message instead (and says so on standard error), the files keeping their old
// bytes. Either message stays a second at least before the task ends.
Task* SlSystemDataLoad(Task* parent, int32_t kind);
Task* SlSystemDataSave(Task* parent, int32_t kind);
// True until the task has reached its final state (false for a null task).
bool SlSystemDataIsBusy(Task* task);
// The save's result once it is no longer busy: 0 (written), or the failure code of its
// write; 0 for a null task.
int32_t SlSystemDataGetResult(Task* task);
// Starts saving the system image without a task and without waiting.
void SlSystemDataWrite();

// Starts loading the newest valid game slot (1 to 50) into the layer's newest-game
// buffer; false when no slot is valid or the load cannot start.
bool SlLoadNewestGameData();

// Asks the frame loop to end after this pass, and AppMain to answer code. Used when the
// game cannot go on (a required archive is missing) so that the process ends with a
// failure status instead of waiting behind a black window.
void AppRequestExit(int code);
