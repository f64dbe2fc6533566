/*
 * Corrects where the eye and mouth overlays are cut from the face texture and where they are
 * placed, for pictures picked out by their names. The name functions look for key strings in the
 * body name, the file functions run the container path through rows that eye and mouth share, and
 * the draw functions add cases by slot, opacity and scale. They write straight into the caller's
 * fix, and some into its frame; fields that no rule touches keep their values. The caller must
 * therefore fill both beforehand, and a later call overrides an earlier one.
 */
#include "Game/scene/AdvCharaFaceFix.h"

#include <cctype>
#include <cstring>
#include <initializer_list>
#include <span>

#include "Game/scene/AdvCharaFaceKeys.h"

namespace {

// Some name rules ask for exactly this width and others for less, so a greater width meets neither
// kind.
constexpr int32_t kWideFace = 2048;

// A name cut to its field and terminated before it is matched.
struct Name {
    explicit Name(const char* text) {
        if (text) std::strncpy(value, text, sizeof value - 1);
        // strncpy adds no terminator to a text that fills the field. A path cut here loses its
        // real end, which is the part the file patterns compare.
        value[sizeof value - 1] = '\0';
    }
    // strstr finds an empty string in any text, so without the first test an empty part would
    // match every name.
    bool Has(const char* part) const { return part[0] != '\0' && std::strstr(value, part); }
    // The index is not checked and must lie within the key table; the rules below use 1 to 12.
    bool Key(int k) const { return Has(advfacekeys::kKeys[k]); }
    char value[kAdvResourcePathSize];
};

bool Matches(const char* name, const char* pattern) {
    // A used-up name matches a used-up pattern, or one whose next character is a run.
    if (*name == '\0') return *pattern == '\0' || *pattern == '*' || *pattern == '%';
    if (*pattern == '\0') return false;
    if (*pattern == '*' || *pattern == '%') {
        if (pattern[1] == '\0') return true;
        // Tries the rest of the pattern at each tail of the name, down to the empty one, because
        // the run may swallow any number of characters.
        for (const char* at = name;; ++at) {
            if (Matches(at, pattern + 1)) return true;
            if (*at == '\0') return false;
        }
    }
    // The cast matters for bytes above 127: isdigit is undefined for negative values other than
    // EOF.
    const bool one = *pattern == '#' ? std::isdigit(static_cast<unsigned char>(*name)) != 0
                     : *pattern == '?' || *pattern == '_' ? true
                                                           : *pattern == *name;
    return one && Matches(name + 1, pattern + 1);
}

// The path names the file (it ends in it).
bool Is(const Name& path, const char* file) {
    // Builds "*4502.CL3" from "4502.CL3". Of the 32 bytes one is the star and one the terminator,
    // so at most 30 characters are added. Only the end is compared: a file called 14502.CL3 would
    // match as well.
    char pattern[32] = "*";
    std::strncat(pattern, file, sizeof pattern - 2);
    return Matches(path.value, pattern);
}
bool IsAny(const Name& path, std::initializer_list<const char*> files) {
    for (const char* file : files)
        if (Is(path, file)) return true;
    return false;
}
// Takes the patterns as written, while IsAny puts the star in front itself. A pattern given here
// needs its own leading star to get past the folder.
bool Like(const Name& path, std::initializer_list<const char*> patterns) {
    for (const char* pattern : patterns)
        if (Matches(path.value, pattern)) return true;
    return false;
}

// Source x by the frame index: 0, a, 2a, a, and 0 past the four.
int16_t Step(uint32_t index, int32_t a) {
    // With a = 148 the frames 0 to 3 are cut at x 0, 148, 296 and 148.
    switch (index) {
        case 1:
        case 3:
            return static_cast<int16_t>(a);
        case 2:
            return static_cast<int16_t>(2 * a);
        default:
            return 0;
    }
}

// Per frame index 1 and 3, 2, and any other.
template <typename T>
T ByFrame(uint32_t index, T oneOrThree, T two, T other) {
    return index == 1 || index == 3 ? oneOrThree : index == 2 ? two : other;
}

// The container path rows, for an eye or a mouth overlay: the corrections they share.
struct Corrections {
    // The pointers lead into the caller's fix and frame, so one set of rows serves both overlays.
    // Since dh2 is null for the eye, a row may write it only when mouth is set.
    int32_t* dx;
    int32_t* dy;
    int32_t* dw;
    int32_t* sxfix;
    int32_t* swfix;
    int32_t* syfix;
    int32_t* dh2;  // the mouth's; null for the eye
    int16_t* sourceX;
    int16_t* height;
    uint32_t index;
    bool mouth;

    // The arguments do not follow the order of the members: Set6(0, -41, -31, -7, 0, -7) gives dx
    // -41, dy -31 and -7 for both dw and swfix.
    void Set6(int32_t sy, int32_t x, int32_t y, int32_t w, int32_t sx, int32_t sw) const {
        *syfix = sy, *dx = x, *dy = y, *dw = w, *sxfix = sx, *swfix = sw;
    }
    // Replaces the source x that the frame came with; the other parts of its rectangle stay.
    void StepBy(int32_t a) const { *sourceX = Step(index, a); }
};

const char* const kGroup[] = {"*41??.CL3", "*42??.CL3", "*43??.CL3", "*45??.CL3", "*46??.CL3",
                              "*47??.CL3", "*49??.CL3", "*50??.CL3", "*54??.CL3", "*57??.CL3",
                              "*58??.CL3", "*60??.CL3", "*63??.CL3", "*65??.CL3", "*66??.CL3",
                              "*67??.CL3", "*68??.CL3", "*94??.CL3", "*95??.CL3"};

// Row 1: the group.
void GroupRow(const Name& path, const Corrections& c) {
    bool group = false;
    for (const char* pattern : kGroup)
        group = group || Matches(path.value, pattern);
    if (group) {
        // Set6 clears all six values, including those set by an earlier call. The mouth gets its
        // own syfix back and has dh2 cleared instead.
        const int32_t keepSy = *c.syfix;
        c.Set6(0, 2, 0, 0, 0, 0);
        if (c.mouth) *c.syfix = keepSy, *c.dh2 = 0;
        // One branch at most applies, on top of the common dx of 2: 4502 ends with dx -22 and
        // source x 0, 148, 296, 148.
        if (IsAny(path, {"4502.CL3", "4516.CL3", "4519.CL3", "4522.CL3"})) {
            *c.dx = -22;
            c.StepBy(148);
        } else if (IsAny(path, {"4601.CL3", "4604.CL3", "4616.CL3", "4619.CL3", "4621.CL3",
                                "4622.CL3"})) {
            c.StepBy(152);
            // The eye is moved as well, while the mouth of this file takes the step alone.
            if (Is(path, "4601.CL3") && !c.mouth) *c.dx = 26, *c.dy = 84;
        } else if (IsAny(path, {"4711.CL3", "4714.CL3", "4726.CL3"})) {
            c.StepBy(140);
            if (IsAny(path, {"4711.CL3", "4714.CL3"})) *c.dw = -10, *c.swfix = -10;
        } else if (IsAny(path, {"4301.CL3", "4304.CL3", "6800.CL3"}) ||
                   (!c.mouth && Is(path, "4401.CL3"))) {
            c.StepBy(152);
        } else if (IsAny(path, {"5701.CL3", "5704.CL3"})) {
            *c.dx = -14;
            c.StepBy(136);
        }
    }
}

// Rows 2 to 12: single files and small families, each row on its own.
void SingleRows(const Name& path, const Corrections& c) {
    // These tests are independent of each other and run after the group row. A file of both, such
    // as 6504, first gets dx 2 there and then -14 here.
    if (IsAny(path, {"4401.CL3", "4403.CL3"})) c.StepBy(160);
    if (Is(path, "6504.CL3")) *c.dx = -14, c.StepBy(160);
    if (Is(path, "6606.CL3")) *c.dx = -14, c.StepBy(152);
    if (Is(path, "6801.CL3")) *c.dx = -38, *c.dw = 20, *c.swfix = 20, c.StepBy(152);
    // Rows 6 to 12.
    if (Like(path, {"*83??.CL3"})) *c.dx = -2;
    if (Like(path, {"*18??.CL3"}))
        *c.dx = IsAny(path, {"1800.CL3", "1801.CL3", "1802.CL3", "1803.CL3"}) ? 2 : 0;
    if (IsAny(path, {"2205.CL3", "8590.CL3", "8592.CL3"})) *c.dy = 0;
    if (Is(path, "3304.CL3")) *c.dx = -16, c.StepBy(84);
    // Two questions in a row: the file number chooses the step, 112 or 120, and then 9300 alone
    // gets dx 0 with sxfix 2, while any other 93xx file gets dx 2.
    if (Like(path, {"*93??.CL3"})) {
        if (IsAny(path, {"9301.CL3", "9303.CL3"})) c.StepBy(112);
        if (IsAny(path, {"9300.CL3", "9302.CL3"})) c.StepBy(120);
        if (Is(path, "9300.CL3")) {
            *c.sxfix = 2;
            *c.dx = 0;
        } else {
            *c.dx = 2;
        }
    }
    if (IsAny(path, {"5202.CL3", "5205.CL3"})) *c.dy = 0;
    if (Is(path, "5600.CL3")) *c.dx = -14, c.StepBy(140);
    if (Is(path, "5603.CL3")) *c.dx = -16, c.StepBy(140);
}

// Row 13: the 28xx pictures, the first file that matches.
void Row28(const Name& path, const Corrections& c) {
    if (!Like(path, {"*28??.CL3"})) return;
    // Where the frames are unevenly spaced, the source x is listed by frame: 2802 is cut at 0, 84,
    // 169 and 84, which Step cannot give, as twice 84 is 168.
    const uint32_t i = c.index;
    if (IsAny(path, {"2801.CL3", "2805.CL3"})) {
        // The eye has syfix and sxfix cleared; the mouth gets back what it had before the row.
        const int32_t sy = *c.syfix, sx = *c.sxfix;
        c.Set6(0, -41, -31, -7, 0, -7);
        if (c.mouth) *c.syfix = sy, *c.sxfix = sx;
        c.StepBy(73);
    } else if (Is(path, "2802.CL3")) {
        *c.dx = -37, *c.dy = -32, *c.dw = -8, *c.swfix = -8;
        *c.sourceX = ByFrame<int16_t>(i, 84, 169, 0);
        *c.sxfix = ByFrame(i, 1, 0, 0);
    } else if (IsAny(path, {"2803.CL3", "2804.CL3"})) {
        *c.dx = -38, *c.dy = -32, *c.dw = -8, *c.sxfix = 0, *c.swfix = -8;
        c.StepBy(92);
        // The test for the mouth is needed here and in the branches below, as the eye passes a
        // null dh2.
        if (c.mouth) *c.dh2 = -1;
    } else if (Is(path, "2806.CL3")) {
        *c.dy = -32, *c.sxfix = 0;
        *c.dx = ByFrame(i, -34, -35, -37);
        *c.dw = *c.swfix = ByFrame(i, -10, -9, -8);
        *c.sourceX = ByFrame<int16_t>(i, 86, 170, 0);
    } else if (Is(path, "2808.CL3")) {
        *c.dx = -36, *c.dy = -28, *c.dw = -12, *c.swfix = -12;
        *c.sourceX = ByFrame<int16_t>(i, 122, 244, 0);
        *c.sxfix = ByFrame(i, 1, 2, 0);
        if (c.mouth) *c.dh2 = -1;
    } else if (Is(path, "2807.CL3")) {
        // Clears all six values for the mouth too, with no syfix or sxfix put back as for 2801.
        c.Set6(0, 0, 0, 0, 0, 0);
        c.StepBy(96);
        if (c.mouth) *c.dh2 = -1;
    }
}

// Rows 14 and 15.
void LaterRows(const Name& path, const Corrections& c) {
    // Files of this family other than the four named here keep the values they came with.
    if (Like(path, {"*29??.CL3"})) {
        if (IsAny(path, {"2900.CL3", "2902.CL3"}))
            *c.dy = 12, *c.dw = -20, *c.swfix = -20, c.StepBy(72);
        if (IsAny(path, {"2901.CL3", "2903.CL3"})) *c.dx = -2, *c.dy = 8, c.StepBy(84);
    }
    // Row 15.
    if (Like(path, {"*2202.CL3"})) {
        if (c.mouth) {
            *c.syfix = 2;
        } else {
            *c.dy = -2, *c.syfix = -1;
            // Replaces the height read for the eye frame, whichever frame is showing.
            if (c.height) *c.height = 52;
        }
    }
}

// The container path rows in their order; a later row overrides an earlier one.
void FileRows(const Name& path, const Corrections& c) {
    GroupRow(path, c);
    SingleRows(path, c);
    Row28(path, c);
    LaterRows(path, c);
}

}  // namespace

bool WildcardMatch(const char* name, const char* pattern) {
    // Matches reads its characters without a null test, so null is turned away here and matches
    // nothing.
    if (!name || !pattern) return false;
    return Matches(name, pattern);
}

void advCharaEyeNameFix(const char* bodyName, int32_t w, AdvEyeFix* fix) {
    if (!fix) return;
    const Name body(bodyName);
    // The first of keys 1 to 5 that is found decides, so their order matters. Key 6 is tested
    // apart from them at the end and may replace dy. The digits are looked for anywhere in the
    // name, not at a fixed place.
    if (body.Key(1)) {
        if (body.Has("1") && w == kWideFace) {
            fix->syfix = 14, fix->dy = 28;
            if (body.Has("_a")) fix->sxfix = 4, fix->dx = 4, fix->swfix = -4, fix->dw = -4;
        }
        // Comes after the test for "1", so a name with both ends with 17 and 34 instead of 14 and
        // 28, yet keeps the "_a" terms.
        if (body.Has("c2") && w == kWideFace) fix->syfix = 17, fix->dy = 34;
    } else if (body.Key(2)) {
        fix->syfix = 0, fix->dy = 0;
    } else if (body.Key(3)) {
        if (body.Has("2")) fix->swfix = -2, fix->dw = -2;
    } else if (body.Key(4)) {
        fix->sxfix = 2, fix->dx = 2, fix->swfix = -4, fix->dw = -4;
    } else if (body.Key(5)) {
        fix->dx = w == kWideFace ? 0 : 1;
        fix->dy = w == kWideFace ? 0 : 1;
    }
    if (body.Key(6) && w < kWideFace && (body.Has("3") || body.Has("4"))) fix->dy = 2;
}

// Unlike the eye's rules, most of these are separate tests, and a name with several keys collects
// their terms; the later one wins where two set the same field. Keys 5, 9 and 10 alone exclude one
// another.
void advCharaMouthNameFix(const char* bodyName, int32_t w, AdvMouthFix* fix) {
    if (!fix) return;
    const Name body(bodyName);
    const bool wide = w == kWideFace;
    const bool threeOrFour = body.Has("3") || body.Has("4");
    if (body.Key(1) && body.Has("1") && wide && body.Has("_a"))
        fix->dx = 4, fix->sxfix = 4, fix->swfix = -4, fix->dw = -4;
    if (body.Key(7) && body.Has("3") && w < kWideFace)
        fix->dx = 2, fix->sxfix = 2, fix->dw = -2, fix->swfix = -2;
    if (body.Key(3) && body.Has("2")) fix->swfix = -2, fix->dw = -2;
    if (body.Key(8) && body.Has("3") && w < kWideFace) fix->dw = -2, fix->swfix = -2;
    if (body.Key(4)) fix->dx = 2, fix->sxfix = 2, fix->swfix = -4, fix->dw = -4;
    if (body.Key(5)) {
        fix->dx = 1, fix->dy = 1;
    } else if (body.Key(9)) {
        fix->dx = 0;
        fix->dy = wide ? 0 : 1;
        // The "2" goes before "3" and "4". In a narrow face it gives dx 1 and dy 1; a name with
        // "3" or "4" and no "2" gets the same two and dh 1 besides.
        if (body.Has("2")) {
            if (wide)
                fix->dx = 0, fix->dy = 0;
            else
                fix->dx = 1;
        } else if (threeOrFour) {
            fix->dx = 1, fix->dy = 1, fix->dh = 1;
        }
    } else if (body.Key(10)) {
        fix->dw = -1, fix->swfix = -1;
    }
    // Takes back the shift of one pixel for a wide face. The dh of 1 set for "3" or "4" is left in
    // place.
    if (wide && (body.Key(5) || (body.Key(9) && threeOrFour && !body.Has("2"))))
        fix->dx = 0, fix->dy = 0;
    // Has to follow the rules above, since it replaces the dy that key 5 or 9 may have set.
    if (body.Key(6) && w < kWideFace && threeOrFour) fix->dy = 2;
    if (body.Key(11) && w < kWideFace && body.Has("3")) fix->dw = -2, fix->swfix = -2;
    if (body.Key(12) && body.Has("2")) fix->dy = 2;
}

void advCharaEyeFileFix(const AdvCharaPicture* picture, const AdvCharaBlink* blink,
                        AdvCharaBlinkFrame* frame, AdvEyeFix* fix) {
    // The frame is changed in place, so a caller that wants to keep the stored blink frame passes
    // a copy. With a null blink the rows work with index 0.
    if (!picture || !frame || !fix) return;
    const Name path(picture->read.path);
    const Corrections c{
        &fix->dx,    &fix->dy, &fix->dw,        &fix->sxfix,    &fix->swfix,
        &fix->syfix, nullptr,  &frame->sourceX, &frame->height, blink ? blink->current : 0u,
        false};
    FileRows(path, c);
}

void advCharaMouthFileFix(const AdvCharaPicture* picture, const AdvCharaMouth* mouth,
                          AdvCharaMouthFrame* frame, AdvMouthFix* fix) {
    // The current index may lie past the four frames, as when the phoneme mode shows no mouth;
    // Step and ByFrame then take their last case.
    if (!picture || !frame || !fix) return;
    const Name path(picture->read.path);
    const Corrections c{
        &fix->dx,    &fix->dy,  &fix->dw,        &fix->sxfix,    &fix->swfix,
        &fix->syfix, &fix->dh2, &frame->sourceX, &frame->height, mouth ? mouth->current : 0u,
        true};
    FileRows(path, c);
}

namespace {

// Looks for the file name anywhere in the path and knows no wildcards, unlike Is, which compares
// the end.
bool PathHas(const AdvCharaPicture* picture, const char* file) {
    return Name(picture->read.path).Has(file);
}

// One container's translucent mouth terms: dh (when it replaces it) and the source height.
struct MouthTerms {
    // When replacesDh is false, the dh given in the row is ignored and the fix keeps its own.
    const char* file;
    bool replacesDh;
    int32_t dh;
    int32_t sourceHeight;
};

// The slot fading in: dh is replaced and the source height set by file.
constexpr MouthTerms kIncomingMouth[] = {
    {"2801.CL3", true, -6, -6}, {"2802.CL3", true, -6, -6}, {"2805.CL3", true, -6, -6},
    {"2806.CL3", true, -6, -6}, {"2803.CL3", true, -6, -7}, {"2804.CL3", true, -6, -7},
    {"2807.CL3", true, -6, -7}, {"2808.CL3", true, -8, -9}, {"2901.CL3", true, -4, -4},
};
// The current slot: the source height, and dh for two of them.
constexpr MouthTerms kCurrentMouth[] = {
    {"2803.CL3", false, 0, 2}, {"2804.CL3", false, 0, 2},  {"2807.CL3", false, 0, 2},
    {"2808.CL3", false, 0, 1}, {"2900.CL3", true, -4, -4}, {"2902.CL3", true, -4, -4},
};

// Two pictures whose overlays, in the slot fading in, sit two pixels too far left.
bool TwoPixelsShort(const AdvCharaPicture* picture) {
    return PathHas(picture, "1018.CL3") || PathHas(picture, "1019.CL3");
}

// Two pictures whose overlays are one pixel too wide at one camera scale each.
bool NarrowAtScale(const AdvCharaPicture* picture, float sx) {
    // The scales are compared exactly, so the rule holds at the very value of the literal; a scale
    // on its way there during a camera move does not match.
    return (PathHas(picture, "8001.CL3") && sx == 0.87f) ||
           (PathHas(picture, "8002.CL3") && sx == 1.05f);
}

}  // namespace

void advCharaEyeDrawFixFirst(const AdvCharaPicture* picture, const AdvFaceDraw& draw,
                             uint32_t frameIndex, AdvCharaBlinkFrame* frame, AdvEyeFix* fix) {
    // Applies to the current slot while it is opaque; an incoming or translucent slot keeps the
    // frame it was given.
    if (!picture || !frame || !fix || draw.incoming || !draw.opaque) return;
    if (!PathHas(picture, "4023.CL3") || !Name(draw.faceName).Has("301")) return;
    // This face's blink strip is laid out on a grid of its own.
    frame->sourceX = static_cast<int16_t>(frameIndex == 0 ? 0 : frameIndex == 1 ? 140 : 280);
    // The x above is 0, 140 and then 280 for any later frame, so frame 3 stays at 280 where Step
    // would go back to 140.
    frame->sourceY = 1;
    frame->width = 140;
    frame->height = 96;
    fix->dx = 1, fix->dy = 3, fix->dw = -3, fix->sxfix = 1, fix->swfix = -3;
}

void advCharaEyeDrawFix(const AdvCharaPicture* picture, const AdvFaceDraw& draw, AdvEyeFix* fix) {
    if (!picture || !fix) return;
    if (draw.incoming && draw.opaque && TwoPixelsShort(picture)) fix->dx = 2;
    // Clears these two whatever an earlier call has put there, for key 2 in a translucent incoming
    // slot.
    if (draw.incoming && !draw.opaque && Name(draw.bodyName).Key(2)) fix->syfix = 0, fix->dy = 0;
    if (!draw.incoming && !draw.opaque && NarrowAtScale(picture, draw.scaleX))
        fix->dw = -1, fix->swfix = -1;
}

void advCharaMouthDrawFix(const AdvCharaPicture* picture, const AdvFaceDraw& draw,
                          AdvMouthFix* fix) {
    if (!picture || !fix) return;
    if (draw.incoming && draw.opaque && TwoPixelsShort(picture)) fix->dx = 2;
    // The height terms below are for translucent drawing alone; an opaque mouth gets at most the
    // dx above.
    if (draw.opaque) return;
    using Rows = std::span<const MouthTerms>;
    // The same file can have different terms in the two tables: 2803 gets dh -6 and source height
    // -7 while fading in, but as the current slot source height 2 with its dh unchanged.
    const Rows rows = draw.incoming ? Rows(kIncomingMouth) : Rows(kCurrentMouth);
    for (const MouthTerms& terms : rows) {
        if (!PathHas(picture, terms.file)) continue;
        if (terms.replacesDh) fix->dh = terms.dh;
        fix->sourceHeight = terms.sourceHeight;
        // The first row found ends the search, so the order of a table decides if a path contains
        // two of its names.
        break;
    }
    if (!draw.incoming && NarrowAtScale(picture, draw.scaleX)) fix->dw = -1, fix->swfix = -1;
}
