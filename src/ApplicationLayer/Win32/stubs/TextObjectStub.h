// Stand-in for the text objects of the text system until they land: the shared text
// system, creation and drawing, with their final signatures. Each call is recorded;
// the stand-in's objects hold only what they were made with, and custom tags are
// only recorded.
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

// Colour slot n (0..63) of the system: a main and a second colour, components 0..255
// (larger ones clamped). The stand-in records "TextSetColor n" and keeps the slot.
void TextSetColor(TextSystem* system, uint32_t n, int32_t red, int32_t green, int32_t blue,
                  int32_t alpha, int32_t secondRed, int32_t secondGreen, int32_t secondBlue,
                  int32_t secondAlpha);

// A custom tag of the text system: given the text right after the tag's name, it
// stores the tag's value and answers where the layout goes on.
using TextTagFn = const char* (*)(const char* text, int32_t* value);
// Appends a custom tag; false when 128 are registered, the name has 63 characters or
// more, or a registered name begins with it. The stand-in records the call and
// answers true.
bool TextRegisterTag(TextSystem* system, const char* name, TextTagFn handler);

// Tests: what the last TextCreate and TextDraw were given.
struct TextStubState {
    TextSystem* createdFor = nullptr;
    bool defaultParameters = false;
    TextObject* drawn = nullptr;
    float color[4] = {};
    float matrix[16] = {};
    int32_t colors[64][8] = {};  // the colour slots as TextSetColor gave them
};
TextStubState& TextStub();
