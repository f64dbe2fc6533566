// The scene layer as its suites drive it: the novel engine's records of AdvTestEngine()
// with a host callback table whose answers a test sets (resource paths by kind,
// database answers, system texts, events recorded with answers by code, game-state
// answers, draw registration of kinds 1 to 6 into the game core's real draw phases),
// a frame clock the test moves, a frame walk, and a UTF-8 test font for text objects.
// Non-GL suites draw through the recording renderer (FakePrimKeepDraws, FakePrimDraws);
// GL suites read their frames back through support/PrimFrame.h.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Game/AdvDataMain.h"
#include "Game/AdvHost.h"
#include "SystemLayer/highend/zel/TaskManager.h"

namespace scenetest {

// A system event as the engine sent it.
struct HostEvent {
    uint32_t code;
    int32_t words[4];
    std::string text;  // pointers[0] as text, when the event carries one
};

// A draw task the engine asked for.
struct DrawRegistration {
    uint32_t kind;
    std::string name;
    int32_t priority;
    Task* task;
};

class SceneHost {
public:
    using PathRule = std::function<std::string(const AdvRequestBlock& request)>;
    using FindByName = std::function<bool(uint32_t kind, AdvRequestBlock* request,
                                          AdvRequestBlock* answer)>;
    using Query = std::function<bool(uint32_t kind, const void* entry, uint32_t field,
                                     AdvRequestBlock* request, AdvRequestBlock* answer)>;
    using EventAnswer =
        std::function<uint32_t(uint32_t code, AdvRequestBlock* request, AdvRequestBlock* answer)>;

    // Resets the engine's records (AdvTestEngine), forgets every answer, event and
    // registration of the last test, installs the table and brings up the game core's
    // draw phases once. Null when the engine cannot be made.
    static SceneHost* Start();

    // Slot 2: the path of a kind; an id below 1 has none, as the game's rules.
    void SetPath(int32_t kind, uint32_t archive, PathRule rule);
    // The same with a printf format of words[0] ("/bgm/BGM%02d.hca").
    void SetPathFormat(int32_t kind, uint32_t archive, const char* format);

    std::map<int32_t, std::string> systemTexts;  // slot 0 by id
    FindByName findByName;                        // slot 4
    Query query;                                  // slot 5
    std::map<uint32_t, EventAnswer> eventAnswers;  // slot 6 by code (0 when absent)
    std::vector<HostEvent> events;                 // slot 6, every event sent
    std::map<uint32_t, uint32_t> gameAnswers;      // slot 7 by code (0 when absent)
    std::vector<DrawRegistration> draws;           // slot 8, every registration

    // The frame clock in milliseconds that gfxSetFrameClock reads.
    static void SetClock(uint32_t ms);
    static void AdvanceClock(uint32_t ms);
    // One walk of the whole task tree (updates, then the draw phases).
    static void Frame();
    // Kills every draw task the engine registered through the host.
    void KillDraws();

    // Installs a UTF-8 font in a window-system font slot: ASCII glyphs 12 pixels wide
    // and U+3042 24 wide, all 24 high. The window system comes up first when it is not.
    static void InstallTestFont(int32_t slot);

    struct Path {
        uint32_t archive;
        PathRule rule;
    };
    std::map<int32_t, Path> paths;

private:
    SceneHost() = default;
};

}  // namespace scenetest
