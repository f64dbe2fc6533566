/*
 * Accepts requests for texture slots without storing anything, so a load can succeed and
 * advResourceGetTexture still gives null.
 */
#include "Game/stubs/AdvInterfaceStub.h"

#include "Game/stubs/AdvPresentationStub.h"

Task* advResourceCreate(Task* parent, uint32_t id) {
    AdvStubCall("advResourceCreate");
    return AdvStubCreateManager(parent, id, "Resource", sizeof(Task*));
}

bool advResourceAllocSlots(const uint32_t* count) {
    return count != nullptr;
}

// Only the slot's range is tested, 0 to kAdvTextureSlotCount - 1; the path is not read.
bool advResourceLoadSlot(uint32_t slot, int32_t, const char*) {
    return slot < kAdvTextureSlotCount;
}

GptTexture* advResourceGetTexture(uint32_t) {
    return nullptr;
}

bool advResourceLoadParts() {
    return AdvStubAnswer("advResourceLoadParts", 1) != 0;
}
