// The first tasks of the game. "GameStarter" starts the archive thread, which mounts
// the pack archives of the current language and queues the font loads; once the thread
// is done it creates the engine's standing tasks and "GameSystemInitialize", which
// loads the common window data and the database, waits for the loads and starts the
// game proper with its first part.
#pragma once

#include <atomic>
#include <cstdint>

struct Task;
struct TaskManager;

// The archive thread's states, in its block's running word.
enum : uint32_t {
    kArchiveThreadDone = 0,
    kArchiveThreadRunning = 1,
    kArchiveThreadFailed = 2,  // a required archive could not be mounted
};

// Shared by "GameStarter" and the archive thread. The thread writes the running word
// once, last; the main thread reads the rest only after that.
struct ArchiveThreadBlock {
    std::atomic<uint32_t> running;
    std::atomic<bool> stopRequested;  // shutdown: stop waiting for loads
    uint32_t thread;                  // the kernel thread's id
    bool threadCreated;
    const char* failedArchive;  // with kArchiveThreadFailed: the archive that failed
};

// The block while "GameStarter" lives; null otherwise.
extern ArchiveThreadBlock* gArchiveThread;

// One archive to mount: the first name, else the second (null when there is none).
struct ArchiveMount {
    int32_t volume;
    const char* name;
    const char* fallback;
    bool required;
};

// One font load queued by the archive thread.
struct FontLoad {
    int32_t slot;
    uint32_t width;
    uint32_t height;
    const char* path;
};

// What the archive thread does for a language code, before the sound archive and
// font slot 0 that every language mounts and queues.
struct LanguageArchives {
    const ArchiveMount* mounts;
    uint32_t mountCount;
    const FontLoad* fonts;
    uint32_t fontCount;
};
const LanguageArchives& ArchivesForLanguage(int32_t language);

// Mounts every archive of the language and queues its fonts: kArchiveThreadDone, or
// kArchiveThreadFailed with the last name tried of the first required archive that
// could not be mounted, where it stops.
uint32_t MountLanguageArchives(int32_t language, const char** failedArchive);

// The thread entry: its argument is the address of the block. After the mounts it
// waits until the file service has no load pending, then clears the running word.
int32_t ArchiveEntryThread(uint32_t argumentSize, void* argument);

// Shutdown while the archive thread may still be at work: asks it to stop waiting for
// loads (which no longer progress once the frame loop has ended), joins it and frees
// its block. Nothing when there is no block.
void StopArchiveThread();

// Task callbacks.
uint32_t GameStarter(TaskManager* manager, uint32_t message, Task* task);
uint32_t GameSystemInitialize(TaskManager* manager, uint32_t message, Task* task);
