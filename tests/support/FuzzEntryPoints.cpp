#include "support/FuzzEntryPoints.h"

#include <cstring>
#include <vector>

#include "SystemLayer/highend/loader/GbnTable.h"

int FuzzGbnTable(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    GbnFooter footer = {};
    if (GbnOpen(image.data(), image.size(), &footer) != kGbnOk) return 0;
    // Opened: every record lies in the file, and every string field resolves.
    volatile uint32_t sink = 0;
    for (uint32_t r = 0; r < footer.recordCount; ++r) {
        const uint8_t* record = image.data() + footer.firstRecord + uint64_t{r} * footer.recordSize;
        for (uint32_t b = 0; b < footer.recordSize; ++b) sink = sink + record[b];
        for (uint32_t offset = 0; offset + 4 <= footer.recordSize; ++offset)
            if (const char* text = GbnFieldText(image.data(), image.size(), r, offset))
                sink = sink + static_cast<uint32_t>(std::strlen(text));
    }
    // A second open finds the image opened and changes nothing.
    return GbnOpen(image.data(), image.size(), nullptr) == kGbnOk ? 0 : 1;
}
