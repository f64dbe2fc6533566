#include "support/FuzzEntryPoints.h"

#include <cstring>
#include <vector>

#include "SystemLayer/highend/loader/Cl3Container.h"
#include "SystemLayer/highend/loader/Cl3Upload.h"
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

int FuzzCl3Container(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    if (!Cl3ByteOrder(image.data(), image.size())) return 0;
    uint32_t files = 0;
    const uint8_t* collection =
        Cl3FindSection(image.data(), image.size(), kCl3FileCollection, &files, nullptr);
    volatile uint32_t sink = 0;
    for (uint32_t i = 0; collection != nullptr && i < files; ++i) {
        const uint8_t* bytes = Cl3GetFileData(collection, i);
        const uint32_t length = Cl3GetFileSize(collection, i);
        if (length != 0) sink = sink + bytes[0] + bytes[length - 1];
        sink = sink + static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(Cl3GetFileEntry(collection, i))));
    }
    Cl3UploadRelease(CreateCl3Upload(image.data(), image.size(), 0, nullptr));
    return 0;
}
