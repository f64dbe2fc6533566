// The drawing of one blackout layer: a full-screen plane while it is shown, and while it
// fades a single tile, a strip of columns or rows, or a grid of tiles, each fading (and
// growing or shrinking) on its own clock in the layer's sweep order. Only state 0 is read.
#include <algorithm>
#include <cmath>

#include "Game/AdvUtility.h"
#include "Game/scene/AdvBlackout.h"
#include "SystemLayer/highend/zel/MkPrim.h"

namespace {

constexpr int32_t kCullNone = 0;
constexpr int32_t kDepthAlways = 4;
constexpr int32_t kBlendAlpha = 0;
// The grid's positions run over twice the screen (its tiles are doubled too).
constexpr int64_t kGridExtentX = 3840;
constexpr int64_t kGridExtentY = 2160;
constexpr int64_t kScreenMiddleX = kAdvBlackoutScreenWidth / 2;
constexpr int64_t kScreenMiddleY = kAdvBlackoutScreenHeight / 2;

// One axis of a sweep: the bits that halve it (both sides inwards, middle outwards) and
// the one that runs it backwards.
struct Axis {
    int32_t sidesIn;
    int32_t middleOut;
    int32_t backwards;
};
constexpr Axis kAxisX = {kAdvBlackoutSweepSidesInX, kAdvBlackoutSweepMiddleOutX,
                         kAdvBlackoutSweepRightToLeft};
constexpr Axis kAxisY = {kAdvBlackoutSweepSidesInY, kAdvBlackoutSweepMiddleOutY,
                         kAdvBlackoutSweepBottomToTop};

// The tiles drawn along an axis: halved for the two-sided sweeps, rounded up.
struct Count {
    int64_t n;
    bool odd;
};
Count TilesAlong(int64_t count, int32_t sweep, const Axis& axis) {
    if (!(sweep & (axis.sidesIn | axis.middleOut))) return {count, false};
    const bool odd = count % 2 != 0;
    return {count / 2 + (odd ? 1 : 0), odd};
}

// Position of tile i along an axis, and its mirror when the sweep has one.
struct Place {
    int64_t first;
    int64_t mirror;
    bool mirrored;
};
Place PlaceAlong(int64_t i, const Count& count, int64_t size, int64_t extent, int32_t sweep,
                 const Axis& axis) {
    const int64_t middle = extent / 2;
    if (sweep & axis.sidesIn) {
        const int64_t k = count.n - i;
        if (!count.odd) return {middle - k * size, middle + (k - 1) * size, true};
        if (k > 1)
            return {middle - size / 2 - (k - 1) * size, middle - size / 2 + (k - 1) * size, true};
        return {middle - size / 2, 0, false};
    }
    if (sweep & axis.middleOut) {
        if (!count.odd) return {middle - (i + 1) * size, middle + i * size, true};
        if (i > 0) return {middle - size / 2 - i * size, middle - size / 2 + i * size, true};
        return {middle - size / 2, 0, false};
    }
    if (sweep & axis.backwards) return {extent - (i + 1) * size, 0, false};
    return {i * size, 0, false};
}

float Ease(float from, float to, int64_t t, int64_t duration, int32_t easing) {
    return AdvEase(from, to, static_cast<float>(t), static_cast<float>(duration), easing);
}

// The animated length of a tile along one axis and where it starts.
int64_t AnimatedLength(int64_t length, bool fadingIn, int64_t t, int64_t duration,
                       int32_t easing) {
    const float from = fadingIn ? 0.0f : static_cast<float>(length);
    const float to = fadingIn ? static_cast<float>(length) : 0.0f;
    return static_cast<int64_t>(std::trunc(Ease(from, to, t, duration, easing)));
}

int64_t Anchored(int64_t start, int64_t length, int64_t animated, bool far) {
    return far ? start + length - animated : start;
}

// A tile of a two-sided sweep keeps the edge towards the screen's middle line.
int64_t AnchoredToMiddle(int64_t start, int64_t length, int64_t animated, int64_t middle) {
    if (start + length <= middle) return start;
    if (start < middle) return start + (length - animated) / 2;
    return start + length - animated;
}

void DrawColumns(const AdvBlackoutLayer* layer, const AdvBlackoutState& state) {
    const int64_t w2 = int64_t{state.tileWidth} * 2;
    const Count c = TilesAlong(state.columns, state.sweep, kAxisX);
    const int64_t t = std::max<int64_t>(state.counter, 0);
    int64_t duration = state.tileTime;
    for (int64_t i = 0; i < c.n; ++i) {
        const Place x = PlaceAlong(i, c, w2, kAdvBlackoutScreenWidth, state.sweep, kAxisX);
        advBlackoutDrawTile(layer, x.first, 0, w2, kAdvBlackoutScreenHeight, t, duration);
        if (x.mirrored)
            advBlackoutDrawTile(layer, x.mirror, 0, w2, kAdvBlackoutScreenHeight, t, duration);
        duration += state.stagger;
    }
}

void DrawRows(const AdvBlackoutLayer* layer, const AdvBlackoutState& state) {
    const int64_t h2 = int64_t{state.tileHeight} * 2;
    const Count r = TilesAlong(state.rows, state.sweep, kAxisY);
    const int64_t t = std::max<int64_t>(state.counter, 0);
    int64_t duration = state.tileTime;
    for (int64_t j = 0; j < r.n; ++j) {
        const Place y = PlaceAlong(j, r, h2, kAdvBlackoutScreenHeight, state.sweep, kAxisY);
        advBlackoutDrawTile(layer, 0, y.first, kAdvBlackoutScreenWidth, h2, t, duration);
        if (y.mirrored)
            advBlackoutDrawTile(layer, 0, y.mirror, kAdvBlackoutScreenWidth, h2, t, duration);
        duration += state.stagger;
    }
}

// Tiles are timed in row-major order, one stagger apart.
void DrawGrid(const AdvBlackoutLayer* layer, const AdvBlackoutState& state) {
    const int64_t w2 = int64_t{state.tileWidth} * 2;
    const int64_t h2 = int64_t{state.tileHeight} * 2;
    const Count c = TilesAlong(state.columns, state.sweep, kAxisX);
    const Count r = TilesAlong(state.rows, state.sweep, kAxisY);
    const int64_t t = std::max<int64_t>(state.counter, 0);
    int64_t duration = state.tileTime;
    for (int64_t j = 0; j < r.n; ++j) {
        const Place y = PlaceAlong(j, r, h2, kGridExtentY, state.sweep, kAxisY);
        for (int64_t i = 0; i < c.n; ++i) {
            const Place x = PlaceAlong(i, c, w2, kGridExtentX, state.sweep, kAxisX);
            advBlackoutDrawTile(layer, x.first, y.first, w2, h2, t, duration);
            if (x.mirrored) advBlackoutDrawTile(layer, x.mirror, y.first, w2, h2, t, duration);
            if (y.mirrored) advBlackoutDrawTile(layer, x.first, y.mirror, w2, h2, t, duration);
            if (x.mirrored && y.mirrored)
                advBlackoutDrawTile(layer, x.mirror, y.mirror, w2, h2, t, duration);
            duration += state.stagger;
        }
    }
}

void DrawRect(float x0, float y0, float x1, float y1, const float colour[4]) {
    const float r = colour[0], g = colour[1], b = colour[2], a = colour[3];
    const PrimVertex strip[4] = {
        {x0, y1, 0.0f, 1.0f, r, g, b, a, 0.0f, 1.0f},
        {x0, y0, 0.0f, 1.0f, r, g, b, a, 0.0f, 0.0f},
        {x1, y1, 0.0f, 1.0f, r, g, b, a, 1.0f, 1.0f},
        {x1, y0, 0.0f, 1.0f, r, g, b, a, 1.0f, 0.0f},
    };
    gptDrawPrimitive(kPrimTriangleStrip, strip, 2, nullptr);
}

}  // namespace

void advBlackoutDrawTile(const AdvBlackoutLayer* layer, int64_t x, int64_t y, int64_t width,
                         int64_t height, int64_t t, int64_t duration) {
    const AdvBlackoutState& state = layer->state[0];
    float colour[4];
    if (t >= duration) {
        for (int i = 0; i < 3; ++i) colour[i] = static_cast<float>(state.colour2[i]);
        colour[3] = static_cast<float>(state.alpha2);
    } else {
        for (int i = 0; i < 3; ++i)
            colour[i] = Ease(static_cast<float>(state.colour1[i]), static_cast<float>(state.colour2[i]),
                             t, duration, state.easing);
        colour[3] = Ease(static_cast<float>(state.alpha1), static_cast<float>(state.alpha2), t,
                         duration, state.easing);
    }
    if (colour[3] <= 0.0f) return;
    const bool fadingIn = state.phase == kAdvBlackoutIn;
    const bool centred = (state.shape & kAdvBlackoutShapeCentred) != 0;

    int64_t w = width, left = x;
    if (state.shape & kAdvBlackoutShapeWidth)
        w = AnimatedLength(width, fadingIn, t, duration, state.easing);
    if (centred) {
        left = static_cast<int64_t>(std::trunc(static_cast<double>(width) * 0.5 +
                                               static_cast<double>(x) - static_cast<double>(w) * 0.5));
    } else if (state.sweep & kAdvBlackoutSweepRightToLeft) {
        left = Anchored(x, width, w, fadingIn);
    } else if (state.sweep & kAdvBlackoutSweepRightAnchorOut) {
        left = Anchored(x, width, w, !fadingIn);
    } else if (state.sweep & (kAdvBlackoutSweepSidesInX | kAdvBlackoutSweepMiddleOutX)) {
        left = AnchoredToMiddle(x, width, w, kScreenMiddleX);
    }

    int64_t h = height, top = y;
    if (state.shape & kAdvBlackoutShapeHeight)
        h = AnimatedLength(height, fadingIn, t, duration, state.easing);
    if (centred) {
        top = static_cast<int64_t>(std::trunc(static_cast<double>(height) * 0.5 +
                                              static_cast<double>(y) - static_cast<double>(h) * 0.5));
    } else if (state.sweep & kAdvBlackoutSweepBottomToTop) {
        top = Anchored(y, height, h, fadingIn);
    } else if (state.sweep & kAdvBlackoutSweepBottomAnchorOut) {
        top = Anchored(y, height, h, !fadingIn);
    } else if (state.sweep & (kAdvBlackoutSweepSidesInY | kAdvBlackoutSweepMiddleOutY)) {
        top = AnchoredToMiddle(y, height, h, kScreenMiddleY);
    }

    for (float& c : colour) c /= 255.0f;
    DrawRect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(left + w),
             static_cast<float>(top + h), colour);
}

void advBlackoutDrawLayer(const AdvBlackoutLayer* layer) {
    if (!layer) return;
    const AdvBlackoutState& state = layer->state[0];
    if (state.phase == kAdvBlackoutOn) {
        if (state.alpha2 <= 0) return;
        const float colour[4] = {static_cast<float>(state.colour2[0]) / 255.0f,
                                 static_cast<float>(state.colour2[1]) / 255.0f,
                                 static_cast<float>(state.colour2[2]) / 255.0f,
                                 static_cast<float>(state.alpha2) / 255.0f};
        DrawRect(0.0f, 0.0f, kAdvBlackoutScreenWidth, kAdvBlackoutScreenHeight, colour);
        return;
    }
    if (state.phase != kAdvBlackoutIn && state.phase != kAdvBlackoutOut) return;
    const bool columns = state.columns >= 2, rows = state.rows >= 2;
    if (!columns && !rows)
        advBlackoutDrawTile(layer, 0, 0, kAdvBlackoutScreenWidth, kAdvBlackoutScreenHeight,
                            state.counter, int64_t{state.tileTime} + advBlackoutWipeLength(state));
    else if (columns && !rows)
        DrawColumns(layer, state);
    else if (!columns)
        DrawRows(layer, state);
    else
        DrawGrid(layer, state);
}

uint32_t advBlackoutDrawProc(TaskManager*, uint32_t message, Task* hook) {
    if (message != kTaskMsgStep) return 0;
    const auto* work = reinterpret_cast<const AdvBlackoutLayerTask*>(GetTaskUserData(hook));
    if (!work) return 0;
    PrimSetViewMatrix(nullptr);
    gptSetCullMode(kCullNone);
    gptSetDepthState(kDepthAlways, 1);
    gptSetBlendMode(kBlendAlpha);
    advBlackoutDrawLayer(&work->layer);
    return 0;
}
