/*
 * Checks how a single shader program loads its body by id, compiles it and gives its GL shader
 * back, and what is left after each kind of failure. Bodies come through a process-wide load
 * callback: some tests put a small table of sources behind it, one removes it, and the last GL
 * test reads the real bodies of the executable. That test compiles the listed bodies and links the
 * listed pairs directly through GL, without shader sets. A program's name is set only by a
 * successful load, while its shader object can outlive a failed one until ReleaseShader.
 */
#include "DeviceLayer/Win32ShaderProgram.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "DeviceLayer/LibWin.h"
#include "support/FakeShaderLoader.h"
#include "support/GlTestEnvironment.h"

namespace {

using velmora::test::GlTest;

using FakeLoader = velmora::test::FakeShaderLoader;

TEST_F(GlTest, AGoodBodyCompilesUnderItsName) {
    // The body uses vinPosition without declaring it; the declaration comes from the header that
    // is put in front of a vertex body.
    FakeLoader loader({{7, "void main() { gl_Position = vec4(vinPosition, 1.0); }"}});
    IWin32VertexProgram program;
    const uint32_t id = 7;
    ASSERT_TRUE(program.Load("test_vp", &id));
    EXPECT_STREQ(program.GetName(), "test_vp");
    EXPECT_TRUE(glIsShader(program.GetGlShader()));
    // Both lookups give null on this program, by semantic id alone and by id with a name.
    EXPECT_EQ(program.FindUniform(1, nullptr), nullptr);
    EXPECT_EQ(program.FindSampler(3, "AlbedoTexture"), nullptr);
    // Kept aside because ReleaseShader sets the program's own copy to 0, and the check that GL
    // deleted the object still needs the number.
    const GLuint shader = program.GetGlShader();
    EXPECT_TRUE(program.ReleaseShader());
    EXPECT_EQ(program.GetGlShader(), 0u);
    EXPECT_FALSE(glIsShader(shader));
}

TEST_F(GlTest, LoadFailuresLeaveNoName) {
    // 2: empty; 3: does not compile; 4 is missing.
    FakeLoader loader({{2, ""}, {3, "void main() { fragColor = undeclared; }"}});
    struct Case {
        const char* what;
        uint32_t id;
        // The shader object is made before the body is fetched, so a missing or empty body leaves
        // it in place. A compile error deletes it and the program reports 0.
        bool shaderKept;  // failures before compiling keep the shader for ReleaseShader
    } cases[] = {{"missing", 4, true}, {"empty", 2, true}, {"broken", 3, false}};
    for (const Case& c : cases) {
        IWin32FragmentProgram program;
        EXPECT_FALSE(program.Load("test_fp", &c.id)) << c.what;
        EXPECT_STREQ(program.GetName(), "") << c.what;
        EXPECT_EQ(program.GetGlShader() != 0, c.shaderKept) << c.what;
        // Called in each case, also after the compile error, where there is no shader left to
        // release.
        program.ReleaseShader();
    }
    IWin32FragmentProgram program;
    // A null id pointer makes the load fail; it is not read as id 0.
    EXPECT_FALSE(program.Load("test_fp", nullptr));
    program.ReleaseShader();
}

TEST_F(GlTest, AnUnknownStageFailsBeforeAnyGlObject) {
    // The body exists under id 1, so the stage is what makes the load fail and not a missing
    // source.
    FakeLoader loader({{1, "void main() {}"}});
    // Two probe shaders bracket the load. If the first gets name 5, the second must get 6; a
    // shader made by Load in between would push it to 7. The check rests on the driver numbering
    // new shader objects in sequence.
    const GLuint before = glCreateShader(GL_VERTEX_SHADER);
    IWin32ShaderProgram program(2);
    const uint32_t id = 1;
    EXPECT_FALSE(program.Load("odd", &id));
    EXPECT_EQ(program.GetGlShader(), 0u);
    const GLuint after = glCreateShader(GL_VERTEX_SHADER);
    EXPECT_EQ(after, before + 1) << "a shader object was made in between";
    glDeleteShader(before);
    glDeleteShader(after);
}

TEST_F(GlTest, NoLoaderFails) {
    // The callback is shared by the whole process, so it has to be put back before the test ends:
    // the test of the real bodies further down loads through it. Id 1000 is one of those bodies,
    // which leaves the absent callback as the cause of the failure.
    ShaderProgramSetLoadCallback(nullptr);
    IWin32VertexProgram program;
    const uint32_t id = 1000;
    EXPECT_FALSE(program.Load("clear_vp", &id));
    ShaderProgramSetLoadCallback(&libWinLoadShaderResource);
    program.ReleaseShader();
}

// --- Every body of the executable ---------------------------------------------------

struct Body {
    uint32_t id;
    int32_t stage;
    const char* name;
};

// A body is compiled by the test below only if it has a row here, and an id used in the pair table
// must have one too. The ids have gaps, such as 1006 and 1112, so they cannot be walked as a
// range.
constexpr Body kBodies[] = {
    {1000, kShaderStageVertex, "clear_vp"},
    {1001, kShaderStageFragment, "clear_fp"},
    {1002, kShaderStageVertex, "draw2dflat_vp"},
    {1003, kShaderStageFragment, "draw2dflat_fp"},
    {1004, kShaderStageVertex, "draw2dtex_vp"},
    {1005, kShaderStageFragment, "draw2dtex_fp"},
    {1007, kShaderStageVertex, "draw3dflat_vp"},
    {1008, kShaderStageFragment, "draw3dflat_fp"},
    {1009, kShaderStageVertex, "draw3dtex_vp"},
    {1010, kShaderStageFragment, "draw3dtex_fp"},
    {1050, kShaderStageVertex, "ScreenShotVP"},
    {1051, kShaderStageFragment, "ScreenShotFP"},
    {1055, kShaderStageVertex, "PostEffectVP"},
    {1056, kShaderStageFragment, "PostEffectFinalizeFP"},
    {1060, kShaderStageVertex, "vp_MA_Single"},
    {1061, kShaderStageVertex, "vp_MA_Dual"},
    {1062, kShaderStageFragment, "fp_MA_Single"},
    {1063, kShaderStageFragment, "fp_MA_Single_Tex2"},
    {1064, kShaderStageFragment, "fp_MA_Dual"},
    {1065, kShaderStageFragment, "fp_MA_Dual_Tex2"},
    {1070, kShaderStageVertex, "vp_Prim_2D_Flat"},
    {1071, kShaderStageVertex, "vp_Prim_2D_Tex"},
    {1072, kShaderStageVertex, "vp_Prim_3D_Flat"},
    {1073, kShaderStageVertex, "vp_Prim_3D_Tex"},
    {1074, kShaderStageFragment, "fp_Prim_Flat"},
    {1075, kShaderStageFragment, "fp_Prim_Tex"},
    {1076, kShaderStageFragment, "fp_Prim_TexMono"},
    {1080, kShaderStageFragment, "fp_Prim_Rainbow"},
    {1100, kShaderStageVertex, "ism2_vp"},
    {1101, kShaderStageVertex, "ism2skin_vp"},
    {1102, kShaderStageVertex, "ism2shadow_vp"},
    {1103, kShaderStageVertex, "ism2shadowskin_vp"},
    {1104, kShaderStageVertex, "ism2shadowmap_vp"},
    {1105, kShaderStageVertex, "ism2shadowmapskin_vp"},
    {1106, kShaderStageVertex, "ism2instance_vp"},
    {1107, kShaderStageVertex, "ism2instanceskin_vp"},
    {1108, kShaderStageVertex, "ism2instanceshadow_vp"},
    {1109, kShaderStageVertex, "ism2instanceshadowskin_vp"},
    {1110, kShaderStageVertex, "ism2instanceshadowmap_vp"},
    {1111, kShaderStageVertex, "ism2instanceshadowmapskin_vp"},
    {1113, kShaderStageVertex, "ism2edgeskin_vp"},
    {1200, kShaderStageFragment, "ism2flat_fp"},
    {1201, kShaderStageFragment, "ism2shadow_fp"},
    {1202, kShaderStageFragment, "ism2toonedgetex_fp"},
    {1203, kShaderStageFragment, "ism2_007_fp"},
    {1204, kShaderStageFragment, "ism2_008_fp"},
    {1205, kShaderStageFragment, "ism2_009_fp"},
    {1206, kShaderStageFragment, "ism2_00B_fp"},
    {1207, kShaderStageFragment, "ism2_00D_fp"},
    {1208, kShaderStageFragment, "ism2edge_fp"},
};

// The vertex and fragment pairs that the device, the post effects, the screenshot
// node, the primitive renderer, its effect sets and the animation library link.
constexpr uint32_t kPairs[][2] = {
    {1000, 1001}, {1002, 1003}, {1004, 1005}, {1007, 1008}, {1009, 1010},  // device
    {1055, 1056},                                                          // post effect
    {1050, 1051},                                                          // screenshot
    {1070, 1074}, {1072, 1074}, {1071, 1075}, {1073, 1075}, {1071, 1076}, {1073, 1076},  // primitives
    {1071, 1080}, {1073, 1080},                                            // rainbow and holography
    {1060, 1062}, {1060, 1063}, {1061, 1064}, {1061, 1065},                // animation library
};

TEST_F(GlTest, EveryBodyCompilesAndEverySetsPairLinks) {
    std::map<uint32_t, IWin32ShaderProgram*> programs;
    // Owns the programs through pointers, so the raw pointers in the map stay valid while the
    // vector grows.
    std::vector<std::unique_ptr<IWin32ShaderProgram>> owned;
    for (const Body& body : kBodies) {
        owned.push_back(std::make_unique<IWin32ShaderProgram>(body.stage));
        IWin32ShaderProgram& program = *owned.back();
        // A failed load is recorded and the loop goes on, so one run reports each broken body. A
        // pair that needs a missing shader then stops the test below.
        EXPECT_TRUE(program.Load(body.name, &body.id)) << body.id << " " << body.name;
        EXPECT_STREQ(program.GetName(), body.name);
        programs[body.id] = &program;
    }
    for (const auto& pair : kPairs) {
        // The map lookup would insert a null pointer for an id that is not in the body table, so
        // the pair table must name listed ids.
        const GLuint vertex = programs[pair[0]]->GetGlShader();
        const GLuint fragment = programs[pair[1]]->GetGlShader();
        ASSERT_TRUE(vertex && fragment) << pair[0] << "+" << pair[1];
        const GLuint linked = glCreateProgram();
        // The output binding takes effect at the next link, so it has to come before
        // glLinkProgram.
        glBindFragDataLocation(linked, 0, "fragColor");
        glAttachShader(linked, vertex);
        glAttachShader(linked, fragment);
        glLinkProgram(linked);
        GLint status = GL_FALSE;
        glGetProgramiv(linked, GL_LINK_STATUS, &status);
        char log[1024] = {};
        glGetProgramInfoLog(linked, sizeof(log), nullptr, log);
        EXPECT_EQ(status, GL_TRUE) << pair[0] << "+" << pair[1] << ": " << log;
        // Deleting the program detaches its shaders without deleting them, so a shader can serve
        // several pairs: fragment 1074 is linked with 1070 and again with 1072.
        glDeleteProgram(linked);
    }
    for (auto& program : owned) program->ReleaseShader();
}

// Headers end without a line break, so a body's first line continues them.
TEST(ShaderHeaders, EndWithoutALineBreak) {
    for (const char* header : {kVertexShaderHeader, kFragmentShaderHeader}) {
        // This finds a line break anywhere in the header, not just at its end. A header therefore
        // adds nothing to the line numbers a compile log gives for the body.
        EXPECT_EQ(std::strchr(header, '\n'), nullptr);
    }
}

}  // namespace
