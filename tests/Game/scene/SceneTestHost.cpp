/*
 * Plays the game's side of the engine for scene tests: Start puts a set of callbacks into the
 * engine's host table, and they answer from the maps and hooks of one shared SceneHost. System
 * events and draw registrations are also logged there for a test to read back. Start has to run
 * before any callback, and each later Start replaces the object, so pointers and settings from an
 * earlier one are gone. Time and frames move only when a test asks, through the clock setters and
 * Frame.
 */
#include "Game/scene/SceneTestHost.h"

#include <cstdio>
#include <cstring>

#include "DeviceLayer/GraphicsFacade.h"
#include "Game/AdvGameHost.h"
#include "Game/AdvTestEngine.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/text/TextObject.h"
#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "ffu/FfuWriter.h"
#include "support/WindowTestSupport.h"

namespace scenetest {

namespace {

SceneHost* gHost = nullptr;
uint32_t gClockMs = 0;

uint32_t ReadClock() {
    return gClockMs;
}

// A missing request looks up key -1. The returned pointer belongs to the map entry, so it lasts
// only until that text is changed or the next Start.
const char* SystemText(AdvRequestBlock* request) {
    const auto found = gHost->systemTexts.find(request ? request->words[0] : -1);
    return found == gHost->systemTexts.end() ? nullptr : found->second.c_str();
}

// On failure neither output is written. Numbers below 1 are refused even when the kind has a rule,
// and a path too long for the buffer is cut but still terminated.
bool ResourcePath(AdvRequestBlock* request, uint32_t* archive, char* path, size_t size) {
    if (!request || !path || size == 0) return false;
    const auto found = gHost->paths.find(request->words[2]);
    if (found == gHost->paths.end() || request->words[0] < 1) return false;
    const std::string text = found->second.rule(*request);
    if (archive) *archive = found->second.archive;
    std::snprintf(path, size, "%s", text.c_str());
    return true;
}

bool FindEntryByName(uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer) {
    return gHost->findByName && gHost->findByName(kind, request, answer);
}

bool QueryField(uint32_t kind, const void* entry, uint32_t field, AdvRequestBlock* request,
                AdvRequestBlock* answer) {
    return gHost->query && gHost->query(kind, entry, field, request, answer);
}

uint32_t SystemEvent(uint32_t code, AdvRequestBlock* request, AdvRequestBlock* answer) {
    // The words are copied, so the log does not depend on the caller's request block. pointers[0],
    // if set, is read as a string whatever the code is. The event is logged before its answer
    // runs, so an answer already finds it in the list.
    HostEvent event{code, {}, {}};
    if (request) {
        std::memcpy(event.words, request->words, sizeof event.words);
        if (request->pointers[0]) event.text = static_cast<const char*>(request->pointers[0]);
    }
    gHost->events.push_back(event);
    const auto found = gHost->eventAnswers.find(code);
    return found == gHost->eventAnswers.end() ? 0 : found->second(code, request, answer);
}

uint32_t GameQuery(uint32_t code, AdvRequestBlock*, void*) {
    const auto found = gHost->gameAnswers.find(code);
    return found == gHost->gameAnswers.end() ? 0 : found->second;
}

Task* DrawRegister(uint32_t kind, const char* name, int32_t priority, TaskCallback draw,
                   uintptr_t user) {
    Task* task = AdvGameDrawRegister(kind, name, priority, draw, user);
    // Logs the priority that was asked for, which may differ from the task's own: -1 is logged as
    // -1 even where the task ends up at 1.
    gHost->draws.push_back({kind, name ? name : "", priority, task});
    return task;
}

}  // namespace

SceneHost* SceneHost::Start() {
    AdvEngine_GlobalData* data = AdvTestEngine();
    if (!data) return nullptr;
    // New tasks are passed over by the first walk of their list: two walks settle the
    // phases and their own draw tasks, so a draw registered later runs from its second.
    static const bool phases = GetGameCore() != nullptr || [] {
        if (!CreateGameCorePhases()) return false;
        Frame();
        Frame();
        return true;
    }();
    // The phases are set up once per process, but the result is checked on each Start, so a failed
    // set-up is reported in every test.
    EXPECT_TRUE(phases);
    // The old draw tasks go first, because the list of them is deleted with the old host and their
    // user data may belong to a finished test.
    if (gHost) gHost->KillDraws();
    delete gHost;
    gHost = new SceneHost();
    AdvHostCallbacks& host = data->host;
    host.systemText = SystemText;
    host.resourcePath = ResourcePath;
    host.findByName = FindEntryByName;
    host.query = QueryField;
    host.systemEvent = SystemEvent;
    host.gameQuery = GameQuery;
    host.drawRegister = DrawRegister;
    gClockMs = 0;
    gfxSetFrameClock(ReadClock);
    return gHost;
}

void SceneHost::SetPath(int32_t kind, uint32_t archive, PathRule rule) {
    paths[kind] = Path{archive, std::move(rule)};
}

void SceneHost::SetPathFormat(int32_t kind, uint32_t archive, const char* format) {
    // Copied into the rule, which can run long after the caller's format string is gone. The
    // format has to take exactly one int.
    const std::string pattern = format;
    SetPath(kind, archive, [pattern](const AdvRequestBlock& request) {
        char path[256];
        std::snprintf(path, sizeof path, pattern.c_str(), request.words[0]);
        return std::string(path);
    });
}

void SceneHost::SetClock(uint32_t ms) {
    gClockMs = ms;
}

void SceneHost::AdvanceClock(uint32_t ms) {
    gClockMs += ms;
}

// Steps the tasks only; the clock stays where it is and no window is ticked or drawn.
void SceneHost::Frame() {
    RunTasks(&gTaskSystem.manager, nullptr, kTaskMsgStep);
}

void SceneHost::KillDraws() {
    for (const DrawRegistration& draw : draws)
        if (draw.task) KillTask(draw.task);
    // Emptied so that a second call, such as the one in the next Start, does not kill the same
    // tasks again.
    draws.clear();
}

void SceneHost::InstallTestFont(int32_t slot) {
    if (wndWork() == nullptr) velmora::test::WindowsReset();
    // Built once and kept for the whole run, so the bytes stay valid for an installed font that
    // still refers to them.
    static std::vector<uint8_t> file = [] {
        ffu::Font font;
        font.codeKind = 1;
        font.height = 24;
        for (uint32_t c = 0x20; c < 0x7F; ++c)
            font.glyphs.push_back(ffu::SyntheticGlyph(c, 12, 24));
        // The code is the character's three UTF-8 bytes, E3 81 82, packed into one number. Its
        // glyph is twice as wide as the ASCII ones.
        font.glyphs.push_back(ffu::SyntheticGlyph(0xE38182, 24, 24));
        return ffu::Write(font, nullptr);
    }();
    EXPECT_TRUE(wndFontInstall(slot, file.data(), file.size(), 256, 256, 1));
    TextSystemInit(GetSharedTextSystem());
}

}  // namespace scenetest
