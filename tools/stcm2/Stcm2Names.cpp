#include "stcm2/Stcm2Names.h"

namespace stcm2 {
namespace {

// Built-in commands by number; operators: destination = a op b (parameters 0, 1, 2);
// assignments: destination op= v. A float destination ignores remainder, shifts and
// bit operations.
constexpr OpcodeName kNames[] = {
    // Built-in commands.
    {"return", 0, "back to the action after the call; at depth 0 the thread ends"},
    {"branch", 3, "branch a, c, b, @label: go on when a (c: 0 >, 1 <, 2 >=, 3 <=, 4 ==, 5 !=) b, else jump"},
    {"loop", 5, "loop @label, counter, limit: counter + 1; go on once counter >= limit, else jump"},
    {"jump", 6, "jump @label"},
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
