/*
 * Brings the game up in two stages, each a task driven by create, step and kill messages.
 * GameStarter hands the mounts and font loads to a thread and polls its running word on each step;
 * on success it creates the standing tasks, on failure it reports the archive and asks the
 * application to exit. GameSystemInitialize then requests the window textures and the database,
 * waits for the urgent loads and starts the first part. The two threads share one heap block,
 * which may be freed only after the thread has been joined.
 */
#include "Game/GameStarter.h"

#include <cstdio>
#include <new>

#include "DeviceLayer/SaveLanguage.h"
#include "DeviceLayer/ThreadFactory.h"
#include "Game/AdvEngine.h"
#include "Game/AppFramework.h"
#include "Game/AppServices.h"
#include "Game/screens/data/GameGlobal.h"
#include "Game/screens/data/ScreensServices.h"
#include "Game/screens/parts/PartStart.h"
#include "SystemLayer/highend/loader/DataBaseCore.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/ModelRuntime.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/KeyGuide.h"
#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "SystemLayer/highend/zel/window/WindowLook.h"
#include "platform/base/TextConvert.h"
#include "platform/win32/Win32Dialog.h"

// Set when GameStarter is created and cleared by FreeArchiveThreadBlock, which both the kill
// message and StopArchiveThread reach.
ArchiveThreadBlock* gArchiveThread = nullptr;

namespace {

constexpr int32_t kArchiveThreadPriority = 128;
constexpr uint32_t kPendingPollMicroseconds = 100;
constexpr int32_t kSoundVolume = 4;
constexpr uint32_t kFontFlag = 1;
constexpr int32_t kFontVolume = 0;
// Loads of this priority or a more urgent one are what GameSystemInitialize waits for.
constexpr int32_t kSystemLoadPriority = 2;

// Takes the length from the array's type, so the counts below follow their tables; a plain pointer
// does not compile.
template <typename T, uint32_t N>
constexpr uint32_t CountOf(const T (&)[N]) {
    return N;
}

// Rows are mounted in this order, and the first required one that fails ends the mounting. Volume
// 0 comes first because the font files are read from it. Volume 4 is left for the sound archive,
// and the DLC row is optional.
constexpr ArchiveMount kJapaneseMounts[] = {
    {0, "data/SYSTEM_JP.cpk", "data/SYSTEM_LANG.cpk", true},
    {5, "data/STORY_JP.cpk", "data/STORY.cpk", true},
    {2, "data/GAME_JP.cpk", "data/GAME.cpk", true},
    {3, "data/MOVIE_JP.cpk", "data/MOVIE.cpk", true},
    {7, "DLC_JP.cpk", "DLC.cpk", false},
};
// Volumes, order and fallbacks match the Japanese table; only the first names differ.
constexpr ArchiveMount kEnglishMounts[] = {
    {0, "data/SYSTEM_EN.cpk", "data/SYSTEM_LANG.cpk", true},
    {5, "data/STORY_EN.cpk", "data/STORY.cpk", true},
    {2, "data/GAME_EN.cpk", "data/GAME.cpk", true},
    {3, "data/MOVIE_EN.cpk", "data/MOVIE.cpk", true},
    {7, "DLC_NA.cpk", "DLC.cpk", false},
};
constexpr ArchiveMount kChineseMounts[] = {
    {0, "data/SYSTEM_CN.cpk", "data/SYSTEM_LANG.cpk", true},
    {5, "data/STORY_CN.cpk", "data/STORY.cpk", true},
    {2, "data/GAME_CN.cpk", "data/GAME.cpk", true},
    {3, "data/MOVIE_CN.cpk", "data/MOVIE.cpk", true},
    {7, "DLC_CN.cpk", "DLC.cpk", false},
};
// With no fallbacks here, the name reported on failure is the row's first name.
constexpr ArchiveMount kOtherMounts[] = {
    {0, "data/SYSTEM.cpk", nullptr, true},
    {5, "data/STORY.cpk", nullptr, true},
    {2, "data/GAME.cpk", nullptr, true},
    {3, "data/MOVIE.cpk", nullptr, true},
};

constexpr FontLoad kJapaneseFonts[] = {
    {8, 512, 512, "/window/font/sysfont.ffu"},
    {9, 1024, 512, "/window/font/advfont.ffu"},
    {10, 1024, 512, "/window/font/advfont2.ffu"},
};
constexpr FontLoad kEnglishFonts[] = {
    {1, 1024, 512, "/window/font/advfont.ffu"},
    {2, 1024, 512, "/window/font/advfont2.ffu"},
    {10, 1024, 512, "/window/font/advfont2.ffu"},
};
constexpr FontLoad kChineseFonts[] = {
    {5, 512, 512, "/window/font/sysfont.ffu"},
    {6, 1024, 512, "/window/font/advfont.ffu"},
    {7, 1024, 512, "/window/font/advfont2.ffu"},
};

// These sets point into the constant tables above, so the reference from ArchivesForLanguage and
// the archive names stay valid for the whole run.
constexpr LanguageArchives kJapanese = {kJapaneseMounts, CountOf(kJapaneseMounts), kJapaneseFonts,
                                        CountOf(kJapaneseFonts)};
constexpr LanguageArchives kEnglish = {kEnglishMounts, CountOf(kEnglishMounts), kEnglishFonts,
                                       CountOf(kEnglishFonts)};
constexpr LanguageArchives kChinese = {kChineseMounts, CountOf(kChineseMounts), kChineseFonts,
                                       CountOf(kChineseFonts)};
// The null font table goes with a count of 0, so the font loop never reads it.
constexpr LanguageArchives kOther = {kOtherMounts, CountOf(kOtherMounts), nullptr, 0};

constexpr ArchiveMount kSoundMount = {kSoundVolume, "data/SOUND.cpk", nullptr, true};
// Slot 0 is used by none of the language tables, so this font replaces none of theirs.
constexpr FontLoad kCommonFont = {0, 512, 512, "/window/font/sysfont.ffu"};

// Mounts the archive under its first name, else its fallback. False only when a
// required archive could not be mounted; failedArchive then names the last name tried.
bool Mount(const ArchiveMount& mount, const char** failedArchive) {
    // For language 1 and volume 0 this tries data/SYSTEM_EN.cpk, then data/SYSTEM_LANG.cpk; if
    // both fail, the second name is reported.
    if (fsoEntryArchive(mount.volume, mount.name, 0, 0, 0)) return true;
    if (mount.fallback != nullptr && fsoEntryArchive(mount.volume, mount.fallback, 0, 0, 0))
        return true;
    // A missing optional archive counts as success and leaves failedArchive untouched.
    if (!mount.required) return true;
    *failedArchive = mount.fallback != nullptr ? mount.fallback : mount.name;
    return false;
}

void QueueFont(const FontLoad& font) {
    LoadFontFile(font.slot, font.width, font.height, kFontFlag, kFontVolume, font.path);
}

void FreeArchiveThreadBlock() {
    ArchiveThreadBlock* block = gArchiveThread;
    // Makes a second call harmless: after StopArchiveThread, a later kill message finds no block.
    if (block == nullptr) return;
    // The thread record lives in the block: join first, free after.
    if (block->threadCreated) stmKernelWaitThreadEnd(&block->thread);
    delete block;
    gArchiveThread = nullptr;
}

// A required archive is missing: say which, and end the game with a failure status.
void ReportMissingArchive(const char* name) {
    char text[160];
    std::snprintf(text, sizeof(text), "Could not open %s.", name ? name : "a required archive");
    char16_t wide[sizeof(text)];
    // The size is in bytes. UTF-16 never needs more units than UTF-8 has bytes, so 160 units hold
    // any text from the buffer above. If the conversion fails, the box still appears, with empty
    // text.
    if (!Utf8ToUtf16(wide, sizeof(wide), text)) wide[0] = u'\0';
    SetMessageBoxQuitStatus(1);  // a quit signal while the box is up ends it as the box does
    MessageBoxW(nullptr, wide, kAppTitle, MB_OK | MB_ICONERROR);
    // MessageBoxW returns only when the box is closed, so the exit is requested after the player
    // has seen the message.
    AppRequestExit(1);
}

// GameStarter calls this only after the thread has reported success, so the required archives are
// mounted before any of these tasks is created.
void CreateStandingTasks() {
    CreateWindowTask();
    CreateMultimediaTask();
    CreateLumenreelLoaderTask();
    CreateScriptLoaderTask();
    CreateGameCorePhases();
    CreateTask(gTaskSystem.workRoot, 0, "Ism2Global", 0, 0, Ism2GlobalProc, 0);
    // At the root, between "gtfWork" (1) and "gtfRender" (-1).
    CreateTask(nullptr, 0, "GameSystemInitialize", 0, 0, GameSystemInitialize, 0);
}

}  // namespace

const LanguageArchives& ArchivesForLanguage(int32_t language) {
    // Codes other than 0, 1 and 4, negative ones included, get the plain archives and no fonts of
    // their own. Code 2, for example, mounts four archives plus sound and queues only font slot 0.
    switch (language) {
        case 0:
            return kJapanese;
        case 1:
            return kEnglish;
        case 4:
            return kChinese;
        default:
            return kOther;
    }
}

uint32_t MountLanguageArchives(int32_t language, const char** failedArchive) {
    const LanguageArchives& archives = ArchivesForLanguage(language);
    // Stops before any font is queued. Archives mounted so far are not unmounted here.
    for (uint32_t i = 0; i < archives.mountCount; ++i)
        if (!Mount(archives.mounts[i], failedArchive)) return kArchiveThreadFailed;
    for (uint32_t i = 0; i < archives.fontCount; ++i)
        QueueFont(archives.fonts[i]);
    // The language fonts are already queued at this point, so a failure here can return with loads
    // still pending.
    if (!Mount(kSoundMount, failedArchive)) return kArchiveThreadFailed;
    QueueFont(kCommonFont);
    return kArchiveThreadDone;
}

// Text conversions use explicit code pages, so unlike its original this thread sets
// no process locale.
int32_t ArchiveEntryThread(uint32_t argumentSize, void* argument) {
    if (argumentSize != sizeof(ArchiveThreadBlock*) || argument == nullptr) return 0;
    ArchiveThreadBlock* block = *static_cast<ArchiveThreadBlock**>(argument);
    const char* failed = nullptr;
    if (MountLanguageArchives(SlGetLanguage(), &failed) != kArchiveThreadDone) {
        // The name is stored before the state: GameStarter loads running first, and that atomic
        // pair makes the plain pointer visible to it.
        block->failedArchive = failed;
        block->running.store(kArchiveThreadFailed);
        return 0;
    }
    // The stop request is looked at only here, so a shutdown during the mounts waits until they
    // are through.
    while (!block->stopRequested.load() && fsoIsAnyLoadPending())
        stmKernelDelayThread(kPendingPollMicroseconds);
    block->running.store(kArchiveThreadDone);
    stmKernelExitThread(0);
}

void StopArchiveThread() {
    if (gArchiveThread == nullptr) return;
    // Must come before the join: loads no longer progress at shutdown, so without the request the
    // thread could keep polling and the join would never return.
    gArchiveThread->stopRequested.store(true);
    FreeArchiveThreadBlock();
}

uint32_t GameStarter(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate: {
            // The engine and the save layer reach the string lists and the movie table
            // through this table from the database core's creation on.
            screensInstallServices();
            auto* block = new (std::nothrow) ArchiveThreadBlock{};
            if (block == nullptr) return 1;
            // A zeroed running word means kArchiveThreadDone, so the running state must be in
            // place before a step can look at it.
            block->running.store(kArchiveThreadRunning);
            // Published before the thread is created, so that if creation fails the block can
            // still be found and freed. threadCreated is false then, and the join is skipped.
            gArchiveThread = block;
            if (!stmKernelCreateThread(&block->thread, "ArchiveEntryThread", ArchiveEntryThread, 0,
                                       kArchiveThreadPriority))
                return 1;
            block->threadCreated = true;
            ArchiveThreadBlock* argument = block;
            if (!stmKernelStartThread(&block->thread, sizeof(argument), &argument)) return 1;
            return 0;
        }
        case kTaskMsgStep: {
            if (gArchiveThread == nullptr) return 1;  // stopped at shutdown
            const uint32_t state = gArchiveThread->running.load();
            // The thread is still mounting or waiting for loads; the next step asks again.
            if (state == kArchiveThreadRunning) return 0;
            // Fetched before KillTask because the kill message frees the block. The text itself is
            // a constant from the mount tables and outlives it.
            const char* failed = gArchiveThread->failedArchive;
            KillTask(task);
            if (state == kArchiveThreadFailed) {
                ReportMissingArchive(failed);
                return 1;
            }
            CreateStandingTasks();
            return 1;
        }
        case kTaskMsgKill:
            FreeArchiveThreadBlock();
            return 0;
        default:
            return 0;
    }
}

// The create message only issues the requests. Each step then checks the loads and returns early
// until the urgent ones are finished; the rest of the set-up follows in that same step.
uint32_t GameSystemInitialize(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate:
            wndLoadTexture(0, 2, "/OnMemory/CommonLayout1.tid");
            wndLoadTexture(1, 0, "/window/icon01.tid");
            dbCoreCreate();
            return 0;
        case kTaskMsgStep:
            // The task's user data marks the first step, which brings the key guide up.
            if (GetTaskUserData(task) == 0) {
                // The wait below can take many steps; this mark keeps the key guide from being
                // created again on each of them.
                SetTaskUserData(task, 1);
                KeyGuideCreate();
                KeyGuideEnable();
            }
            // Less urgent loads may still be pending when the first part starts.
            if (fsoIsLoadPending(kSystemLoadPriority)) return 0;
            CreateGameCorePhases();
            gameGlobalCreate();
            wndSetupSystemStyles();
            AdvGameInit();
            // Comes last, so the first part starts after the globals, the window styles and
            // AdvGameInit.
            partStartStart();
            return 1;
        default:
            return 0;
    }
}
