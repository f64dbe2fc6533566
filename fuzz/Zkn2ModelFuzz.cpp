// Mesh models: the input is a whole model image. A handle is made from it as the
// container upload makes one (on a copy), and the model is drawn once in each variant
// (without a primitive context, so every field is read and nothing is recorded), then
// listed as zkn2tool lists it.
#include <vector>

#include "FuzzTarget.h"
#include "SystemLayer/highend/zel/Zkn2Model.h"
#include "zkn2/Zkn2Writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Zkn2Handle* handle = Zkn2Create(1, data, size);
    if (handle == nullptr) return 0;
    Zkn2Instance instance;
    Zkn2InstanceInit(&instance, handle);
    Zkn2AdvanceFrame(&instance, 30.0f);
    Zkn2Draw(&instance);
    Zkn2SetFlags(&instance, kZkn2InstanceScreenSpace, 1);
    Zkn2Draw(&instance);
    Zkn2Destroy(handle);
    try {
        zkn2::List(data, size);
    } catch (const zkn2::Error&) {
    }
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    const char* const descriptions[] = {
        "position 0 0 0\nposition 100 0 5\nposition 0 100 -5\n"
        "mesh textured scroll 0.5 0\ntriangle 0 1 2 uv 0 0 1 0 0 1 z 1 2 lastz 3\n",
        "position 0 0 0\nposition 1 0 0\nposition 0 1 0\nalpha 1\nalpha 0.5\nalpha 0\nflags 1\n"
        "mesh blend 9 cull depthalways\ntriangle 0 1 2\ntriangle 2 1 0 rgb 1 0 0 0 1 0 0 0 1\n"
        "mesh first 1 count 1 blend 1\n",
    };
    for (const char* description : descriptions)
        seeds->push_back(zkn2::Build(zkn2::Parse(description)));
}
