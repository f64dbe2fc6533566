// Blackout layers: full-screen colour planes that fade or wipe in and out over the scene
// (black-outs, white flashes, coloured washes, and the engine's own curtain that hides a
// save while it is resumed). The manager "AdvBlackoutManage" holds one task per layer,
// "AdvBlackout_%d" with the layer's id as its kind word and priority, each with its own
// draw hook "AdvBlackout-Draw". A layer has two states: state 0 is shown and stepped,
// state 1 is the next one being prepared (the fade-out queued behind a fade-in); the
// script's parameter commands write the edit state. Batch code 11 drives the layers.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvDataBatch.h"
#include "Game/AdvStateSnapshot.h"
#include "SystemLayer/highend/zel/TaskManager.h"

// State bits of the layers (advBlackoutGetStateBits).
enum : uint32_t {
    kAdvBlackoutFadingIn = 1,
    kAdvBlackoutFadingOut = 2,
    kAdvBlackoutShown = 4,
    kAdvBlackoutReserved = 8,  // a reserved layer is among them
};

// The engine's curtain layer.
constexpr int32_t kAdvBlackoutSystemLayerId = -20010;

// Phases of a state.
enum : int32_t {
    kAdvBlackoutOff = 0,
    kAdvBlackoutIn = 1,
    kAdvBlackoutOn = 2,
    kAdvBlackoutOut = 3,
};

// Shape bits: the tile's width or height grows (in) or shrinks (out), from its centre.
enum : int32_t {
    kAdvBlackoutShapeWidth = 0x1,
    kAdvBlackoutShapeHeight = 0x2,
    kAdvBlackoutShapeCentred = 0x4,
};

// Sweep bits: anchors and directions, the halved sweeps and the countdown mode.
enum : int32_t {
    kAdvBlackoutSweepRightAnchorOut = 0x1,  // width anchored right while fading out
    kAdvBlackoutSweepRightToLeft = 0x2,
    kAdvBlackoutSweepBottomAnchorOut = 0x4,
    kAdvBlackoutSweepBottomToTop = 0x8,
    kAdvBlackoutSweepSidesInX = 0x10,   // from both sides inwards
    kAdvBlackoutSweepSidesInY = 0x20,
    kAdvBlackoutSweepMiddleOutX = 0x40,  // from the middle outwards
    kAdvBlackoutSweepMiddleOutY = 0x80,
    kAdvBlackoutSweepCountdown = 0x100,
};

// Layer flag bits.
enum : uint8_t {
    kAdvBlackoutFlagFinish = 0x1,    // finish at the next step
    kAdvBlackoutFlagReserved = 0x2,  // held while characters or pictures load
};

// Sub-operations of batch code 11 (item parameter 1).
enum : int32_t {
    kAdvBlackoutOpReset = 0,
    kAdvBlackoutOpStart = 1,
    kAdvBlackoutOpShape = 2,
    kAdvBlackoutOpColour = 3,
    kAdvBlackoutOpAlpha = 4,
    kAdvBlackoutOpTileSize = 5,
    kAdvBlackoutOpGrid = 6,
    kAdvBlackoutOpTiming = 7,
    kAdvBlackoutOpFlags = 8,
};

// The screen the tiles cover, and the most columns and rows a grid takes.
constexpr int32_t kAdvBlackoutScreenWidth = 1920;
constexpr int32_t kAdvBlackoutScreenHeight = 1080;

// One state of a layer.
struct AdvBlackoutState {
    int32_t phase;
    int32_t shape;
    int32_t sweep;
    int32_t tileWidth;  // pixels, at least 1 once a grid is set
    int32_t tileHeight;
    int32_t columns;  // ceil(1920 / tile width)
    int32_t rows;     // ceil(1080 / tile height)
    int32_t easing;   // AdvEase mode
    int32_t colour1[3];  // at the start of a tile's fade
    int32_t colour2[3];  // at its end
    int32_t alpha1;
    int32_t alpha2;
    int32_t counter;    // frames since the fade started
    int32_t tileTime;   // frames one tile takes
    int32_t stagger;    // frames added to the time of each later tile
};

struct AdvBlackoutLayer {
    int32_t id;
    AdvBlackoutState state[2];
    uint8_t edit;  // the state parameter commands write
    uint8_t flags;
};

// A layer task's work.
struct AdvBlackoutLayerTask {
    Task* drawHook;
    AdvBlackoutLayer layer;
};

// The manager's work; its first word is its task.
struct AdvBlackoutManageWork {
    Task* task;
};

// The snapshot region: six entries of 40 bytes, one per layer task in child order.
constexpr uint32_t kAdvBlackoutStateEntries = 6;
constexpr uint32_t kAdvBlackoutStateSize = 40;

// "AdvBlackoutManage" under parent (the root group when null), with id as its kind.
Task* advBlackoutManageCreate(Task* parent, uint32_t id);
// The layer of that id, created when absent; null without a manager or when the task
// cannot be made.
AdvBlackoutLayer* advBlackoutGetLayer(int32_t id);
// The layer of that id when it exists.
AdvBlackoutLayer* advBlackoutFindLayer(int32_t id);
// Executor of batch code 11: always done.
bool advBlackoutCommand(Batch_item* item);
// Once a frame: nothing while a picture plane loads; else every layer one frame (more
// while skipping, finished at skip speed 10 and above), reserved ones only when not held.
void advBlackoutManageUpdate(bool holdReserved);
// Every layer that is not reserved stepped by frames; a negative count finishes them at
// their next step.
void advBlackoutStepAll(int32_t frames);
// Every layer that is not reserved at its end now, however long its wipe, its finish
// flag taken (none is left set to cut short a fade started later).
void advBlackoutFinishAll();
uint32_t advBlackoutGetStateBits(bool reservedOnly);
// A layer fades in or out.
bool advBlackoutIsBusy(bool reservedOnly);
// Every layer off, its draw hook gone.
void advBlackoutResetAll();
void advBlackoutCaptureState(AdvStateSnapshot* snapshot);
void advBlackoutRestoreState(AdvStateSnapshot* snapshot);

// The curtain layer's operations, for the resume of a save.
void advBlackoutSysShow(uint8_t red, uint8_t green, uint8_t blue);
void advBlackoutSysSetMode(uint32_t sweepBits, int32_t shape);
void advBlackoutSysSetGrid(int32_t tileWidth, int32_t tileHeight);
void advBlackoutSysSetColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha1,
                            uint8_t alpha2);
void advBlackoutSysSetTiming(int32_t tileTime, int32_t stagger, int32_t easing);
void advBlackoutSysFadeOut();
// The curtain is off, shown, or absent: not fading.
bool advBlackoutSysFadeDone();

// The frames a state's tiles are staggered over: 0 for a single tile (64-bit, as a
// huge stagger times many tiles does not fit 32 bits).
int64_t advBlackoutWipeLength(const AdvBlackoutState& state);

// The most tiles a grid draws in a frame. The primitive area holds about 49 k flat
// quads a frame for everything the game draws, and a grid has up to 1920 x 1080 tiles
// (each drawn twice its size, so that three quarters lie off the screen): the tiles off
// the screen are left out, finished neighbours along a row are drawn as one, and a grid
// that still has more tiles on the screen is drawn with neighbouring tiles grouped, the
// same number along each axis, each group as one tile on the mean clock of its members.
// The wipe keeps its length (the stepping never looks at the drawing) and its course.
constexpr int64_t kAdvBlackoutTileBudget = 16384;

// Drawing (AdvBlackoutDraw.cpp): state 0 of the layer (a grid within the tile budget),
// and one tile at frame t of a fade that lasts T frames.
void advBlackoutDrawLayer(const AdvBlackoutLayer* layer,
                          int64_t tileBudget = kAdvBlackoutTileBudget);
void advBlackoutDrawTile(const AdvBlackoutLayer* layer, int64_t x, int64_t y, int64_t width,
                         int64_t height, int64_t t, int64_t duration);
// The draw hook's callback: on the draw pass, the renderer prepared and the layer drawn.
uint32_t advBlackoutDrawProc(TaskManager* manager, uint32_t message, Task* hook);
