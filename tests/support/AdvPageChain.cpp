/*
 * Turns the chain of batches into readable text that tests can compare or print. AdvPageChainText
 * walks the chain and writes a header line for each page, followed by its items, indented. The
 * item text joins the fields of the item with a tag read from the name its memory block carries in
 * the interface heap.
 */
#include "support/AdvPageChain.h"

#include <cstdio>
#include <cstring>

#include "Game/AdvDataBatch.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"

namespace {

constexpr char kItemName[] = "Batch_item";

std::string Quoted(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p; ++p) {
        // The unsigned cast keeps bytes from 0x80 up from turning negative. A newline comes out as
        // \x0A, so a text cannot break the one-line-per-item layout.
        const auto byte = static_cast<unsigned char>(*p);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20 || byte >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out + "\"";
}

}  // namespace

std::string AdvItemTag(const Batch_item* item) {
    const char* name = nullptr;
    uint32_t length = 0;
    if (!item ||
        !MemoryAreas::InterfaceHeap()->ReadNameTag(reinterpret_cast<uintptr_t>(item), &name,
                                                   &length) ||
        !name)
        return {};
    const std::string full(name, strnlen(name, length));
    const size_t prefix = sizeof kItemName - 1;
    // The name must hold the prefix, one separator character and at least one more: with a prefix
    // of 10 characters, the tag starts at index 11.
    return full.size() > prefix + 1 && full.compare(0, prefix, kItemName) == 0
               ? full.substr(prefix + 1)
               : std::string{};
}

std::string AdvItemText(const Batch_item* item, bool withTag) {
    if (!item) return "(none)";
    std::string out;
    if (withTag) {
        const std::string tag = AdvItemTag(item);
        if (!tag.empty()) out = "\"" + tag + "\" ";
    }
    out += "{" + std::to_string(item->code);
    uint32_t count = kBatchParamCount;
    // Trailing zeros are dropped but inner ones stay, so positions remain readable: 7, 0, 3, 0, 0
    // prints as 7, 0, 3.
    while (count > 0 && item->params[count - 1] == 0)
        --count;
    for (uint32_t i = 0; i < count; ++i)
        out += (i == 0 ? "; " : ", ") + std::to_string(item->params[i]);
    bool first = true;
    for (uint32_t i = 0; i < kBatchTextCount; ++i) {
        if (!item->texts[i]) continue;
        out += (first ? "; t" : ", t") + std::to_string(i) + " = " + Quoted(item->texts[i]);
        first = false;
    }
    return out + "}";
}

std::string AdvBatchItemsText(Batch* batch) {
    std::string out;
    if (!batch) return out;
    // The tail item is a sentinel inside the batch itself, so the walk stops there without
    // printing it.
    for (const Batch_item* item = advDataBatchGetFirstItem(batch); item && item != &batch->tailItem;
         item = item->next)
        out += (out.empty() ? "" : "\n") + AdvItemText(item);
    return out;
}

std::string AdvBatchHeaderText(const Batch* batch) {
    char line[96];
    std::snprintf(line, sizeof line, "page %d flags 0x%X ui 0x%X", batch->number, batch->pageFlags,
                  batch->uiRequestFlags);
    std::string out = line;
    for (const BatchWindowEntry& entry : batch->windows) {
        // A negative window id marks an entry with nothing to print.
        if (entry.windowId < 0) continue;
        std::snprintf(line, sizeof line, " window %d: %u texts, %u bytes", entry.windowId,
                      entry.messageCount, entry.textBytes);
        out += line;
    }
    return out;
}

std::string AdvPageChainText() {
    std::string out;
    for (Batch* batch = advDataBatchGetFirst(); batch && !advDataBatchIsLast(batch);
         batch = batch->next) {
        out += AdvBatchHeaderText(batch) + "\n";
        const std::string items = AdvBatchItemsText(batch);
        size_t start = 0;
        while (start < items.size()) {
            const size_t end = items.find('\n', start);
            out += "  " + items.substr(start, end - start) + "\n";
            // The last item has no newline after it. Without this break, npos + 1 would wrap start
            // to 0 and the loop would begin again.
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    return out;
}
