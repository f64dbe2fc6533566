/*
 * Makes text objects that only hold their system and parameters, and records what creation,
 * drawing and colour calls were given. The records sit in one TextStubState, which tests read
 * through TextStub and which later calls overwrite. An object made by TextCreate belongs to the
 * caller and is freed by TextDestroy. Text and tags are never laid out or drawn.
 */
#include "ApplicationLayer/Win32/stubs/TextObjectStub.h"

#include <cstdio>
#include <cstring>

#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "SystemLayer/highend/zel/VectorMath.h"

struct TextSystem {
    int32_t unused;
};

struct TextObject {
    TextSystem* system;
    AdvTextParam parameters;
};

namespace {
TextSystem gSharedSystem{};
}  // namespace

TextStubState& TextStub() {
    // Created on first use and kept for the whole run, so values from one test remain for the next
    // unless it resets them.
    static TextStubState state;
    return state;
}

TextSystem* GetSharedTextSystem() {
    return &gSharedSystem;
}

TextObject* TextCreate(TextSystem* system, const AdvTextParam* parameters, const char*) {
    // When StubCall returns true, creation fails with null and the recorded state stays as it was,
    // which lets callers' failure paths run.
    if (StubCall("TextCreate")) return nullptr;
    TextStub().createdFor = system;
    TextStub().defaultParameters = parameters == nullptr;
    // The parameters are copied, so the caller's block may go away afterwards; null gives 14 zero
    // words.
    return new TextObject{system, parameters ? *parameters : AdvTextParam{}};
}

int32_t TextDraw(TextObject* object, float red, float green, float blue, float alpha, uint32_t,
                 const Matrix44* matrix) {
    StubCall("TextDraw");
    // The call is logged even for a null object, but the state of the last real draw is kept.
    if (!object) return -1;
    TextStubState& state = TextStub();
    // TextDestroy does not reset this pointer, so once the object is destroyed it may be compared
    // but not followed.
    state.drawn = object;
    const float color[4] = {red, green, blue, alpha};
    std::memcpy(state.color, color, sizeof color);
    // With a null matrix, the one from an earlier draw stays in the state.
    if (matrix) std::memcpy(state.matrix, matrix, sizeof state.matrix);
    return 1;
}

int32_t TextDestroy(TextObject* object) {
    StubCall("TextDestroy");
    if (!object) return -1;
    delete object;
    return 1;
}

bool TextRegisterTag(TextSystem*, const char*, TextTagFn) {
    StubCall("TextRegisterTag");
    return true;
}

void TextSetColor(TextSystem*, uint32_t n, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                  int32_t secondRed, int32_t secondGreen, int32_t secondBlue, int32_t secondAlpha) {
    char line[32];
    std::snprintf(line, sizeof line, "TextSetColor %u", n);
    StubCall(line);
    // Logged first, so a slot number outside 0 to 63 still shows in the log but stores nothing.
    if (n >= 64) return;
    // The order is the main colour in entries 0 to 3, then the second in 4 to 7, each as red,
    // green, blue, alpha.
    const int32_t slot[8] = {red, green, blue, alpha, secondRed, secondGreen, secondBlue, secondAlpha};
    std::memcpy(TextStub().colors[n], slot, sizeof slot);
}
