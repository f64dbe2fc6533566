// The cue tables of the system archive: the input is split into the three table
// files at two positions its first two bytes give.
#include "DeviceLayer/AtomEx.h"
#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t rest = size - 2;
    const size_t first = rest == 0 ? 0 : data[0] % (rest + 1);
    const size_t second = rest == first ? first : first + data[1] % (rest - first + 1);
    const uint8_t* body = data + 2;
    const AtomExCueTables tables =
        AtomExParseTables({body, body + first}, {body + first, body + second}, {body + second, body + rest});
    size_t length = 0;
    for (const std::string& name : tables.names) length += name.size();
    return length > size ? 1 : 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    std::vector<uint8_t> seed = {2, 20, 0, 0};  // index of 2 bytes, one hash record, names
    seed.resize(seed.size() + 18, 0xAB);
    const char name[] = "Decision";
    seed.insert(seed.end(), name, name + sizeof name - 1);
    seed.resize(seed.size() + 64 - (sizeof name - 1), 0);
    seeds->push_back(seed);
    seeds->push_back({0, 0});
}
