/*
 * Counts heap blocks and pool textures by name at two moments and reports the differences as text.
 * The heap-mark step stores one census in a process-wide slot; heap-same takes a second, adds the
 * blocks it was told to expect to a copy of the first, and compares the two. The text serves as
 * both verdict and failure message, since an empty one means nothing changed.
 */
#include "support/DemoHeap.h"

#include <optional>
#include <vector>

#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "support/HeapChecker.h"

namespace velmora::test {

namespace {

std::map<std::string, int> CountNames(CLibAmas* heap) {
    std::map<std::string, int> names;
    if (heap == nullptr) return names;
    for (const AmasNamedBlock& block : AmasInspector::NamedBlocks(*heap))
        ++names[block.name];
    return names;
}

// "+n 'name'" for names that gained, "-n 'name'" for names that lost, after a label.
void AppendChanges(const char* label, const std::map<std::string, int>& before,
                   const std::map<std::string, int>& after, std::string* out) {
    // Both sides go into one map, so a name found on one side only still shows: 1 'a' before and 2
    // 'b' after give "-1 'a', +2 'b'".
    std::map<std::string, int> change;
    for (const auto& [name, count] : after) change[name] += count;
    for (const auto& [name, count] : before) change[name] -= count;
    std::string list;
    for (const auto& [name, delta] : change) {
        if (delta == 0) continue;
        if (!list.empty()) list += ", ";
        list += (delta > 0 ? "+" : "") + std::to_string(delta) + " '" + name + "'";
    }
    if (list.empty()) return;
    if (!out->empty()) *out += "; ";
    *out += std::string(label) + ": " + list;
}

// Empty until the first heap-mark, which lets heap-same tell a missing mark from a mark of empty
// heaps. A later heap-mark replaces the census.
std::optional<DemoHeapCensus>& Mark() {
    static std::optional<DemoHeapCensus> mark;
    return mark;
}

}  // namespace

DemoHeapCensus DemoTakeHeapCensus() {
    DemoHeapCensus census;
    census.interfaceBlocks = CountNames(MemoryAreas::InterfaceHeap());
    census.resourceBlocks = CountNames(MemoryAreas::ResourceHeap());
    if (const GptTexturePool* pool = gptGetTexturePool()) {
        for (uint32_t i = 0; i < pool->entryCount; ++i) {
            const GptTexture& entry = pool->entries[i];
            // An entry on the free list has that list as its node's owner; the others count as in
            // use.
            if (entry.node.owner == &pool->free) continue;
            ++census.texturesInUse;
            ++census.textures[gptGetTextureName(&entry)];
        }
    }
    return census;
}

std::string DemoCompareHeapCensus(const DemoHeapCensus& mark, const DemoHeapCensus& now) {
    std::string out;
    AppendChanges("memInterface", mark.interfaceBlocks, now.interfaceBlocks, &out);
    AppendChanges("memResource", mark.resourceBlocks, now.resourceBlocks, &out);
    // The names are compared as well as the total, because one texture replaced by another leaves
    // the total as it was.
    if (now.texturesInUse != mark.texturesInUse || now.textures != mark.textures) {
        std::string textures;
        AppendChanges("", mark.textures, now.textures, &textures);
        if (!out.empty()) out += "; ";
        out += "textures " + std::to_string(now.texturesInUse) + ", were " +
               std::to_string(mark.texturesInUse) + textures;
    }
    return out;
}

// Works on its own copy, so the stored mark stays as taken and can serve several heap-same lines.
// A name given twice adds two blocks, and one the mark lacks starts from 0.
DemoHeapCensus DemoWithResourceBlocks(DemoHeapCensus mark, const std::vector<std::string>& names) {
    for (const std::string& name : names) ++mark.resourceBlocks[name];
    return mark;
}

void DefineHeapCommands(DemoScript* script) {
    script->DefineStep("heap-mark", [] { Mark() = DemoTakeHeapCensus(); });
    script->Define("heap-same", -1, [](const std::vector<std::string>& words, int, std::string* message) {
        if (!Mark()) {
            *message = "no heap-mark before";
            return DemoStep::kFailed;
        }
        *message = DemoCompareHeapCensus(DemoWithResourceBlocks(*Mark(), words), DemoTakeHeapCensus());
        // Decides in the frame it runs and never waits, so a block freed one frame later still
        // fails the line.
        return message->empty() ? DemoStep::kDone : DemoStep::kFailed;
    });
}

}  // namespace velmora::test
