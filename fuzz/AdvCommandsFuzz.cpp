// The game's script commands: the input is a scene script image, run on the VM with
// every game command registered over the novel engine's records (save images, the
// variable working set, the database with a few variables and host answers about
// them, the presentation stand-ins), so that whatever a damaged scene makes of its
// parameters, the items it appends and the outputs it writes stay in bounds.
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "Game/AdvDataBatch.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDatabase.h"
#include "Game/command/AdvCommand.h"
#include "advscene/AdvSceneRuntime.h"
#include "stcm2/Stcm2Assembler.h"
#include "stcm2/Stcm2Fuzz.h"

namespace {

// The static is set by running the lambda on the first call only, so the engine is built once per
// process and every later call returns the stored result. A failure is stored too: after one
// failed start, each later input returns at once without another try.
bool MakeEngine() {
    static const bool made = [] {
        // The start comes first and ends the lambda when it fails, so the flags and the database
        // host below are only set up on a started engine.
        if (!advscene::StartSceneEngine()) return false;
        // The seed scenes use these two names in set_flag, add_flag, get_flag and flag_cmp. One is
        // defined as a game parameter and the other as a system switch, so both kinds are reached
        // by name.
        advDbDefineFlag(kAdvFlagGameParam, "love", 0);
        advDbDefineFlag(kAdvFlagSystemSwitch, "seen", 0);
        advscene::InstallDatabaseHost();
        return true;
    }();
    return made;
}

// Scenes that use every game command with parameters of every kind.
const char* const kSeedScenes[] = {
    "export scene\n"
    "    blackout_color 1, 0, 0, 0, 255, 255, 255\n    blackout_alpha 1, 255, 0\n"
    "    blackout_timing 1, 500, 2, 1\n    blackout_shape 1, 16, 3\n    blackout_tile 1, 8, 8\n"
    "    blackout_tile2 1, 4, 4\n    blackout_flags 1, 2\n    blackout_out 1\n    blackout_in 1\n"
    "    blackout_reset 1\n    bgm_play 12, 2000, 1\n    bgm2_play 3, 0, 0\n    se_play 40, 0, 0\n"
    "    loop_se_play 41, 0, 1500, 1\n    loop_se_stop 0, 100, 1\n    se_stop 10, 1\n"
    "    bgm2_stop -1, 1\n    bgm_stop 3000, 1\n    movie_play \"op\"\n    movie 2\n    proc_wait "
    "500\n"
    "    batch\n    batch\n    end_script\n",
    ".links 1\n"
    "export scene\n    local 0, 16\n    set_flag \"love\", 3\n    add_flag \"love\", -1\n"
    "    set_flag \"seen\", 1\n    get_flag \"love\", r0\n    get_flag \"love\", @text\n"
    "    flag_cmp r1, 0, \"love\", \"seen\", \"none\", \"\"\n    flag_cmp local0[3], 12\n"
    "    flag 7, link0\n    strfdel local0, \"abcdef\", 1, 2\n    strfdel r2, \"abcdef\", 0, 2\n"
    "    strfdel @text, 5, 0, 0\n    chapter r3\n    chapter @text\n    save_name \"Morning\"\n"
    "    save_icon 2\n    save_info 9\n    achievement 3\n    register_seen 1, 2, 3, 4, \"a\", "
    "\"b\"\n"
    "    proc_unlock 0\n    restrict 1, 2\n    screen_mode 0, 1, 2, 300, 300\n    screen_mode 1\n"
    "    set_dictionary 4, \"moon\", 1\n    game_query 1, r0\n    host_event 2, r0, r1, r2\n"
    "    startup_script 3, \"boot\"\n    host 7\n    adv_nop 1, 2, 3, 4, 5, 6, 7, 8\n"
    "    next_script 2, \"later\"\n    next_thread \"later\"\n    game_end\n    batch\n    return\n"
    ".text text \"zzzzzzzz\"\n",
    ".links 1\nexport scene\n    name_entry 0, 1\n    name_entry 1\n    select_flag \"love\"\n"
    "    select_item \"Go\", 1, -1, \"there\"\n    select_limit 600, 0, -1, \"\"\n    select 9\n"
    "    ui_simple \"Saved.\"\n    ui_select_item \"A\", 1, 2, \"b\"\n    ui_name_entry 2\n    "
    "ui_dictionary\n"
    "    ui_query 3, r0\n    ui_query 3, @text\n    window_mode 0, 0, 0\n    window_open 0\n"
    "    window_pos 0, 100, 300, 1\n    speaker 0, \"Aoi\", 1\n    voice \"aoi\", 10001, 1, 0\n"
    "    text 0, \"Hello.\"\n    text 17, 5\n    shake_x 0, 1, 2, 3, 4\n    message 99, 0\n"
    "    camera 5, 1, \"main\", 1, 2, 3, 4, 5, 6, 7\n    camera 99, 1, link0\n"
    "    picture_show \"room\", 0, 0, 1000\n    picture_show 7, 0, 0, 0\n    picture_erase 0, 100\n"
    "    picture_priority 0, 3\n    chara_pattern \"aoi\", \"aoi_stand\", 0\n    chara_face "
    "\"aoi\", \"smile\", 300\n"
    "    chara_enter \"aoi\", 0\n    chara_column \"aoi\", 3, 2, -7, 500, 1, 1\n    chara_column "
    "\"aoi\", 0\n"
    "    chara_move \"aoi\", 0, 0, 960, 800, 2, 1\n    chara_exit \"aoi\"\n    effect_create 3, 2, "
    "100012\n"
    "    effect_get_flag 3, 1, r1\n    effect_flag 3, 1, 2\n    effect 77\n    batch\n    return\n"
    ".text text \"zzzzzzzz\"\n",
};

}  // namespace

// Runs one input on the engine that MakeEngine keeps for the whole process. Only the batches are
// dropped and made again here for each input, so the order is free, create, run, flush.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!MakeEngine()) return 0;
    // Freeing at the start rather than the end clears what the previous input left, however its
    // script finished. The last input's batches stay until the next call.
    advDataBatchFreeAll();
    // Must follow the free, which would otherwise take this batch away before the script runs.
    advDataBatchCreateData();
    // The bytes go in as they came, with no check here, and RegisterGameCommands is handed over as
    // the function that adds the game's commands to the VM.
    FuzzStcm2VmWith(data, size, RegisterGameCommands);
    // Flushes the page after the run, whether or not the scene reached a batch command of its own.
    advDataBatchFlushPage();
    return 0;
}

// Assembles each text scene into a binary script image, the same form the fuzz entry takes as
// input.
void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    for (const char* source : kSeedScenes) {
        // Declared inside the loop, so each scene starts with an empty image and the vector moved
        // from below is not used again.
        std::vector<uint8_t> image;
        std::string error;
        // A scene that does not assemble is left out and its error text dropped; if one of the
        // three failed, the other two would still become seeds.
        if (stcm2::Assemble(source, &image, &error)) seeds->push_back(std::move(image));
    }
}
