/*
 * Holds a few small script sources and assembles them into images that are appended to the
 * caller's list.
 */
#include "stcm2/Stcm2Seeds.h"

#include <string>

#include "stcm2/Stcm2Assembler.h"

namespace stcm2 {
namespace {

// Each entry is one whole program made of adjacent string literals that the compiler joins, so the
// comma alone ends a program and a dropped one merges two neighbours. The odd numbers are
// deliberate edge values: 1073741824 and -7 do not fit an immediate and need a pooled block, 33
// shifts past the width of a word, and the zero operand of mod is a zero divisor.
const char* const kSeedSources[] = {
    // Every operand kind.
    ".links 2\n"
    "export main\n"
    "    set r0, 5\n    set r1, -7\n    set r4, 1.5\n    add r0, r0, 1073741824\n"
    "    set $table[1, 0], r0\n    set $table[r2, 1], 3\n    set local0[2], 9\n"
    "    call helper, r0, 12, \"表示\"\n    100 &\"raw\", link1, @greeting, &table\n"
    "    100 raw(0x40000001, 0, 0)\n    return\n"
    "export helper\n    add r0, arg0, arg1\n    jump @done\ndone:\n    return\n"
    ".global table int 2 10 20 30 40\n.text greeting \"Hello\"\n.bytes blob 01 02 03\n",
    // Calls, loops and operators.
    ".links 1\n"
    "export main\n    set r0, 0\n    set r4, 0.5\n"
    "top:\n    call f, r0, $g[r0, 1], \"t\", link0\n    set_add r0, 1\n    mul r4, r4, 1.5\n"
    "    div r1, r0, -3\n    mod r2, r0, 0\n    shl r3, r0, 33\n    loop @top, r1, 3\n"
    "    branch r0, 2, 5, @top\n    return\n"
    "export f\n    add r2, arg0, arg1\n    set_xor r3, arg0\n    set $g[arg0, 0], r2\n"
    "    branch arg0, 4, 1, @out\n    call f, 1, 2\nout:\n    return\n"
    ".global g int 2 1 2 3 4 5 6\n",
    // A sum with a nested call, and an image whose threads never start.
    "export main\n    set r1, 1\nnext:\n    call add, r1\n    add r1, r1, 1\n"
    "    branch r1, 0, 100, @next\n    return\nadd:\n    set_add r0, arg0\n    return\n",
    ".format X\n.start 2\nexport main\n    set r0, 1\n    return\n",
    // Waits, locals, texts, math and a second thread that reads and writes registers.
    "export main\n    local 0, 4\n    thread @second, -1, r0\n    wait 2\n    wait_scaled 1\n"
    "    strcpy local0, \"ab\"\n    strcat local0, $buf\n    numcat local0, 2, -15\n    numcat $buf, 1, 7\n"
    "    sin r4, 30.0\n    atan2 r5, 1.0, 1.0\n    rand_int r1, -2147483648, 2147483647\n"
    "    direction $v, $v[3], $v[6]\n    transform $v, $v[3], $v[6], $v[9]\n"
    "    next_in_group -1, r2\n    get_priority r0, r3\n    drop_local\n    kill r0\n    return\n"
    "second:\n    own_index r0\n    set_ireg -1, 1, 5\n    get_freg -1, 4, r4\n    set_priority -1, 3\n"
    "    yield\n    wait 5\n    kill_group -1\n    return\n"
    ".global buf int 4 0x00636463 0 0 0\n"
    ".global v float 3 1.0 2.0 3.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n",
};

}  // namespace

// Images already in the list stay, and the new ones follow in table order.
void AppendSeedImages(std::vector<std::vector<uint8_t>>* seeds) {
    for (const char* source : kSeedSources) {
        std::vector<uint8_t> image;
        std::string error;
        // A source that does not assemble adds no image and its error text is discarded, so the
        // caller can notice it only by the number of images.
        if (Assemble(source, &image, &error)) seeds->push_back(std::move(image));
    }
}

}  // namespace stcm2
