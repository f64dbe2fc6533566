// The layout runtime: brings an accepted layout image to life. Every part gets an
// instance, evaluated each frame from the part's key tracks, walked as a tree with
// messages, and fed with pad and touch input; buttons report their events through the
// layout's callback, and each part type draws through its block function (items,
// frames, boxes, bars, text windows, number displays, scroll bars and list views). The
// image is outside data, so every walk is bounded by the part count in depth and takes
// each part at most once (a damaged tree may loop), and every record is read through
// the bounded readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "SystemLayer/highend/zel/KeyTrack.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiFile.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiTextSystem.h"

struct GptTexture;
struct MkPadState;
struct PrimVertex;
struct TextObject;
struct TiLayout;
struct TiListView;
struct TiPartInstance;

// Messages of the part-tree walk.
enum : int32_t {
    kTiMsgCreate = 0,         // hides a start-hidden part, evaluates it
    kTiMsgUpdate = 1,         // evaluates, takes button input, draws
    kTiMsgDestroy = 2,
    kTiMsgAdvance = 3,        // argument: the frame factor (float bits)
    kTiMsgSelectAnim = 4,     // argument: the key-track clip
    kTiMsgSetTime = 5,        // argument: the frame (float bits)
    kTiMsgHide = 6,           // set hidden bit 2
    kTiMsgShow = 7,           // clear hidden bit 2
    kTiMsgEnableInput = 8,    // argument bit 1 touch, bit 2 pad; none: both
    kTiMsgDisableInput = 9,
    kTiMsgHideB = 10,         // set hidden bit 8
    kTiMsgShowB = 11,         // clear hidden bit 8
    kTiMsgEnableAllInput = 12,
    kTiMsgDisableAllInput = 13,
    kTiMsgAfterChildren = 14, // the instance callback only, after the children of message 1
};

// Instance state word.
enum : uint32_t {
    kTiHiddenA = 0x2,
    kTiTouchOff = 0x4,
    kTiHiddenB = 0x8,
    kTiAllInputOff = 0x10,
    kTiPadOff = 0x20,
};

// Layout callback messages: button events 0 pressed (data: the pad key), 2 activated and
// 1 released; 6 a flick (data: a TiFlick direction; the instance: the button the touch
// began on, or null); 7 a list cursor change (data: the cell index).
enum : int32_t {
    kTiEventPressed = 0,
    kTiEventReleased = 1,
    kTiEventActivated = 2,
    kTiEventFlick = 6,
    kTiEventCursor = 7,
};

// Flick directions.
enum : int32_t {
    kTiFlickRight = 0,
    kTiFlickLeft = 1,
    kTiFlickUp = 2,
    kTiFlickDown = 3,
};

// Touch distances: a button is activated by a release less than 64 pixels from its
// press; a touch that moved more than 16 pixels along its main axis is a flick.
constexpr float kTiTouchActivateDistance = 64.0f;
constexpr float kTiFlickDistance = 16.0f;

// The deepest level of the part tree the walk goes to (a root is level 0). UI trees are
// a few levels deep; a damaged image that chains thousands of parts would otherwise
// recurse until the stack runs out.
constexpr int32_t kTiMaxDepth = 256;

// The touch the runtime reads once a frame, on the virtual screen.
struct TiTouchState {
    bool down;
    float x, y;
};
// Fills the touch; false when there is no touch device. The default reads touch panel 0,
// which this system never has.
using TiTouchReader = bool (*)(TiTouchState* touch);
// Null restores the default reader.
void TI_SetTouchReader(TiTouchReader reader);

using TiLayoutCallback = int32_t (*)(TiLayout* layout, int32_t message, intptr_t data,
                                     uintptr_t user, TiPartInstance* instance);
// Answers are ignored; the callback sees every message before the block function, and
// a list view's instance gets message 8 with the cell index when its cursor moves.
using TiInstanceCallback = int32_t (*)(TiPartInstance* instance, int32_t message,
                                       intptr_t argument, const TiPart* part);

// Text slots of a text-window instance; the walk's extra word chooses the one drawn.
constexpr int32_t kTiTextSlots = 1;

// The evaluated values of an instance.
struct TiValues {
    float x, y;
    float rotation[3];  // about x, y and z, radians
    float scale[3];
    float width, height;
    float colour[3];
    float alpha;
    float scroll[2];    // texture scroll added to the texture coordinates
};

// A 2D affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
struct TiMatrix {
    float a, b, c, d, tx, ty;
};

struct TiPartInstance {
    TiLayout* layout;
    int32_t part;
    TiPartInstance* next;   // next sibling
    TiPartInstance* child;  // first child
    float offsetX, offsetY;
    float sizeW, sizeH;
    bool sizeOverride;
    float colourFactor[3];
    float alphaFactor;
    TiValues values;
    TiMatrix matrix;
    float drawColour[4];
    int32_t drawPriority;
    uint64_t mask;          // masked items: item i drawn when bit i is set
    TiInstanceCallback callback;
    bool animated;
    KeyTrackSet tracks;
    KeyTrackState trackState;
    uint32_t state;
    int32_t textCount;
    // Block work by part type.
    TextObject* text[kTiTextSlots];  // text windows, made on message 0
    int64_t number;                  // number displays: the value shown
    TiListView* list;                // list views, made on message 0
};

struct TiLayout {
    TiImage image;
    TiHeader header;
    int32_t partCount;
    TiPartInstance* instances;  // one per part, in part order
    TiLayoutCallback callback;
    uintptr_t user;
    int32_t basePriority;
    float fade;  // 0..1
    float width, height;
    bool fading;
    MkPadState* pad;    // the pad buttons are read from; null: none
    float frameFactor;  // of the last message 3; list views move by it
    // Touch tracking: this frame's touch and the last, where the touch went down, and the
    // button it pressed, which a release or leaving its quad lets go.
    TiTouchState touch;
    bool touchWasDown;
    float pressX, pressY;
    TiPartInstance* pressed;
    // The screen rectangle drawing is clipped to while a clipping part is walked.
    bool clipping;
    float clip[4];
};

// Makes one instance per part of an accepted image and sends message 0 down the tree;
// null when the image was not accepted or has no parts. One allocation per layout.
TiLayout* TI_CreateLayout(const void* image, TiLayoutCallback callback, uintptr_t user,
                          int32_t basePriority);
// Message 2 down the tree, then the layout freed. Null is ignored.
void TI_DestroyLayout(TiLayout* layout);
// One frame: messages 3 (advance by the frame factor) and 1 (evaluate and draw), with
// the touch read before message 1 and a flick reported after it.
void TI_UpdateLayout(TiLayout* layout, float frameFactor);
// Sends a message down the whole tree from the root parts; the instances processed.
int32_t TI_SendLayoutMessage(TiLayout* layout, int32_t message, intptr_t argument);

// Accessors; null or -1 for what the layout does not have.
const uint8_t* TI_GetLayoutTextureTable(const TiLayout* layout);
const uint8_t* TI_GetItemTable(const TiLayout* layout);
const uint8_t* TI_GetPartTable(const TiLayout* layout);
bool TI_GetPart(const TiLayout* layout, int32_t n, TiPart* part);
const uint8_t* TI_GetPartData(const TiLayout* layout, int32_t n, size_t* size);
// The part whose items part n draws: its linked part with flag bit 28 and a link, -1
// (nothing) when that link lies outside the part table, else part n itself.
int32_t TI_GetEffectivePart(const TiLayout* layout, int32_t n);
// The item table index of item k of part n; -1 when k is not below its item count.
int32_t TI_GetPartItem(const TiLayout* layout, int32_t n, int32_t k);

// The walk from one instance, evaluated as a root: the message to it, its block function
// and its children. The extra word chooses a text window's slot. The instances processed.
int32_t TiProcessPart(TiLayout* layout, TiPartInstance* instance, int32_t message,
                      intptr_t argument, intptr_t extra);

// Visibility and input rules.
bool TI_InstanceDraws(const TiPartInstance* instance);
bool TI_InstanceTakesPad(const TiPartInstance* instance);
bool TI_InstanceTakesTouch(const TiPartInstance* instance);

// The pad mask of a button's pad key 1..19; 0 for other keys.
uint32_t TI_PadKeyMask(int32_t padKey);

// Whether the point lies inside the instance's quad: its four corners through its
// matrix, the point on the inner side of every edge (either winding).
bool TI_InstanceContains(const TiPartInstance* instance, float x, float y);

// The per-quad routines of part types 0, 10, 11, 12 and 30: every quad the part would
// draw, in draw order, handed to the function instead of drawn (the corners placed and
// coloured as drawn, the texture resolved, the item's blend). False for other types.
using TiQuadFunction = void (*)(const TiPartInstance* instance, const PrimVertex* quad,
                                GptTexture* texture, int32_t blend, uintptr_t user);
bool TI_ForEachQuad(TiPartInstance* instance, TiQuadFunction function, uintptr_t user);

// A number display's block (type 30), our own layout: u32 flags (8: zero-padded),
// i32 digit count (clamped to 1..18 when drawn), i64 value, i32 sign item (-1: none),
// u32 separator count, then up to four pairs {i32 digit position, i32 item}: the
// separator item goes after that many digits from the right.
enum : uint32_t { kTiNumberPadded = 0x8 };
constexpr size_t kTiNumberBlockMin = 24;
constexpr int32_t kTiNumberSeparators = 4;
struct TiNumberBlock {
    uint32_t flags;
    int32_t digits;
    int64_t value;
    int32_t signItem;
    int32_t separatorCount;
    struct {
        int32_t after;
        int32_t item;
    } separators[kTiNumberSeparators];
};
// False when part n has no block of at least 24 bytes.
bool TI_ReadNumberBlock(const TiLayout* layout, int32_t n, TiNumberBlock* out);
// The value a number display shows from now on (its block's value until then); false
// when part n is no number display.
bool TI_SetNumberValue(TiLayout* layout, int32_t n, int64_t value);
// The characters a display shows for a value: clamped to the largest number of its digit
// count (1..18), zero-padded to the count when padded.
std::string TI_NumberText(int64_t value, int32_t digits, bool padded);

// A bars part's block (type 22), our own layout: i32 number of inner boxes, f32 x step,
// f32 y step. Boxes are drawn while they start inside the part, at most 1920 of them.
constexpr size_t kTiBarsBlockSize = 12;

// Float arguments travel in the argument word as their bits.
intptr_t TI_FloatArgument(float value);
