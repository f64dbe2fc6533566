// The one name table of script opcodes that the assembler and the lister share:
// mnemonics of the VM's own commands, operators and assignments here; the actor
// and game commands join it as they are built.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace stcm2 {

struct OpcodeName {
    const char* name;
    uint32_t opcode;
    const char* meaning;  // one line for the source documentation and the lister
};

// Every named opcode, in table order.
std::span<const OpcodeName> OpcodeNames();
// The opcode of a mnemonic; false when the table has no such name.
bool OpcodeByName(std::string_view name, uint32_t* opcode);
// The mnemonic of an opcode, or null when it has none.
const char* NameOfOpcode(uint32_t opcode);

}  // namespace stcm2
