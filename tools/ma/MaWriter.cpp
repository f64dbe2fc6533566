// The picture-animation writer: the tables at fixed offsets through the bounded writer,
// the offsets patched in once the data they point to is placed.
#include "ma/MaWriter.h"

#include "common/ByteWriter.h"

namespace ma {
namespace {

constexpr size_t kHeaderSize = 48;
constexpr size_t kTextureSize = 780;
// Build uses this size and kBoneSize as strides to find a record again when patching, so they must
// equal the bytes WriteGroup and WriteBone emit: 32 + 16 + 132 = 180 for a group.
constexpr size_t kGroupSize = 180;
constexpr size_t kBoneSize = 592;
constexpr size_t kPartSize = 520;
constexpr size_t kNameField = 32;
constexpr size_t kTextureNameField = 256;
constexpr size_t kAlignment = 16;

// Stored offsets are 32-bit, so the output has to stay below 4 GiB for this cast to keep the whole
// position.
uint32_t Offset(const ByteWriter& w) {
    return static_cast<uint32_t>(w.size());
}

void Name(ByteWriter& w, const std::string& name, size_t field) {
    // A name as long as the field is refused too, which keeps one byte free after the text: a
    // 32-byte field takes at most 31 bytes.
    if (name.size() >= field)
        throw Error("the name \"" + name + "\" is longer than " + std::to_string(field - 1) + " bytes");
    w.fixedString(name, field);
}

void Floats(ByteWriter& w, const float* values, int count) {
    for (int i = 0; i < count; ++i) w.f32(values[i]);
}

// A key's data placed after its set: the shape's triples or the two texture indices.
std::vector<uint8_t> KeyData(const Key& key) {
    ByteWriter w;
    // The shape is read as pairs and each pair gets a third float of 0, so 4 values become 2
    // triples, or 24 bytes. Testing i + 1 keeps an empty shape from being read and leaves out an
    // unpaired last value.
    for (size_t i = 0; i + 1 < key.shape.size(); i += 2) w.f32(key.shape[i]).f32(key.shape[i + 1]).f32(0.0f);
    if (key.hasLayers) w.u32(key.layers[0]).u32(key.layers[1]);
    return w.take();
}

// The set's bytes: the key-track block, then the data of its shape and layer keys, each
// key's user offset (from the set's start) pointing to its data.
std::vector<uint8_t> BuildSet(const Set& set) {
    keytrack::Set block;
    block.tracks = set.tracks;
    block.recordSize = set.recordSize;
    std::vector<std::vector<uint8_t>> data;
    for (const Clip& clip : set.clips) {
        keytrack::Clip out;
        out.loopEnd = clip.loopEnd;
        out.loopStart = clip.loopStart;
        out.flags = clip.flags;
        for (const std::vector<Key>& keys : clip.tracks) {
            keytrack::TrackEntry entry;
            for (const Key& key : keys) {
                keytrack::Key k;
                k.frame = key.frame;
                for (int i = 0; i < 4; ++i) k.values[i] = key.values[i];
                k.flags = key.flags;
                // A key with layers never goes out with a zero user word: zero becomes 1, while a
                // nonzero word is kept as given.
                k.userWord = key.userWord == 0 && key.hasLayers ? 1 : key.userWord;
                k.userOffset = key.userOffset;
                // An entry is pushed even when the key has no data, so that data stays in step
                // with the keys when the loops below walk them in the same order.
                data.push_back(KeyData(key));
                entry.keys.push_back(k);
            }
            out.tracks.push_back(entry);
        }
        block.clips.push_back(out);
    }
    // The block's size does not depend on the offsets, so a first build places the data.
    uint32_t at = static_cast<uint32_t>(keytrack::Build(block).size());
    size_t next = 0;
    ByteWriter tail;
    for (keytrack::Clip& clip : block.clips)
        for (keytrack::TrackEntry& entry : clip.tracks)
            for (keytrack::Key& key : entry.keys) {
                const std::vector<uint8_t>& bytes = data[next++];
                // A key without data keeps the user offset it came with.
                if (bytes.empty()) continue;
                // Key data is packed without padding behind the block. With a block of 200 bytes
                // and a first key of 24 bytes, the first offset is 200 and the next key with data
                // gets 224.
                key.userOffset = at + Offset(tail);
                tail.raw(bytes);
            }
    ByteWriter w;
    // The second build carries the final offsets; it must be as long as the first, or every offset
    // into the tail would be wrong.
    w.raw(keytrack::Build(block)).raw(tail.bytes());
    return w.take();
}

// Writes the set at the next aligned place; its offset.
uint32_t PlaceSet(ByteWriter& w, const Set& set) {
    w.align(kAlignment);
    const uint32_t at = Offset(w);
    w.raw(BuildSet(set));
    return at;
}

void WriteTexture(ByteWriter& w, const Texture& texture) {
    Name(w, texture.name, kTextureNameField);
    // Pads the name area to 640 bytes, so the width sits at 640 and the height at 644; the record
    // ends at 780.
    w.fill(640 - kTextureNameField);
    w.u32(texture.width).u32(texture.height).u32(0).fill(128);
}

// The group record; its part table's offset is patched later.
void WriteGroup(ByteWriter& w, const Group& group) {
    Name(w, group.name, kNameField);
    // The third word, at 40 in the record, is the one Build patches with the part table's offset;
    // the part count follows at 44.
    w.u32(group.disabled).u32(group.texture).u32(0).u32(static_cast<uint32_t>(group.parts.size()));
    w.fill(132);
}

// The bone record; its set's offset is patched later.
void WriteBone(ByteWriter& w, const Bone& bone) {
    Name(w, bone.name, kNameField);
    // The first of these words, at 32 in the record, receives the set's offset in Build.
    w.u32(0).u32(0);
    Floats(w, bone.pivot, 3);
    w.fill(16).s32(bone.parent).u32(0).u32(bone.flags).fill(512);
}

// The part record with zero table offsets; PlacePart patches them.
void WritePart(ByteWriter& w, const Part& part) {
    Name(w, part.name, kNameField);
    w.f32(part.depthScale).f32(part.amplitude).u32(part.physicsType);
    Floats(w, part.params, 6);
    // Brings the record to 300 bytes (32 + 12 + 24 + 232). The numbers at the ends of the rows
    // below are record positions that PlacePart patches by value, so any change of a field's size
    // here must be matched there.
    w.fill(232);
    w.u32(0).u32(static_cast<uint32_t>(part.vertices.size())).u32(0);  // 300
    w.u32(0).u32(static_cast<uint32_t>(part.quads.size())).u32(0);     // 312
    w.u32(0).u32(static_cast<uint32_t>(part.links.size())).u32(0);     // 324
    w.u32(part.flags).u32(0).u32(0);                                    // 336
    Floats(w, part.scroll, 2);
    Floats(w, part.offset, 3);
    Floats(w, part.scale, 2);
    w.u32(0).u32(static_cast<uint32_t>(part.motions.size())).f32(part.maxForce).u32(0);  // 376
    w.u32(0).u32(0);                                                                   // 392
    // The words at 400 and 404 are for the force table and the variant table, with the variant
    // count at 408. The fill ends the record at 520.
    w.u32(0).u32(0).u32(static_cast<uint32_t>(part.variants.size())).fill(108);        // 400
}

void WriteVertex(ByteWriter& w, const Vertex& vertex) {
    w.f32(vertex.u).f32(vertex.v).fill(8).f32(vertex.depth).f32(vertex.influence);
    Floats(w, vertex.weights, 8);
    for (uint8_t bone : vertex.bones) w.u8(bone);
}

// A motion's channel table, then each channel's frames.
void WriteMotionData(ByteWriter& w, const Motion& motion, size_t motionRecord) {
    w.align(kAlignment);
    w.patchU32(motionRecord, Offset(w));
    const size_t channels = w.size();
    for (const Channel& channel : motion.channels)
        w.u32(channel.target).u32(0).u32(static_cast<uint32_t>(channel.frames.size())).fill(64);
    for (size_t c = 0; c < motion.channels.size(); ++c) {
        w.align(kAlignment);
        // Channel records are 76 bytes (12 + 64) with the frame offset in their second word, so
        // channel 2 is patched at channels + 156.
        w.patchU32(channels + c * 76 + 4, Offset(w));
        for (const Frame& frame : motion.channels[c].frames) {
            w.u32(frame.flags).u32(frame.duration).u32(frame.next);
            Floats(w, frame.values, 4);
            w.fill(80);
        }
    }
}

// The force-group table, its entries, their vertex lists and the pinned list.
void WriteForceTable(ByteWriter& w, const Part& part, size_t record) {
    w.align(kAlignment);
    const size_t table = w.size();
    w.patchU32(record + 400, Offset(w));
    // The header is five words: the entries' offset goes in at table + 4 and the pinned list's at
    // table + 16. The 32 equals the size of one entry below.
    w.u32(static_cast<uint32_t>(part.forceGroups.size())).u32(0).u32(32);
    w.u32(static_cast<uint32_t>(part.pinned.size())).u32(0);
    w.align(kAlignment);
    w.patchU32(table + 4, Offset(w));
    const size_t entries = w.size();
    for (const ForceGroup& group : part.forceGroups)
        w.u32(0).u32(0).u32(static_cast<uint32_t>(group.vertices.size())).u32(group.flags).fill(16);
    for (size_t e = 0; e < part.forceGroups.size(); ++e) {
        // The vertex lists follow each other without padding, so a group with no vertices gets the
        // same offset as the list after it, with a count of 0.
        w.patchU32(entries + e * 32 + 4, Offset(w));
        for (uint32_t vertex : part.forceGroups[e].vertices) w.u32(vertex);
    }
    w.patchU32(table + 16, Offset(w));
    for (uint32_t vertex : part.pinned) w.u32(vertex);
}

// Everything a part's record points to, its offsets patched into the record.
void PlacePart(ByteWriter& w, const Part& part, size_t record) {
    w.align(kAlignment);
    // Table offsets are patched even when a table is empty; the count written by WritePart is what
    // tells that nothing is there.
    w.patchU32(record + 300, Offset(w));
    for (const Vertex& vertex : part.vertices) WriteVertex(w, vertex);
    w.patchU32(record + 312, Offset(w));
    for (const Quad& quad : part.quads) {
        for (uint16_t corner : quad.corners) w.u16(corner).u16(0);
        w.fill(16);
    }
    w.patchU32(record + 324, Offset(w));
    // Links are 12 bytes each and follow the quads directly, without alignment.
    for (const Link& link : part.links) w.u32(link.a).u32(link.b).u32(0);
    w.align(kAlignment);
    w.patchU32(record + 376, Offset(w));
    const size_t motions = w.size();
    for (const Motion& motion : part.motions)
        w.u32(0).u32(static_cast<uint32_t>(motion.channels.size())).fill(68);
    // All 76-byte motion records are written before any channel data, which keeps them contiguous
    // and lets record m be found at motions + m * 76.
    for (size_t m = 0; m < part.motions.size(); ++m) WriteMotionData(w, part.motions[m], motions + m * 76);
    w.align(kAlignment);
    w.patchU32(record + 404, Offset(w));
    // A variant's data offset is written as given, not recomputed for the new layout. Each record
    // takes 128 bytes.
    for (const Variant& variant : part.variants) w.fill(36).u32(variant.id).u32(variant.dataOffset).fill(84);
    // Without a force table or a set, the words at 400 and 392 keep the zero from WritePart.
    if (part.hasForceTable) WriteForceTable(w, part, record);
    if (part.hasSet) w.patchU32(record + 392, PlaceSet(w, part.set));
}

}  // namespace

std::vector<uint8_t> Build(const File& file) {
    ByteWriter w;
    w.raw("MA", 2).fill(kHeaderSize - 2);
    w.align(kAlignment);
    // The header holds an offset and a count for each table: textures at 16 and 20, groups at 24
    // and 28, bones at 32 and 36. They are patched as each table is reached.
    w.patchU32(16, Offset(w));
    w.patchU32(20, static_cast<uint32_t>(file.textures.size()));
    for (const Texture& texture : file.textures) WriteTexture(w, texture);
    w.align(kAlignment);
    const size_t groups = w.size();
    w.patchU32(24, Offset(w));
    w.patchU32(28, static_cast<uint32_t>(file.groups.size()));
    for (const Group& group : file.groups) WriteGroup(w, group);
    w.align(kAlignment);
    const size_t bones = w.size();
    w.patchU32(32, Offset(w));
    w.patchU32(36, static_cast<uint32_t>(file.bones.size()));
    for (const Bone& bone : file.bones) WriteBone(w, bone);

    // The part tables, each group's parts consecutive, then each part's data.
    std::vector<size_t> parts;
    for (size_t g = 0; g < file.groups.size(); ++g) {
        w.align(kAlignment);
        w.patchU32(groups + g * kGroupSize + 40, Offset(w));
        for (const Part& part : file.groups[g].parts) {
            // The position is recorded rather than computed, because the alignment before each
            // group's table can leave a gap between one group's parts and the next.
            parts.push_back(w.size());
            WritePart(w, part);
        }
    }
    size_t next = 0;
    for (const Group& group : file.groups)
        for (const Part& part : group.parts) PlacePart(w, part, parts[next++]);

    if (file.hasMainSet) {
        // PlaceSet finishes appending before the patch is made, as its result is the argument.
        // Without a main set, the words at 40 and 44 stay as the header fill left them.
        w.patchU32(40, PlaceSet(w, file.mainSet));
        w.patchU32(44, 1);
    }
    for (size_t b = 0; b < file.bones.size(); ++b)
        w.patchU32(bones + b * kBoneSize + 32, PlaceSet(w, file.bones[b].set));
    w.align(kAlignment);
    return w.take();
}

}  // namespace ma
