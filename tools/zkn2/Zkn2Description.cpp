// The text form of mesh-model images: parsed into a description for the writer, and
// printed back from an image that the game accepts, in a form that parses into the same
// image again.
#include <cstring>

#include "SystemLayer/highend/zel/Zkn2Model.h"
#include "common/TextForm.h"
#include "platform/base/ByteReader.h"
#include "zkn2/Zkn2Writer.h"

namespace zkn2 {
namespace {

using Line = TextLine<Error>;

// Reads count numbers in the order of the line into out, which must have room for them; what names
// the number in messages.
void Floats(Line& line, float* out, int count, const char* what) {
    for (int i = 0; i < count; ++i)
        out[i] = line.Float(what);
}

uint16_t Short(Line& line, const char* what) {
    const uint32_t value = line.Int(what);
    // Fail must not return here: the cast below would turn 65536 into 0.
    if (value > 0xFFFF) line.Fail(std::string(what) + " above 65535");
    return static_cast<uint16_t>(value);
}

// The statements of one parse. A mesh without an explicit run takes the triangles that
// follow it.
class Parser {
public:
    // Statement consumes the words it knows and whatever is left on the line is an error. The
    // result is moved out of the parser, so one Parser serves one text, as Parse does with its
    // temporary.
    File Run(std::string_view text) {
        ForEachTextLine<Error>(text, [&](Line& line) {
            Statement(line, line.Word("statement"));
            if (!line.AtEnd()) line.Fail("unexpected " + line.Peek());
        });
        return std::move(file_);
    }

private:
    // Each kind of statement appends to its own list in File, so kinds may be mixed freely in the
    // text. Only meshes and triangles depend on their relative order, and only while a mesh has no
    // explicit run.
    void Statement(Line& line, const std::string& word) {
        if (word == "position") {
            Position p;
            p.x = line.Float("x");
            p.y = line.Float("y");
            p.z = line.Float("z");
            return file_.positions.push_back(p);
        }
        if (word == "alpha") return file_.alphas.push_back(line.Float("alpha"));
        if (word == "flags") {
            const uint32_t flags = line.Int("flags");
            if (flags > 0xFF) line.Fail("flags above 255");
            // Kept apart from the value, so that "flags 0" still produces a flags section while a
            // text without the statement produces none.
            file_.hasFlags = true;
            file_.flags = static_cast<uint8_t>(flags);
            return;
        }
        if (word == "mesh") return MeshStatement(line);
        if (word == "triangle") return TriangleStatement(line);
        line.Fail("unknown statement: " + word);
    }

    // Starts the run at the number of triangles read so far, with a count of 0 that
    // TriangleStatement raises. A mesh, three triangles, a mesh and two triangles give the runs
    // first 0 count 3 and first 3 count 2.
    void MeshStatement(Line& line) {
        Mesh mesh;
        mesh.first = static_cast<uint32_t>(file_.triangles.size());
        collecting_ = true;
        while (!line.AtEnd()) {
            if (line.Accept("first")) {
                mesh.first = line.Int("first triangle");
                if (!line.Accept("count")) line.Fail("a run without its count");
                mesh.count = line.Int("triangle count");
                // An explicit run is kept as given: later triangles no longer raise its count,
                // until another mesh line without a run turns collecting on again.
                collecting_ = false;
            } else if (line.Accept("textured")) {
                mesh.textured = 1;
            } else if (line.Accept("cull")) {
                mesh.cull = 1;
            } else if (line.Accept("blend")) {
                mesh.blend = Short(line, "blend kind");
            } else if (line.Accept("depthalways")) {
                mesh.depth = 1;
            } else if (line.Accept("scroll")) {
                mesh.scroll = 1;
                Floats(line, mesh.period, 2, "scroll period");
            } else {
                // Fail has to leave the loop by throwing, since no branch has accepted the word
                // and the loop has no other way past it.
                line.Fail("unknown mesh field: " + line.Peek());
            }
        }
        file_.meshes.push_back(mesh);
    }

    // The three corners are required and come first; the fields after them may stand in any order,
    // and those left out keep the defaults of Triangle.
    void TriangleStatement(Line& line) {
        Triangle triangle;
        for (uint16_t& corner : triangle.corners)
            corner = Short(line, "corner");
        while (!line.AtEnd()) {
            if (line.Accept("uv")) {
                // Six numbers fill the three pairs corner by corner: u and v of corner 0, then of
                // corner 1, then of corner 2. The nine colour numbers below run the same way,
                // three a corner.
                Floats(line, &triangle.uv[0][0], 6, "texture coordinate");
            } else if (line.Accept("rgb")) {
                Floats(line, &triangle.rgb[0][0], 9, "colour");
            } else if (line.Accept("z")) {
                // Takes numbers up to the next word or the end of the line. All are kept here,
                // also those past the record's four; WriteTriangle limits what is stored.
                while (line.NextIsNumber())
                    triangle.zValues.push_back(line.Float("z value"));
            } else if (line.Accept("zcount")) {
                // The flag makes an explicit count win over the number of z values, even when that
                // count is 0.
                triangle.hasZCount = true;
                triangle.zCount = Short(line, "z count");
            } else if (line.Accept("lastz")) {
                triangle.lastZ = line.Float("last z");
            } else {
                line.Fail("unknown triangle field: " + line.Peek());
            }
        }
        file_.triangles.push_back(triangle);
        // Only the latest mesh grows; triangles before the first mesh belong to no implicit run.
        if (collecting_ && !file_.meshes.empty()) ++file_.meshes.back().count;
    }

    File file_;
    // True while the latest mesh line gave no explicit run.
    bool collecting_ = false;
};

// Moves the reader to the offset and reads there. Nothing is checked here; List asks image.ok()
// once, after all its reads.
float FloatAt(ByteReader& image, uint64_t offset) {
    image.at(offset);
    return image.f32();
}

// One section's descriptor.
void Section(ByteReader& image, uint32_t slot, uint32_t* count, uint32_t* offset) {
    *count = image.u32At(kZkn2DescriptorTable + slot * kZkn2DescriptorSize);
    *offset = image.u32At(kZkn2DescriptorTable + slot * kZkn2DescriptorSize + 4);
}

// Prints the run explicitly in every case. List puts all mesh lines before the triangles, so
// without it the last mesh would collect every triangle and the others none.
void ListMesh(std::string& out, ByteReader& image, uint64_t at) {
    TextPrint(out, "mesh first %u count %u", image.u32At(at + kZkn2MeshFirstTriangle),
              image.u32At(at + kZkn2MeshTriangleCount));
    if (image.u8At(at + kZkn2MeshTextured) != 0) out += " textured";
    if (image.u16At(at + kZkn2MeshCull) == 1) out += " cull";
    // Zero is the parser's default, so it is left out.
    if (const uint16_t blend = image.u16At(at + kZkn2MeshBlendKind))
        TextPrint(out, " blend %u", blend);
    if (image.u16At(at + kZkn2MeshDepth) == 1) out += " depthalways";
    if (image.u16At(at + kZkn2MeshScroll) == 1)
        TextPrint(out, " scroll %s %s",
                  FloatText(FloatAt(image, at + kZkn2MeshScrollPeriodU)).c_str(),
                  FloatText(FloatAt(image, at + kZkn2MeshScrollPeriodV)).c_str());
    out += "\n";
}

void ListTriangle(std::string& out, ByteReader& image, uint64_t at) {
    TextPrint(out, "triangle %u %u %u uv", image.u16At(at + 2), image.u16At(at + 4),
              image.u16At(at + 6));
    for (uint32_t i = 0; i < 6; ++i)
        out += " " + FloatText(FloatAt(image, at + kZkn2TriangleUv + 4 * i));
    out += " rgb";
    for (uint32_t i = 0; i < 9; ++i)
        out += " " + FloatText(FloatAt(image, at + kZkn2TriangleColors + 4 * i));
    // A count past the record's room (only on a triangle no mesh runs over) is given
    // apart from the values the record holds.
    const uint16_t n = image.u16At(at + kZkn2TriangleZCount);
    // With a count of 6, the z list alone would parse back as the number of values printed; zcount
    // brings the 6 back.
    if (n > kZkn2TriangleMaxZCount) TextPrint(out, " zcount %u", n);
    if (n > 0) {
        out += " z";
        for (uint32_t k = 0; k < n && k < kZkn2TriangleMaxZCount; ++k)
            out += " " +
                   FloatText(FloatAt(image, at + kZkn2TriangleZValues + kZkn2TriangleZStride * k));
    }
    // The word "lastz" also ends the z list before it, as the parser reads z values until
    // something that is not a number.
    TextPrint(out, " lastz %s\n", FloatText(FloatAt(image, at + kZkn2TriangleLastZ)).c_str());
}

}  // namespace

File Parse(std::string_view text) {
    return Parser().Run(text);
}

// Checks the image first, then walks the sections through their descriptors and prints one line a
// record. Section overwrites count and offset each time, so each loop must directly follow its own
// call.
std::string List(const uint8_t* data, size_t size) {
    if (!Zkn2CheckImage(data, size)) throw Error("not a mesh-model image the game accepts");
    ByteReader image(data, size);
    std::string out;
    uint32_t count = 0, offset = 0;
    Section(image, kZkn2SectionPositions, &count, &offset);
    for (uint32_t p = 0; p < count; ++p) {
        // Widened to 64 bits before multiplying, so that a large index cannot wrap around to a
        // wrong offset.
        const uint64_t at = offset + uint64_t{p} * kZkn2PositionSize;
        TextPrint(out, "position %s %s %s\n", FloatText(FloatAt(image, at)).c_str(),
                  FloatText(FloatAt(image, at + 4)).c_str(),
                  FloatText(FloatAt(image, at + 8)).c_str());
    }
    Section(image, kZkn2SectionAttributes, &count, &offset);
    for (uint32_t a = 0; a < count; ++a)
        TextPrint(out, "alpha %s\n",
                  FloatText(FloatAt(image, offset + uint64_t{a} * kZkn2AttributeSize)).c_str());
    Section(image, kZkn2SectionFlags, &count, &offset);
    // No line is printed for an absent section, and Parse then leaves hasFlags false.
    if (count != 0) TextPrint(out, "flags %u\n", image.u8At(offset));
    Section(image, kZkn2SectionMeshes, &count, &offset);
    for (uint32_t m = 0; m < count; ++m)
        ListMesh(out, image, offset + uint64_t{m} * kZkn2MeshSize);
    Section(image, kZkn2SectionTriangles, &count, &offset);
    for (uint32_t t = 0; t < count; ++t)
        ListTriangle(out, image, offset + uint64_t{t} * kZkn2TriangleSize);
    if (!image.ok()) throw Error("a field outside the image");
    return out;
}

}  // namespace zkn2
