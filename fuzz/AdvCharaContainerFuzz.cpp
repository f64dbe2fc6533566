// A character's texture-picture container: the input is the whole loaded image. The
// body and the face sheet are copied out of it (through a converted copy when it is
// big-endian), the nested sheet is brought to host order and counted, and every face
// is looked up by index, one past the count included. The image must come out as it
// went in. Seeds come from the container and texture writers.
#include <cstring>
#include <vector>

#include "FuzzTarget.h"
#include "Game/scene/AdvCharaContainer.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "cl3/Cl3Writer.h"
#include "tid/TidWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int32_t heaps = MemoryAreas::Initialize();
    (void)heaps;
    const std::vector<uint8_t> image(data, data + size);
    AdvCharaBuffer body{};
    AdvCharaBuffer face{};
    uint32_t faces = 0;
    advCharaTakeContainer(image.data(), image.size(), &body, &face, &faces);
    // memcmp wants real pointers even for no bytes, and the empty input has none.
    if (size != 0 && std::memcmp(image.data(), data, size) != 0) __builtin_trap();
    volatile uint32_t sink = 0;
    if (body.data && body.size) sink = sink + static_cast<const uint8_t*>(body.data)[body.size - 1];
    for (uint32_t i = 0; i <= faces && i < 4096; ++i) {
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
        if (advCharaFaceEntry(&face, static_cast<int32_t>(i), &bytes, &length))
            sink = sink + bytes[0] + bytes[length - 1];
    }
    advCharaBufferFree(&body);
    advCharaBufferFree(&face);
    return 0;
}

namespace {

std::vector<uint8_t> Tid(const char* name, uint8_t shade) {
    tid::Image image;
    image.name = name;
    image.picture.width = 2;
    image.picture.height = 2;
    image.picture.rgba.assign(16, shade);
    return tid::Build({image}, tid::Options{});
}

std::vector<uint8_t> Container(const std::vector<cl3::File>& files, bool big) {
    cl3::Container container;
    container.bigEndian = big;
    container.files = files;
    std::vector<uint8_t> image;
    std::string error;
    cl3::BuildContainer(container, &image, &error);
    return image;
}

}  // namespace

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    for (bool big : {false, true}) {
        const std::vector<uint8_t> sheet = Container(
            {{"smile.tid", Tid("smile", 1), {}}, {"angry.tid", Tid("angry", 2), {}}}, big);
        seeds->push_back(Container(
            {{"body.tid", Tid("body", 9), {}}, {"faces.cl3", sheet, {}}}, big));
        seeds->push_back(Container({{"body.tid", Tid("body", 9), {}}}, big));
    }
}
