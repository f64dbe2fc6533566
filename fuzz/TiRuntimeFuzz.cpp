// UI layouts brought to life: the input is a whole layout image. An image the library
// accepts is made into a layout, every list view is given cells, and the layout runs a
// few frames with the pad pressing and repeating every direction and a touch pressing,
// dragging and letting go, then is destroyed. No walk, block function or list may step
// outside the image or its own allocations, a cyclic part tree must end, and nothing
// may be left allocated.
#include <cstring>
#include <vector>

#include "DeviceLayer/MkPad.h"
#include "FuzzTarget.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiFile.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiLayout.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiListView.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiTextSystem.h"
#include "SystemLayer/highend/zel/text/TextObject.h"
#include "ti/TiWriter.h"

namespace {

constexpr int kFrames = 6;
constexpr int32_t kFilledLists = 2;

// Frame f's touch: down at the list's corner, dragged, let go.
TiTouchState gTouch;
bool ScriptedTouch(TiTouchState* touch) {
    *touch = gTouch;
    return true;
}

int32_t Ignore(TiLayout*, int32_t, intptr_t, uintptr_t, TiPartInstance*) {
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The runtime keeps the image's address; a copy of its own stands for the upload.
    std::vector<uint8_t> copy(data, data + size);
    if (!TI_AcceptImage(copy.data(), copy.size())) return 0;
    static TextSystem text{};
    TI_SetTextSystem(&text);
    TI_SetTouchReader(ScriptedTouch);
    TiLayout* layout = TI_CreateLayout(copy.data(), Ignore, 0, 0);
    if (layout) {
        MkPadState pad{};
        layout->pad = &pad;
        // A program fills the lists it knows: two here, so that one can sit in the
        // other's cells. Filling every list of an image of twenty lists, each in the
        // cells of the one before, would walk 5^20 cells a frame.
        int32_t filled = 0;
        for (int32_t n = 0; n < layout->partCount && filled < kFilledLists; ++n) {
            if (!TI_GetListView(layout, n)) continue;
            ++filled;
            for (int32_t c = 0; c < 5; ++c) TI_ListAddCell(layout, n, (n + c + 1) % layout->partCount);
        }
        for (int f = 0; f < kFrames; ++f) {
            pad.pressed = f % 2 ? 0 : (0x1u << (f / 2)) | 0x200;
            pad.repeat = 0xF | 0x300;
            gTouch = TiTouchState{f < kFrames - 1, 4.0f, 4.0f + 24.0f * static_cast<float>(f)};
            TI_UpdateLayout(layout, f == 3 ? 1e30f : 1.0f);
            if (f == 2) TI_SendLayoutMessage(layout, kTiMsgSelectAnim, f);
        }
        if (layout->partCount > 1) TI_ListClear(layout, 1);
        TI_DestroyLayout(layout);
    }
    TI_SetTouchReader(nullptr);
    TI_SetTextSystem(nullptr);
    TI_ForgetImage(copy.data());
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    // A list view with a scroll bar, a clipping frame with a number display and a text
    // window under a switch, bars, and a button.
    seeds->push_back(ti::Build(ti::Parse(R"(texture sheet.tid
part list type=24 children=1,2 size=100,60 flags=0x8
data 28 0=0x5c8 4=0 8=2 12=2 16=0x41a00000 20=0x41f00000 24=0
part cell sel=0 type=23 parent=0 size=10,10
part button sel=0 type=0 items=0,1 parent=0 size=10,10 flags=0x4 pad=5
part bar type=20 children=4,2 pos=110,0 size=8,60
data 8 0=0 4=0
part track type=23 parent=3 size=8,60
part thumb type=23 parent=3 size=8,10
part switch type=34 children=7,3 pos=0,80 size=200,100 flags=0x8
data 588 0=2 584=1
part number sel=1 type=30 items=0,10 parent=6 size=80,20
data 40 0=8 4=18 8=0xFFFFFFF6 12=0xFFFFFFFF 16=10 20=2 24=3 28=11 32=6 36=11
part text sel=1 type=1 parent=6 size=200,40
data 568 0=0x6c6c6568 560=32
part bars sel=2 type=22 parent=6 size=100,10 flags=0x1
data 12 0=4 4=0x41f00000 8=0
item tex=0 texel=0,0,8,0,8,8,0,8
)")));
    // A nine-slice frame whose child list cycles back to it, with key tracks.
    seeds->push_back(ti::Build(ti::Parse(R"(magic TIL
texture sheet.tid
part frame type=12 items=0,9 children=0,2 size=40,30 transition=0x3fff
keys 7 2
key 0 0 0 0 0
key 0 0 10 30 40
key 1 4 0 0.5
part loop type=24 children=0,1 parent=0 size=20,20
data 28 0=0xcc 8=0x7fffffff 12=0x100000 16=0x7f800000
item tex=0 texel=0,0,4,0,4,4,0,4
item tex=0 texel=0,0,0,0,0,0,0,0
item tex=5
)")));
}
