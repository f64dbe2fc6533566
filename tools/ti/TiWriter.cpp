/*
 * Turns a layout held as a File into its binary image, and converts between layouts and a
 * line-based text form. Build works in two passes: it first fixes the offset of each table, data
 * block and key-track set, then writes the bytes in that same order. Parse fills a File from text
 * records, where data, keys and key lines apply to the most recent part. List goes from image to
 * text through the TI_ readers, showing data blocks and key-track sets only as remark lines. Bad
 * input is reported by throwing Error.
 */
#include "ti/TiWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <type_traits>

#include "SystemLayer/highend/zel/lib/TI_Lib/TiFile.h"
#include "common/ByteWriter.h"
#include "common/TextForm.h"

namespace ti {
namespace {

// Size of the name field that opens a part record. WritePart refuses names of this length or more,
// so at most 63 bytes are used and a terminating zero fits.
constexpr size_t kPartNameSize = 64;

// Emits one texture record of kTiTextureSize bytes. Build multiplies that size by the texture
// count to place the part table, so the number of bytes written here must stay exact.
void WriteTexture(ByteWriter& w, const Texture& texture) {
    if (texture.name.size() >= kTiTextureNameExamined)
        throw Error("texture name too long: " + texture.name);
    w.fill(kTiTextureName);
    w.fixedString(texture.name, kTiTextureNameSize);
    w.u32(texture.handle);
    // The 4 is the handle just written; the rest of the record is filler up to kTiTextureSize.
    w.fill(kTiTextureSize - kTiTextureHandle - 4);
}

// Emits one part record. The two offsets come from Build, which has already placed the part's
// block and key-track set; 0 means the part has none. The fields must keep this order, since the
// record is positional.
void WritePart(ByteWriter& w, const Part& part, uint32_t dataOffset, uint32_t keyOffset) {
    if (part.name.size() >= kPartNameSize) throw Error("part name too long: " + part.name);
    w.fixedString(part.name, kPartNameSize);
    w.s32(part.selection).s32(part.type).s32(part.firstItem).s32(part.itemCount);
    w.f32(part.x).f32(part.y).s32(part.firstChild).s32(part.childCount).s32(part.parent);
    w.f32(part.width).f32(part.height);
    w.u32(dataOffset).u32(static_cast<uint32_t>(part.data.size()));
    w.s32(part.priority).u32(keyOffset).fill(4);
    w.u32(part.flags).s32(part.padKey).u32(part.transition).s32(part.linkedPart);
    // The fields above take 144 bytes: 64 for the name, 16, 20 and 8 up to the height, 8 for the
    // data block, 12 with the gap after keyOffset, and 16 from flags to linkedPart. A field added
    // above has to be taken out of this filler.
    w.fill(kTiPartSize - 144);
}

// Emits one item record. The corners are written whatever the flags say, so the record length
// never varies.
void WriteItem(ByteWriter& w, const Item& item) {
    w.u32(item.flags).fill(4);
    for (int32_t t : item.texel)
        w.s32(t);
    for (float uv : item.uv)
        w.f32(uv);
    w.f32(item.x).f32(item.y).s32(item.texture).fill(4);
    for (float c : item.corners)
        w.f32(c);
    // 116 bytes are used by here: 8 for flags and gap, 32 for texel, 32 for uv, 16 for position,
    // texture and gap, 24 for corners and 4 for blend.
    w.s32(item.blend).fill(kTiItemSize - 116);
}

}  // namespace

// Lays out the image as header, textures, parts, items, then the variable-sized blocks. Offsets
// are computed before anything is written because the header and the part records point forward to
// data that follows them.
std::vector<uint8_t> Build(const File& file) {
    if (file.magic != "TIB" && file.magic != "TIL") throw Error("magic must be TIB or TIL");
    // The header size, and so also the offset of the texture table that follows it.
    const size_t textures = 64;
    const size_t parts = textures + file.textures.size() * kTiTextureSize;
    const size_t items = parts + file.parts.size() * kTiPartSize;
    size_t tail = items + file.items.size() * kTiItemSize;
    // Where each part's block and key-track set go, behind the tables.
    std::vector<std::vector<uint8_t>> sets(file.parts.size());
    // Both lists run parallel to file.parts. An offset of 0 can stand for "absent" because the
    // header occupies that place.
    std::vector<uint32_t> dataAt(file.parts.size(), 0), keysAt(file.parts.size(), 0);
    for (size_t i = 0; i < file.parts.size(); ++i) {
        const Part& part = file.parts[i];
        if (!part.data.empty()) {
            dataAt[i] = static_cast<uint32_t>(tail);
            // Rounds the next free offset up to a multiple of 4: a 5-byte block at 200 ends at
            // 205, so the next one starts at 208. The align(4) calls in the last loop must produce
            // the same padding.
            tail = (tail + part.data.size() + 3) & ~size_t{3};
        }
        if (part.animated) {
            try {
                // The set is built now because its size decides where the following blocks go; the
                // bytes are kept in sets and written later.
                sets[i] = keytrack::Build(part.keyTracks);
            } catch (const std::exception& e) {
                // Rethrown with the part's name, which the key-track builder is not given.
                throw Error(std::string("part ") + part.name + ": " + e.what());
            }
            keysAt[i] = static_cast<uint32_t>(tail);
            tail = (tail + sets[i].size() + 3) & ~size_t{3};
        }
    }
    ByteWriter w;
    w.raw(file.magic.data(), 3).fill(13);
    w.u32(static_cast<uint32_t>(textures)).u32(static_cast<uint32_t>(file.textures.size()));
    // The word after the item offset is written as 0, not as an item count; List works out the
    // count from the parts' ranges.
    w.u32(static_cast<uint32_t>(items)).u32(0);
    w.u32(static_cast<uint32_t>(parts)).u32(static_cast<uint32_t>(file.parts.size()));
    // 16 bytes of magic and filler plus six words make 40, so this adds 24 to reach the texture
    // table at 64.
    w.fill(textures - w.size());
    for (const Texture& texture : file.textures)
        WriteTexture(w, texture);
    for (size_t i = 0; i < file.parts.size(); ++i)
        WritePart(w, file.parts[i], dataAt[i], keysAt[i]);
    for (const Item& item : file.items)
        WriteItem(w, item);
    // Must visit parts in the order of the offset loop above, block before key-track set, or the
    // stored offsets would point at the wrong data.
    for (size_t i = 0; i < file.parts.size(); ++i) {
        if (!file.parts[i].data.empty()) w.raw(file.parts[i].data).align(4);
        if (file.parts[i].animated) w.raw(sets[i]).align(4);
    }
    return w.take();
}

// --- Text form -----------------------------------------------------------------

namespace {

using Line = TextLine<Error>;

// "key=a,b,c" into up to n numbers; throws for a field of another name or count.
template <typename T>
void Numbers(Line& line, const std::string& token, const char* key, T* out, size_t n) {
    // Callers test the token with Is first, so the key and its equals sign are known to be there
    // and can be cut off by length.
    const std::string prefix = std::string(key) + "=";
    std::stringstream values(token.substr(prefix.size()));
    size_t count = 0;
    for (std::string value; std::getline(values, value, ',');) {
        // Checked before the store, so an extra value can't be written past the end of out.
        if (count == n) line.Fail(std::string("too many values for ") + key);
        char* end = nullptr;
        // Integers are read with base 0: 0x10 gives 16 and 010 gives 8. They are parsed as 64-bit
        // and then narrowed, so a flags word such as 0xFFFFFFFF fits.
        if constexpr (std::is_floating_point_v<T>)
            out[count++] = std::strtof(value.c_str(), &end);
        else
            out[count++] = static_cast<T>(std::strtoll(value.c_str(), &end, 0));
        // Refuses an empty value, as in "1,,2", and one with trailing characters, as in "12x".
        if (end == value.c_str() || *end != 0) line.Fail("bad number in " + token);
    }
    if (count != n) line.Fail(std::string("wrong value count for ") + key);
}

// True when the token is the key followed directly by an equals sign. That sign is what keeps
// "texel=..." from matching the key "tex".
bool Is(const std::string& token, const char* key) {
    const size_t length = std::strlen(key);
    return token.compare(0, length, key) == 0 && token.size() > length && token[length] == '=';
}

// Reads the name and then fields in any order. A field left out keeps the value Part starts with,
// and a repeated one takes the last value.
void ParsePart(Line& line, Part* part) {
    part->name = line.Word("part name");
    while (!line.AtEnd()) {
        const std::string token = line.Word("field");
        // Holds fields whose two values go to separate members, which are set only once both
        // numbers have been accepted.
        int32_t pair[2];
        float fpair[2];
        if (Is(token, "sel"))
            Numbers(line, token, "sel", &part->selection, 1);
        else if (Is(token, "type"))
            Numbers(line, token, "type", &part->type, 1);
        else if (Is(token, "items")) {
            Numbers(line, token, "items", pair, 2);
            part->firstItem = pair[0];
            part->itemCount = pair[1];
        } else if (Is(token, "pos")) {
            Numbers(line, token, "pos", fpair, 2);
            part->x = fpair[0];
            part->y = fpair[1];
        } else if (Is(token, "children")) {
            Numbers(line, token, "children", pair, 2);
            part->firstChild = pair[0];
            part->childCount = pair[1];
        } else if (Is(token, "parent"))
            Numbers(line, token, "parent", &part->parent, 1);
        else if (Is(token, "size")) {
            Numbers(line, token, "size", fpair, 2);
            part->width = fpair[0];
            part->height = fpair[1];
        } else if (Is(token, "priority"))
            Numbers(line, token, "priority", &part->priority, 1);
        else if (Is(token, "flags"))
            Numbers(line, token, "flags", &part->flags, 1);
        else if (Is(token, "pad"))
            Numbers(line, token, "pad", &part->padKey, 1);
        else if (Is(token, "transition"))
            Numbers(line, token, "transition", &part->transition, 1);
        else if (Is(token, "link"))
            Numbers(line, token, "link", &part->linkedPart, 1);
        else
            line.Fail("unknown part field " + token);
    }
}

void ParseItem(Line& line, Item* item) {
    // Items have no name and belong to no part here: their position among the item lines is the
    // index that a part's "items=first,count" refers to.
    while (!line.AtEnd()) {
        const std::string token = line.Word("field");
        float pos[2];
        if (Is(token, "tex"))
            Numbers(line, token, "tex", &item->texture, 1);
        else if (Is(token, "texel"))
            Numbers(line, token, "texel", item->texel, 8);
        else if (Is(token, "uv"))
            Numbers(line, token, "uv", item->uv, 8);
        else if (Is(token, "pos")) {
            Numbers(line, token, "pos", pos, 2);
            item->x = pos[0];
            item->y = pos[1];
        } else if (Is(token, "corners")) {
            Numbers(line, token, "corners", item->corners, 6);
            item->flags |= kTiItemFloatCorners;
        } else if (Is(token, "blend"))
            Numbers(line, token, "blend", &item->blend, 1);
        else if (Is(token, "flags"))
            Numbers(line, token, "flags", &item->flags, 1);
        else
            line.Fail("unknown item field " + token);
    }
}

Part& LastPart(Line& line, File& file) {
    // Fail has to throw here, because back() on an empty list is undefined.
    if (file.parts.empty()) line.Fail("no part before this line");
    return file.parts.back();
}

}  // namespace

File Parse(std::string_view text) {
    File file;
    std::istringstream in{std::string(text)};
    int number = 0;
    for (std::string raw; std::getline(in, raw);) {
        // Blank lines are counted too, so the number matches the source text.
        Line line(raw, ++number);
        if (line.Empty()) continue;
        const std::string kind = line.Word("record");
        if (kind == "magic") {
            file.magic = line.Word("magic");
        } else if (kind == "texture") {
            file.textures.push_back({line.Word("texture name"), 0});
        } else if (kind == "part") {
            file.parts.emplace_back();
            ParsePart(line, &file.parts.back());
        } else if (kind == "item") {
            file.items.emplace_back();
            ParseItem(line, &file.items.back());
        } else if (kind == "data") {
            // Words of the last part's data block: "data <size> [at=value]...".
            Part& part = LastPart(line, file);
            const int64_t size = line.Int("block size");
            if (size < 0 || size > (1 << 20)) line.Fail("bad block size");
            // Words not named on the line stay zero, and a second data line for the same part
            // replaces the first. A size of 0 leaves the part without a block.
            part.data.assign(static_cast<size_t>(size), 0);
            while (!line.AtEnd()) {
                const std::string token = line.Word("word");
                const size_t eq = token.find('=');
                if (eq == std::string::npos) line.Fail("expected offset=value: " + token);
                const uint64_t at = std::strtoull(token.substr(0, eq).c_str(), nullptr, 0);
                const uint32_t value =
                    static_cast<uint32_t>(std::strtoll(token.substr(eq + 1).c_str(), nullptr, 0));
                if (at + 4 > part.data.size()) line.Fail("word outside the block: " + token);
                std::memcpy(part.data.data() + at, &value, 4);
            }
        } else if (kind == "keys") {
            // The last part's key-track set: "keys <tracks> <clips>".
            Part& part = LastPart(line, file);
            // This flag, not the presence of keys, makes Build write a set for the part.
            part.animated = true;
            part.keyTracks.tracks.assign(static_cast<size_t>(line.Int("track count")), {});
            part.keyTracks.clips.assign(static_cast<size_t>(line.Int("clip count")), {});
            // Gives each clip one slot per track, so key lines can index by clip and track. The
            // keys line must therefore come before its key lines; repeating it discards the keys
            // read so far.
            for (auto& clip : part.keyTracks.clips)
                clip.tracks.resize(part.keyTracks.tracks.size());
        } else if (kind == "key") {
            // "key <clip> <track> <frame> <v0> [v1 v2 v3]".
            Part& part = LastPart(line, file);
            const int64_t clip = line.Int("clip"), track = line.Int("track");
            if (clip < 0 || static_cast<size_t>(clip) >= part.keyTracks.clips.size() || track < 0 ||
                static_cast<size_t>(track) >= part.keyTracks.tracks.size())
                line.Fail("no such clip or track");
            keytrack::Key key;
            key.frame = static_cast<int32_t>(line.Int("frame"));
            // Takes at most four values; those not given keep what Key starts with.
            for (int i = 0; i < 4 && !line.AtEnd(); ++i)
                key.values[i] = line.Float("value");
            part.keyTracks.clips[static_cast<size_t>(clip)]
                .tracks[static_cast<size_t>(track)]
                .keys.push_back(key);
        } else {
            line.Fail("unknown record " + kind);
        }
    }
    return file;
}

std::string List(const uint8_t* bytes, size_t size) {
    const TiImage image{bytes, size};
    TiHeader header;
    if (!TI_CheckImage(bytes, size) || !TI_ReadHeader(image, &header))
        throw Error("not a layout image");
    std::string out;
    TextPrint(out, "magic %.3s\n", reinterpret_cast<const char*>(bytes));
    for (uint32_t n = 0; n < header.textureCount; ++n) {
        const std::string_view name = TI_TextureName(image, header, static_cast<int32_t>(n));
        TextPrint(out, "texture %.*s  # handle %u\n", static_cast<int>(name.size()), name.data(),
                  TI_TextureHandle(image, header, static_cast<int32_t>(n)));
    }
    int32_t items = 0;
    for (uint32_t n = 0; n < header.partCount; ++n) {
        TiPart p;
        // Stops the part listing at the first record that can't be read; what was listed before it
        // is kept.
        if (!TI_ReadPart(image, header, static_cast<int32_t>(n), &p)) break;
        const uint8_t* record = bytes + header.partOffset + size_t{n} * kTiPartSize;
        // The search is limited to the name field, so a name that fills all 64 bytes without a
        // zero is still printed within bounds.
        const void* end = std::memchr(record, 0, kPartNameSize);
        const size_t length =
            end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - record) : kPartNameSize;
        // The field keys and the order inside pairs must match ParsePart, which reads these lines.
        TextPrint(out,
                  "part %.*s sel=%d type=%d items=%d,%d pos=%s,%s children=%d,%d parent=%d "
                  "size=%s,%s priority=%d flags=0x%x pad=%d transition=0x%x link=%d\n",
                  static_cast<int>(length), reinterpret_cast<const char*>(record), p.selection,
                  p.type, p.firstItem, p.itemCount, FloatText(p.x).c_str(), FloatText(p.y).c_str(),
                  p.firstChild, p.childCount, p.parent, FloatText(p.width).c_str(),
                  FloatText(p.height).c_str(), p.priority, p.flags, p.padKey, p.transition,
                  p.linkedPart);
        if (p.dataSize != 0)
            TextPrint(out, "  # data block of %u bytes at %u\n", p.dataSize, p.dataOffset);
        if (p.keyTrackOffset != 0) TextPrint(out, "  # key-track set at %u\n", p.keyTrackOffset);
        // Finds the highest item index in use: parts with items=0,3 and items=3,5 give 3 and then
        // 8, so eight items are listed. The sum is 64-bit because two large 32-bit values could
        // overflow, and it is capped when stored. Items beyond every part's range are not listed.
        const int64_t last = int64_t{p.firstItem} + p.itemCount;
        if (last > items) items = static_cast<int32_t>(last > INT32_MAX ? INT32_MAX : last);
    }
    for (int32_t k = 0; k < items; ++k) {
        TiItem item;
        // Also ends the loop early when a part claims more items than can be read.
        if (!TI_ReadItem(image, header, k, &item)) break;
        TextPrint(out, "item tex=%d texel=%d,%d,%d,%d,%d,%d,%d,%d uv=", item.texture, item.texel[0],
                  item.texel[1], item.texel[2], item.texel[3], item.texel[4], item.texel[5],
                  item.texel[6], item.texel[7]);
        for (int i = 0; i < 8; ++i)
            TextPrint(out, "%s%s", i ? "," : "", FloatText(item.uv[i]).c_str());
        TextPrint(out, " pos=%s,%s", FloatText(item.x).c_str(), FloatText(item.y).c_str());
        if ((item.flags & kTiItemFloatCorners) != 0) {
            out += " corners=";
            for (int i = 0; i < 6; ++i)
                TextPrint(out, "%s%s", i ? "," : "", FloatText(item.corners[i]).c_str());
        }
        TextPrint(out, " blend=%d flags=0x%x\n", item.blend, item.flags & ~kTiItemFloatCorners);
    }
    return out;
}

}  // namespace ti
