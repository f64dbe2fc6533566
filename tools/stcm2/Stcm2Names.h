// The one name table of script opcodes that the assembler and the lister share:
// mnemonics of the VM's own commands, operators and assignments, and of the game's
// commands with their sub-operations, and of the actor commands.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace stcm2 {

// No sub-operation: the mnemonic stands for the opcode alone.
constexpr int32_t kNoSubOperation = -1;

struct OpcodeName {
    const char* name;
    uint32_t opcode;
    const char* meaning;  // one line for the source documentation and the lister
    // A mnemonic of one sub-operation of a command whose first parameter selects it:
    // the assembler writes the sub-operation as the first operand (an immediate), and
    // the lister prints the mnemonic for an action whose first operand is that value.
    int32_t subOperation = kNoSubOperation;
};

// Every named opcode, in table order.
std::span<const OpcodeName> OpcodeNames();
// The opcode of a mnemonic, and its sub-operation (kNoSubOperation for a plain
// mnemonic); false when the table has no such name.
bool OpcodeByName(std::string_view name, uint32_t* opcode, int32_t* subOperation = nullptr);
// The plain mnemonic of an opcode, or null when it has none.
const char* NameOfOpcode(uint32_t opcode);
// The mnemonic of one sub-operation of an opcode, or null when it has none.
const char* NameOfSubOperation(uint32_t opcode, uint32_t subOperation);

}  // namespace stcm2
