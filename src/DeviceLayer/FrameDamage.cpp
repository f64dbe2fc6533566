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

// Where each key stands among the records from..end.
void PositionsOf(const DrawRecord* records, size_t from, size_t end, Positions* positions) {
    for (auto& entry : *positions)
        entry.second.clear();
    for (size_t i = from; i < end; ++i)
        (*positions)[records[i].key].push_back(i);
}

const std::vector<size_t>* Find(const Positions& positions, uint64_t key) {
    const auto found = positions.find(key);
    return found == positions.end() || found->second.empty() ? nullptr : &found->second;
}

// Matches two frames' draws, and the primitives of pairs of draws of one shape,
// collecting the rectangles of what is left unmatched.
class Matcher {
public:
    Matcher(const FrameDraws& before, const FrameDraws& after, std::vector<DamageRect>* changed)
        : before_(before), after_(after), changed_(changed) {}

    void MatchDraws() { Match(before_.draws.data(), before_.draws.size(), after_.draws.data(), after_.draws.size(), 0); }

private:
    void Add(const DrawRecord& record) {
        if (!Empty(record.rect)) changed_->push_back(record.rect);
    }

    static bool PartsIn(const FrameDraws& frame, const DrawRecord& draw) {
        return draw.firstPart <= frame.parts.size() && draw.partCount <= frame.parts.size() - draw.firstPart;
    }

    // Two draws standing at one place that differ: of one shape they differ where
    // their primitives do.
    void Pair(const DrawRecord& before, const DrawRecord& after) {
        if (before.shape != 0 && before.shape == after.shape && PartsIn(before_, before) && PartsIn(after_, after)) {
            Match(before_.parts.data() + before.firstPart, before.partCount, after_.parts.data() + after.firstPart,
                  after.partCount, 1);
            return;
        }
        Add(before);
        Add(after);
    }

    // A greedy match in order: on a difference, the side that reaches the other's
    // record again sooner skips its records up to it as changed. Matched pairs keep
    // their order, which is what makes the pixels outside the changed rectangles equal.
    void Match(const DrawRecord* before, size_t beforeCount, const DrawRecord* after, size_t afterCount, int level) {
        // The records both lists begin and end with match as they stand; most frames
        // differ in a few draws between them.
        size_t i = 0, j = 0;
        while (i < beforeCount && j < afterCount && before[i].key == after[j].key) {
            ++i;
            ++j;
        }
        size_t beforeEnd = beforeCount, afterEnd = afterCount;
        while (beforeEnd > i && afterEnd > j && before[beforeEnd - 1].key == after[afterEnd - 1].key) {
            --beforeEnd;
            --afterEnd;
        }
        // One record on each side differs in place: nothing to search.
        if (beforeEnd - i == 1 && afterEnd - j == 1) {
            if (level == 0) {
                Pair(before[i], after[j]);
            } else {
                Add(before[i]);
                Add(after[j]);
            }
            return;
        }
        Positions& beforeAt = beforeAt_[level];
        Positions& afterAt = afterAt_[level];
        PositionsOf(before, i, beforeEnd, &beforeAt);
        PositionsOf(after, j, afterEnd, &afterAt);
        while (i < beforeEnd && j < afterEnd) {
            if (before[i].key == after[j].key) {
                ++i;
                ++j;
                continue;
            }
            const size_t inBefore = NextAt(Find(beforeAt, after[j].key), i);
            const size_t inAfter = NextAt(Find(afterAt, before[i].key), j);
            if (inBefore == SIZE_MAX && inAfter == SIZE_MAX) {
                if (level == 0) {
                    Pair(before[i++], after[j++]);
                } else {
                    Add(before[i++]);
                    Add(after[j++]);
                }
            } else if (inAfter == SIZE_MAX || (inBefore != SIZE_MAX && inBefore - i <= inAfter - j)) {
                while (i < inBefore)
                    Add(before[i++]);
            } else {
                while (j < inAfter)
                    Add(after[j++]);
            }
        }
        while (i < beforeEnd)
            Add(before[i++]);
        while (j < afterEnd)
            Add(after[j++]);
    }

    const FrameDraws& before_;
    const FrameDraws& after_;
    std::vector<DamageRect>* changed_;
    // The positions of the draws' keys (0) and of a pair's primitives' keys (1).
    Positions beforeAt_[2], afterAt_[2];
};

bool Overlap(const DamageRect& a, const DamageRect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Joins the pair whose union wastes least, as long as there are more than maxRects or
// the waste is small; overlapping rectangles always join (a pixel in two would be drawn
// twice), the overlapping pair that wastes least first.
void JoinRects(std::vector<DamageRect>* rects, size_t maxRects) {
    // A change of many draws is drawn as one rectangle: the search below is cubic.
    if (rects->size() > kMaxSearched) {
        DamageRect all{0, 0, 0, 0};
        for (const DamageRect& rect : *rects)
            all = UnionOf(all, rect);
        rects->assign(1, all);
    }
    while (rects->size() > 1) {
        size_t bestA = 0, bestB = 0, overlapA = 0, overlapB = 0;
        int64_t bestWaste = INT64_MAX, overlapWaste = INT64_MAX;
        for (size_t a = 0; a < rects->size(); ++a) {
            for (size_t b = a + 1; b < rects->size(); ++b) {
                const DamageRect joined = UnionOf((*rects)[a], (*rects)[b]);
                const int64_t waste = Area(joined) - Area((*rects)[a]) - Area((*rects)[b]);
                if (waste < bestWaste) {
                    bestWaste = waste;
                    bestA = a;
                    bestB = b;
                }
                if (waste < overlapWaste && Overlap((*rects)[a], (*rects)[b])) {
                    overlapWaste = waste;
                    overlapA = a;
                    overlapB = b;
                }
            }
        }
        if (rects->size() <= maxRects && bestWaste > kJoinSlack) {
            if (overlapWaste == INT64_MAX) return;
            bestA = overlapA;
            bestB = overlapB;
        }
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

std::vector<DamageRect> FindChangedRects(const FrameDraws& before, const FrameDraws& after, size_t maxRects) {
    std::vector<DamageRect> changed;
    Matcher(before, after, &changed).MatchDraws();
    JoinRects(&changed, std::max<size_t>(maxRects, 1));
    return changed;
}
