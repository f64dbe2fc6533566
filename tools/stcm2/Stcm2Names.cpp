#include "stcm2/Stcm2Names.h"

namespace stcm2 {
namespace {

// Built-in and thread commands by number; operators: destination = a op b (parameters 0, 1, 2);
// assignments: destination op= v. A float destination ignores remainder, shifts and
// bit operations.
constexpr OpcodeName kNames[] = {
    // Built-in commands.
    {"return", 0, "back to the action after the call; at depth 0 the thread ends"},
    {"branch", 3, "branch a, c, b, @label: go on when a (c: 0 >, 1 <, 2 >=, 3 <=, 4 ==, 5 !=) b, else jump"},
    {"loop", 5, "loop @label, counter, limit: counter + 1; go on once counter >= limit, else jump"},
    {"jump", 6, "jump @label"},
    {"yield", 2, "end the slice; go on in the next frame"},
    {"branchf", 4, "branchf a, c, b, @label: as branch with floats (a NaN makes all but != false)"},
    {"wait_scaled", 7, "wait_scaled n: wait n frames of game time"},
    {"wait", 8, "wait n: wait n frames; goes on in the visit after the n-th"},
    {"local", 17, "local f, n: declare a local of n words (f: 0 integer, 1 float)"},
    {"drop_local", 18, "drop_local: drop the newest local"},
    {"nop", 60, "no operation (60 to 69)"},
    {"strcpy", 80, "strcpy dst, src: copy the text"},
    {"strcat", 81, "strcat dst, src: append the text"},
    {"numcat", 82, "numcat dst, format, n: append n (format 0 %d, 1 %4d, 2 full-width digits)"},
    {"sin", 100, "sin d, deg"},
    {"cos", 101, "cos d, deg"},
    {"tan", 102, "tan d, deg"},
    {"atan2", 103, "atan2 d, y, x: the angle in degrees"},
    {"rand_mod", 110, "rand_mod d, n: a random number below n"},
    {"rand_int", 111, "rand_int d, a, b: a random integer from a to b"},
    {"rand_float", 112, "rand_float d, a, b: a random float from a towards b"},
    {"add_rand_int", 113, "add_rand_int d, a, b: d += a random integer from a to b"},
    {"add_rand_float", 114, "add_rand_float d, a, b: d += a random float from a towards b"},
    {"dist2", 115, "dist2 d, x0, y0, x1, y1"},
    {"dist3", 116, "dist3 d, x0, y0, z0, x1, y1, z1"},
    {"direction", 117, "direction to, from, angles: the angles (degrees) of the direction from 'from' to 'to'"},
    {"transform", 118, "transform move, angles, point, out: point rotated about z, x, y, then moved"},
    // Thread commands (thread -1 is the running thread, group -1 its group).
    {"own_index", 200, "own_index d: the running thread's index"},
    {"thread", 201, "thread @label, group, d: start a thread (negative group: the own); d = its index or -1"},
    {"kill", 202, "kill t: end thread t"},
    {"kill_group", 203, "kill_group g: end every thread of group g"},
    {"set_priority", 204, "set_priority t, p"},
    {"next_in_group", 205, "next_in_group g, i: i = the next thread of group g after i, or -1"},
    {"get_priority", 206, "get_priority t, d"},
    {"set_ireg", 210, "set_ireg t, r, v: register r (0 to 3) of thread t = v"},
    {"set_freg", 211, "set_freg t, r, v: register r (4 to 7) of thread t = v"},
    {"get_ireg", 212, "get_ireg t, r, d: d = register r (0 to 3) of thread t"},
    {"get_freg", 213, "get_freg t, r, d: d = register r (4 to 7) of thread t"},
    // Operators.
    {"add", 0xFFFFFF00, "d = a + b"},
    {"sub", 0xFFFFFF01, "d = a - b"},
    {"mul", 0xFFFFFF02, "d = a * b"},
    {"div", 0xFFFFFF03, "d = a / b (0 when b is 0)"},
    {"mod", 0xFFFFFF04, "d = a % b (0 when b is 0; integers only)"},
    {"shl", 0xFFFFFF05, "d = a << b (integers only)"},
    {"shr", 0xFFFFFF06, "d = a >> b, sign-propagating (integers only)"},
    {"and", 0xFFFFFF07, "d = a & b (integers only)"},
    {"xor", 0xFFFFFF08, "d = a ^ b (integers only)"},
    {"or", 0xFFFFFF09, "d = a | b (integers only)"},
    {"set_add", 0xFFFFFF0A, "d += v"},
    {"set_sub", 0xFFFFFF0B, "d -= v"},
    {"set_mul", 0xFFFFFF0C, "d *= v"},
    {"set_div", 0xFFFFFF0D, "d /= v (0 when v is 0)"},
    {"set_mod", 0xFFFFFF0E, "d %= v (integers only)"},
    {"set_shl", 0xFFFFFF0F, "d <<= v (integers only)"},
    {"set_shr", 0xFFFFFF10, "d >>= v (integers only)"},
    {"set_and", 0xFFFFFF11, "d &= v (integers only)"},
    {"set_xor", 0xFFFFFF12, "d ^= v (integers only)"},
    {"set_or", 0xFFFFFF13, "d |= v (integers only)"},
    {"set", 0xFFFFFF14, "d = v"},
    // Game commands: page flow, scene flow, system requests, variables and texts.
    {"batch", 500, "batch: close the page (a page ends with one flush, however many follow)"},
    {"proc_wait", 501, "proc_wait ms: wait ms milliseconds, in 60-per-second frames rounded up"},
    {"host", 502, "host op, ...: start-up script, host query, host event, glossary entry"},
    {"startup_script", 502, "startup_script id, \"label\": start the start-up script id at the label", 101},
    {"game_query", 502, "game_query v, d: d = the host's answer to game-state query 1 about v", 201},
    {"host_event", 502, "host_event v, d0, d1, d2: host event 14 about v; d0..d2 = its answer", 301},
    {"set_dictionary", 502, "set_dictionary id, \"word\", n: a glossary entry of the page", 401},
    {"game_end", 510, "game_end: the page ends the game"},
    {"next_script", 511, "next_script id, \"label\": the page goes on in script id at the label"},
    {"next_thread", 512, "next_thread \"label\": the page goes on at the label of the next script"},
    {"end_script", 513, "end_script: the page ends the script"},
    {"flag", 520, "flag op, \"name\", ...: script variables"},
    {"get_flag", 520, "get_flag \"name\", d: d = the variable's value", 0},
    {"set_flag", 520, "set_flag \"name\", v: the variable = v", 1},
    {"add_flag", 520, "add_flag \"name\", v: a parameter += v", 2},
    {"flag_cmp", 520, "flag_cmp d, s, \"name\", ...: d = the position (0..11) of the s-th largest of up to 12 variables, or -1", 3},
    {"save_info", 521, "save_info op, ...: what the save slot shows"},
    {"save_name", 521, "save_name \"text\": the save slot's title", 101},
    {"save_icon", 521, "save_icon n: the save slot's picture", 111},
    {"proc_unlock", 522, "proc_unlock op, ...: achievements and seen registers"},
    {"achievement", 522, "achievement id: unlock the achievement when the page plays", 101},
    {"register_seen", 522, "register_seen a, b, c, d, \"t0\", \"t1\": seen registers", 201},
    {"restrict", 523, "restrict a, b: restriction bits"},
    {"screen_mode", 524, "screen_mode 0, a, b, in_ms, out_ms: screen fade"},
    {"strfdel", 525, "strfdel d, s, mode, n: d = s without its last (mode 0) or first n bytes"},
    {"adv_nop", 810, "adv_nop ...: no operation"},
    {"db", 820, "db op, ...: a database definition of the start-up scripts"},
    {"chapter", 900, "chapter n: mark chapter n (1..6) reached; n = its mark (0..5)"},
    // Game commands: music, sound effects, movies and blackout layers.
    {"bgm_play", 700, "bgm_play id, fade_ms, flag: start music"},
    {"bgm_stop", 701, "bgm_stop fade_ms, flag: stop the music"},
    {"bgm2_play", 702, "bgm2_play id, fade_ms, flag: start the second music"},
    {"bgm2_stop", 703, "bgm2_stop fade_ms, flag: stop the second music"},
    {"se_play", 710, "se_play id, ms, flag: a sound effect"},
    {"se_stop", 711, "se_stop ms, flag: stop the sound effects"},
    {"loop_se_play", 720, "loop_se_play id, slot, ms, flag: a looping sound effect in a slot"},
    {"loop_se_stop", 721, "loop_se_stop slot, ms, flag: stop a slot's looping effect"},
    {"movie", 731, "movie op, ...: movies"},
    {"movie_play", 731, "movie_play \"file\": play a movie", 1},
    {"blackout_reset", 750, "blackout_reset layer"},
    {"blackout_in", 751, "blackout_in layer: start fading the layer in"},
    {"blackout_out", 752, "blackout_out layer: start fading the layer out"},
    {"blackout_shape", 760, "blackout_shape layer, sweep, shape: wipe order and tile shape"},
    {"blackout_color", 761, "blackout_color layer, r1, g1, b1, r2, g2, b2: colours at a tile's start and end"},
    {"blackout_alpha", 762, "blackout_alpha layer, a1, a2: alphas at a tile's start and end"},
    {"blackout_tile", 763, "blackout_tile layer, w, h: tiles of 2w x 2h pixels"},
    {"blackout_tile2", 764, "blackout_tile2 layer, w, h: the same as blackout_tile"},
    {"blackout_timing", 765, "blackout_timing layer, ms, stagger, easing: a tile's time and the delay of each next"},
    {"blackout_flags", 766, "blackout_flags layer, bits: layer flags (2: held while pictures load)"},
};

}  // namespace

std::span<const OpcodeName> OpcodeNames() {
    return kNames;
}

bool OpcodeByName(std::string_view name, uint32_t* opcode, int32_t* subOperation) {
    for (const OpcodeName& entry : OpcodeNames()) {
        if (name == entry.name) {
            *opcode = entry.opcode;
            if (subOperation != nullptr) *subOperation = entry.subOperation;
            return true;
        }
    }
    return false;
}

const char* NameOfOpcode(uint32_t opcode) {
    for (const OpcodeName& entry : OpcodeNames())
        if (entry.opcode == opcode && entry.subOperation == kNoSubOperation) return entry.name;
    return nullptr;
}

const char* NameOfSubOperation(uint32_t opcode, uint32_t subOperation) {
    for (const OpcodeName& entry : OpcodeNames())
        if (entry.opcode == opcode && entry.subOperation >= 0 &&
            static_cast<uint32_t>(entry.subOperation) == subOperation)
            return entry.name;
    return nullptr;
}

}  // namespace stcm2
