/*
 * Follows a shader set from its two programs through its vertex declaration to drawing. A set is
 * made from compiled programs, is given elements and streams, and is committed; only its first
 * use, a Begin or a query of its uniforms or samplers, links the GL program. Parameters, textures
 * and vertex streams are then set between Begin and End, and End has to put the GL state back.
 * Sets of the same pair share one linked program, so the tests also check that neither values nor
 * state leak from one set to another. Results are mostly read back from GL itself.
 */
#include "DeviceLayer/Win32ShaderSet.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DeviceLayer/ShaderObjects.h"
#include "DeviceLayer/Texture.h"
#include "support/BuiltInShaderSets.h"
#include "support/FakeShaderLoader.h"
#include "support/GlTestEnvironment.h"
#include "support/RecordingAllocHooks.h"

namespace {

using velmora::test::QuadVertex;

// Uniform names are mapped to semantic ids without having to equal a table entry: AlbedoTexture,
// AlbedoTexture1 and AlbedoTextureAlpha give 3, and JointMatrix[0] gives 48 in spite of its index.
// Names that contain one another must still stay apart, as Model (28), ModelViewInv (32),
// ViewProjection (34), ModelViewProjection (35) and LightViewProjection (37) do, and ShadowMap1
// must not fall back to the 19 of ShadowMap.
TEST(ShaderSemantics, NamesOfTheBodiesFindTheirSemantics) {
    struct Case {
        const char* name;
        uint32_t id;
    } cases[] = {
        {"modColor", 1},          {"MonoColor", 1},       {"fogColor", 1},          {"rimColor", 1},
        {"ParamColorAll", 1},     {"Color", 1},           {"AlbedoTexture", 3},     {"AlbedoTexture1", 3},
        {"NormalTexture1", 3},    {"RainbowTexture", 3},  {"AlbedoTextureAlpha", 3}, {"ShadowMap0", 19},
        {"ShadowMap", 19},        {"ShadowMap1", 20},     {"JointMatrix[0]", 48},   {"ParamUVAdd0", 50},
        {"uvOffset", 50},         {"ToonShadowTex", 50},  {"GlobalAmbientColor", 17}, {"LightColor", 6},
        {"Depth", 2},             {"ModelViewProjection", 35}, {"ModelViewInv", 32}, {"ViewProjection", 34},
        {"LightDirection", 11},   {"LightViewProjection", 37}, {"EyePosition", 23}, {"Model", 28},
    };
    // The result is used without a null check, so a name that finds nothing would crash here
    // instead of failing with a message.
    for (const Case& c : cases) EXPECT_EQ(FindShaderSemantic(c.name)->id, c.id) << c.name;
    // Pins the number of entries, so adding or removing one means changing this line as well.
    EXPECT_EQ(ShaderSemanticTableSize, 57u);
}

// Gives each test its own container, which owns the sets and programs made through it. Tests
// therefore leave them to TearDown, unless the release itself is being checked.
class ShaderSetTest : public velmora::test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        container_ = CShaderContainer::Create();
        ASSERT_NE(container_, nullptr);
    }
    void TearDown() override { CShaderContainer::Destroy(&container_); }

    // A set from two embedded bodies, with no blending.
    CShaderSet* Link(const char* name, uint32_t vertexId, const char* vertexName, uint32_t fragmentId,
                     const char* fragmentName) {
        // Programs are shared by name, so linking the same body names again reuses the compiled
        // programs and adds a reference to each. These references are not given back here; they
        // last until the container is destroyed.
        CShaderProgram* vertex = container_->CreateVertexProgram(vertexName, &vertexId);
        CShaderProgram* fragment = container_->CreateFragmentProgram(fragmentName, &fragmentId);
        if (!vertex || !fragment) return nullptr;
        const ShaderSetBlendDesc blend{};
        return container_->CreateShaderSetFromPrograms(name, 0, vertex, fragment, &blend);
    }

    CShaderContainer* container_ = nullptr;
};

TEST_F(ShaderSetTest, TheLinkerNamesTheJointArrayAndTheSetFindsIt) {
    CShaderSet* set = Link("skin", 1101, "ism2skin_vp", 1203, "ism2_007_fp");
    ASSERT_NE(set, nullptr);
    // Asking for the uniforms links the set, so no Begin is needed first. GL reports an array
    // under the name of its first element, JointMatrix[0], which the semantic table has to
    // recognise.
    const CShaderParameter* joints = set->GetWin32()->Uniforms().FindFirst(
        [](CShaderParameter* p) { return p->entry->id == kSemanticJointMatrix; });
    ASSERT_NE(joints, nullptr);
    EXPECT_EQ(joints->GetNative()->arraySize, 130);
    // Samplers get units in the linker's order, starting at 0.
    int32_t expectedUnit = 0;
    set->GetWin32()->Samplers().ForEach([&](CShaderParameter* p) { EXPECT_EQ(p->GetNative()->unit, expectedUnit++); });
    // Guards the loop above, which would pass without a single check if the set had no samplers.
    EXPECT_GT(expectedUnit, 0);
}

// Two kinds of refusal are checked: an element whose attribute the vertex body does not read, and
// an entry beyond the fixed room for 16 elements, 4 streams or 8 texture coordinates. A refused
// call must leave the declaration as it was.
TEST_F(ShaderSetTest, TheDeclarationRefusesAbsentAttributesAndFullTables) {
    CShaderSet* set = Link("shot", 1050, "ScreenShotVP", 1051, "ScreenShotFP");
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->BindPosition(0, 0, kElementFloat, 3));
    EXPECT_FALSE(set->BindColor(0, 12, kElementUnsignedByteNormalized, 4)) << "ScreenShotVP reads no colour";
    EXPECT_EQ(set->GetWin32()->GetElementCount(), 1u);
    // Position takes 3 floats, or 12 bytes, so the texture coordinate starts at offset 12. The
    // first argument is the coordinate's index, and 8 in the next call is one past the last.
    EXPECT_TRUE(set->BindTexCoord(0, 0, 12, kElementFloat, 2));
    EXPECT_FALSE(set->BindTexCoord(8, 0, 12, kElementFloat, 2));
    EXPECT_FALSE(set->BindMatrixColumns(0, 0));
    EXPECT_FALSE(set->BindInstanceMatrix(0, 0));
    EXPECT_FALSE(set->CommitVertexDeclaration()) << "no stream yet";

    // Empties the element table, so that the position and texture coordinate bound above do not
    // take two of the 16 places counted next.
    set->ClearVertexElements();
    // Elements added directly are not checked for duplicates: the same one goes in 16 times, and
    // the 17th is refused for lack of room. Streams behave the same, with the fifth refused.
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(set->AddVertexElement(0, 0, kElementFloat, 1, 0));
    EXPECT_FALSE(set->AddVertexElement(0, 0, kElementFloat, 1, 0));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(set->AddVertexStream(16, 0, 0));
    EXPECT_FALSE(set->AddVertexStream(16, 0, 0));
    EXPECT_TRUE(set->CommitVertexDeclaration());
    EXPECT_TRUE(set->IsReady());
}

TEST_F(ShaderSetTest, ParametersReachTheirUniformsTransposedAndUnknownTypesDoNothing) {
    CShaderSet* clear = Link("clear", 1000, "clear_vp", 1001, "clear_fp");
    CShaderSet* flat3d = Link("draw3dflat", 1007, "draw3dflat_vp", 1008, "draw3dflat_fp");
    ASSERT_TRUE(clear && flat3d);

    // The set links here, so its GL program can be asked for from this point on.
    ASSERT_TRUE(clear->Begin(0));
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    clear->SetParameter(kSemanticColor, "Color", kParameterFloat4, 16, colour);
    const float ignored[4] = {9, 9, 9, 9};
    // Neither of the two ignored calls may upload: the first has an unknown type, the second a
    // name that matches no uniform although its semantic does. They come after the good call, so a
    // stray upload would replace the colour with nines and show in the read-back.
    clear->SetParameter(kSemanticColor, "Color", 5, 16, ignored);
    clear->SetParameter(kSemanticColor, "NoSuchUniform", kParameterFloat4, 16, ignored);
    const GLuint program = clear->GetWin32()->GetGlProgram();
    float back[16] = {};
    glGetUniformfv(program, glGetUniformLocation(program, "Color"), back);
    EXPECT_EQ(std::memcmp(back, colour, sizeof(colour)), 0);
    clear->End();

    ASSERT_TRUE(flat3d->Begin(0));
    float matrix[16];
    for (int i = 0; i < 16; ++i) matrix[i] = static_cast<float>(i);
    // With a null name the uniform is found by its semantic alone. The size of 64 is 16 floats of
    // 4 bytes.
    flat3d->SetParameter(kSemanticModelViewProjection, nullptr, kParameterMatrix4, 64, matrix);
    const GLuint program3d = flat3d->GetWin32()->GetGlProgram();
    glGetUniformfv(program3d, glGetUniformLocation(program3d, "ModelViewProjection"), back);
    for (int column = 0; column < 4; ++column) {
        // The caller's matrix is stored by rows and GL returns columns. For column 1 and row 0
        // this compares back[4] with matrix[1], so an upload without the transpose fails.
        for (int row = 0; row < 4; ++row) EXPECT_EQ(back[column * 4 + row], matrix[row * 4 + column]);
    }
    flat3d->End();
}

// Sets of the same two programs share one linked program, which lives while one of
// them does; a value a set uploaded is uploaded again once another set of the program
// uploaded its own, so each draws with its own value.
TEST_F(ShaderSetTest, SetsOfOnePairShareTheProgramAndEachKeepsItsOwnValues) {
    CShaderSet* first = Link("clear", 1000, "clear_vp", 1001, "clear_fp");
    // The name differs, so this is a second set, but it gets the same two program objects, and
    // that pair is what the linked program is shared by.
    CShaderSet* second = Link("clearAgain", 1000, "clear_vp", 1001, "clear_fp");
    CShaderSet* other = Link("draw3dflat", 1007, "draw3dflat_vp", 1008, "draw3dflat_fp");
    ASSERT_TRUE(first && second && other);
    const GLuint program = first->GetWin32()->GetGlProgram();
    EXPECT_EQ(second->GetWin32()->GetGlProgram(), program);
    EXPECT_NE(other->GetWin32()->GetGlProgram(), program);

    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    // Draws nothing: it uploads a colour through the set and reads the uniform back from the
    // shared program. The colours are made of 0 and 1, so comparing the bytes is exact.
    auto colourAfter = [&](CShaderSet* set, const float* colour) {
        EXPECT_TRUE(set->Begin(0));
        set->SetParameter(kSemanticColor, "Color", kParameterFloat4, 16, colour);
        float back[4] = {};
        glGetUniformfv(program, glGetUniformLocation(program, "Color"), back);
        set->End();
        return std::memcmp(back, colour, sizeof back) == 0;
    };
    EXPECT_TRUE(colourAfter(first, red));
    EXPECT_TRUE(colourAfter(second, blue));
    // Red is still the last value this set uploaded, but the program now holds the blue of the
    // other set. Skipping the upload by looking at the set's own last value would leave blue in
    // place.
    EXPECT_TRUE(colourAfter(first, red));   // the same value as its last: uploaded again
    EXPECT_TRUE(colourAfter(first, red));
    EXPECT_TRUE(colourAfter(second, blue));

    // The vertex and fragment programs still have references from their creation, so the life of
    // the linked program is seen to hang on the two sets alone. End has left no program current,
    // which lets GL delete it at once with the last set.
    container_->ReleaseShaderSet(first);
    EXPECT_EQ(glIsProgram(program), GL_TRUE);
    EXPECT_TRUE(colourAfter(second, red));
    container_->ReleaseShaderSet(second);
    EXPECT_EQ(glIsProgram(program), GL_FALSE);
}

TEST_F(ShaderSetTest, AJointUploadReadsNoMoreMatricesThanTheCallerHolds) {
    CShaderSet* set = Link("skin", 1101, "ism2skin_vp", 1200, "ism2flat_fp");
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->Begin(0));
    // Two matrices only, in a buffer the sanitiser bounds: reading 130 would overrun.
    float* two = new float[32];
    for (int i = 0; i < 32; ++i) two[i] = static_cast<float>(i + 1);
    // The count comes from the caller, 2, and not from the array size of 130 in the shader. The 32
    // floats are exactly two matrices of 16.
    set->SetParameterArray(kSemanticJointMatrix, nullptr, 2, two);
    const GLuint program = set->GetWin32()->GetGlProgram();
    float back[16] = {};
    glGetUniformfv(program, glGetUniformLocation(program, "JointMatrix[1]"), back);
    // The second matrix starts at two[16], which holds 17. Its first element stays in place under
    // a transpose, so this check does not depend on the matrix order. The third matrix was not
    // uploaded and still has the zero that linking gives a uniform.
    EXPECT_EQ(back[0], two[16]);
    glGetUniformfv(program, glGetUniformLocation(program, "JointMatrix[2]"), back);
    EXPECT_EQ(back[0], 0.0f);
    delete[] two;
    set->End();
}

// Each piece of state is first shown to be on while the set is in use, or is set through it, and
// is then shown to be off after End. Without the first half the test would also pass for a set
// that changed nothing.
TEST_F(ShaderSetTest, EndUndoesTheWholeDrawState) {
    CShaderSet* set = velmora::test::MakeDraw2DSet(container_, true);
    ASSERT_NE(set, nullptr);
    TextureLayerDesc layer{};
    layer.width = layer.height = 4;
    layer.format = 6;
    CTexture* texture = CTexture::CreateColor("white", &layer, 1);
    ASSERT_NE(texture, nullptr);

    const QuadVertex corners[4] = {{-1, -1, 0, 0, 0, 255, 255, 255, 255}, {1, -1, 0, 1, 0, 255, 255, 255, 255},
                                   {1, 1, 0, 1, 1, 255, 255, 255, 255},   {-1, 1, 0, 0, 1, 255, 255, 255, 255}};
    ASSERT_TRUE(set->Begin(0));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    // Supplies the attributes that End must disable. Nothing is drawn, so the corners serve only
    // as an address to point at.
    set->GetWin32()->SetVertexStream(0, corners);
    set->SetTexture(kSemanticTexture, "AlbedoTexture", texture);
    GLint bound = 0;
    // The texture binding is kept per unit, so unit 0 has to be selected before the query; the
    // upload may have left another unit active.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_NE(bound, 0);
    set->End();

    for (GLuint location = 0; location < 16; ++location) {
        // Starts at 1, so a query that wrote nothing would count as a failure.
        GLint enabled = 1;
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled, 0) << "attribute " << location;
    }
    // These two queries read the unit that End left active. The check for GL_TEXTURE0 further down
    // confirms that it is the unit the texture was bound to.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    glGetIntegerv(GL_SAMPLER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    GLint active = 0, program = -1;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(active, GL_TEXTURE0);
    EXPECT_EQ(program, 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    // Destroyed after End, when the set no longer has it bound.
    CTexture::Destroy(&texture);
}

// The divisor depends on two things together: the stream must be declared as instanced and the
// vertex program must have the instance matrix. The first set has both; the second has the
// instanced stream alone and must advance per vertex.
TEST_F(ShaderSetTest, InstancedStreamsGetADivisorOnlyWithTheInstanceMatrix) {
    CShaderSet* instanced = Link("instanced", 1106, "ism2instance_vp", 1200, "ism2flat_fp");
    CShaderSet* plain = velmora::test::MakeDraw2DSet(container_, false);
    ASSERT_TRUE(instanced && plain);
    ASSERT_TRUE(instanced->BindPosition(0, 0, kElementFloat, 3));
    ASSERT_TRUE(instanced->BindInstanceMatrix(1, 0));
    // Stream 0 carries 3 floats, 12 bytes, per vertex. Stream 1 carries one matrix of 16 floats,
    // 64 bytes, per instance.
    ASSERT_TRUE(instanced->AddVertexStream(12, kStreamPerVertex, 0));
    ASSERT_TRUE(instanced->AddVertexStream(64, kStreamInstanced, 0));
    ASSERT_TRUE(instanced->CommitVertexDeclaration());
    EXPECT_TRUE(instanced->HasInstanceMatrix());
    EXPECT_EQ(instanced->GetWin32()->GetAlphaTestMode(), 0) << "model programs drop clear fragments";

    const float data[16 * 2] = {};
    ASSERT_TRUE(instanced->Begin(0));
    instanced->GetWin32()->SetVertexStream(1, data);
    // A matrix attribute takes one location per column, so adding 3 picks the last of the four. A
    // divisor set on the first column alone would be caught here.
    const int32_t column = instanced->GetWin32()->GetAttributeLocation(kAttributeInstanceMatrix + 3);
    GLint divisor = -1;
    glGetVertexAttribiv(static_cast<GLuint>(column), GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
    EXPECT_EQ(divisor, 1);
    instanced->End();
    // The divisor belongs to the location and not to the program, so one left at 1 would make the
    // next set that uses this location read one value per instance.
    glGetVertexAttribiv(static_cast<GLuint>(column), GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
    EXPECT_EQ(divisor, 0);

    // The same stream kind on a set without the attribute: no divisor.
    plain->ClearVertexStreams();
    ASSERT_TRUE(plain->AddVertexStream(sizeof(QuadVertex), kStreamInstanced, 0));
    EXPECT_FALSE(plain->HasInstanceMatrix());
    ASSERT_TRUE(plain->Begin(0));
    plain->GetWin32()->SetVertexStream(0, data);
    const int32_t position = plain->GetWin32()->GetAttributeLocation(kAttributePosition);
    glGetVertexAttribiv(static_cast<GLuint>(position), GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
    EXPECT_EQ(divisor, 0);
    plain->End();
}

// The fragment body is the one the instanced set above uses, where the alpha test mode is 0. With
// clear_vp as the vertex program the mode is 1, so the choice follows the vertex name and not the
// fragment.
TEST_F(ShaderSetTest, TheAlphaTestFollowsTheVertexProgramName) {
    CShaderSet* clearWithModelFragment = Link("clear-ism", 1000, "clear_vp", 1200, "ism2flat_fp");
    ASSERT_NE(clearWithModelFragment, nullptr);
    ASSERT_TRUE(clearWithModelFragment->BindPosition(0, 0, kElementFloat, 3));
    ASSERT_TRUE(clearWithModelFragment->AddVertexStream(12, 0, 0));
    ASSERT_TRUE(clearWithModelFragment->CommitVertexDeclaration());
    EXPECT_EQ(clearWithModelFragment->GetWin32()->GetAlphaTestMode(), 1);

    ASSERT_TRUE(clearWithModelFragment->Begin(0));
    GLint function = 0;
    // Read between Begin and End, since End turns the alpha test off again.
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &function);
    EXPECT_EQ(function, GL_GEQUAL);
    clearWithModelFragment->End();
}

// A set links at its first use. Before it, the declaration is answered from the
// attributes the vertex body names, at their fixed locations: for every pair the
// system makes, those answers are the linker's own, and a set that is declared and
// ready but never used is never linked. Its parameter records are made with it, as a
// set linked at once makes them, so the game's heap does not see when it links.
TEST_F(ShaderSetTest, ASetLinksAtItsFirstUseAndItsEarlierAnswersAreTheLinkersOwn) {
    const velmora::test::RecordingAllocHooks hooks;
    struct Pair {
        uint32_t vertex, fragment;
        const char* vertexName;
        const char* fragmentName;
        // True when the link is expected to keep the uniforms for which records were made in
        // advance; false when it drops some of them.
        bool exactRecords = true;
    } pairs[] = {
        {1000, 1001, "clear_vp", "clear_fp"},           {1004, 1005, "draw2dtex_vp", "draw2dtex_fp"},
        {1007, 1008, "draw3dflat_vp", "draw3dflat_fp"}, {1009, 1010, "draw3dtex_vp", "draw3dtex_fp"},
        {1050, 1051, "ScreenShotVP", "ScreenShotFP"},   {1055, 1056, "PostEffectVP", "PostEffectFinalizeFP"},
        {1060, 1062, "vp_MA_Single", "fp_MA_Single"},   {1060, 1063, "vp_MA_Single", "fp_MA_Single_Tex2"},
        {1061, 1064, "vp_MA_Dual", "fp_MA_Dual"},       {1061, 1065, "vp_MA_Dual", "fp_MA_Dual_Tex2"},
        {1070, 1074, "vp_Prim_2D_Flat", "fp_Prim_Flat"}, {1071, 1075, "vp_Prim_2D_Tex", "fp_Prim_Tex"},
        {1071, 1076, "vp_Prim_2D_Tex", "fp_Prim_TexMono"}, {1071, 1080, "vp_Prim_2D_Tex", "fp_Prim_Rainbow"},
        {1072, 1074, "vp_Prim_3D_Flat", "fp_Prim_Flat"}, {1073, 1075, "vp_Prim_3D_Tex", "fp_Prim_Tex"},
        {1073, 1080, "vp_Prim_3D_Tex", "fp_Prim_Rainbow"}, {1101, 1203, "ism2skin_vp", "ism2_007_fp"},
        // The flat fragment reads none of the eye and normal varyings: the linker drops
        // the uniforms that only they need, which the bodies name.
        {1106, 1200, "ism2instance_vp", "ism2flat_fp", false},
    };
    for (const Pair& pair : pairs) {
        const std::string name = pair.vertexName + std::string(" + ") + pair.fragmentName;
        // Adds the pair's name to a failure inside the loop, where the line alone would not tell
        // which pair failed.
        SCOPED_TRACE(name);
        CShaderSet* set = Link(name.c_str(), pair.vertex, pair.vertexName, pair.fragment, pair.fragmentName);
        ASSERT_NE(set, nullptr);
        IWin32ShaderSet* native = set->GetWin32();
        ASSERT_TRUE(set->BindPosition(0, 0, kElementFloat, 3));
        ASSERT_TRUE(set->AddVertexStream(12, 0, 0));
        ASSERT_TRUE(set->CommitVertexDeclaration());
        EXPECT_TRUE(set->IsReady());
        EXPECT_FALSE(native->IsProgramLinked()) << "declared and ready, not yet used";
        int32_t before[kAttributeCount];
        // Taken before the link and compared with the linker's answers below for each attribute,
        // including those this vertex program does not have.
        for (uint32_t i = 0; i < kAttributeCount; ++i) before[i] = native->GetAttributeLocation(i);
        EXPECT_EQ(before[kAttributePosition], 0);
        const bool instanced = set->HasInstanceMatrix();

        // Counted after the declaration, so the difference measured below is that of the link
        // alone.
        const size_t made = hooks.Live();
        // This query is what links the set. The samplers are asked for first, so it links even
        // when the uniforms are not looked at, and at least one of the two lists must have an
        // entry.
        EXPECT_FALSE(native->Samplers().IsEmpty() && native->Uniforms().IsEmpty()) << "a query links";
        ASSERT_TRUE(native->IsProgramLinked());
        if (pair.exactRecords) {
            // The link fills records that exist already, so the number of live allocations stays
            // the same. A record made during the link would raise it.
            EXPECT_EQ(hooks.Live(), made) << "the set made every parameter record the link fills";
        } else {
            EXPECT_LT(hooks.Live(), made) << "the link frees the records of the uniforms it dropped";
        }
        for (uint32_t i = 0; i < kAttributeCount; ++i) EXPECT_EQ(native->GetAttributeLocation(i), before[i]) << i;
        EXPECT_EQ(set->HasInstanceMatrix(), instanced);
        // The position element is still there: the link removes an element only when its attribute
        // has been dropped.
        EXPECT_EQ(native->GetElementCount(), 1u);
    }
}

TEST_F(ShaderSetTest, ALinkThatFailsShowsAtTheFirstUseAndTheSetNeverDraws) {
    // Bodies that compile but do not link.
    const velmora::test::FakeShaderLoader loader({
        {9000, "void main() { gl_Position = vec4(vinPosition, 1.0); voutColor = vinColor; }"},
        {9001, "vec4 Undefined(); void main() { fragColor = Undefined(); }"},
    });
    CShaderSet* set = Link("unresolved", 9000, "failing_vp", 9001, "unresolved");
    ASSERT_NE(set, nullptr) << "made: the programs compiled and are of their stages";
    // The declaration is completed before Begin, so its failure comes from the link and not from a
    // missing element or stream.
    ASSERT_TRUE(set->BindPosition(0, 0, kElementFloat, 3));
    ASSERT_TRUE(set->AddVertexStream(16, 0, 0));
    ASSERT_TRUE(set->CommitVertexDeclaration());

    EXPECT_FALSE(set->Begin(0));
    EXPECT_FALSE(set->GetWin32()->IsProgramLinked());
    // After the failure the set has no program and no uniforms, and asking it to link again
    // answers false.
    EXPECT_EQ(set->GetWin32()->GetGlProgram(), 0u);
    EXPECT_TRUE(set->GetWin32()->Uniforms().IsEmpty());
    EXPECT_FALSE(set->GetWin32()->Link()) << "tried once, not again at every draw";
    // End is called after a Begin that failed and has to cope with a set that has no program.
    set->End();
}

// A driver may drop an attribute the vertex body names when its value reaches no
// output: the element that feeds it is left out, said once, and the set draws.
TEST_F(ShaderSetTest, AnElementFeedingADroppedAttributeIsLeftOutAndTheSetDraws) {
    const velmora::test::FakeShaderLoader loader({
        {9000, "void main() { gl_Position = vec4(vinPosition, 1.0); voutColor = vinColor; }"},
        {9002, "void main() { fragColor = vec4(1.0); }"},  // reads no colour: the linker drops vinColor
    });
    CShaderSet* set = Link("colourless", 9000, "colourless_vp", 9002, "colourless_fp");
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->BindPosition(0, 0, kElementFloat, 3));
    // Accepted because the set answers from the vertex body before it links. That the linker has
    // no use for the colour shows only at Begin.
    ASSERT_TRUE(set->BindColor(0, 12, kElementUnsignedByteNormalized, 4)) << "the vertex body reads it";
    ASSERT_TRUE(set->AddVertexStream(16, 0, 0));
    ASSERT_TRUE(set->CommitVertexDeclaration());
    // Remembered from before the link, as the place where a colour array would have been enabled.
    const GLint colour = set->GetWin32()->GetAttributeLocation(kAttributeColor);
    ASSERT_GE(colour, 0);

    // Matches the declaration: position at offset 0, colour at offset 12, and a stride of 16
    // bytes, which the assertion below pins.
    struct Corner {
        float x, y, z;
        uint8_t rgba[4];
    };
    // The corners are black and so is the clear colour, while the fragment body writes white. A
    // white pixel can therefore come only from the draw, and not from the clear or the vertex
    // colour.
    const Corner corners[4] = {{-1, -1, 0, {0, 0, 0, 255}}, {1, -1, 0, {0, 0, 0, 255}},
                               {1, 1, 0, {0, 0, 0, 255}}, {-1, 1, 0, {0, 0, 0, 255}}};
    static_assert(sizeof(Corner) == 16);
    // A small target of its own, so the read-back does not hang on the hidden window.
    GLuint target = 0, framebuffer = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // Saved because the target is 16 by 16 and the viewport is state that the later tests share.
    // It is put back after the read.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glViewport(0, 0, 16, 16);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The capture spans just the first Begin, where the link happens and the dropped attribute is
    // reported.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(set->Begin(0));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(set->GetWin32()->IsProgramLinked());
    set->GetWin32()->SetVertexStream(0, corners);
    // Starts at 1, so only a real answer from GL can make the check below pass.
    GLint enabled = 1;
    glGetVertexAttribiv(static_cast<GLuint>(colour), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0) << "the colour element is left out";
    // The fan covers clip space from -1 to 1 on both axes, so it fills the target and the pixel at
    // 8, 8 lies well inside it.
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    set->End();
    // Read while the small framebuffer is still bound; the next lines switch back to the window
    // and delete the target. One pixel gives 4 bytes.
    const std::vector<uint8_t> pixel = velmora::test::ReadFrameRgba(8, 8, 1, 1);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);
    ASSERT_EQ(pixel.size(), 4u);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 255);

    EXPECT_NE(said.find("shader set colourless"), std::string::npos) << said;
    EXPECT_NE(said.find("vinColor"), std::string::npos) << said;
    // The first line break is also the last character, so the message is a single line. It has to
    // name both the set and the attribute.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    testing::internal::CaptureStderr();
    // A second use does not link again, so it must add nothing to the log; otherwise the message
    // would repeat at each draw.
    ASSERT_TRUE(set->Begin(0));
    set->End();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "said at the link only";
    container_->ReleaseShaderSet(set);
}

}  // namespace
