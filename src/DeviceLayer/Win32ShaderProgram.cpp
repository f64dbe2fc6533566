/*
 * Turns a shader body held as a resource into a compiled GL shader object for one stage. Load
 * picks the GL type and header from the stage, gets the bytes through one process-wide loader
 * callback, and compiles version line, header and body as a single source. The callback must
 * therefore be installed, and a GL context be current, before Load is called. Shader sets later
 * attach the resulting GL name to a program, and read the source back to strip the same version
 * line and header from it.
 */
#include "DeviceLayer/Win32ShaderProgram.h"

#include <cstdlib>
#include <cstring>

#include "DeviceLayer/GraphicsName.h"
#include "platform/base/DebugPrint.h"

// GLSL wants the version directive ahead of all other code and alone on its line, hence the line
// break here.
const char* const kShaderVersionLine = "#version 330\n";

// AddDeclaredUniforms in the shader set scans this text for "uniform ", a type, one space and a
// name, so each uniform needs its own declaration in that form. Since the text ends without a line
// break, a body cannot open with a preprocessor directive.
const char* const kVertexShaderHeader =
    "in vec3 vinPosition;in vec4 vinColor;in vec2 vinTexCoord;in vec4 vinNormal;in vec4 vinTangent;"
    "in vec4 vinBlendWeight;in vec4 vinBlendIndices;in mat4 InstanceMatrix;"
    "uniform vec4 GlobalAmbientColor;uniform vec3 LightColor;uniform vec4 modColor;uniform vec2 ParamUVAdd0;"
    "uniform vec2 ParamUVAdd1;uniform float ParamLayerT;uniform vec4 ParamColorAll;uniform vec3 LightDirection;"
    "uniform vec3 LightPosition;uniform vec4 EyeDirection;uniform vec4 EyePosition;"
    "uniform mat4 LightViewProjection;uniform mat4 ModelViewProjectionInv;uniform mat4 ModelViewProjection;"
    "uniform mat4 ViewProjection;uniform mat4 ModelViewInv;uniform mat4 Projection;uniform mat4 ModelView;"
    "uniform mat4 ModelInv;uniform mat4 Model;uniform mat4 WorldInv;uniform mat4 World;uniform mat4 View;"
    "uniform vec4 edgeParameter;uniform vec2 uvOffset;uniform vec2 pixelSize;uniform mat4 JointMatrix[130];"
    "out vec4 voutColor;out vec2 voutTexCoord;out vec3 voutNormal;out vec3 voutTangent;out vec3 voutBinormal;"
    "out vec4 voutPosition;out vec4 voutShadowTexCoord;out vec4 voutEyePosition;out vec4 voutDispEyePosition;"
    "out vec4 voutDepth;";

// The inputs must match the vertex header's outputs in name and type, and uniforms found in both
// headers must agree in type, or the pair does not link. The set binds fragColor to output 0 by
// name.
const char* const kFragmentShaderHeader =
    "in vec4 voutColor;in vec2 voutTexCoord;in vec3 voutNormal;in vec3 voutTangent;in vec3 voutBinormal;"
    "in vec4 voutPosition;in vec4 voutShadowTexCoord;in vec4 voutEyePosition;in vec4 voutDispEyePosition;"
    "in vec4 voutDepth;out vec4 fragColor;"
    "uniform vec4 GlobalAmbientColor;uniform vec3 LightColor;uniform vec4 modColor;uniform vec2 ParamUVAdd0;"
    "uniform vec2 ParamUVAdd1;uniform float ParamLayerT;uniform vec4 ParamColorAll;uniform vec3 LightDirection;"
    "uniform vec3 LightPosition;uniform vec4 EyeDirection;uniform vec4 EyePosition;"
    "uniform sampler2D AlbedoTexture;uniform sampler2D AlbedoTexture1;uniform sampler2D AlbedoTexture2;"
    "uniform sampler2D NormalTexture;uniform sampler2D NormalTexture1;uniform sampler2D SpecularTexture;"
    "uniform sampler2D SpecularTexture1;uniform sampler2D EmissionTexture;uniform sampler2D EmissionTexture1;"
    "uniform sampler2D ShadowMap0;uniform sampler2D ShadowMap1;uniform sampler2D ShadowMap2;"
    "uniform sampler2D ShadowMap;uniform sampler2D AlbedoTextureAlpha;uniform sampler2D AlbedoTextureAlpha1;"
    "uniform sampler2D RainbowTexture;";

namespace {

LoadShaderCallback gLoadShader = nullptr;

// Prints the shader's info log (for successful compiles too) when it has one.
void PrintCompileLog(GLuint shader, const char* name) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    DebugPrint("bufSize == %d\n", length);
    // GL counts the terminator in this length, so 1 means an empty log.
    if (length <= 1) return;
    char* log = static_cast<char*>(std::malloc(static_cast<size_t>(length)));
    if (!log) {
        DebugPrint("Could not allocate InfoLog buffer.\n");
        return;
    }
    glGetShaderInfoLog(shader, length, nullptr, log);
    log[length - 1] = '\0';
    DebugPrint("Shader Now Load : %s\n", name);
    DebugPrint("InfoLog:\n%s\n\n", log);
    std::free(log);
}

}  // namespace

void ShaderProgramSetLoadCallback(LoadShaderCallback callback) {
    gLoadShader = callback;
}

LoadShaderCallback ShaderProgramGetLoadCallback() {
    return gLoadShader;
}

// Returns true only after a successful compile; until then the name and the reference count keep
// their earlier values.
bool IWin32ShaderProgram::Load(const char* name, const uint32_t* resourceId) {
    const char* shownName = name ? name : "";
    DebugPrint("\nShader Load Start:[%s]\n", shownName);

    GLenum type;
    const char* header;
    if (stage_ == kShaderStageVertex) {
        DebugPrint("\tShaderType is VERTEX\n");
        type = GL_VERTEX_SHADER;
        header = kVertexShaderHeader;
    } else if (stage_ == kShaderStageFragment) {
        DebugPrint("\tShaderType is FRAGMENT\n");
        type = GL_FRAGMENT_SHADER;
        header = kFragmentShaderHeader;
    } else {
        // This return comes before ReleaseShader, so a shader already held stays in place.
        DebugPrint("\tShaderType is neither VERTEX nor FRAGMENT\n");
        return false;
    }

    // A shader left by an earlier failed load is replaced, not leaked.
    ReleaseShader();
    shader_ = glCreateShader(type);
    if (shader_ == 0) {
        DebugPrint("ERROR : tShader != NULL\n");
        return false;
    }
    // From here a failure before compiling keeps the shader; ReleaseShader deletes it.
    if (!resourceId) {
        DebugPrint("ERROR : shaderbin != NULL\n");
        return false;
    }
    if (!gLoadShader) {
        DebugPrint("ERROR : fnLoadShaderCallback_ != NULL\n");
        return false;
    }

    const void* code = nullptr;
    uint32_t size = 0;
    const int32_t result = gLoadShader(*resourceId, &code, &size);
    if (result < 0 || !code || size == 0) {
        DebugPrint("ERROR : result == 0 or pShaderCode == NULL or unShaderSize == 0\n");
        return false;
    }

    // The resource is not terminated: copy it into a buffer of size + 1.
    char* body = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
    if (!body) return false;
    std::memcpy(body, code, size);
    body[size] = '\0';
    const char* sources[3] = {kShaderVersionLine, header, body};
    // With no length array GL reads each string up to its zero byte, which is why the body needs a
    // terminator: 400 bytes of resource take a 401-byte buffer with the zero at index 400. GL
    // copies the text, so the buffer can be freed at once.
    glShaderSource(shader_, 3, sources, nullptr);
    std::free(body);

    glCompileShader(shader_);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader_, GL_COMPILE_STATUS, &compiled);
    // The log is read before the failure branch, because deleting the shader would take its log
    // along.
    PrintCompileLog(shader_, shownName);
    if (compiled == GL_FALSE) {
        DebugPrint("compile ERROR\n");
        glDeleteShader(shader_);
        shader_ = 0;
        return false;
    }

    CopyGraphicsName(name_, name);
    // Loading does not count as a use, and references added before Load are wiped here.
    references_ = 0;
    DebugPrint("Shader Load Complete : [%s]\n\n", name_);
    return true;
}

// Calling this again does nothing, as the name is zeroed. GL keeps a deleted shader while a
// program has it attached, so linked sets go on working, but a set still waiting to link reads the
// name from this object and needs it alive until then.
bool IWin32ShaderProgram::ReleaseShader() {
    if (shader_ != 0) {
        glDeleteShader(shader_);
        shader_ = 0;
    }
    return true;
}
