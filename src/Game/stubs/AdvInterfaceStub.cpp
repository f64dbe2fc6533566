#include "Game/stubs/AdvInterfaceStub.h"

#include "Game/stubs/AdvPresentationStub.h"

namespace {
constexpr int32_t kSlots = 4;
GptTexture* gTextures[kSlots] = {};
}  // namespace

Task* advResourceCreate(Task* parent, uint32_t id) {
    AdvStubCall("advResourceCreate");
    return AdvStubCreateManager(parent, id, "Resource", sizeof(Task*));
}

bool advResourceLoadParts() {
    return AdvStubAnswer("advResourceLoadParts", 1) != 0;
}

GptTexture* advResourceGetTexture(int32_t slot) {
    return slot >= 0 && slot < kSlots ? gTextures[slot] : nullptr;
}

void AdvStubSetResourceTexture(int32_t slot, GptTexture* texture) {
    if (slot >= 0 && slot < kSlots) gTextures[slot] = texture;
}
