// The CL3 container reader and upload: the input is a whole container. It is
// brought to little-endian on a copy, its files are read through the accessors,
// and the whole upload (every handler and the link pass: into the tables of the
// script and frame-animation readers, and the stand-ins' layout and picture-animation
// tables) is made and released again. The seeds' script and frame animation come
// from their writers.
#include <cstring>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "SystemLayer/highend/loader/Cl3Container.h"
#include "SystemLayer/highend/loader/Cl3Upload.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiFile.h"
#include "cl3/Cl3Writer.h"
#include "lrd/LrdWriter.h"
#include "ma/MaWriter.h"
#include "stcm2/Stcm2Writer.h"
#include "zkn2/Zkn2Writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Named memory for the scripts and sound banks; made once (an existing set of
    // heaps is kept).
    static const int32_t heaps = MemoryAreas::Initialize();
    (void)heaps;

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
        sink = sink + static_cast<uint32_t>(
                          std::strlen(reinterpret_cast<const char*>(Cl3GetFileEntry(collection, i))));
        for (uint32_t n = 0; Cl3GetLink(image.data(), image.size(), i, n) != nullptr; ++n) sink = sink + 1;
    }
    Cl3UploadRelease(CreateCl3Upload(image.data(), image.size(), 0, nullptr));
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    auto magic = [](const char* text, size_t size) {
        std::vector<uint8_t> bytes(size, 0);
        std::memcpy(bytes.data(), text, std::strlen(text));
        return bytes;
    };
    std::vector<uint8_t> layout = magic("TIB", 64 + kTiTextureSize);
    layout[kTiTextureTable] = 64;
    layout[kTiTextureCount] = 1;
    std::memcpy(layout.data() + 64 + kTiTextureName, "bg.tid", 6);
    zkn2::File model;
    model.meshes.resize(2);
    const std::vector<uint8_t> mesh = zkn2::Build(model);
    stcm2::Program program;
    program.linkCount = 2;
    program.Export("main");
    program.Action(0, {});
    std::vector<uint8_t> script;
    std::string error;
    if (!program.Build(&script, &error)) return;
    lrd::File animation;
    animation.animations.push_back({"root", 3, 0, 0, 0, {}});
    animation.resources.push_back({"bg", "bg.tid", 1, 0});
    const std::vector<uint8_t> lumenreel = lrd::Build(animation);
    ma::File picture;
    picture.textures = {{"face", 16, 16}, {"eyes", 16, 16}};
    cl3::Container container;
    container.files = {
        {"scene.stcm2", script, {{1, 0}, {4, 1}, {1, -1}}},
        {"bg.tid", magic("TID", 64), {}},
        {"anim.ma", ma::Build(picture), {{1, 1}}},
        {"fx.lrd", lumenreel, {{1, 0}}},
        {"ui.tib", layout, {{1, 0}}},
        {"m.zkn", mesh, {{1, 0}}},
        {"se.acb", magic("", 32), {}},
    };
    for (uint32_t version : {3u, 4u})
        for (bool big : {false, true}) {
            container.version = version;
            container.bigEndian = big;
            std::vector<uint8_t> image;
            if (cl3::BuildContainer(container, &image, nullptr)) seeds->push_back(image);
        }
}
