#include "DeviceLayer/FrameDamage.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Rectangles closer than this many pixels of waste are drawn as one: each rectangle
// costs a replay of the whole recording.
constexpr int64_t kJoinSlack = 96 * 96;
constexpr size_t kMaxSearched = 48;

bool Empty(const DamageRect& rect) {
    return rect.x1 <= rect.x0 || rect.y1 <= rect.y0;
}

int64_t Area(const DamageRect& rect) {
    return Empty(rect) ? 0
                       : static_cast<int64_t>(rect.x1 - rect.x0) * static_cast<int64_t>(rect.y1 - rect.y0);
}

// The first position at or after `from` in the ascending list; SIZE_MAX when none.
size_t NextAt(const std::vector<size_t>* positions, size_t from) {
    if (!positions) return SIZE_MAX;
    const auto found = std::lower_bound(positions->begin(), positions->end(), from);
    return found == positions->end() ? SIZE_MAX : *found;
}

using Positions = std::unordered_map<uint64_t, std::vector<size_t>>;

// Where each key stands among the draws from..end.
Positions PositionsOf(const std::vector<DrawRecord>& draws, size_t from, size_t end) {
    Positions positions;
    for (size_t i = from; i < end; ++i)
        positions[draws[i].key].push_back(i);
    return positions;
}

const std::vector<size_t>* Find(const Positions& positions, uint64_t key) {
    const auto found = positions.find(key);
    return found == positions.end() ? nullptr : &found->second;
}

// Joins the pair whose union wastes least, as long as there are more than maxRects or
// the waste is small; overlapping rectangles always join.
void JoinRects(std::vector<DamageRect>* rects, size_t maxRects) {
    // A change of many draws is drawn as one rectangle: the search below is cubic.
    if (rects->size() > kMaxSearched) {
        DamageRect all{0, 0, 0, 0};
        for (const DamageRect& rect : *rects)
            all = UnionOf(all, rect);
        rects->assign(1, all);
    }
    while (rects->size() > 1) {
        size_t bestA = 0, bestB = 0;
        int64_t bestWaste = INT64_MAX;
        for (size_t a = 0; a < rects->size(); ++a) {
            for (size_t b = a + 1; b < rects->size(); ++b) {
                const DamageRect joined = UnionOf((*rects)[a], (*rects)[b]);
                const int64_t waste = Area(joined) - Area((*rects)[a]) - Area((*rects)[b]);
                if (waste < bestWaste) {
                    bestWaste = waste;
                    bestA = a;
                    bestB = b;
                }
            }
        }
        if (rects->size() <= maxRects && bestWaste > kJoinSlack) return;
        (*rects)[bestA] = UnionOf((*rects)[bestA], (*rects)[bestB]);
        rects->erase(rects->begin() + static_cast<std::ptrdiff_t>(bestB));
    }
}

}  // namespace

DamageRect UnionOf(const DamageRect& a, const DamageRect& b) {
    if (Empty(a)) return b;
    if (Empty(b)) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

std::vector<DamageRect> FindChangedRects(const std::vector<DrawRecord>& before,
                                         const std::vector<DrawRecord>& after, size_t maxRects) {
    std::vector<DamageRect> changed;
    const auto add = [&](const DrawRecord& draw) {
        if (!Empty(draw.rect)) changed.push_back(draw.rect);
    };
    // The draws both frames begin and end with match as they stand; most frames
    // differ in a few draws between them.
    size_t i = 0, j = 0;
    while (i < before.size() && j < after.size() && before[i].key == after[j].key) {
        ++i;
        ++j;
    }
    size_t beforeEnd = before.size(), afterEnd = after.size();
    while (beforeEnd > i && afterEnd > j && before[beforeEnd - 1].key == after[afterEnd - 1].key) {
        --beforeEnd;
        --afterEnd;
    }
    const Positions beforeAt = PositionsOf(before, i, beforeEnd);
    const Positions afterAt = PositionsOf(after, j, afterEnd);
    // A greedy match in order: on a difference, the side that reaches the other's
    // draw again sooner skips its draws up to it as changed. Matched pairs keep their
    // order, which is what makes the pixels outside the changed rectangles equal.
    while (i < beforeEnd && j < afterEnd) {
        if (before[i].key == after[j].key) {
            ++i;
            ++j;
            continue;
        }
        const size_t inBefore = NextAt(Find(beforeAt, after[j].key), i);
        const size_t inAfter = NextAt(Find(afterAt, before[i].key), j);
        if (inBefore == SIZE_MAX && inAfter == SIZE_MAX) {
            add(before[i++]);
            add(after[j++]);
        } else if (inAfter == SIZE_MAX || (inBefore != SIZE_MAX && inBefore - i <= inAfter - j)) {
            while (i < inBefore)
                add(before[i++]);
        } else {
            while (j < inAfter)
                add(after[j++]);
        }
    }
    while (i < beforeEnd)
        add(before[i++]);
    while (j < afterEnd)
        add(after[j++]);
    JoinRects(&changed, std::max<size_t>(maxRects, 1));
    return changed;
}
