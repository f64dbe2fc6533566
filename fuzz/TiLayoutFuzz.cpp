// UI layout images: the input is a whole image. An image that the library's check
// accepts is listed through every record reader (titool's library) and drawn by the
// layout renderable on a joint, page by page, with every item's texture entry resolved;
// neither may step outside the image, and a cyclic part tree must end.
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "SystemLayer/highend/zel/JointRenderables.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiFile.h"
#include "ti/TiWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!TI_CheckImage(data, size)) return 0;
    volatile size_t sink = ti::List(data, size).size();
    (void)sink;
    // The renderable cuts the texture names in place, as in an uploaded copy.
    std::vector<uint8_t> copy(data, data + size);
    if (!TI_AcceptImage(copy.data(), copy.size())) return 0;
    static const bool joints = InitJointSystem({4, 16});
    if (joints && ActorCreateJoint(0, 0) == 0 &&
        AttachLayoutRenderable(0, 0, copy.data(), 0, 1.0f, 1.0f) == 1) {
        for (uint32_t page = 0; page < 3; ++page) {
            SendControllerMessage(0, 0, 0, kJointMsgSelect, &page, nullptr);
            UpdateJoint(0);
        }
    }
    ActorDestroyJoint(0);
    TI_ForgetImage(copy.data());
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    // A frame with a child tree, float corners, every blend and both data-block kinds.
    seeds->push_back(ti::Build(ti::Parse(R"(texture frame.tid
texture missing.tid
part root sel=0 type=34 items=0,2 pos=10,20 children=1,2 size=100,50 flags=0x4 pad=5
data 588 0=2 584=1
keys 1 1
key 0 0 0 1
key 0 0 10 2
part text sel=1 type=1 items=2,1 parent=0
data 600 0=0x6c6c6568
part loop sel=0 items=1,1 children=0,3 parent=0
item tex=0 texel=0,0,32,0,32,16,0,16 uv=0,0,0.5,0,0.5,0.25,0,0.25 pos=1,2 blend=1
item tex=1 corners=4,0,4,4,0,4 blend=2
item tex=-1 texel=0,0,8,0,8,8,0,8
)")));
}
