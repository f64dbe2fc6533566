// Stand-in for the text objects of the text system until they land: the shared text
// system, creation and drawing, with their final signatures. Each call is recorded;
// the stand-in's objects hold only what they were made with.
#pragma once

#include <cstdint>

struct Matrix44;
struct TextSystem;
struct TextObject;

// The creation parameters of a text object (14 words).
struct AdvTextParam {
    int32_t words[14];
};

// The one text system, which the actor module's initialisation sets up.
TextSystem* GetSharedTextSystem();
// A text object of the system with the parameters (the defaults for null), or null.
TextObject* TextCreate(TextSystem* system, const AdvTextParam* parameters, const char* name);
// 1, or -1 for a null object.
int32_t TextDraw(TextObject* object, float red, float green, float blue, float alpha,
                 uint32_t reserved, const Matrix44* matrix);
// 1, or -1 for null.
int32_t TextDestroy(TextObject* object);

// Tests: what the last TextCreate and TextDraw were given.
struct TextStubState {
    TextSystem* createdFor = nullptr;
    bool defaultParameters = false;
    TextObject* drawn = nullptr;
    float color[4] = {};
    float matrix[16] = {};
};
TextStubState& TextStub();
