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

// The tiles of one axis of a grid taken `factor` at a time. A group is drawn as one
// tile over the cells of its members (on one side, and on the mirrored side when the
// sweep has one), on the mean clock of its members: a tile's clock grows by the same
// step from one tile to the next along an axis, so the mean is the clock of the
// group's middle, halfway between its first and last members. The single middle tile
// of an odd two-sided sweep is a group of its own, so that it keeps its place and its
// anchor.
struct Span {
    int64_t at;
    int64_t length;
    bool Visible(int64_t screen) const { return at < screen && at + length > 0; }
};
struct Group {
    int64_t ends;  // the indices of its first and last members, summed
    Span first;
    Span mirror;
    bool mirrored;
};
class AxisGroups {
public:
    AxisGroups(const Count& count, int64_t size, int64_t extent, int64_t screen, int32_t sweep,
               const Axis& axis)
        : count_(count), size_(size), extent_(extent), screen_(screen), sweep_(sweep), axis_(axis) {
        if (count.odd && (sweep & axis.sidesIn))
            lone_ = count.n - 1;
        else if (count.odd && (sweep & axis.middleOut))
            lone_ = 0;
        SetFactor(1);
    }

    void SetFactor(int64_t factor) {
        factor_ = factor;
        begin_ = lone_ == 0 ? 1 : 0;
        end_ = lone_ > 0 ? lone_ : count_.n;
        grouped_ = end_ > begin_ ? (end_ - begin_ + factor - 1) / factor : 0;
    }
    int64_t Groups() const { return grouped_ + (lone_ >= 0 ? 1 : 0); }

    Group At(int64_t g) const {
        int64_t first = 0, last = 0;
        if (lone_ == 0 && g == 0) {
            first = last = 0;
        } else if (lone_ > 0 && g == grouped_) {
            first = last = lone_;
        } else {
            first = begin_ + (lone_ == 0 ? g - 1 : g) * factor_;
            last = std::min(first + factor_, end_) - 1;
        }
        const Place a = PlaceAlong(first, count_, size_, extent_, sweep_, axis_);
        const Place b = PlaceAlong(last, count_, size_, extent_, sweep_, axis_);
        Group group{first + last, Cover(a.first, b.first), {}, a.mirrored};
        if (a.mirrored) group.mirror = Cover(a.mirror, b.mirror);
        return group;
    }

    // The spans on the screen when taken factor at a time.
    int64_t VisibleSpans() const {
        int64_t visible = 0;
        for (int64_t g = 0; g < Groups(); ++g) {
            const Group group = At(g);
            visible += group.first.Visible(screen_) ? 1 : 0;
            visible += group.mirrored && group.mirror.Visible(screen_) ? 1 : 0;
        }
        return visible;
    }
    int64_t Screen() const { return screen_; }
    int64_t Tiles() const { return count_.n; }

private:
    // The cells from one member's place to another's, in either order.
    Span Cover(int64_t from, int64_t to) const {
        return {std::min(from, to), std::max(from, to) - std::min(from, to) + size_};
    }

    Count count_;
    int64_t size_, extent_, screen_;
    int32_t sweep_;
    const Axis& axis_;
    int64_t lone_ = -1;
    int64_t factor_ = 1, begin_ = 0, end_ = 0, grouped_ = 0;
};

// The smallest grouping, the same along both axes so that the tiles keep their shape,
// whose tiles on the screen fit the budget.
void FitBudget(AxisGroups& x, AxisGroups& y, int64_t budget) {
    const int64_t most = std::max(x.Tiles(), y.Tiles());
    for (int64_t factor = 1; factor <= most; ++factor) {
        x.SetFactor(factor);
        y.SetFactor(factor);
        if (x.VisibleSpans() * y.VisibleSpans() <= budget) return;
    }
}

// Finished tiles next to each other along a row, drawn as one: each would be drawn
// whole in the end colour, so the one quad covers the same pixels in the same colour.
struct FinishedRun {
    bool open = false;
    Span span{};
    int64_t duration = 0;

    void Flush(const AdvBlackoutLayer* layer, const Span& y, int64_t t) {
        if (open) advBlackoutDrawTile(layer, span.at, y.at, span.length, y.length, t, duration);
        open = false;
    }
    void Add(const AdvBlackoutLayer* layer, const Span& x, const Span& y, int64_t t,
             int64_t tileDuration) {
        const bool touches = open && (x.at == span.at + span.length || x.at + x.length == span.at);
        if (open && !touches) Flush(layer, y, t);
        if (!open) {
            span = x;
            open = true;
        } else {
            const int64_t from = std::min(span.at, x.at);
            span = {from, std::max(span.at + span.length, x.at + x.length) - from};
        }
        duration = tileDuration;
    }
};

// Tiles are timed in row-major order, one stagger apart. Only the tiles on the screen
// are drawn (the grid spans twice the screen), as many at a time as the budget needs.
void DrawGrid(const AdvBlackoutLayer* layer, const AdvBlackoutState& state, int64_t budget) {
    const int64_t w2 = int64_t{state.tileWidth} * 2;
    const int64_t h2 = int64_t{state.tileHeight} * 2;
    const Count c = TilesAlong(state.columns, state.sweep, kAxisX);
    const Count r = TilesAlong(state.rows, state.sweep, kAxisY);
    AxisGroups x(c, w2, kGridExtentX, kAdvBlackoutScreenWidth, state.sweep, kAxisX);
    AxisGroups y(r, h2, kGridExtentY, kAdvBlackoutScreenHeight, state.sweep, kAxisY);
    FitBudget(x, y, budget);
    const int64_t t = std::max<int64_t>(state.counter, 0);
    for (int64_t gj = 0; gj < y.Groups(); ++gj) {
        const Group row = y.At(gj);
        for (const Span* ys : {&row.first, row.mirrored ? &row.mirror : nullptr}) {
            if (!ys || !ys->Visible(y.Screen())) continue;
            for (const bool mirrorSide : {false, true}) {
                FinishedRun run;
                for (int64_t gi = 0; gi < x.Groups(); ++gi) {
                    const Group column = x.At(gi);
                    const Span* xs =
                        mirrorSide ? (column.mirrored ? &column.mirror : nullptr) : &column.first;
                    if (!xs || !xs->Visible(x.Screen())) {
                        run.Flush(layer, *ys, t);
                        continue;
                    }
                    const int64_t duration =
                        state.tileTime + (row.ends * c.n + column.ends) * state.stagger / 2;
                    if (t >= duration) {
                        run.Add(layer, *xs, *ys, t, duration);
                    } else {
                        run.Flush(layer, *ys, t);
                        advBlackoutDrawTile(layer, xs->at, ys->at, xs->length, ys->length, t,
                                            duration);
                    }
                }
                run.Flush(layer, *ys, t);
            }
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

void advBlackoutDrawLayer(const AdvBlackoutLayer* layer, int64_t tileBudget) {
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
        DrawGrid(layer, state, tileBudget);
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
