// The ".smsg" string-list reader: the input is a whole list file, taken as the
// system list; when it is accepted every string of every column is read to its end
// (each must end inside the buffer), and a list it refused answers "" everywhere.
#include <cstring>
#include <string>

#include "FuzzTarget.h"
#include "Game/screens/data/StringList.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "smsg/SmsgWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool heaps = MemoryAreas::Initialize() >= 0;
    if (!heaps || size > (1u << 20)) return 0;
    auto* buffer = static_cast<char*>(MemoryAreas::AllocResourceHigh(size + 1, "TextData"));
    if (buffer == nullptr) return 0;
    if (size != 0) std::memcpy(buffer, data, size);
    const bool taken = strListTakeFile(kStrListSystem, buffer, size);
    const StringList* list = strListGetList(kStrListSystem);
    if (taken != (list != nullptr)) __builtin_trap();
    volatile size_t sink = 0;
    const uint32_t count = list != nullptr ? list->count : 4;
    for (uint32_t i = 0; i <= count; ++i)
        for (const int32_t language : {0, 1, 4})
            sink = sink + std::strlen(strListGet(kStrListSystem, i, language));
    if (!taken && sink != 0) __builtin_trap();
    strListUnloadAll();
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    const char* const tables[] = {
        "0 \"はい\" \"是\" \"Yes\"\n1 \"いいえ\" \"否\" \"No\"\n3 \"\" \"\" \"Only English\"\n",
        "0 \"same\" \"same\" \"same\"\n1 \"same\" \"other\" \"same\"\n",
        "",
    };
    for (const char* text : tables) {
        smsg::Table table;
        std::string error;
        std::vector<uint8_t> file;
        if (!smsg::ParseTable(text, &table, &error)) continue;
        if (smsg::BuildFile(table, smsg::Encoding::Utf8, &file, &error)) seeds->push_back(file);
    }
}
