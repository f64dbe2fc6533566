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
};

}  // namespace

std::span<const OpcodeName> OpcodeNames() {
    return kNames;
}

bool OpcodeByName(std::string_view name, uint32_t* opcode) {
    for (const OpcodeName& entry : OpcodeNames()) {
        if (name == entry.name) {
            *opcode = entry.opcode;
            return true;
        }
    }
    return false;
}

const char* NameOfOpcode(uint32_t opcode) {
    for (const OpcodeName& entry : OpcodeNames())
        if (entry.opcode == opcode) return entry.name;
    return nullptr;
}

}  // namespace stcm2
