#include "DeviceLayer/PostEffect.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "DeviceLayer/Surface.h"
#include "platform/base/DebugPrint.h"

namespace {

// Every pass: the quad's position through, its texture coordinate as "tcoord".
constexpr const char* kVertexShader = R"(#version 130
invariant gl_Position;
in vec3 position;
in vec2 texture;
out vec2 tcoord;
void main()
{
    gl_Position = vec4(position, 1.0);
    tcoord = texture;
}
)";

// Fast approximate anti-aliasing: blend along the local edge direction found from
// the luma of the four diagonal neighbours.
constexpr const char* kAntiAliasShader = R"(#version 130
uniform sampler2D tex;
uniform float resolution_x;
uniform float resolution_y;
in vec2 tcoord;
out vec4 fragColor;
const float FXAA_REDUCE_MIN = 1.0 / 128.0;
const float FXAA_REDUCE_MUL = 1.0 / 8.0;
const float FXAA_SPAN_MAX = 8.0;
void main()
{
    vec2 r = vec2(1.0 / resolution_x, 1.0 / resolution_y);
    vec3 rgbNW = texture(tex, tcoord + vec2(-1.0, -1.0) * r).rgb;
    vec3 rgbNE = texture(tex, tcoord + vec2(1.0, -1.0) * r).rgb;
    vec3 rgbSW = texture(tex, tcoord + vec2(-1.0, 1.0) * r).rgb;
    vec3 rgbSE = texture(tex, tcoord + vec2(1.0, 1.0) * r).rgb;
    vec3 rgbM = texture(tex, tcoord).rgb;
    vec3 luma = vec3(0.299, 0.587, 0.114);
    float lumaNW = dot(rgbNW, luma);
    float lumaNE = dot(rgbNE, luma);
    float lumaSW = dot(rgbSW, luma);
    float lumaSE = dot(rgbSE, luma);
    float lumaM = dot(rgbM, luma);
    float lumaMin = min(lumaM, min(min(lumaNW, lumaNE), min(lumaSW, lumaSE)));
    float lumaMax = max(lumaM, max(max(lumaNW, lumaNE), max(lumaSW, lumaSE)));
    vec2 dir = vec2(-((lumaNW + lumaNE) - (lumaSW + lumaSE)), (lumaNW + lumaSW) - (lumaNE + lumaSE));
    float dirReduce = max((lumaNW + lumaNE + lumaSW + lumaSE) * (0.25 * FXAA_REDUCE_MUL), FXAA_REDUCE_MIN);
    float rcpDirMin = 1.0 / (min(abs(dir.x), abs(dir.y)) + dirReduce);
    dir = clamp(dir * rcpDirMin, vec2(-FXAA_SPAN_MAX), vec2(FXAA_SPAN_MAX)) * r;
    vec3 rgbA = 0.5 * (texture(tex, tcoord + dir * (1.0 / 3.0 - 0.5)).rgb +
                       texture(tex, tcoord + dir * (2.0 / 3.0 - 0.5)).rgb);
    vec3 rgbB = rgbA * 0.5 + 0.25 * (texture(tex, tcoord - dir * 0.5).rgb +
                                     texture(tex, tcoord + dir * 0.5).rgb);
    float lumaB = dot(rgbB, luma);
    fragColor = vec4((lumaB < lumaMin || lumaB > lumaMax) ? rgbA : rgbB, 1.0);
}
)";

// What reaches the threshold, with its strictly greatest channel boosted.
constexpr const char* kBrightPassShader = R"(#version 130
uniform sampler2D tex;
uniform float threshold;
in vec2 tcoord;
out vec4 fragColor;
void main()
{
    vec4 c = texture(tex, tcoord);
    if (c.r < threshold && c.g < threshold && c.b < threshold) {
        fragColor = vec4(0.0);
        return;
    }
    if (c.r > c.g && c.r > c.b) c.r *= 2.65;
    else if (c.g > c.r && c.g > c.b) c.g *= 3.0;
    else if (c.b > c.r && c.b > c.g) c.b *= 3.0;
    fragColor = c;
}
)";

// One separable Gaussian pass; AXIS is 0 for x, 1 for y. Near an edge only the
// samples inside the texture count, without renormalising.
constexpr const char* kBlurShaderHead = "#version 130\n";
constexpr const char* kBlurShaderBody = R"(
uniform sampler2D tex;
uniform int weight_num;
uniform float weight[10];
in vec2 tcoord;
out vec4 fragColor;
void main()
{
    float texel = 1.0 / float(textureSize(tex, 0)[AXIS]);
    int count = min(weight_num, 10);
    vec3 colour = texture(tex, tcoord).rgb * weight[0];
    float reach = float(count - 1) * texel;
    bool inside = tcoord[AXIS] - reach >= 0.0 && tcoord[AXIS] + reach <= 1.0;
    for (int i = 1; i < count; ++i) {
        vec2 d = vec2(0.0);
        d[AXIS] = float(i) * texel;
        vec2 ahead = tcoord + d;
        vec2 behind = tcoord - d;
        if (inside || ahead[AXIS] <= 1.0) colour += texture(tex, ahead).rgb * weight[i];
        if (inside || behind[AXIS] >= 0.0) colour += texture(tex, behind).rgb * weight[i];
    }
    fragColor = vec4(colour, 1.0);
}
)";

// The tone-mapped bloom screen-blended over the scene.
constexpr const char* kCompositeShader = R"(#version 130
uniform sampler2D tex0;
uniform sampler2D tex1;
uniform float exposure;
uniform float luminance;
in vec2 tcoord;
out vec4 fragColor;
void main()
{
    vec3 scene = texture(tex0, tcoord).rgb;
    vec3 c = texture(tex1, tcoord).rgb * (luminance * 0.8);
    c = 1.0 - exp(-c * exposure);
    c = pow(c, vec3(1.0 / 0.8));
    fragColor = vec4(scene + c - scene * c, 1.0);
}
)";

// A triangle strip over the whole target.
struct QuadVertex {
    float x, y, z, u, v;
};
constexpr QuadVertex kQuad[4] = {
    {1.0f, 1.0f, 0.0f, 1.0f, 1.0f},
    {1.0f, -1.0f, 0.0f, 1.0f, 0.0f},
    {-1.0f, 1.0f, 0.0f, 0.0f, 1.0f},
    {-1.0f, -1.0f, 0.0f, 0.0f, 0.0f},
};
static_assert(sizeof kQuad == 80);
constexpr GLsizei kQuadStride = sizeof(QuadVertex);

constexpr float kBlurWeights[10] = {0.227027f, 0.1945946f, 0.1216216f, 0.054054f, 0.016216f};
constexpr GLint kBlurWeightCount = 5;
constexpr int kBlurIterations = 3;
constexpr float kExposure = 2.0f;
constexpr GLfloat kQuarterBorder[4] = {0.0f, 1.0f, 0.0f, 1.0f};

// Reports a shader or program whose status query does not answer GL_TRUE, with
// the start of its log.
template <class GetStatus, class GetLog>
void ReportFailure(GLuint object, GLenum status, GetStatus getStatus, GetLog getLog,
                   const char* what) {
    GLint done = GL_FALSE;
    getStatus(object, status, &done);
    if (done == GL_TRUE) return;
    char log[512] = {};
    getLog(object, sizeof log, nullptr, log);
    DebugPrint("SPFX: %s: %s\n", what, log);
}

// A compiled shader of the given sources; a failure is reported by name.
GLuint CompileShader(GLenum stage, const char* const* sources, GLsizei count, const char* name) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, count, sources, nullptr);
    glCompileShader(shader);
    const std::string what = std::string("the ") + name + " shader does not compile";
    ReportFailure(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, what.c_str());
    return shader;
}

// A program of the vertex shader and the fragment shader, "position" at 0 and
// "texture" at 1; a link failure is reported by name.
GLuint LinkProgram(GLuint vertex, GLuint fragment, const char* name) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "texture");
    glLinkProgram(program);
    const std::string what = std::string("the ") + name + " program does not link";
    ReportFailure(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, what.c_str());
    return program;
}

// A one-level texture of the format, filtered and wrapped alike on both axes.
GLuint MakeTexture(GLint internalFormat, GLsizei width, GLsizei height, GLenum format, GLint filter,
                   GLint wrap) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return texture;
}

// A framebuffer with the colour texture and, when given, the depth texture.
GLuint MakeFramebuffer(GLuint color, GLuint depth) {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    if (depth) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    return framebuffer;
}

// Deletes the GL names and zeroes them.
void DeleteTextures(GLuint* names, GLsizei count) {
    glDeleteTextures(count, names);
    std::fill(names, names + count, 0u);
}
void DeleteFramebuffers(GLuint* names, GLsizei count) {
    glDeleteFramebuffers(count, names);
    std::fill(names, names + count, 0u);
}

// Copies the colour of one framebuffer over another of the same size.
void BlitColor(GLint from, GLint to, int32_t width, int32_t height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(from));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(to));
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
}

// The sampler uniform of a program set to a texture unit.
void SetUnit(GLuint program, const char* name, GLint unit) {
    glUniform1i(glGetUniformLocation(program, name), unit);
}
void SetFloat(GLuint program, const char* name, float value) {
    glUniform1f(glGetUniformLocation(program, name), value);
}

}  // namespace

void SPFX::Initialize() {
    glGenBuffers(1, &quadBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void SPFX::LinkPrograms() {
    linked_ = true;
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, &kVertexShader, 1, "post-effect vertex");
    const char* blurX[3] = {kBlurShaderHead, "#define AXIS 0\n", kBlurShaderBody};
    const char* blurY[3] = {kBlurShaderHead, "#define AXIS 1\n", kBlurShaderBody};
    struct Stage {
        const char* const* sources;
        GLsizei count;
        const char* name;
    };
    const Stage stages[kProgramCount] = {
        {&kAntiAliasShader, 1, "anti-aliasing"}, {&kBrightPassShader, 1, "bright-pass"},
        {blurX, 3, "horizontal blur"},           {blurY, 3, "vertical blur"},
        {&kCompositeShader, 1, "composite"},
    };
    for (int i = 0; i < kProgramCount; ++i) {
        const GLuint fragment =
            CompileShader(GL_FRAGMENT_SHADER, stages[i].sources, stages[i].count, stages[i].name);
        programs_[i] = LinkProgram(vertex, fragment, stages[i].name);
        // Attached shaders live on with their program.
        glDeleteShader(fragment);
    }
    glDeleteShader(vertex);
}

bool SPFX::Begin(CSurface* color) {
    if (!color) return false;
    const auto width = static_cast<int32_t>(std::min<uint32_t>(color->GetWidth(), INT32_MAX));
    const auto height = static_cast<int32_t>(std::min<uint32_t>(color->GetHeight(), INT32_MAX));
    // Switched off, the chain draws nothing and holds no targets: its full-size float
    // colour, depth and quarter targets cost some 28 MiB at 1080p. Targets made while
    // it was on go when it is switched off.
    if (!enabled) {
        Release();
        return false;
    }
    if (!linked_) LinkPrograms();
    if (width != width_ || height != height_) {
        Release();
        Resize(width, height);
    }
    if (width_ <= 0) return false;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

// Draws the quad with the bound program: attributes 0 and 1 from the quad buffer.
void SPFX::DrawQuad() const {
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kQuadStride, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kQuadStride,
                          reinterpret_cast<const void*>(offsetof(QuadVertex, u)));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
}

// One blur direction from a quarter texture into a quarter framebuffer.
void SPFX::BlurPass(Program program, GLuint source, GLuint destination) const {
    const GLuint name = programs_[program];
    glBindFramebuffer(GL_FRAMEBUFFER, destination);
    glUseProgram(name);
    glBindTexture(GL_TEXTURE_2D, source);
    SetUnit(name, "tex", 0);
    glUniform1i(glGetUniformLocation(name, "weight_num"), kBlurWeightCount);
    glUniform1fv(glGetUniformLocation(name, "weight"), 10, kBlurWeights);
    DrawQuad();
}

void SPFX::Apply() {
    if (!enabled || width_ <= 0) return;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glActiveTexture(GL_TEXTURE0);

    // The redirected picture back into the framebuffer Begin found.
    if (antiAlias) {
        const GLuint program = programs_[kProgramAntiAlias];
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer_));
        glUseProgram(program);
        glBindTexture(GL_TEXTURE_2D, colorTexture_);
        SetUnit(program, "tex", 0);
        SetFloat(program, "resolution_x", static_cast<float>(width_));
        SetFloat(program, "resolution_y", static_cast<float>(height_));
        DrawQuad();
    } else {
        BlitColor(static_cast<GLint>(framebuffer_), savedFramebuffer_, width_, height_);
    }
    if (!bloom) return;

    // The copied-back picture is the bloom's source.
    BlitColor(savedFramebuffer_, static_cast<GLint>(framebuffer_), width_, height_);
    glViewport(0, 0, quarterWidth_, quarterHeight_);
    const GLuint bright = programs_[kProgramBrightPass];
    glBindFramebuffer(GL_FRAMEBUFFER, quarterFramebuffer_[0]);
    glUseProgram(bright);
    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    SetUnit(bright, "tex", 0);
    SetFloat(bright, "threshold", std::min(threshold * 1.15f, 1.0f));
    DrawQuad();

    for (int i = 0; i < kBlurIterations; ++i) {
        if (i > 0) glViewport(0, 0, quarterWidth_, quarterHeight_);
        BlurPass(kProgramBlurX, quarterTexture_[0], quarterFramebuffer_[1]);
        BlurPass(kProgramBlurY, quarterTexture_[1], quarterFramebuffer_[0]);
    }

    glViewport(0, 0, width_, height_);
    const GLuint composite = programs_[kProgramComposite];
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer_));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, quarterTexture_[0]);
    glUseProgram(composite);
    SetUnit(composite, "tex0", 0);
    SetUnit(composite, "tex1", 1);
    SetFloat(composite, "exposure", kExposure);
    SetFloat(composite, "luminance", luminance);
    DrawQuad();

    glActiveTexture(GL_TEXTURE0);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

bool SPFX::Resize(int32_t width, int32_t height) {
    Release();
    if (width <= 0 || height <= 0) {
        width_ = height_ = 0;
        return false;
    }
    width_ = width;
    height_ = height;
    // A target narrower than 4 pixels still gets a quarter target of one pixel.
    quarterWidth_ = std::max(width / 4, 1);
    quarterHeight_ = std::max(height / 4, 1);

    GLint boundFramebuffer = 0, boundTexture = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundFramebuffer);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    // Clamped to the edge: the legacy clamp filters the black border colour into the
    // outer texels, which the anti-aliasing pass samples past, darkening the edges.
    colorTexture_ = MakeTexture(GL_RGBA16F, width, height, GL_RGBA, GL_LINEAR, GL_CLAMP_TO_EDGE);
    depthTexture_ = MakeTexture(GL_DEPTH_COMPONENT24, width, height, GL_DEPTH_COMPONENT, GL_NEAREST,
                                GL_CLAMP_TO_EDGE);
    framebuffer_ = MakeFramebuffer(colorTexture_, depthTexture_);
    for (int i = 0; i < 2; ++i) {
        quarterTexture_[i] = MakeTexture(GL_RGBA32F, quarterWidth_, quarterHeight_, GL_RGBA,
                                         GL_LINEAR, GL_CLAMP_TO_EDGE);
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, kQuarterBorder);
        quarterFramebuffer_[i] = MakeFramebuffer(quarterTexture_[i], 0);
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(boundFramebuffer));
    return true;
}

void SPFX::Release() {
    if (width_ <= 0) return;
    DeleteFramebuffers(&framebuffer_, 1);
    DeleteTextures(&colorTexture_, 1);
    DeleteTextures(&depthTexture_, 1);
    DeleteFramebuffers(quarterFramebuffer_, 2);
    DeleteTextures(quarterTexture_, 2);
    width_ = height_ = 0;
}

void SPFX::Finalize() {
    for (GLuint& program : programs_) {
        if (program) glDeleteProgram(program);
        program = 0;
    }
    linked_ = false;
    if (quadBuffer_) glDeleteBuffers(1, &quadBuffer_);
    quadBuffer_ = 0;
    Release();
}

SPFX& SpfxInstance() {
    static SPFX instance;
    return instance;
}

void SpfxInitialize() {
    SpfxInstance().Initialize();
}

void SpfxFinalize() {
    SpfxInstance().Finalize();
}
