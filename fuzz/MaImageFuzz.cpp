// Picture-animation images: the input is a whole image. An image that the library's check
// accepts is read back whole through every record reader (the listing of matool's
// library), which must then never step outside it, and played: an instance made, both
// animation numbers selected and updated, with a force point acting on it.
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "SystemLayer/highend/zel/lib/MA_Lib/MaFile.h"
#include "SystemLayer/highend/zel/lib/MA_Lib/MaInstance.h"
#include "ma/MaWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!MA_CheckImage(data, size)) return 0;
    try {
        volatile size_t sink = ma::List(data, size).size();
        (void)sink;
    } catch (const ma::Error&) {
        // Only disabled groups, which the game never reads, may hold damage that the
        // listing meets.
    }
    // The instance writes run-time words into its image, as into an uploaded copy.
    std::vector<uint8_t> copy(data, data + size);
    if (!MA_AcceptImage(copy.data(), copy.size())) return 0;
    if (MaInstance* instance = MA_PlayInit(copy.data(), 1)) {
        instance->forcePoints[0] = MaForcePoint{{2.0f, -1.0f, 0.0f}, {0.0f, 0.0f}, 100.0f};
        for (int update = 0; update < 8; ++update) {
            if (update == 4) MA_SetAnimation(instance, 1);
            MA_Update(instance);
        }
        MA_SelectVariant(instance, 3);
        MA_Destroy(instance);
    }
    MA_ForgetImage(copy.data());
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    // A picture with a record of every kind, and its parts under each physics type.
    const char* const description = R"(texture skin 64 64
texture cloth 32 16
main
track 0 default 1
clip 0 hold
key 0 0 1
bone root pivot 1 2 0 breathing
clip 0 loop 0 20
key 1 0 0 0 0
key 1 20 0 0 1 curve
bone tip parent root swing
group body texture skin
part face physics jelly params 0.5 0.5 flags 0x25 maxforce 4
grid 2 2 0 0 1 1
region 0 1 bone root 0.5 bone tip 0.75
region 2 2 influence 0
link 0 8
motion
channel uv
frame 4 0.1 0 0 0 interpolate
frame 4 0.2 0 0 0 next 0
variant 3 data 16
set
track 4
clip 0
shape 0 points 0 0 0.5 0 1 0 0 0.5 0.5 0.5 1 0.5 0 1 0.5 1 1 1
shape 10 curve points 0 0 0.5 0 1 0 0 0.5 0.6 0.5 1 0.5 0 1 0.5 1 1 1
layer 0 0.5 textures skin cloth
group coat texture cloth disabled
part sleeve physics groups flags 0x4
grid 1 1 0 0 1 1
forcegroup 0 1
forcegroup skip 3
pinned 2
)";
    const ma::File file = ma::Parse(description);
    seeds->push_back(ma::Build(file));
    for (uint32_t type = 0; type < 6; ++type) {
        ma::File typed = file;
        typed.groups[0].parts[0].physicsType = type;
        typed.groups[1].disabled = 0;
        seeds->push_back(ma::Build(typed));
    }
}
