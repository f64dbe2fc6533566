// The byte layout of mesh-model images.
#include "zkn2/Zkn2Writer.h"

#include "common/ByteWriter.h"

namespace zkn2 {
namespace {

constexpr size_t kDescriptors = 568;
constexpr size_t kDescriptorSize = 32;
// 568 + 32 * 32 = 1592 bytes, so the first section, aligned to 16, starts at 1600.
constexpr size_t kHeaderSize = kDescriptors + 32 * kDescriptorSize;
constexpr size_t kMeshSize = 1144;
constexpr size_t kTriangleSize = 152;
constexpr size_t kAttributeSize = 64;
constexpr size_t kMaxZValues = 4;

// Pads to the section boundary and fills in the section's descriptor.
void BeginSection(ByteWriter& out, uint32_t slot, size_t count) {
    // Aligning comes before the offset is taken, so the descriptor names the aligned start. The
    // records must follow directly. An empty section leaves its descriptor as the header was
    // filled.
    out.align(16);
    if (count == 0) return;
    out.patchU32(kDescriptors + slot * kDescriptorSize, static_cast<uint32_t>(count));
    out.patchU32(kDescriptors + slot * kDescriptorSize + 4, static_cast<uint32_t>(out.size()));
}

void WriteMesh(ByteWriter& out, const Mesh& mesh) {
    const size_t at = out.size();
    // Reserves the whole record first; the patches then write into it relative to at, and the
    // bytes between the fields keep the fill.
    out.fill(kMeshSize);
    out.patchU32(at + 524, mesh.first);
    out.patchU32(at + 528, mesh.count);
    out.patchU8(at + 536, mesh.textured);
    out.patchU16(at + 1070, mesh.cull);
    out.patchU16(at + 1080, mesh.blend);
    out.patchU16(at + 1088, mesh.depth);
    out.patchU16(at + 1090, mesh.scroll);
    out.patchBytes(at + 1092, mesh.period, sizeof mesh.period);
}

void WriteTriangle(ByteWriter& out, const Triangle& triangle) {
    const size_t at = out.size();
    out.fill(kTriangleSize);
    // The count covers all values given, also those not stored: six z values without zcount write
    // 6 and keep four.
    out.patchU16(
        at, triangle.hasZCount ? triangle.zCount : static_cast<uint16_t>(triangle.zValues.size()));
    for (size_t c = 0; c < 3; ++c) {
        out.patchU16(at + 2 + 2 * c, triangle.corners[c]);
        out.patchBytes(at + 12 + 8 * c, triangle.uv[c], sizeof triangle.uv[c]);
        out.patchBytes(at + 44 + 12 * c, triangle.rgb[c], sizeof triangle.rgb[c]);
    }
    // The record has room for four Z values before the last one.
    for (size_t k = 0; k < triangle.zValues.size() && k < kMaxZValues; ++k) {
        const float z = triangle.zValues[k];
        // The four values land at 100, 112, 124 and 136, which leaves 148 to the last one.
        out.patchBytes(at + 100 + 12 * k, &z, sizeof z);
    }
    out.patchBytes(at + 148, &triangle.lastZ, sizeof triangle.lastZ);
}

}  // namespace

std::vector<uint8_t> Build(const File& file) {
    ByteWriter out;
    // The magic and the 'B' take 5 bytes; the fill completes the header, whose descriptors
    // BeginSection patches later.
    out.raw("ZKN2", 4).u8('B').fill(kHeaderSize - 5);
    BeginSection(out, 0, file.meshes.size());
    for (const Mesh& mesh : file.meshes)
        WriteMesh(out, mesh);
    BeginSection(out, 1, file.triangles.size());
    for (const Triangle& triangle : file.triangles)
        WriteTriangle(out, triangle);
    BeginSection(out, 2, file.positions.size());
    for (const Position& p : file.positions)
        out.f32(p.x).f32(p.y).f32(p.z);
    // Each alpha takes a 64-byte record: 4 bytes of value and 60 of fill.
    BeginSection(out, 14, file.alphas.size());
    for (float alpha : file.alphas)
        out.f32(alpha).fill(kAttributeSize - 4);
    BeginSection(out, 15, file.hasFlags ? 1 : 0);
    if (file.hasFlags) out.u8(file.flags);
    return out.take();
}

}  // namespace zkn2
