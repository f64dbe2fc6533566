// The small corrections that make a texture character's eye and mouth overlays meet
// its body: offsets to the overlays' destination and source rectangles, and for some
// pictures a rewrite of the frames' source x by the frame index, keyed on the body
// texture's name (character-name keys, Game/scene/AdvCharaFaceKeys.h) and on the
// picture's container path (file names and wildcard patterns). The drawing of the
// characters runs them for every overlay it computes. Main thread only.
#pragma once

#include <cstdint>

#include "Game/scene/AdvChara.h"

// The eye corrections, all 0 at the start of an overlay computation.
struct AdvEyeFix {
    int32_t dx, dy, dw, sxfix, swfix, syfix;
};

// The mouth corrections; sourceHeight is the translucent draws' own term of the source
// height, set by the draw's rules only.
struct AdvMouthFix {
    int32_t dx, dy, dw, dh, dh2, sxfix, swfix, syfix;
    int32_t sourceHeight = 0;
};

// The draw an overlay is computed for: the slot (the current one or the one fading in),
// opaque or translucent, the draw's camera scale sx and the slot's texture names.
struct AdvFaceDraw {
    bool incoming;
    bool opaque;
    float scaleX;
    const char* bodyName;
    const char* faceName;
};

// "#" one digit, "?" and "_" any one character, "*" and "%" any run; anything else
// itself. Null matches nothing.
bool WildcardMatch(const char* name, const char* pattern);
// The name tables: the body texture's name against the character keys, with the face
// texture's width.
void advCharaEyeNameFix(const char* bodyName, int32_t faceWidth, AdvEyeFix* fix);
void advCharaMouthNameFix(const char* bodyName, int32_t faceWidth, AdvMouthFix* fix);
// The file tables: the picture's container path; the rows may rewrite the current frame.
void advCharaEyeFileFix(const AdvCharaPicture* picture, const AdvCharaBlink* blink,
                        AdvCharaBlinkFrame* frame, AdvEyeFix* fix);
void advCharaMouthFileFix(const AdvCharaPicture* picture, const AdvCharaMouth* mouth,
                          AdvCharaMouthFrame* frame, AdvMouthFix* fix);
// The draw's own rules, for pictures the tables cannot describe. The eye's first rule
// runs before the tables and may rewrite the current blink frame (index frameIndex);
// the others run after the tables and overwrite what they set.
void advCharaEyeDrawFixFirst(const AdvCharaPicture* picture, const AdvFaceDraw& draw,
                             uint32_t frameIndex, AdvCharaBlinkFrame* frame, AdvEyeFix* fix);
void advCharaEyeDrawFix(const AdvCharaPicture* picture, const AdvFaceDraw& draw, AdvEyeFix* fix);
void advCharaMouthDrawFix(const AdvCharaPicture* picture, const AdvFaceDraw& draw,
                          AdvMouthFix* fix);
