// The ".gbin" table reader: the input is a whole table file, opened in place on a
// copy; every record's bytes and every text the reader accepted are read back,
// and a second open must find the image opened.
#include <cstring>
#include <vector>

#include "FuzzTarget.h"
#include "SystemLayer/highend/loader/GbnTable.h"
#include "gbn/GbnWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    GbnFooter footer = {};
    if (GbnOpen(image.data(), image.size(), &footer) != kGbnOk) return 0;
    volatile uint32_t sink = 0;
    for (uint32_t r = 0; r < footer.recordCount; ++r) {
        const uint8_t* record = image.data() + footer.firstRecord + uint64_t{r} * footer.recordSize;
        for (uint32_t b = 0; b < footer.recordSize; ++b) sink = sink + record[b];
        for (uint32_t offset = 0; offset + 4 <= footer.recordSize; ++offset)
            if (const char* text = GbnFieldText(image.data(), image.size(), r, offset))
                sink = sink + static_cast<uint32_t>(std::strlen(text));
    }
    if (GbnOpen(image.data(), image.size(), nullptr) != kGbnOk) __builtin_trap();
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    const char* const descriptions[] = {
        "record 12\nfield u16 0\nfield text 4\nfield u32 8\n"
        "row 0x1234 \"Aoi\" 70001\nrow 2 - 0x01020304\nrow 3 \"Aoi\" 3\n",
        "record 24\nfield u8 0\nfield u16 2\nfield u32 4\nfield u64 8\nfield text 16\n"
        "field elem 20\nrow 1 2 3 4 \"one\" 5\nrow 255 65535 7 8 \"two\" 9\n",
        "record 4\nelement 2\nfield elem 0\nfield u16 2\nrow 1 2\n",
        "record 0\n",
    };
    for (const char* description : descriptions)
        for (bool big : {false, true}) {
            gbn::Table table;
            std::vector<uint8_t> file;
            if (!gbn::ParseDescription(description, &table, nullptr)) continue;
            table.bigEndian = big;
            if (gbn::BuildTable(table, &file, nullptr)) seeds->push_back(file);
        }
}
