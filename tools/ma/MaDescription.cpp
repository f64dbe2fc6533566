// The text form of picture-animation images: parsed into a description for the writer,
// and printed back from an image through the game's own readers, in a form that parses
// into the same image again.
#include <cinttypes>
#include <cstring>
#include <functional>

#include "SystemLayer/highend/zel/lib/MA_Lib/MaFile.h"
#include "common/TextForm.h"
#include "ma/MaWriter.h"
#include "platform/base/ByteReader.h"

namespace ma {
namespace {

using Line = TextLine<Error>;

// The position in the list is the number stored in the image, for these names as well as for the
// channel targets below. Parser looks names up here and Lister prints them from here, so a
// reordering would change the meaning of existing descriptions.
const char* const kPhysicsNames[] = {"none", "spring", "cloth", "sway", "jelly", "groups"};
const char* const kTargetNames[] = {"uv", "amplitude", "position"};
// The tracks that the words "shape" and "layer" stand for; a "key" statement gives its track as a
// number instead.
constexpr int32_t kShapeTrack = 4;
constexpr int32_t kLayerTrack = 5;

// A name that stands for a record: one word without a comment sign.
void CheckName(Line& line, const std::string& name) {
    if (name.find('#') != std::string::npos) line.Fail("a name with \"#\": " + name);
}

// A reference by name, resolved once the whole description is read, so that a record
// may name one that comes after it.
struct Reference {
    bool bone;  // else a texture
    std::string name;
    std::string where;  // "line N"
    // Stores the number that was found. It runs after the last line, when the vectors no longer
    // grow, so it has to reach its record through indices and not through pointers or references
    // taken while parsing.
    std::function<void(uint32_t)> apply;
};

// Names are tried before numbers, so a bone called "3" is found by its name even if it is not bone
// 3. Among records with the same name the first one wins.
uint32_t Resolve(const File& file, const Reference& reference) {
    const size_t count = reference.bone ? file.bones.size() : file.textures.size();
    for (size_t i = 0; i < count; ++i) {
        const std::string& name = reference.bone ? file.bones[i].name : file.textures[i].name;
        if (name == reference.name) return static_cast<uint32_t>(i);
    }
    char* end = nullptr;
    const unsigned long index = std::strtoul(reference.name.c_str(), &end, 10);
    // The test for an empty name is needed because strtoul reads nothing from it and yet stops at
    // its end, which would pass as number 0. The whole word must be a number and lie within the
    // table.
    if (!reference.name.empty() && *end == '\0' && index < count) return static_cast<uint32_t>(index);
    throw Error(reference.where + ": no " + (reference.bone ? "bone" : "texture") + " named " +
                reference.name);
}

// Up to count floats, as many as follow.
void OptionalFloats(Line& line, float* out, int count) {
    // Values that are not given keep what the caller had in the array, usually the defaults of a
    // new record. Floats below insists on the full count.
    for (int i = 0; i < count && line.NextIsNumber(); ++i) out[i] = line.Float("value");
}

void Floats(Line& line, float* out, int count, const char* what) {
    for (int i = 0; i < count; ++i) out[i] = line.Float(what);
}

// Takes the rest of the line, so a statement that uses it must read its other fields first.
std::vector<uint32_t> Indices(Line& line) {
    std::vector<uint32_t> indices;
    while (!line.AtEnd()) indices.push_back(line.Int("vertex index"));
    return indices;
}

// The statements of one parse: the records being filled, and the references to resolve.
class Parser {
public:
    // Two stages: the lines fill file_ one statement at a time, then the references are resolved
    // against the complete tables. An unknown name is therefore reported only after the whole text
    // was read, with the line number that Refer kept. The result is moved out, so a Parser serves
    // one run.
    File Run(std::string_view text) {
        ForEachTextLine<Error>(text, [&](Line& line) {
            where_ = "line " + std::to_string(line.Number());
            Statement(line, line.Word("statement"));
            if (!line.AtEnd()) line.Fail("unexpected " + line.Peek());
        });
        for (const Reference& reference : references_) reference.apply(Resolve(file_, reference));
        return std::move(file_);
    }

private:
    // Sends each statement to its reader. Statements with no owner of their own go to the last
    // part of the last group, and words not known here are left to SetStatement, which reports the
    // ones it does not know either.
    void Statement(Line& line, const std::string& word) {
        if (word == "texture") return TextureStatement(line);
        if (word == "main") {
            file_.hasMainSet = true;
            // From here on the key-track statements fill the main set, until a bone, group or part
            // line changes the owner.
            owner_ = Owner{Owner::kMain};
            return;
        }
        if (word == "bone") return BoneStatement(line);
        if (word == "group") return GroupStatement(line);
        if (word == "part") return PartStatement(line);
        if (word == "vertex") return VertexStatement(line);
        if (word == "grid") return GridStatement(line);
        if (word == "region") return RegionStatement(line);
        if (word == "quad") {
            Quad quad;
            for (uint16_t& corner : quad.corners) corner = static_cast<uint16_t>(line.Int("corner"));
            return CurrentPart(line).quads.push_back(quad);
        }
        if (word == "link") {
            Link link;
            link.a = line.Int("vertex a");
            link.b = line.Int("vertex b");
            return CurrentPart(line).links.push_back(link);
        }
        if (word == "motion") {
            // Opens an empty motion, which the channel and frame lines after it fill.
            CurrentPart(line).motions.emplace_back();
            return;
        }
        if (word == "channel") return ChannelStatement(line);
        if (word == "frame") return FrameStatement(line);
        if (word == "variant") {
            Variant variant;
            variant.id = line.Int("variant id");
            if (line.Accept("data")) variant.dataOffset = line.Int("data offset");
            return CurrentPart(line).variants.push_back(variant);
        }
        if (word == "forcetable") {
            // Lets a part carry a force table without groups or pinned vertices. The "forcegroup"
            // and "pinned" statements set the same mark, so this line is optional in front of
            // them.
            CurrentPart(line).hasForceTable = true;
            return;
        }
        if (word == "forcegroup") {
            Part& part = CurrentPart(line);
            ForceGroup group;
            // "skip" and then "flags" are each tried once, in this order, before the vertex list
            // takes the rest of the line.
            if (line.Accept("skip")) group.flags |= kMaForceGroupSkip;
            if (line.Accept("flags")) group.flags |= line.Int("force-group flags");
            group.vertices = Indices(line);
            part.forceGroups.push_back(group);
            part.hasForceTable = true;
            return;
        }
        if (word == "pinned") {
            Part& part = CurrentPart(line);
            // Replaces the list of an earlier "pinned" line of the same part, whereas each
            // "forcegroup" line adds a group.
            part.pinned = Indices(line);
            part.hasForceTable = true;
            return;
        }
        SetStatement(line, word);
    }

    void TextureStatement(Line& line) {
        Texture texture;
        texture.name = line.Word("texture name");
        CheckName(line, texture.name);
        texture.width = line.Int("width");
        texture.height = line.Int("height");
        file_.textures.push_back(texture);
    }

    void BoneStatement(Line& line) {
        Bone bone;
        bone.name = line.Word("bone name");
        CheckName(line, bone.name);
        // The number the bone will have once it is added at the end of this method. The parent's
        // closure uses it, which is fine because closures run after the whole text is read.
        const size_t index = file_.bones.size();
        while (!line.AtEnd()) {
            if (line.Accept("pivot")) {
                Floats(line, bone.pivot, 3, "pivot");
            } else if (line.Accept("parent")) {
                // The parent may be a bone further down in the text, since only its name is needed
                // now.
                Refer(true, line.Word("parent"), [this, index](uint32_t b) {
                    file_.bones[index].parent = static_cast<int32_t>(b);
                });
            } else if (line.Accept("breathing")) {
                bone.flags |= kMaBoneBreathing;
            } else if (line.Accept("swing")) {
                bone.flags |= kMaBoneSwing;
            } else if (line.Accept("flags")) {
                bone.flags |= line.Int("bone flags");
            } else {
                line.Fail("unknown bone field: " + line.Peek());
            }
        }
        file_.bones.push_back(bone);
        // The key-track statements after this line belong to this bone. The main set or a part can
        // no longer be continued unless its own statement appears again.
        owner_ = Owner{Owner::kBone, index};
    }

    void GroupStatement(Line& line) {
        Group group;
        group.name = line.Word("group name");
        CheckName(line, group.name);
        const size_t index = file_.groups.size();
        bool hasTexture = false;
        while (!line.AtEnd()) {
            if (line.Accept("texture")) {
                // The group is not in file_ yet; the closure finds it by the index it is about to
                // get.
                Refer(false, line.Word("texture"), [this, index](uint32_t t) { file_.groups[index].texture = t; });
                hasTexture = true;
            } else if (line.Accept("disabled")) {
                group.disabled = 1;
            } else {
                line.Fail("unknown group field: " + line.Peek());
            }
        }
        if (!hasTexture) line.Fail("a group without its texture");
        file_.groups.push_back(group);
        // A group has no key-track set, so the owner is cleared. Otherwise a track or clip line
        // before the group's first part would land in the set of the bone or part above.
        owner_ = Owner{};
    }

    void PartStatement(Line& line) {
        if (file_.groups.empty()) line.Fail("a part before any group");
        Part part;
        part.name = line.Word("part name");
        CheckName(line, part.name);
        while (!line.AtEnd()) {
            if (line.Accept("depth")) {
                part.depthScale = line.Float("depth scale");
            } else if (line.Accept("amplitude")) {
                part.amplitude = line.Float("amplitude");
            } else if (line.Accept("physics")) {
                part.physicsType = PhysicsType(line);
            } else if (line.Accept("params")) {
                // Takes up to six numbers and leaves the others at their defaults, so "params 1 2"
                // sets the first two.
                OptionalFloats(line, part.params, 6);
            } else if (line.Accept("flags")) {
                part.flags |= line.Int("part flags");
            } else if (line.Accept("scroll")) {
                Floats(line, part.scroll, 2, "scroll speed");
            } else if (line.Accept("offset")) {
                Floats(line, part.offset, 3, "position offset");
            } else if (line.Accept("scale")) {
                Floats(line, part.scale, 2, "position scale");
            } else if (line.Accept("maxforce")) {
                // The single-word flags are tried after the fields that take values, and a word
                // that PartFlag does not know either is an error.
                part.maxForce = line.Float("maximum force length");
            } else if (!PartFlag(line, &part.flags)) {
                line.Fail("unknown part field: " + line.Peek());
            }
        }
        file_.groups.back().parts.push_back(part);
        // Taken after the part was added, so that GroupIndex and PartIndex point at the new part.
        owner_ = Owner{Owner::kPart, 0, GroupIndex(), PartIndex()};
        // Forgets the last grid. A "region" in this part could otherwise use the rows and columns
        // of another part's grid on vertices that do not match it.
        grid_ = Grid{};
    }

    // Accepts a name from kPhysicsNames or a plain number; "cloth" and "2" give the same type. A
    // number is passed on as it is, without a comparison with the known types.
    static uint32_t PhysicsType(Line& line) {
        if (line.NextIsNumber()) return line.Int("physics type");
        const std::string& name = line.Word("physics type");
        for (uint32_t i = 0; i < kMaPhysicsTypeCount; ++i)
            if (name == kPhysicsNames[i]) return i;
        line.Fail("unknown physics type: " + name);
    }

    // Tries the words that each set one bit of the part's flags. False means that none matched,
    // and the caller then reports the word as unknown.
    static bool PartFlag(Line& line, uint32_t* flags) {
        static const struct {
            const char* name;
            uint32_t flag;
        } kFlags[] = {{"usedepth", kMaPartDepth}, {"uvscroll", kMaPartScroll}, {"forces", kMaPartForces},
                      {"keepmotion", kMaPartKeepMotion}, {"3d", kMaPart3D}, {"divide", kMaPartSkinDivide},
                      {"uvfade", kMaPartUvFade}};
        for (const auto& entry : kFlags)
            if (line.Accept(entry.name)) {
                *flags |= entry.flag;
                return true;
            }
        return false;
    }

    // "bone <name> <weight>" clauses into the vertex's list, in order.
    void BoneWeights(Line& line, size_t group, size_t part, size_t vertex, int* used) {
        // The name and weight are read before the limit is tested, so the error belongs to the
        // ninth clause of the line.
        const std::string name = line.Word("bone");
        const float weight = line.Float("bone weight");
        if (*used >= kMaVertexBones) line.Fail("more than 8 bones on a vertex");
        // The weight goes into this slot at once and the bone's number follows when the reference
        // is resolved. Both must use the same slot, as a weight belongs to its bone only by
        // position.
        const int slot = (*used)++;
        Part& p = file_.groups[group].parts[part];
        p.vertices[vertex].weights[slot] = weight;
        Refer(true, name, [this, group, part, vertex, slot](uint32_t b) {
            file_.groups[group].parts[part].vertices[vertex].bones[slot] = static_cast<uint8_t>(b);
        });
    }

    void VertexStatement(Line& line) {
        Part& part = CurrentPart(line);
        Vertex vertex;
        vertex.u = line.Float("u");
        vertex.v = line.Float("v");
        // Added before its fields are read, because BoneWeights reaches the vertex through its
        // place in the part. The reference to the part stays good, since no part is added during a
        // vertex line.
        part.vertices.push_back(vertex);
        const size_t index = part.vertices.size() - 1;
        int used = 0;
        while (!line.AtEnd()) {
            if (line.Accept("depth")) {
                part.vertices[index].depth = line.Float("depth");
            } else if (line.Accept("influence")) {
                part.vertices[index].influence = line.Float("influence");
            } else if (line.Accept("bone")) {
                BoneWeights(line, GroupIndex(), PartIndex(), index, &used);
            } else {
                line.Fail("unknown vertex field: " + line.Peek());
            }
        }
    }

    // cols x rows quads over the texture rectangle (u0, v0) to (u1, v1), vertices row by row.
    void GridStatement(Line& line) {
        Part& part = CurrentPart(line);
        const uint32_t cols = line.Int("columns");
        const uint32_t rows = line.Int("rows");
        // There is one more vertex than quads in each direction: 3 columns and 2 rows of quads
        // take 4 x 3 = 12 vertices.
        const uint64_t count = (uint64_t{cols} + 1) * (uint64_t{rows} + 1);
        if (cols == 0 || rows == 0 || count > kMaMaxVertices) line.Fail("a grid needs 1 to 65535 vertices");
        float rect[4];
        Floats(line, rect, 4, "texture rectangle");
        // Holds the depth and influence of the line, which each vertex of the grid starts from;
        // only the texture coordinates differ between them.
        Vertex base;
        while (!line.AtEnd()) {
            if (line.Accept("depth")) {
                base.depth = line.Float("depth");
            } else if (line.Accept("influence")) {
                base.influence = line.Float("influence");
            } else {
                line.Fail("unknown grid field: " + line.Peek());
            }
        }
        const size_t first = part.vertices.size();
        // Quad corners are 16-bit numbers, so the last vertex may be number 65535 at most.
        // Vertices that the part had before the grid count too.
        if (first + count > 0x10000) line.Fail("the part has too many vertices");
        for (uint32_t r = 0; r <= rows; ++r)
            for (uint32_t c = 0; c <= cols; ++c) {
                Vertex vertex = base;
                // Spreads the columns evenly over the rectangle: from 0 to 1 with 4 columns, the
                // vertex columns lie at 0, 0.25, 0.5, 0.75 and 1. The rows do the same with v.
                vertex.u = rect[0] + (rect[2] - rect[0]) * static_cast<float>(c) / static_cast<float>(cols);
                vertex.v = rect[1] + (rect[3] - rect[1]) * static_cast<float>(r) / static_cast<float>(rows);
                part.vertices.push_back(vertex);
            }
        // Number of a vertex within the part, not within the grid. With first = 10 and 3 columns,
        // row 1 and column 2 give 10 + 1 x 4 + 2 = 16.
        auto at = [&](uint32_t r, uint32_t c) { return static_cast<uint16_t>(first + r * (cols + 1) + c); };
        // The corners go around each quad: left and right in row r, then right and left in row r +
        // 1. The first quad of a 3-column grid that starts at vertex 0 is 0, 1, 5, 4.
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < cols; ++c)
                part.quads.push_back(Quad{{at(r, c), at(r, c + 1), at(r + 1, c + 1), at(r + 1, c)}});
        // Kept for the "region" lines that follow. Vertices added later go behind the grid, so the
        // stored start stays right until another grid or part replaces it.
        grid_ = Grid{true, first, cols, rows};
    }

    // Bone weights, influence or depth for the vertices of the part's last grid in rows
    // r0 to r1 (and columns c0 to c1), inclusive.
    void RegionStatement(Line& line) {
        // Called for its check alone: it reports a region outside a part before the grid is looked
        // at.
        CurrentPart(line);
        if (!grid_.present) line.Fail("a region without a grid before it");
        const uint32_t r0 = line.Int("first row"), r1 = line.Int("last row");
        // Without "cols" the region spans the full width. Rows and columns count vertices, so the
        // last valid column is cols itself and a grid of 3 columns has vertex columns 0 to 3.
        uint32_t c0 = 0, c1 = grid_.cols;
        if (line.Accept("cols")) {
            c0 = line.Int("first column");
            c1 = line.Int("last column");
        }
        if (r0 > r1 || r1 > grid_.rows || c0 > c1 || c1 > grid_.cols) line.Fail("a region outside its grid");
        struct Weight {
            std::string bone;
            float weight;
        };
        // The clauses are collected first because they apply to each vertex of the region, while
        // the line can be read only once.
        std::vector<Weight> weights;
        float influence = -1.0f, depth = 0.0f;
        bool hasInfluence = false, hasDepth = false;
        while (!line.AtEnd()) {
            if (line.Accept("bone")) {
                const std::string bone = line.Word("bone");
                weights.push_back({bone, line.Float("bone weight")});
                if (weights.size() > kMaVertexBones) line.Fail("more than 8 bones on a vertex");
            } else if (line.Accept("influence")) {
                influence = line.Float("influence");
                hasInfluence = true;
            } else if (line.Accept("depth")) {
                depth = line.Float("depth");
                hasDepth = true;
            } else {
                line.Fail("unknown region field: " + line.Peek());
            }
        }
        Part& part = CurrentPart(line);
        for (uint32_t r = r0; r <= r1; ++r)
            for (uint32_t c = c0; c <= c1; ++c) {
                const size_t index = grid_.first + r * (grid_.cols + 1) + c;
                Vertex& vertex = part.vertices[index];
                if (hasInfluence) vertex.influence = influence;
                if (hasDepth) vertex.depth = depth;
                // A region without bone clauses changes influence or depth and leaves the bones as
                // they are, so weights and influence can be set by separate, differently shaped
                // regions.
                if (weights.empty()) continue;
                Vertex cleared;
                std::memcpy(vertex.bones, cleared.bones, sizeof vertex.bones);
                std::memset(vertex.weights, 0, sizeof vertex.weights);
                for (size_t w = 0; w < weights.size(); ++w) {
                    vertex.weights[w] = weights[w].weight;
                    const size_t group = GroupIndex(), p = PartIndex();
                    // One reference for each vertex and clause: a region of 2 rows and 4 columns
                    // with two bones records 16. They are resolved in the order they were
                    // recorded, so where overlapping regions fill the same slot, the later
                    // region's bone stays.
                    Refer(true, weights[w].bone, [this, group, p, index, w](uint32_t b) {
                        file_.groups[group].parts[p].vertices[index].bones[w] = static_cast<uint8_t>(b);
                    });
                }
            }
    }

    void ChannelStatement(Line& line) {
        Part& part = CurrentPart(line);
        if (part.motions.empty()) line.Fail("a channel outside a motion");
        Channel channel;
        if (line.NextIsNumber()) {
            channel.target = line.Int("channel target");
        } else {
            const std::string& name = line.Word("channel target");
            // 3 stands for "no name matched" here, being one past the named targets. As a number
            // the line may still give 3 or more, which is how ListMotion prints targets without a
            // name.
            channel.target = 3;
            for (uint32_t i = 0; i < 3; ++i)
                if (name == kTargetNames[i]) channel.target = i;
            if (channel.target == 3) line.Fail("unknown channel target: " + name);
        }
        part.motions.back().channels.push_back(channel);
    }

    void FrameStatement(Line& line) {
        Part& part = CurrentPart(line);
        // The motion is tested first, because back() on an empty vector is undefined. The frame
        // goes to the last channel of the last motion.
        if (part.motions.empty() || part.motions.back().channels.empty()) line.Fail("a frame outside a channel");
        Frame frame;
        frame.duration = line.Int("duration");
        // Up to four values; the ones left out keep the defaults of Frame.
        OptionalFloats(line, frame.values, 4);
        while (!line.AtEnd()) {
            if (line.Accept("interpolate")) {
                frame.flags |= kMaFrameInterpolate;
            } else if (line.Accept("flags")) {
                frame.flags |= line.Int("frame flags");
            } else if (line.Accept("next")) {
                frame.next = line.Int("next frame");
            } else {
                line.Fail("unknown frame field: " + line.Peek());
            }
        }
        part.motions.back().channels.back().frames.push_back(frame);
    }

    // Statements of the current key-track set (the main set's, a bone's or a part's).
    void SetStatement(Line& line, const std::string& word) {
        static const char* const kSetWords[] = {"set", "recordsize", "track", "clip", "key", "shape", "layer"};
        // Tested before the owner, so that a misspelt word is reported as unknown rather than as
        // standing outside a set.
        bool known = false;
        for (const char* w : kSetWords) known = known || word == w;
        if (!known) line.Fail("unknown statement: " + word);
        if (owner_.kind == Owner::kNone) line.Fail("\"" + word + "\" outside a main, bone or part set");
        Set& set = SetOf(owner_);
        // A part has a key-track set only if one of these statements appears in it. A bare "set"
        // is enough, which is how a part gets a set without tracks or clips.
        if (owner_.kind == Owner::kPart) file_.groups[owner_.group].parts[owner_.part].hasSet = true;
        if (word == "set") return;
        if (word == "recordsize") {
            set.recordSize = line.Int("record size");
            // 0 is let through and stays 0 in the description; other sizes must hold at least the
            // fixed fields of a track record.
            if (set.recordSize != 0 && set.recordSize < kKeyTrackMinRecordSize)
                line.Fail("a track record size below 40");
            return;
        }
        if (word == "track") return TrackStatement(line, set);
        if (word == "clip") return ClipStatement(line, set);
        // A key needs a clip opened under the same owner. If bone A opens clip 0 and a key follows
        // under bone B, the owners differ and the line fails, even if B's set has a clip 0 from an
        // earlier statement. Before the first clip, clip_ is SIZE_MAX and fails the size test.
        if (clip_ >= set.clips.size() || !(clipOwner_ == owner_)) line.Fail("a key outside a clip");
        Clip& clip = set.clips[clip_];
        // "shape" and "layer" imply their track, so their first number is the frame. A "key" line
        // gives the track first and the frame second.
        int32_t track = word == "shape" ? kShapeTrack : word == "layer" ? kLayerTrack : -1;
        if (track < 0) {
            track = static_cast<int32_t>(line.Int("track"));
            if (track < 0 || track > 255) line.Fail("a track outside 0 to 255");
        }
        Key key;
        key.frame = static_cast<int32_t>(line.Int("frame"));
        OptionalFloats(line, key.values, 4);
        while (!line.AtEnd()) {
            if (line.Accept("curve")) {
                key.flags |= kKeyCurve;
            } else if (line.Accept("step")) {
                key.flags |= kKeyStep;
            } else if (line.Accept("flags")) {
                key.flags |= line.Int("key flags");
            } else if (line.Accept("word")) {
                key.userWord = line.Int("user word");
            } else if (line.Accept("offset")) {
                key.userOffset = line.Int("user offset");
            } else if (word == "shape" && line.Accept("points")) {
                while (line.NextIsNumber()) key.shape.push_back(line.Float("shape point"));
            } else if (word == "layer" && line.Accept("textures")) {
                key.hasLayers = true;
                // The place this key will take in the layer track. It is not added until the end
                // of the method, so the current length is its index, or 0 while the clip has no
                // layer track yet.
                const size_t k = clip.tracks.size() > kLayerTrack ? clip.tracks[kLayerTrack].size() : 0;
                // Copied for the closure, because owner_ and clip_ will have moved on to other
                // records when it runs.
                const Owner owner = owner_;
                const size_t c = clip_;
                for (int i = 0; i < 2; ++i)
                    Refer(false, line.Word("layer texture"), [this, owner, c, k, i](uint32_t t) {
                        // Walks the whole path again from file_, as the clips, tracks and keys may
                        // have been moved by later growth.
                        SetOf(owner).clips[c].tracks[kLayerTrack][k].layers[i] = t;
                    });
            } else {
                line.Fail("unknown key field: " + line.Peek());
            }
        }
        // Shape points are x and y in turn, so the count must be even. Whether there is a pair for
        // each vertex is not tested here, since vertex lines may still follow.
        if (word == "shape" && key.shape.size() % 2 != 0) line.Fail("a shape point without its y");
        // Makes room for the track number and leaves the tracks in between without keys: a first
        // key on track 5 gives the clip six tracks, 0 to 4 empty. This comes after the fields are
        // read, so the index taken for a layer key still holds.
        if (clip.tracks.size() <= static_cast<size_t>(track)) clip.tracks.resize(static_cast<size_t>(track) + 1);
        clip.tracks[static_cast<size_t>(track)].push_back(key);
    }

    void TrackStatement(Line& line, Set& set) {
        const uint32_t index = line.Int("track index");
        if (index > 255) line.Fail("a track outside 0 to 255");
        // Numbers may be given in any order; tracks that were skipped get default values until a
        // line of their own fills them. A second line for the same track changes the fields it
        // names and keeps the others.
        if (set.tracks.size() <= index) set.tracks.resize(index + 1);
        keytrack::Track& track = set.tracks[index];
        while (!line.AtEnd()) {
            if (line.Accept("default")) {
                track.defaultValue = line.Float("default value");
            } else if (line.Accept("fades")) {
                track.flags |= kKeyTrackFades;
            } else if (line.Accept("flags")) {
                track.flags |= line.Int("track flags");
            } else if (line.Accept("a")) {
                Floats(line, track.vectorA, 4, "first vector");
            } else if (line.Accept("b")) {
                Floats(line, track.vectorB, 4, "second vector");
            } else {
                line.Fail("unknown track field: " + line.Peek());
            }
        }
    }

    void ClipStatement(Line& line, Set& set) {
        const uint32_t index = line.Int("clip");
        if (index > 4095) line.Fail("a clip outside 0 to 4095");
        // Like the tracks, clips that are skipped come into being empty. Naming an earlier clip
        // again reopens it, and the keys that follow are added behind those it has.
        if (set.clips.size() <= index) set.clips.resize(index + 1);
        Clip& clip = set.clips[index];
        while (!line.AtEnd()) {
            if (line.Accept("entries")) {
                const uint32_t entries = line.Int("entry count");
                if (entries > 256) line.Fail("more than 256 entries");
                // Only ever enlarges the clip. It serves clips whose last tracks have no keys,
                // which key lines alone could not express; a count below the tracks already there
                // changes nothing.
                if (clip.tracks.size() < entries) clip.tracks.resize(entries);
            } else if (line.Accept("loop")) {
                // The text gives the start before the end, the other way round from the clip
                // record that ListSet reads.
                clip.loopStart = line.Int("loop start");
                clip.loopEnd = line.Int("loop end");
            } else if (line.Accept("norestart")) {
                clip.flags |= kKeyClipNoRestart;
            } else if (line.Accept("hold")) {
                clip.flags |= kKeyClipHold;
            } else if (line.Accept("crossfade")) {
                clip.flags |= kKeyClipCrossFade;
            } else if (line.Accept("unselectable")) {
                clip.flags |= kKeyClipUnselectable;
            } else if (line.Accept("flags")) {
                clip.flags |= line.Int("clip flags");
            } else {
                line.Fail("unknown clip field: " + line.Peek());
            }
        }
        // Makes this the clip that later key lines fill. The owner is stored with it because clip
        // numbers are counted separately in each set.
        clip_ = index;
        clipOwner_ = owner_;
    }

    // Whose key-track set the set statements fill.
    struct Owner {
        // The target is named by kind and indices rather than by a pointer, since the vectors of
        // bones, groups and parts move as they grow. Copies of it in closures stay usable for the
        // same reason.
        enum Kind { kNone, kMain, kBone, kPart } kind = kNone;
        size_t bone = 0, group = 0, part = 0;
        // Indices that a kind does not use stay 0, so comparing every field works for all kinds.
        bool operator==(const Owner& other) const {
            return kind == other.kind && bone == other.bone && group == other.group && part == other.part;
        }
    };

    // The owner must not be kNone, which would fall through to the part case and index groups that
    // may not exist. SetStatement rules that out before it calls this.
    Set& SetOf(const Owner& owner) {
        if (owner.kind == Owner::kMain) return file_.mainSet;
        if (owner.kind == Owner::kBone) return file_.bones[owner.bone].set;
        return file_.groups[owner.group].parts[owner.part].set;
    }

    Part& CurrentPart(Line& line) {
        // The last group decides: right after a new "group" line there is no current part, even if
        // the group before it has some.
        if (file_.groups.empty() || file_.groups.back().parts.empty()) line.Fail("a statement outside a part");
        return file_.groups.back().parts.back();
    }
    // Returns 0 when there is no group, and PartIndex does the same without a part, so the result
    // means something only once a part was added.
    size_t GroupIndex() const { return file_.groups.empty() ? 0 : file_.groups.size() - 1; }
    size_t PartIndex() const {
        return file_.groups.empty() || file_.groups.back().parts.empty() ? 0 : file_.groups.back().parts.size() - 1;
    }

    // Takes the line's position along, since the error for an unknown name is raised after the
    // last line, when where_ no longer fits.
    void Refer(bool bone, const std::string& name, std::function<void(uint32_t)> apply) {
        references_.push_back({bone, name, where_, std::move(apply)});
    }

    // The extent of the last grid: its first vertex in the part and its size in quads. Together
    // these give the number of a vertex from its row and column.
    struct Grid {
        bool present = false;
        size_t first = 0;
        uint32_t cols = 0, rows = 0;
    };

    File file_;
    Owner owner_;
    // No clip is open yet; as the largest size_t it is not below the clip count of any set.
    size_t clip_ = SIZE_MAX;
    Owner clipOwner_;
    Grid grid_;
    // In the order of the text, which is also the order of resolving. Where two references write
    // the same field, the later line wins.
    std::vector<Reference> references_;
    std::string where_;
};


// --- The listing ---------------------------------------------------------------

// The name in the first bytes of a record, or a made-up one when it has none that the
// text form can carry.
std::string RecordName(MaImage image, uint32_t offset, size_t field, const char* kind, uint32_t index) {
    ByteReader view(image.data, image.size);
    // Limits the reading to the name field of the record, so a name that fills it completely does
    // not run on into the fields behind.
    ByteReader r = view.sub(offset, field);
    const std::string name(r.fixedString(field));
    bool usable = r.ok() && !name.empty();
    // A space or control character would split or damage the word, and "#" would start a comment.
    // Where char is signed, bytes from 0x80 up compare below a space and rule the name out as
    // well.
    for (char c : name) usable = usable && c > ' ' && c != '#' && c != 0x7F;
    // The made-up name is the kind and the record's number, such as "bone3" for the fourth bone.
    return usable ? name : kind + std::to_string(index);
}

// Prints an image as statements that Parser reads. The names of textures and bones are gathered in
// tables first and used for each reference, so the name in a reference is the one printed with the
// record.
class Lister {
public:
    explicit Lister(MaImage image) : image_(image) {}

    std::string Run() {
        // Has to come first: it fills header_, whose counts drive the loops below, and several
        // reads after it are done without testing their result.
        if (!MA_CheckImage(image_.data, image_.size) || !MaReadHeader(image_, &header_))
            throw Error("not a picture-animation image the game accepts");
        for (uint32_t t = 0; t < header_.textureCount; ++t) {
            MaTexture texture;
            MaReadTexture(image_, header_, t, &texture);
            textures_.push_back(RecordName(image_, texture.offset, 256, "texture", t));
            TextPrint(out_, "texture %s %" PRIu32 " %" PRIu32 "\n", textures_.back().c_str(), texture.width,
                      texture.height);
        }
        // The bones get a pass of their own before anything refers to them, because a bone's
        // parent may have a higher number than the bone itself.
        for (uint32_t b = 0; b < header_.boneCount; ++b) {
            MaBone bone;
            MaReadBone(image_, header_, b, &bone);
            bones_.push_back(RecordName(image_, bone.offset, 32, "bone", b));
        }
        if (header_.mainSetPresent != 0) {
            // The owner line must stand before the set, as the parser would refuse track and clip
            // lines without one.
            out_ += "main\n";
            ListSet(header_.mainSetOffset, false, 0);
        }
        for (uint32_t b = 0; b < header_.boneCount; ++b) ListBone(b);
        for (uint32_t g = 0; g < header_.groupCount; ++g) ListGroup(g);
        return out_;
    }

private:
    void ListBone(uint32_t b) {
        MaBone bone;
        MaReadBone(image_, header_, b, &bone);
        TextPrint(out_, "bone %s pivot %s %s %s", bones_[b].c_str(), FloatText(bone.pivot[0]).c_str(),
                  FloatText(bone.pivot[1]).c_str(), FloatText(bone.pivot[2]).c_str());
        // A negative parent means a bone without one, which the text form expresses by leaving the
        // clause out.
        if (bone.parent >= 0) TextPrint(out_, " parent %s", bones_[static_cast<uint32_t>(bone.parent)].c_str());
        if (bone.flags & kMaBoneBreathing) out_ += " breathing";
        if (bone.flags & kMaBoneSwing) out_ += " swing";
        if (const uint32_t rest = bone.flags & ~(kMaBoneBreathing | kMaBoneSwing)) TextPrint(out_, " flags 0x%" PRIx32, rest);
        out_ += "\n";
        // Printed straight after the bone's line, while the bone is still the owner for the
        // parser. No "set" line is needed, unlike for a part.
        ListSet(bone.setOffset, false, 0);
    }

    void ListGroup(uint32_t g) {
        MaGroup group;
        MaReadGroup(image_, header_, g, &group);
        TextPrint(out_, "group %s", RecordName(image_, group.offset, 32, "group", g).c_str());
        TextPrint(out_, " texture %s", TextureRef(group.textureIndex).c_str());
        out_ += group.disabled != 0 ? " disabled\n" : "\n";
        for (uint32_t p = 0; p < group.partCount; ++p) {
            MaPart part;
            if (!MaReadPart(image_, group, p, &part)) throw Error("a part outside the image");
            ListPart(part, p);
        }
    }

    void ListPart(const MaPart& part, uint32_t index) {
        TextPrint(out_, "part %s depth %s amplitude %s physics %s params", RecordName(image_, part.offset, 32, "part", index).c_str(),
                  FloatText(part.depthScale).c_str(), FloatText(part.amplitude).c_str(), kPhysicsNames[part.physicsType]);
        for (float value : part.params) out_ += " " + FloatText(value);
        // The flags are printed as one number, including the bits that have words of their own in
        // the text form. The parser adds them to an empty word, so the result is the same as with
        // the words.
        TextPrint(out_, " flags 0x%" PRIx32 " scroll %s %s offset %s %s %s scale %s %s maxforce %s\n", part.flags,
                  FloatText(part.scrollSpeed[0]).c_str(), FloatText(part.scrollSpeed[1]).c_str(),
                  FloatText(part.positionOffset[0]).c_str(), FloatText(part.positionOffset[1]).c_str(),
                  FloatText(part.positionOffset[2]).c_str(), FloatText(part.positionScale[0]).c_str(),
                  FloatText(part.positionScale[1]).c_str(), FloatText(part.maxForceLength).c_str());
        for (uint32_t i = 0; i < part.vertexCount; ++i) {
            MaVertex vertex;
            if (!MaReadVertex(image_, part, i, &vertex)) throw Error("a vertex outside the image");
            TextPrint(out_, "vertex %s %s depth %s influence %s", FloatText(vertex.u).c_str(), FloatText(vertex.v).c_str(),
                      FloatText(vertex.depth).c_str(), FloatText(vertex.influence).c_str());
            // Stops at the first empty slot or at a bone outside the table, so slots behind a gap
            // are not listed. The empty mark is tested first and the table's size before the name
            // is looked up.
            for (int b = 0; b < kMaVertexBones && vertex.bones[b] != kMaNoBone && vertex.bones[b] < bones_.size(); ++b)
                TextPrint(out_, " bone %s %s", bones_[vertex.bones[b]].c_str(), FloatText(vertex.weights[b]).c_str());
            out_ += "\n";
        }
        // Vertices and quads are written out one by one; a part that was described with "grid" and
        // "region" comes back as plain "vertex" and "quad" lines.
        for (uint32_t i = 0; i < part.quadCount; ++i) {
            MaQuad quad;
            if (!MaReadQuad(image_, part, i, &quad)) throw Error("a quad outside the image");
            TextPrint(out_, "quad %u %u %u %u\n", quad.corners[0], quad.corners[1], quad.corners[2], quad.corners[3]);
        }
        for (uint32_t i = 0; i < part.linkCount; ++i) {
            MaLink link;
            if (!MaReadLink(image_, part, i, &link)) throw Error("a link outside the image");
            TextPrint(out_, "link %" PRIu32 " %" PRIu32 "\n", link.a, link.b);
        }
        for (uint32_t m = 0; m < part.motionCount; ++m) ListMotion(part, m);
        for (uint32_t i = 0; i < part.variantCount; ++i) {
            MaVariant variant;
            if (!MaReadVariant(image_, part, i, &variant)) throw Error("a variant outside the image");
            TextPrint(out_, "variant %" PRIu32 " data %" PRIu32 "\n", variant.id, variant.dataOffset);
        }
        ListForceTable(part);
        if (part.setOffset != 0) {
            // Offset 0 means that the part has no set. The bare "set" line keeps a set that has
            // neither tracks nor clips from getting lost, since any of these statements marks the
            // part as having one.
            out_ += "set\n";
            ListSet(part.setOffset, true, part.vertexCount);
        }
    }

    void ListMotion(const MaPart& part, uint32_t m) {
        MaMotion motion;
        if (!MaReadMotion(image_, part, m, &motion)) throw Error("a motion outside the image");
        out_ += "motion\n";
        for (uint32_t c = 0; c < motion.channelCount; ++c) {
            MaChannel channel;
            if (!MaReadChannel(image_, motion, c, &channel)) throw Error("a channel outside the image");
            // Targets 0 to 2 have names; a higher one is printed as a number, which
            // ChannelStatement accepts without a limit.
            if (channel.target < 3) {
                TextPrint(out_, "channel %s\n", kTargetNames[channel.target]);
            } else {
                TextPrint(out_, "channel %" PRIu32 "\n", channel.target);
            }
            for (uint32_t f = 0; f < channel.frameCount; ++f) {
                MaFrame frame;
                if (!MaReadFrame(image_, channel, f, &frame)) throw Error("a frame outside the image");
                TextPrint(out_, "frame %" PRIu32, frame.duration);
                for (float value : frame.values) out_ += " " + FloatText(value);
                if (frame.flags & kMaFrameInterpolate) out_ += " interpolate";
                if (const uint32_t rest = frame.flags & ~kMaFrameInterpolate) TextPrint(out_, " flags 0x%" PRIx32, rest);
                // The usual case, going on to the frame that follows, is left out of the text; any
                // other target is given as a number.
                if (frame.next != kMaNextFollowing) TextPrint(out_, " next %" PRIu32, frame.next);
                out_ += "\n";
            }
        }
    }

    void ListForceTable(const MaPart& part) {
        MaForceTable table;
        // A part without a readable table gets no statement at all, while an empty table still
        // gets its "forcetable" line.
        if (!MaReadForceTable(image_, part, &table)) return;
        out_ += "forcetable\n";
        for (uint32_t e = 0; e < table.entryCount; ++e) {
            MaForceGroup group;
            if (!MaReadForceGroup(image_, table, e, &group)) throw Error("a force group outside the image");
            out_ += "forcegroup";
            // Printed as a number with the skip bit included, so the word "skip" does not appear
            // in a listing.
            if (group.flags != 0) TextPrint(out_, " flags 0x%" PRIx32, group.flags);
            ListIndices(group.vertexListOffset, group.vertexCount);
        }
        // A "pinned" line without numbers would add nothing, as "forcetable" above already marks
        // the table as present.
        if (table.pinnedCount == 0) return;
        out_ += "pinned";
        ListIndices(table.pinnedOffset, table.pinnedCount);
    }

    void ListIndices(uint32_t offset, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t vertex = 0;
            if (!MaReadIndex(image_, offset, count, i, &vertex)) break;  // a skipped entry's list
            TextPrint(out_, " %" PRIu32, vertex);
        }
        out_ += "\n";
    }

    // A set with its raw header word, track records and clip records (read as the format
    // lays them out), and its keys through the key-track readers; the shape and layer
    // tracks of a part's set with their data.
    void ListSet(uint32_t offset, bool partSet, uint32_t vertices) {
        KeyTrackSet set;
        if (!MaOpenSet(image_, offset, &set)) throw Error("a key-track set outside the image");
        ByteReader view(set.data, set.size);
        // The raw header word, not set.recordSize, which the loop below uses as its step. That way
        // a 0 in the file stays apart from a size written out in full, and is listed by leaving
        // the line away.
        if (const uint32_t recordSize = view.u32At(16)) TextPrint(out_, "recordsize %" PRIu32 "\n", recordSize);
        for (uint32_t t = 0; t < set.trackCount; ++t) {
            // Steps by the record size of this set but reads only the fixed part, so longer
            // records are passed over correctly. The product is formed in 64 bits, where 32 could
            // wrap.
            ByteReader r = view.sub(set.trackOffset + uint64_t{t} * set.recordSize, kKeyTrackMinRecordSize);
            const uint32_t flags = r.u32();
            const float value = r.f32();
            float a[4], b[4];
            KeyTrackGetVectorA(&set, static_cast<int32_t>(t), a);
            KeyTrackGetVectorB(&set, static_cast<int32_t>(t), b);
            TextPrint(out_, "track %" PRIu32 " default %s", t, FloatText(value).c_str());
            if (flags & kKeyTrackFades) out_ += " fades";
            if (const uint32_t rest = flags & ~kKeyTrackFades) TextPrint(out_, " flags 0x%" PRIx32, rest);
            out_ += " a";
            for (float v : a) out_ += " " + FloatText(v);
            out_ += " b";
            for (float v : b) out_ += " " + FloatText(v);
            out_ += "\n";
        }
        for (uint32_t c = 0; c < set.clipCount; ++c) {
            ByteReader r = view.sub(set.clipOffset + uint64_t{c} * kKeyTrackClipSize, kKeyTrackClipSize);
            // Steps over the first word of the clip record, which the text form does not show.
            r.u32();
            // Each value needs its own declarator in this order, as every call moves the reader on
            // by one word. The loop end comes before the loop start in the record.
            const uint32_t entries = r.u32(), loopEnd = r.u32(), loopStart = r.u32(), flags = r.u32();
            // The entry count is always printed, because trailing tracks without keys leave no
            // other trace in the listing.
            TextPrint(out_, "clip %" PRIu32 " entries %" PRIu32, c, entries);
            if (loopEnd != kKeyTrackNoLoop) TextPrint(out_, " loop %" PRIu32 " %" PRIu32, loopStart, loopEnd);
            if (flags != 0) TextPrint(out_, " flags 0x%" PRIx32, flags);
            out_ += "\n";
            for (uint32_t t = 0; t < entries; ++t) ListKeys(set, c, t, partSet, vertices);
        }
    }

    // Prints each key of one track as "shape", "layer" or "key". The choice depends on the kind of
    // set too: tracks 4 and 5 have their special data only in a part's set and are ordinary keys
    // in the main set or a bone's.
    void ListKeys(const KeyTrackSet& set, uint32_t c, uint32_t t, bool partSet, uint32_t vertices) {
        const int32_t clip = static_cast<int32_t>(c), track = static_cast<int32_t>(t);
        const uint32_t count = KeyTrackKeyCount(&set, clip, track);
        for (uint32_t k = 0; k < count; ++k) {
            KeyTrackKey key;
            KeyTrackReadKey(&set, clip, track, k, &key);
            const bool shape = partSet && track == kMaPartShape;
            // A layer key whose user word is 0 is printed as a plain key, so no texture pair is
            // looked for.
            const bool layer = partSet && track == kMaPartLayerSwitch && key.userWord != 0;
            if (shape) {
                TextPrint(out_, "shape %" PRId32, key.frame);
            } else if (layer) {
                TextPrint(out_, "layer %" PRId32, key.frame);
            } else {
                TextPrint(out_, "key %" PRId32 " %" PRId32, track, key.frame);
            }
            for (float value : key.values) out_ += " " + FloatText(value);
            if (key.flags & kKeyCurve) out_ += " curve";
            if (key.flags & kKeyStep) out_ += " step";
            if (const uint32_t rest = key.flags & ~(kKeyCurve | kKeyStep)) TextPrint(out_, " flags 0x%" PRIx32, rest);
            if (shape) {
                if (key.userWord != 0) TextPrint(out_, " word %" PRIu32, key.userWord);
                out_ += " points";
                // The key does not say how many points it has; there is one for each vertex of the
                // part, which is why the vertex count is handed down from ListPart. A part with 4
                // vertices prints 8 numbers.
                for (uint32_t v = 0; v < vertices; ++v) {
                    float point[2];
                    if (!MaReadShapePoint(set, key, v, point)) throw Error("a shape outside the image");
                    out_ += " " + FloatText(point[0]) + " " + FloatText(point[1]);
                }
            } else if (layer) {
                uint32_t pair[2];
                if (!MaReadLayerPair(set, key, pair)) throw Error("a layer switch outside the image");
                // For a layer key 1 is the value left out, whereas the other two forms leave out
                // 0.
                if (key.userWord != 1) TextPrint(out_, " word %" PRIu32, key.userWord);
                TextPrint(out_, " textures %s %s", TextureRef(pair[0]).c_str(), TextureRef(pair[1]).c_str());
            } else {
                if (key.userWord != 0) TextPrint(out_, " word %" PRIu32, key.userWord);
                // Shown for plain keys only. The other two forms print the shape points or the
                // texture names in place of an offset.
                if (key.userOffset != 0) TextPrint(out_, " offset %" PRIu32, key.userOffset);
            }
            out_ += "\n";
        }
    }

    // A texture by its name; by its number when a disabled group, which the check does not
    // read, names one past the table.
    std::string TextureRef(uint32_t index) const {
        return index < textures_.size() ? textures_[index] : std::to_string(index);
    }

    // A view of the caller's bytes, which must stay in place until Run has returned.
    MaImage image_;
    MaHeader header_{};
    // Printed names by record number, for textures here and bones below. Run fills both before the
    // first group or bone line is printed.
    std::vector<std::string> textures_;
    std::vector<std::string> bones_;
    std::string out_;
};

}  // namespace

File Parse(std::string_view text) {
    // A new Parser for each call, so no owner, clip or open reference carries over from one text
    // to the next.
    return Parser().Run(text);
}

std::string List(const uint8_t* data, size_t size) {
    return Lister(MaImage{data, size}).Run();
}

}  // namespace ma
