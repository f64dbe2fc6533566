/*
 * Builds picture images from a text description and checks that the image check and the record
 * readers agree with it. Data flows from text to ma::File by ma::Parse, to bytes by ma::Build, and
 * through a non-owning MaImage to the readers, whose results are compared with the ma::File.
 * Further tests cover values that read as none, the table of accepted images, and damage that must
 * be refused or at least survived. That damage is partly written at fixed byte offsets in the
 * header and records, so a change of the format's layout has to be followed here too.
 */
#include "SystemLayer/highend/zel/lib/MA_Lib/MaFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "ma/MaWriter.h"

namespace {

// A picture with every record kind: two textures, the main set, a bone with a parent
// that comes after it, enabled and disabled groups, vertices given one by one and as a
// grid with weights by region, quads, links, motions with explicit and following next
// frames, variants, force groups with a skipped entry and the pinned list, and a part set
// with shape keys and layer switches.
const char* const kDescription = R"(# every record kind
texture skin 256 512
texture blush 128 64
main
track 0 default 1
track 1 default 1 fades
clip 0 hold crossfade
key 0 0 1
key 1 0 1 0 0 0
key 1 140 1.5 step
clip 1 norestart loop 10 20
key 0 0 2 curve
bone arm pivot -100 -250 0 parent body swing
track 1
clip 0 hold loop 0 60
key 1 0 0 0 0
key 1 30 0 0 0.2
bone body pivot 0 -128 0 breathing flags 0x100
track 0 a 1 2 3 4 b 5 6 7 8
track 2 default 1
group face texture skin
part head depth 0.25 amplitude 0.5 physics groups params 0.1 0.2 0.3 0.4 0.5 0.6 usedepth forces divide flags 0x40 scroll 0.01 -0.02 offset -128 -512 1 scale 256 512 maxforce 3.5
vertex 0.25 0 depth 0.5 influence 0 bone body 1
vertex 0.75 0 influence 0.005 bone body 0.75 bone arm 0.75
vertex 0.25 0.25 bone arm 1
vertex 0.75 0.25
quad 0 1 3 2
link 0 3
link 1 2
motion
channel uv
frame 10 0.1 0.2 0 0 interpolate
frame 5 0.3 0.4 0 0 next 0
motion
motion
channel amplitude
frame 0 2
channel position
frame 3 1 2 3 flags 0x10
variant 7 data 64
variant 9
forcegroup 0 1
forcegroup skip 3 2
pinned 2 3
set
track 4
track 5
clip 0 hold entries 6
shape 0 points 0.25 0 0.75 0 0.25 0.25 0.75 0.25
shape 8 curve points 0.25 0.01 0.75 0.01 0.25 0.25 0.75 0.25
layer 0 0.5 textures skin blush
key 5 4 0.25 word 0 offset 12
clip 1
key 0 3 0.5
part hair amplitude 1 physics sway params 0.05 0.03 0.1 0.1 0.02 0.01 scale 256 512
grid 2 3 0.2 0.25 0.8 0.45 depth 0.1
region 0 0 influence 0
region 1 3 cols 0 1 bone body 0.5 bone arm 0.5 depth 0.2
group spare texture blush disabled
part cape physics cloth 3d
vertex 0 0
)";

ma::File Described() {
    // Parsed anew on each call, so a test may change its own copy freely.
    return ma::Parse(kDescription);
}

MaImage View(const std::vector<uint8_t>& bytes) {
    // The view borrows the bytes: the vector must outlive it and must not be resized while it is
    // in use.
    return MaImage{bytes.data(), bytes.size()};
}

void ExpectFloats(const float* read, const float* written, int count, const std::string& what) {
    // Exact equality is intended, since floats stored in the image must come back unchanged.
    for (int i = 0; i < count; ++i) EXPECT_EQ(read[i], written[i]) << what << " " << i;
}

// Each key of a set through the key-track readers, against the description; the shape
// points and layer pairs of a part's set through the image's readers.
void ExpectSet(MaImage image, uint32_t offset, const ma::Set& set, const std::string& what) {
    KeyTrackSet opened;
    ASSERT_TRUE(MaOpenSet(image, offset, &opened)) << what;
    EXPECT_EQ(opened.clipCount, set.clips.size()) << what;
    EXPECT_EQ(opened.trackCount, set.tracks.size()) << what;
    for (size_t c = 0; c < set.clips.size(); ++c)
        for (size_t t = 0; t < set.clips[c].tracks.size(); ++t) {
            const std::vector<ma::Key>& keys = set.clips[c].tracks[t];
            const int32_t clip = static_cast<int32_t>(c), track = static_cast<int32_t>(t);
            // Asserted, not merely expected, because the loop indexes the described keys with the
            // same count.
            ASSERT_EQ(KeyTrackKeyCount(&opened, clip, track), keys.size()) << what;
            for (uint32_t k = 0; k < keys.size(); ++k) {
                KeyTrackKey key;
                ASSERT_TRUE(KeyTrackReadKey(&opened, clip, track, k, &key));
                EXPECT_EQ(key.frame, keys[k].frame) << what;
                ExpectFloats(key.values, keys[k].values, 4, what + " key values");
                EXPECT_EQ(key.flags, keys[k].flags) << what;
                // The described shape is a flat list of x, y pairs: 8 floats give points 0 to 3,
                // point v starting at 2 * v. Keys without a shape skip the loop.
                for (uint32_t v = 0; 2 * v < keys[k].shape.size(); ++v) {
                    float point[2];
                    ASSERT_TRUE(MaReadShapePoint(opened, key, v, point));
                    ExpectFloats(point, &keys[k].shape[2 * v], 2, what + " shape");
                }
                if (!keys[k].hasLayers) continue;
                uint32_t pair[2];
                ASSERT_TRUE(MaReadLayerPair(opened, key, pair));
                EXPECT_EQ(pair[0], keys[k].layers[0]);
                EXPECT_EQ(pair[1], keys[k].layers[1]);
                // A key with a layer pair carries user word 1.
                EXPECT_EQ(key.userWord, 1u);
            }
        }
}

void ExpectPart(MaImage image, const MaPart& read, const ma::Part& part) {
    const std::string what = "part " + part.name;
    EXPECT_EQ(read.depthScale, part.depthScale);
    EXPECT_EQ(read.amplitude, part.amplitude);
    EXPECT_EQ(read.physicsType, part.physicsType);
    ExpectFloats(read.params, part.params, 6, what + " params");
    EXPECT_EQ(read.flags, part.flags) << what;
    ExpectFloats(read.scrollSpeed, part.scroll, 2, what + " scroll");
    ExpectFloats(read.positionOffset, part.offset, 3, what + " offset");
    ExpectFloats(read.positionScale, part.scale, 2, what + " scale");
    EXPECT_EQ(read.maxForceLength, part.maxForce);
    // The counts in this function are asserted before their loops, because the read count also
    // indexes the described list. A failed ASSERT leaves only this function; the caller goes on
    // with the next part.
    ASSERT_EQ(read.vertexCount, part.vertices.size());
    for (uint32_t i = 0; i < read.vertexCount; ++i) {
        MaVertex vertex;
        ASSERT_TRUE(MaReadVertex(image, read, i, &vertex));
        const ma::Vertex& expected = part.vertices[i];
        EXPECT_EQ(vertex.u, expected.u);
        EXPECT_EQ(vertex.v, expected.v);
        EXPECT_EQ(vertex.depth, expected.depth);
        EXPECT_EQ(vertex.influence, expected.influence);
        ExpectFloats(vertex.weights, expected.weights, 8, what + " weights");
        // All eight bone slots are compared, including the ones behind the weights in use, so the
        // end marks must match as well.
        EXPECT_EQ(std::memcmp(vertex.bones, expected.bones, 8), 0) << what << " vertex " << i;
    }
    ASSERT_EQ(read.quadCount, part.quads.size());
    for (uint32_t i = 0; i < read.quadCount; ++i) {
        MaQuad quad;
        ASSERT_TRUE(MaReadQuad(image, read, i, &quad));
        EXPECT_EQ(std::memcmp(quad.corners, part.quads[i].corners, sizeof quad.corners), 0);
    }
    ASSERT_EQ(read.linkCount, part.links.size());
    for (uint32_t i = 0; i < read.linkCount; ++i) {
        MaLink link;
        ASSERT_TRUE(MaReadLink(image, read, i, &link));
        EXPECT_EQ(link.a, part.links[i].a);
        EXPECT_EQ(link.b, part.links[i].b);
    }
    ASSERT_EQ(read.motionCount, part.motions.size());
    for (uint32_t m = 0; m < read.motionCount; ++m) {
        // Motions, channels and frames are nested: each reader needs the record read one level
        // above, so a read that fails has to stop the descent.
        MaMotion motion;
        ASSERT_TRUE(MaReadMotion(image, read, m, &motion));
        ASSERT_EQ(motion.channelCount, part.motions[m].channels.size());
        for (uint32_t c = 0; c < motion.channelCount; ++c) {
            MaChannel channel;
            const ma::Channel& expected = part.motions[m].channels[c];
            ASSERT_TRUE(MaReadChannel(image, motion, c, &channel));
            EXPECT_EQ(channel.target, expected.target);
            ASSERT_EQ(channel.frameCount, expected.frames.size());
            for (uint32_t f = 0; f < channel.frameCount; ++f) {
                MaFrame frame;
                ASSERT_TRUE(MaReadFrame(image, channel, f, &frame));
                EXPECT_EQ(frame.flags, expected.frames[f].flags);
                EXPECT_EQ(frame.duration, expected.frames[f].duration);
                EXPECT_EQ(frame.next, expected.frames[f].next);
                ExpectFloats(frame.values, expected.frames[f].values, 4, what + " frame");
            }
        }
    }
    ASSERT_EQ(read.variantCount, part.variants.size());
    for (uint32_t i = 0; i < read.variantCount; ++i) {
        MaVariant variant;
        ASSERT_TRUE(MaReadVariant(image, read, i, &variant));
        EXPECT_EQ(variant.id, part.variants[i].id);
        EXPECT_EQ(variant.dataOffset, part.variants[i].dataOffset);
    }
    MaForceTable table;
    // The reader answers false for a part without a force table, which is a normal case and must
    // match the description.
    ASSERT_EQ(MaReadForceTable(image, read, &table), part.hasForceTable) << what;
    if (part.hasForceTable) {
        ASSERT_EQ(table.entryCount, part.forceGroups.size());
        for (uint32_t e = 0; e < table.entryCount; ++e) {
            MaForceGroup group;
            ASSERT_TRUE(MaReadForceGroup(image, table, e, &group));
            EXPECT_EQ(group.flags, part.forceGroups[e].flags);
            ASSERT_EQ(group.vertexCount, part.forceGroups[e].vertices.size());
            for (uint32_t i = 0; i < group.vertexCount; ++i) {
                uint32_t vertex = 0;
                // The same index reader serves the force groups' vertex lists and the pinned list
                // below; it takes the list's offset and count instead of a record.
                ASSERT_TRUE(MaReadIndex(image, group.vertexListOffset, group.vertexCount, i, &vertex));
                EXPECT_EQ(vertex, part.forceGroups[e].vertices[i]);
            }
        }
        ASSERT_EQ(table.pinnedCount, part.pinned.size());
        for (uint32_t i = 0; i < table.pinnedCount; ++i) {
            uint32_t vertex = 0;
            ASSERT_TRUE(MaReadIndex(image, table.pinnedOffset, table.pinnedCount, i, &vertex));
            EXPECT_EQ(vertex, part.pinned[i]);
        }
    }
    // A set offset of 0 means that the part has no set.
    EXPECT_EQ(read.setOffset != 0, part.hasSet) << what;
    if (part.hasSet) ExpectSet(image, read.setOffset, part.set, what);
}

// The description lists back as itself: the listing parses into the same image, and
// every record reads back, field by field, as it was described.
TEST(MaFormat, ADescriptionWithEveryRecordKindReadsBackFieldByField) {
    const ma::File file = Described();
    const std::vector<uint8_t> bytes = ma::Build(file);
    ASSERT_TRUE(MA_CheckImage(bytes.data(), bytes.size()));
    const std::string listed = ma::List(bytes.data(), bytes.size());
    // Parsing the listing and building it again must give identical bytes, so the listing may not
    // lose anything that the image stores.
    EXPECT_EQ(ma::Build(ma::Parse(listed)), bytes);
    EXPECT_EQ(ma::List(bytes.data(), bytes.size()), listed);
    // Lines that the listing writes differently from the description: numbers gain a fraction, as
    // in -100.0, and the words skip and norestart come back as flags 0x1.
    for (const char* line : {"texture blush 128 64\n", "bone arm pivot -100.0 -250.0 0.0 parent body swing\n",
                             "bone body pivot 0.0 -128.0 0.0 breathing flags 0x100\n",
                             "group spare texture blush disabled\n", "frame 5 0.3 0.4 0.0 0.0 next 0\n",
                             "layer 0 0.5 0.0 0.0 0.0 textures skin blush\n", "pinned 2 3\n",
                             "forcegroup flags 0x1 3 2\n", "clip 1 entries 1 loop 10 20 flags 0x1\n"})
        EXPECT_NE(listed.find(line), std::string::npos) << line << " in\n" << listed;

    const MaImage image = View(bytes);
    MaHeader header;
    ASSERT_TRUE(MaReadHeader(image, &header));
    ASSERT_EQ(header.textureCount, 2u);
    for (uint32_t t = 0; t < header.textureCount; ++t) {
        MaTexture texture;
        ASSERT_TRUE(MaReadTexture(image, header, t, &texture));
        EXPECT_EQ(texture.width, file.textures[t].width);
        EXPECT_EQ(texture.height, file.textures[t].height);
        // A freshly built image has no run-time texture linked into its records.
        EXPECT_EQ(texture.runtimeTexture, 0u);
    }
    // Presence is a field of its own for the main set, unlike a part's set, where the offset alone
    // decides.
    ASSERT_NE(header.mainSetPresent, 0u);
    ExpectSet(image, header.mainSetOffset, file.mainSet, "main");
    ASSERT_EQ(header.boneCount, 2u);
    for (uint32_t b = 0; b < header.boneCount; ++b) {
        MaBone bone;
        ASSERT_TRUE(MaReadBone(image, header, b, &bone));
        ExpectFloats(bone.pivot, file.bones[b].pivot, 3, "pivot");
        EXPECT_EQ(bone.parent, file.bones[b].parent);
        EXPECT_EQ(bone.flags, file.bones[b].flags);
        ExpectSet(image, bone.setOffset, file.bones[b].set, "bone " + file.bones[b].name);
    }
    // Bone arm is record 0 and names body, record 1, so the writer has to resolve names that are
    // defined later.
    EXPECT_EQ(file.bones[0].parent, 1);  // a parent after its child
    ASSERT_EQ(header.groupCount, 2u);
    for (uint32_t g = 0; g < header.groupCount; ++g) {
        MaGroup group;
        ASSERT_TRUE(MaReadGroup(image, header, g, &group));
        EXPECT_EQ(group.disabled, file.groups[g].disabled);
        EXPECT_EQ(group.textureIndex, file.groups[g].texture);
        ASSERT_EQ(group.partCount, file.groups[g].parts.size());
        for (uint32_t p = 0; p < group.partCount; ++p) {
            MaPart part;
            ASSERT_TRUE(MaReadPart(image, group, p, &part));
            ExpectPart(image, part, file.groups[g].parts[p]);
        }
    }
}

// Values the update treats as data, not as damage: a physics type above 5 reads as 0, and
// a parent outside the bone table as no parent.
TEST(MaFormat, OutOfRangeTypesAndParentsReadAsNone) {
    ma::File file = Described();
    // The first value above the highest known type, 5.
    file.groups[0].parts[0].physicsType = 6;
    // With two bones, 2 is the first index outside the table; -7 below covers the negative side.
    // Both must still pass the image check and then read as -1.
    file.bones[0].parent = 2;
    file.bones[1].parent = -7;
    const std::vector<uint8_t> bytes = ma::Build(file);
    ASSERT_TRUE(MA_CheckImage(bytes.data(), bytes.size()));
    const MaImage image = View(bytes);
    MaHeader header;
    MaGroup group;
    MaPart part;
    MaBone bone;
    // Evaluated from left to right and stopped at the first failure, so no reader is given a
    // record that was not filled.
    ASSERT_TRUE(MaReadHeader(image, &header) && MaReadGroup(image, header, 0, &group) &&
                MaReadPart(image, group, 0, &part));
    EXPECT_EQ(part.physicsType, kMaPhysicsNone);
    for (uint32_t b = 0; b < 2; ++b) {
        ASSERT_TRUE(MaReadBone(image, header, b, &bone));
        EXPECT_EQ(bone.parent, -1);
    }
    EXPECT_FALSE(MaReadGroup(image, header, 2, &group));  // past the count
}

// Only images that pass the check enter the table; texture records are found through
// it, and not past the count or once the image is forgotten.
TEST(MaFormat, TheTableOfAcceptedImages) {
    std::vector<uint8_t> bytes = ma::Build(Described());
    std::vector<uint8_t> wrong = bytes;
    // A changed second byte is enough for the image to be refused.
    wrong[1] = 'B';
    EXPECT_FALSE(MA_AcceptImage(wrong.data(), wrong.size()));
    EXPECT_FALSE(MA_AcceptImage(bytes.data(), 47));  // shorter than the header
    EXPECT_FALSE(MA_AcceptImage(nullptr, 0));
    // The bytes are a valid image, but the lookup goes by the table, so they are unknown until
    // accepted.
    EXPECT_EQ(MA_GetTextureEntry(bytes.data(), 0), nullptr);  // not accepted yet

    ASSERT_TRUE(MA_AcceptImage(bytes.data(), bytes.size()));
    MaImage found{};
    ASSERT_TRUE(MA_FindImage(bytes.data(), &found));
    EXPECT_EQ(found.size, bytes.size());
    // The texture records follow the header directly, so record n lies at kMaHeaderSize + n *
    // kMaTextureSize.
    EXPECT_EQ(MA_GetTextureEntry(bytes.data(), 0), bytes.data() + kMaHeaderSize);
    EXPECT_EQ(MA_GetTextureEntry(bytes.data(), 1), bytes.data() + kMaHeaderSize + kMaTextureSize);
    EXPECT_EQ(MA_GetTextureEntry(bytes.data(), 2), nullptr);  // at the count
    // The largest index must be refused by comparison with the count; multiplied by the record
    // size first, it could wrap to a small offset.
    EXPECT_EQ(MA_GetTextureEntry(bytes.data(), UINT32_MAX), nullptr);

    // The table is keyed by address, so an image has to be forgotten before its memory is released
    // or reused.
    MA_ForgetImage(bytes.data());
    EXPECT_FALSE(MA_FindImage(bytes.data(), &found));
    EXPECT_EQ(MA_GetTextureEntry(bytes.data(), 0), nullptr);
    MA_ForgetImage(bytes.data());  // twice: nothing
}

void PutWord(std::vector<uint8_t>* bytes, uint64_t at, uint32_t value) {
    // The 64-bit position keeps the sum from wrapping, so a wrong offset in a test fails here
    // instead of writing outside the vector.
    ASSERT_LE(at + 4, bytes->size());
    std::memcpy(bytes->data() + at, &value, 4);
}

// Copies with memcpy because the position need not be aligned. There is no bounds check, so read
// from the undamaged layout.
uint32_t Word(const std::vector<uint8_t>& bytes, uint64_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The first part record of group 0, for damage written into the bytes.
uint32_t FirstPart(const std::vector<uint8_t>& bytes) {
    // Header word 24 is the offset of the group table, and word 40 of a group the offset of its
    // parts. Offsets of tables count from the start of the image.
    return Word(bytes, Word(bytes, 24) + 40);
}

// One row of the damage table. The first function is always called and must be set; either of the
// other two may be null, depending on whether the damage is made in the description or in the
// finished bytes.
struct Damage {
    const char* what;
    std::function<void(ma::File*)> description;        // applied to both twins' description
    std::function<void(ma::File*)> damageDescription;  // the damaged twin's
    std::function<void(std::vector<uint8_t>*)> damageBytes;
};

// One row per check: each damaged image is refused, its undamaged twin accepted.
TEST(MaFormat, DamagedImagesAreRefusedAndTheirTwinsAccepted) {
    // For rows whose twin is the plain description.
    auto none = [](ma::File*) {};
    auto part0 = [](ma::File* f) -> ma::Part& { return f->groups[0].parts[0]; };
    const std::vector<Damage> rows = {
        {"the texture table past the end", none, nullptr,
         [](std::vector<uint8_t>* b) { PutWord(b, 20, 0x01000000); }},
        {"the group table past the end", none, nullptr,
         [](std::vector<uint8_t>* b) { PutWord(b, 24, static_cast<uint32_t>(b->size() - 100)); }},
        {"a part table past the end", none, nullptr,
         [](std::vector<uint8_t>* b) { PutWord(b, Word(*b, 24) + 44, 0x00100000); }},
        {"a vertex table past the end", none, nullptr,
         [](std::vector<uint8_t>* b) { PutWord(b, FirstPart(*b) + 300, 0xFFFFFFF0u); }},
        {"a motion's channel table past the end", none, nullptr,
         [](std::vector<uint8_t>* b) {
             // Word 376 of the part is the offset of its motions; the second word of the first
             // motion is then overwritten.
             const uint32_t motions = Word(*b, FirstPart(*b) + 376);
             PutWord(b, motions + 4, 0x00FFFFFF);
         }},
        {"a bone's set past the end", none, nullptr,
         [](std::vector<uint8_t>* b) { PutWord(b, Word(*b, 32) + 32, static_cast<uint32_t>(b->size())); }},
        {"the main set past the end", none, nullptr,
         [](std::vector<uint8_t>* b) { PutWord(b, 40, static_cast<uint32_t>(b->size() - 8)); }},
        {"a group's texture index at the count", none,
         [](ma::File* f) { f->groups[0].texture = 2; }, nullptr},
        {"a layer switch's texture at the count", none,
         [part0](ma::File* f) { part0(f).set.clips[0].tracks[5][0].layers[1] = 2; }, nullptr},
        {"a vertex's bone index at the bone count", none,
         [part0](ma::File* f) { part0(f).vertices[3].bones[0] = 2; }, nullptr},
        {"a bone index after the weights used, before the end mark", none,
         [part0](ma::File* f) { part0(f).vertices[1].bones[2] = 200; }, nullptr},
        {"a quad corner at the vertex count", none,
         [part0](ma::File* f) { part0(f).quads[0].corners[3] = 4; }, nullptr},
        {"a link past the vertices", none, [part0](ma::File* f) { part0(f).links[1].b = 4; }, nullptr},
        {"a pinned index past the vertices", none, [part0](ma::File* f) { part0(f).pinned[1] = 4; }, nullptr},
        {"a force group's vertex past the vertices", none,
         [part0](ma::File* f) { part0(f).forceGroups[0].vertices[0] = 9; }, nullptr},
        {"a next-frame index at the frame count", none,
         [part0](ma::File* f) { part0(f).motions[0].channels[0].frames[1].next = 2; }, nullptr},
        {"a shape offset past the end", none,
         [part0](ma::File* f) {
             ma::Key key;
             // Later than the last shape key, at frame 8, so the keys stay in rising order and the
             // offset is the only thing wrong. It is measured in bytes and 0x00100000 is one
             // mebibyte, far beyond this small image.
             key.frame = 12;
             key.userOffset = 0x00100000;
             part0(f).set.clips[0].tracks[4].push_back(key);
         },
         nullptr},
        {"a shape's points running past the end", none, nullptr,
         [](std::vector<uint8_t>* b) {
             // Word 392 of the part is the offset of its set; offsets inside a set count from the
             // set's own start.
             const uint32_t at = Word(*b, FirstPart(*b) + 392);
             KeyTrackSet set;
             KeyTrackKey key;
             ASSERT_TRUE(MaOpenSet(View(*b), at, &set) && KeyTrackReadKey(&set, 0, kMaPartShape, 0, &key));
             // Moves the points to at + (size - at - 8) = size - 8. One point of 8 bytes still
             // fits there, but the part's four vertices need 32, so checking the start offset
             // alone would not be enough.
             PutWord(b, at + key.offset + 28, static_cast<uint32_t>(b->size() - at - 8));
         }},
        // The hair part holds 12 vertices; a set of shapes would need a point per vertex.
        {"65536 vertices in the enabled groups",
         [part0](ma::File* f) {
             // Grid 2 3 makes 3 * 4 = 12 vertices in the hair part, so the twin holds exactly
             // kMaMaxVertices and one more vertex tips it over. The cape's vertices don't count,
             // as its group is disabled.
             part0(f).vertices.resize(kMaMaxVertices - 12);
             part0(f).hasSet = false;
         },
         [part0](ma::File* f) { part0(f).vertices.emplace_back(); }, nullptr},
    };
    for (const Damage& row : rows) {
        ma::File file = Described();
        row.description(&file);
        // Built before the damage is applied, so the twin differs from the damaged image by that
        // one change. Its acceptance shows that the refusal has no other cause.
        const std::vector<uint8_t> twin = ma::Build(file);
        EXPECT_TRUE(MA_CheckImage(twin.data(), twin.size())) << row.what;
        if (row.damageDescription) row.damageDescription(&file);
        std::vector<uint8_t> damaged = ma::Build(file);
        if (row.damageBytes) row.damageBytes(&damaged);
        EXPECT_FALSE(MA_CheckImage(damaged.data(), damaged.size())) << row.what;
        // Acceptance must apply the same check, or a damaged image could enter the table.
        EXPECT_FALSE(MA_AcceptImage(damaged.data(), damaged.size())) << row.what;
        // The refused bytes also go through the fuzz target, which must cope with them without
        // crashing.
        LLVMFuzzerTestOneInput(damaged.data(), damaged.size());
    }
}

// A layout of 2^32 bytes from an image of a megabyte: groups that share one table of
// parts, all of which share one quad table (each quad costs 12 bytes of index buffer).
TEST(MaFormat, ALayoutOfFourGibibytesIsRefused) {
    ma::File file;
    file.textures.push_back({"t", 1, 1});
    file.groups.resize(1);
    file.groups[0].parts.resize(100);
    ma::Part& first = file.groups[0].parts[0];
    // New quads have zeroed corners, so a single vertex is enough to make all 40000 of them valid.
    first.vertices.resize(1);
    first.quads.resize(40000);
    std::vector<uint8_t> twin = ma::Build(file);
    // One quad table costs 40000 * 12 = 480000 bytes of index buffer, which is accepted.
    EXPECT_TRUE(MA_CheckImage(twin.data(), twin.size()));

    file.groups.resize(100);
    std::vector<uint8_t> shared = ma::Build(file);
    const uint32_t groups = Word(shared, 24), parts = Word(shared, groups + 40);
    // Group 0 already has the table of 100 parts; the others are pointed at it, through word 40
    // for the offset and word 44 for the count.
    for (uint32_t g = 1; g < 100; ++g) {
        PutWord(&shared, groups + g * kMaGroupSize + 40, parts);
        PutWord(&shared, groups + g * kMaGroupSize + 44, 100);
    }
    // Part 0 owns the quads; words 312 and 316 give the remaining parts the same table and count.
    // That makes 100 groups * 100 parts * 480000 bytes = 4.8 billion, above 2^32 = 4294967296.
    for (uint32_t p = 1; p < 100; ++p) {
        PutWord(&shared, parts + p * kMaPartSize + 312, Word(shared, parts + 312));
        PutWord(&shared, parts + p * kMaPartSize + 316, 40000);
    }
    // Compared in 64 bits: a bound computed in 32 bits would wrap to a small number and let the
    // image through.
    EXPECT_GE(MaLayoutBound(View(shared)), uint64_t{1} << 32);
    EXPECT_FALSE(MA_CheckImage(shared.data(), shared.size()));
}

// Truncations and flipped bytes of the every-kind image: none may crash or overrun, and an
// accepted copy must read back whole.
TEST(MaFormat, DamagedCopiesNeverCrash) {
    const std::vector<uint8_t> good = ma::Build(Described());
    // Below 16 bytes each length is tried, starting with the empty image; after that the step
    // grows with the length, for example 11 at 160, which keeps the number of runs small.
    for (size_t length = 0; length < good.size(); length += 1 + length / 16)
        LLVMFuzzerTestOneInput(good.data(), length);
    // A fixed seed makes a failing round repeatable. It must not be 0, because shifts and XORs
    // would then yield 0 forever.
    uint32_t state = 12345;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int round = 0; round < 3000; ++round) {
        // Each round starts from the intact image, so damage does not pile up.
        std::vector<uint8_t> copy = good;
        // The bound is drawn again on each pass, but it lies between 1 and 3, so one to three
        // bytes are written per round. A written byte may happen to equal the old one.
        for (int i = 0; i < 1 + static_cast<int>(next() % 3); ++i)
            copy[next() % copy.size()] = static_cast<uint8_t>(next());
        LLVMFuzzerTestOneInput(copy.data(), copy.size());
    }
}

}  // namespace
