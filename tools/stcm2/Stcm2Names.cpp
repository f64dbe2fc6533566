/*
 * Translates between the mnemonics of the script source and the opcode numbers of the image, in
 * both directions, from one constant table searched row by row. Several rows may share an opcode:
 * one plain row names the command as a whole, and rows with a fourth value name single
 * sub-operations, chosen by the command's first operand. The lister asks for a sub-operation's
 * name first, then for the plain name, and prints a number when both searches fail. Rows without a
 * fourth value take the default of OpcodeName, and the plain lookup counts on that being
 * kNoSubOperation.
 */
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
    {"db_name_record", 820, "db_name_record n, \"text\": the name record", 1},
    {"db_name_event", 820, "db_name_event n, \"text\": hand a name to the host", 2},
    {"db_system_param", 820, "db_system_param \"name\", default: a system parameter variable", 101},
    {"db_game_param", 820, "db_game_param \"name\", default: a game parameter variable", 111},
    {"db_chara", 820, "db_chara \"name\", file: a character and its picture file number", 202},
    {"db_pose", 820, "db_pose \"name\", \"alias\", \"chara\", w0..w7, scale_x%, scale_y%: a pose of a character", 203},
    {"db_face", 820, "db_face \"name\", -, \"pose\", w0, w1, w2, w3: a face of a pose", 204},
    {"db_value", 820, "db_value \"name\", v: a named value", 205},
    {"db_extra_name", 820, "db_extra_name \"text\", v", 211},
    {"db_face_grouped", 820, "db_face_grouped \"name\", \"pose\", w0, w1, w2, w3", 221},
    {"db_chara_again", 820, "db_chara_again \"name\", file: as db_chara", 222},
    {"db_pose_short", 820, "db_pose_short \"name\", \"chara\", w0, w1, w2, w3", 223},
    {"db_pose_words67", 820, "db_pose_words67 \"alias\", a, b", 224},
    {"db_pose_words45", 820, "db_pose_words45 \"alias\", a, b", 225},
    {"db_picture", 820, "db_picture \"name\", file, x, y, width, height, offset_x, offset_y: a picture", 301},
    {"db_picture_part", 820, "db_picture_part \"name\", file, layout, part", 302},
    {"db_color", 820, "db_color n, r, g, b", 601},
    {"db_tint", 820, "db_tint r, g, b: the characters' tint", 901},
    {"chapter", 900, "chapter n: mark chapter n (1..6) reached; n = its mark (0..5)"},
    // Game commands: name entry, choice lists, interface requests and message windows.
    {"name_entry", 530, "name_entry 0, n: the name-entry screen for name n"},
    {"select", 531, "select op, ...: the page's choice list"},
    {"select_item", 531, "select_item \"text\", value, script, \"label\": a choice (no label: it sets the select_flag variable to value)", 0},
    {"select_flag", 531, "select_flag \"name\": the variable that choices without a label set", 1},
    {"select_limit", 531, "select_limit limit, value, script, \"label\": what a time-out chooses", 2},
    {"ui", 535, "ui op, ...: interface requests"},
    {"ui_simple", 535, "ui_simple \"text\": a simple message window", 10001},
    {"ui_select_item", 535, "ui_select_item \"text\", value, script, \"label\": as select_item", 30001},
    {"ui_select_flag", 535, "ui_select_flag \"name\": as select_flag", 30002},
    {"ui_select_limit", 535, "ui_select_limit limit, value, script, \"label\": as select_limit", 30003},
    {"ui_name_entry", 535, "ui_name_entry n: the name-entry screen", 40001},
    {"ui_dictionary", 535, "ui_dictionary: open the glossary pop-up", 50001},
    {"ui_query", 535, "ui_query v, d: d = the host's answer about v (0 for v of 0 or less)", 50002},
    {"message", 550, "message op, window, ...: message windows, texts, names, voices and shakes"},
    {"window_mode", 550, "window_mode mode, orientation, shadow, ...: talk windows (0) or the novel page (1)", 1},
    {"window_clear", 550, "window_clear w", 10},
    {"window_open", 550, "window_open w, ...: open window w for this page's text", 11},
    {"window_kind", 550, "window_kind w, kind: the window's panel style", 21},
    {"window_pos", 550, "window_pos w, x, y, ...: the window's place (x gains the language's offset when y < 400)", 31},
    {"window_pos_default", 550, "window_pos_default w: the talk windows' default place", 32},
    {"window_size", 550, "window_size w, width, height, ...", 41},
    {"window_extra", 550, "window_extra w, v, -, v2", 51},
    {"text_clear", 550, "text_clear w: clear window w's text (every window's for w < 0)", 100},
    {"text", 550, "text w, \"message\": the page's message in window w", 101},
    {"speaker", 550, "speaker w, \"name\", word: the speaker's name over window w", 201},
    {"message_event", 550, "message_event w, v", 211},
    {"voice", 550, "voice \"name\", id, lipsync, mouth: the page's voice", 301},
    {"shake_x", 550, "shake_x w, wave, mode, period, amplitude: shake window w sideways", 401},
    {"shake_y", 550, "shake_y w, wave, mode, period, amplitude: shake window w up and down", 402},
    {"shake_time", 550, "shake_time w, time: the shake's decay time (hundredths of a second)", 411},
    // Game commands: camera, pictures, characters and screen effects.
    {"camera", 590, "camera op, camera, \"name\", ...: camera operations"},
    {"picture_show", 600, "picture_show \"name\", picture, kind, fade_ms: show a database picture with a fade"},
    {"picture_erase", 601, "picture_erase picture, fade_ms"},
    {"picture", 602, "picture op, picture, ...: picture settings"},
    {"picture_priority", 602, "picture_priority picture, priority", 3},
    {"picture_owner_var", 602, "picture_owner_var picture, n, v: owner variable n of an animated picture", 7},
    {"chara_enter", 650, "chara_enter \"name\", replace: the character enters"},
    {"chara_exit", 651, "chara_exit \"name\""},
    {"chara_pattern", 652, "chara_pattern \"name\", \"pattern\", fade_ms: the character's picture (a database pose)"},
    {"chara_kind", 653, "chara_kind \"name\", kind"},
    {"chara_face", 660, "chara_face \"name\", \"face\", fade_ms: the character's emotion"},
    {"chara_anim", 661, "chara_anim \"name\", id"},
    {"chara_pos", 670, "chara_pos \"name\", x, y, z"},
    {"chara_rotate", 671, "chara_rotate \"name\", x, y, z: degrees"},
    {"chara_scale", 672, "chara_scale \"name\", s"},
    {"chara_color", 673, "chara_color \"name\", r, g, b"},
    {"chara_alpha", 674, "chara_alpha \"name\", a"},
    {"chara_column", 675, "chara_column \"name\", columns, column, offset, ms, easing, wait: move to the centre of a column"},
    {"chara_priority", 676, "chara_priority \"name\", p"},
    {"chara_fade", 677, "chara_fade \"name\", ms"},
    {"chara_face_control", 678, "chara_face_control \"name\", bits, direction"},
    {"chara_channel", 679, "chara_channel \"name\", channel, relative, value: set a move channel at once"},
    {"chara_move", 680, "chara_move \"name\", channel, relative, value, ms, easing, wait"},
    {"effect", 690, "effect op, n, ...: screen effects"},
    {"effect_delete", 690, "effect_delete n: (every effect for n < 0)", 0},
    {"effect_create", 690, "effect_create n, archive, resource", 1},
    {"effect_stop", 690, "effect_stop n", 10},
    {"effect_start", 690, "effect_start n", 11},
    {"effect_stop2", 690, "effect_stop2 n: the same as effect_stop", 21},
    {"effect_wait", 690, "effect_wait n: until the effect's animation has finished", 31},
    {"effect_get_flag", 690, "effect_get_flag n, flag, d: d = the animation's global flag, at once", 101},
    {"effect_flag", 690, "effect_flag n, flag, value", 102},
    {"effect_pos", 690, "effect_pos n, x, y", 201},
    {"effect_fade", 690, "effect_fade n, ms", 1001},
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

// Gives the whole table, plain rows and sub-operation rows together, each with its usage text. The
// rows are grouped by subject and not sorted by number: yield (2) stands behind jump (6), and
// name_entry (530) behind chapter (900). A caller that needs numeric order has to sort a copy, and
// a binary search over the span would miss entries. The array is a constant with static storage,
// so the span and the strings in it stay valid for the whole run and need no release.
std::span<const OpcodeName> OpcodeNames() {
    // The span takes its length from the array, so a row added to the table reaches the three
    // lookups below without a count to adjust.
    return kNames;
}

// Finds the number for a mnemonic. For a sub-operation's name the opcode alone is not enough:
// "set_flag" gives 520 with sub-operation 1, and "db_color" gives 820 with 601. The caller then
// has to supply that number as the first operand itself, the reverse of what the lister does when
// it leaves the operand out. "flag" gives 520 too, but with the plain row's subOperation, and its
// operation has to be written as an operand. opcode must not be null; subOperation may be.
bool OpcodeByName(std::string_view name, uint32_t* opcode, int32_t* subOperation) {
    // The first row with the name wins, so names have to be unique over the whole table, also
    // between different opcodes. A second row with a name already in use could never be reached
    // from source, although the lookups by number could still return it, and a listing would then
    // assemble to another command.
    for (const OpcodeName& entry : OpcodeNames()) {
        // Compares the whole name as a string_view, so the argument needs no terminator and a
        // shared beginning is not a match: "branch" does not find branchf, nor "set" set_add. Case
        // counts as well, and "Jump" is not found.
        if (name == entry.name) {
            *opcode = entry.opcode;
            // A caller that passes null learns only the opcode and cannot tell set_flag from
            // add_flag, as both give 520.
            if (subOperation != nullptr) *subOperation = entry.subOperation;
            return true;
        }
    }
    // Neither output has been written at this point, so the caller's variables keep what they
    // held. A decimal number in place of a mnemonic, which the lister writes for an opcode without
    // a name, ends here as well and has to be dealt with by the caller.
    return false;
}

// Gives the plain name of a command, never that of one of its sub-operations: 820 gives "db",
// although many db_ rows share the number, and 0xFFFFFF00 gives "add". The result points to a
// string literal of the table, so it may be kept and must not be freed. With a plain name the
// first operand still has to be printed, because the name says nothing about which operation is
// meant.
const char* NameOfOpcode(uint32_t opcode) {
    // The test on subOperation makes the answer independent of the order of rows. Without it, a
    // sub-operation row placed ahead of its plain row would lend its name to every use of the
    // opcode.
    for (const OpcodeName& entry : OpcodeNames())
        if (entry.opcode == opcode && entry.subOperation == kNoSubOperation) return entry.name;
    // Null means only that the table has no plain row for the number, not that the VM refuses it.
    // The usage text of nop speaks of 60 to 69, yet just 60 has a row, so 61 ends here and is
    // listed as a number.
    return nullptr;
}

// Gives the name for an opcode together with its first operand. Both have to match, because
// commands number their sub-operations independently: 101 is startup_script under 502, save_name
// under 521, text under 550 and effect_get_flag under 690. Zero is an ordinary sub-operation, as
// in get_flag (520) and select_item (531), so a first operand of 0 must not be taken to mean that
// there is none.
const char* NameOfSubOperation(uint32_t opcode, uint32_t subOperation) {
    // The sign is tested before the cast. A negative subOperation turned into an unsigned number
    // would become a very large one, -1 for instance 4294967295, and a plain row could then answer
    // for an operand of that value.
    for (const OpcodeName& entry : OpcodeNames())
        if (entry.opcode == opcode && entry.subOperation >= 0 &&
            static_cast<uint32_t>(entry.subOperation) == subOperation)
            return entry.name;
    // The command may still have a plain name: for 520 with 9 this is null, while NameOfOpcode
    // gives "flag". Callers should try that before they fall back to the number.
    return nullptr;
}

}  // namespace stcm2
