#include "DeviceLayer/Win32ShaderSet.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DeviceLayer/GraphicsName.h"
#include "DeviceLayer/ShaderObjects.h"
#include "DeviceLayer/Surface.h"
#include "DeviceLayer/Texture.h"
#include "DeviceLayer/Win32ShaderProgram.h"
#include "DeviceLayer/Win32Texture.h"
#include "platform/base/DebugPrint.h"

const ShaderSemantic ShaderSemanticTable[] = {
    {"Constant", 0},
    {"Depth", 2},
    {"GlobalAmbientColor", 17},
    {"LightColor", 6},
    {"Color", 1},
    {"TextureCube", 5},
    {"Texture3D", 4},
    {"Texture", 3},
    {"LightAttenuation", 7},
    {"LightInnerConeAngle", 8},
    {"LightOuterConeAngle", 9},
    {"LightSpotAngle", 10},
    {"LightDirectionWS", 13},
    {"LightPositionWS", 14},
    {"LightDirectionVS", 15},
    {"LightPositionVS", 16},
    {"LightDirection", 11},
    {"LightPosition", 12},
    {"LightViewProjection", 37},
    {"ShadowTransform0", 18},
    {"ShadowTransform", 18},
    {"ShadowMap0", 19},
    {"ShadowMap1", 20},
    {"ShadowMap2", 21},
    {"ShadowMap", 19},
    {"EyeDirectionOS", 24},
    {"EyePositionOS", 25},
    {"EyeDirectionVS", 26},
    {"EyePositionVS", 27},
    {"EyeDirection", 22},
    {"EyePosition", 23},
    {"ModelViewProjectionInv", 36},
    {"ModelViewProjection", 35},
    {"ViewProjection", 34},
    {"ModelViewInv", 32},
    {"Projection", 33},
    {"ModelView", 31},
    {"ModelInv", 29},
    {"Model", 28},
    {"WorldInv", 29},
    {"World", 28},
    {"View", 30},
    {"InstanceMatrix", 49},
    {"CameraFarMinusNearInv", 42},
    {"CameraFarMinusNear", 41},
    {"CameraNearFar", 40},
    {"CameraNear", 38},
    {"CameraFar", 39},
    {"ScreenHeightInv", 46},
    {"ScreenWidthInv", 45},
    {"ScreenHeight", 44},
    {"ScreenWidth", 43},
    {"JointTransforms", 48},
    {"JointMatrix", 48},
    {"JointMatrices", 48},
    {"JointCount", 47},
    {"unknown", 50},
};
const size_t ShaderSemanticTableSize = sizeof(ShaderSemanticTable) / sizeof(ShaderSemanticTable[0]);
static_assert(sizeof(ShaderSemanticTable) / sizeof(ShaderSemanticTable[0]) == 57);

const ShaderSemantic* FindShaderSemantic(const char* uniformName) {
    for (const ShaderSemantic& entry : ShaderSemanticTable) {
        if (std::strstr(uniformName, entry.name)) return &entry;
    }
    return &ShaderSemanticTable[ShaderSemanticTableSize - 1];
}

namespace {

// The kind under which a sampler's texture unit is remembered among the uploads.
constexpr uint32_t kUploadedUnit = 0x100;

// The floats an upload of the parameter type reads; 0 for the types not uploaded.
size_t UploadWords(uint32_t type) {
    switch (type) {
        case kParameterFloat1: return 1;
        case kParameterFloat2: return 2;
        case kParameterFloat3: return 3;
        case kParameterFloat4: return 4;
        case kParameterMatrix3: return 9;
        case kParameterMatrix4: return 16;
        default: return 0;
    }
}

// Attribute names as the linker reports them, in search order.
struct AttributeName {
    const char* name;
    uint32_t index;
};
constexpr AttributeName kAttributeNames[] = {
    {"vinPosition", kAttributePosition},   {"vinBlendWeight", kAttributeBlendWeight},
    {"vinNormal", kAttributeNormal},       {"vinColor", kAttributeColor},
    {"vinBlendIndices", kAttributeBlendIndices}, {"vinTexCoord", kAttributeTexCoord0},
    {"vinTangent", kAttributeTangent},     {"vinBinormal", kAttributeBinormal},
    {"InstanceMatrix[0]", kAttributeInstanceMatrix}, {"InstanceMatrix", kAttributeInstanceMatrix},
};

constexpr size_t kUniformNameBuffer = 260;

// The location of a declaration element left out at the link: above every attribute,
// so no stream feeds it.
constexpr uint16_t kDroppedLocation = 0xFFFF;

// The attribute name bound to a location, for a report ("" when none is).
const char* AttributeNameAt(uint32_t location) {
    for (const AttributeName& entry : kAttributeNames) {
        if (std::strchr(entry.name, '[') != nullptr) continue;
        const uint32_t columns = entry.index == kAttributeInstanceMatrix ? 4 : 1;
        if (location >= entry.index && location < entry.index + columns) return entry.name;
    }
    return "";
}

// Every attribute name is bound to its index before a link, so that its location is
// known before the link and is the same whichever driver links.
void BindAttributeLocations(GLuint program) {
    for (const AttributeName& entry : kAttributeNames)
        if (std::strchr(entry.name, '[') == nullptr)
            glBindAttribLocation(program, entry.index, entry.name);
}

// How often the text names the identifier as a whole word.
size_t CountIdentifier(const char* text, const char* identifier) {
    const auto part = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    const size_t length = std::strlen(identifier);
    size_t count = 0;
    for (const char* at = std::strstr(text, identifier); at; at = std::strstr(at + 1, identifier)) {
        if ((at == text || !part(at[-1])) && !part(at[length])) ++count;
    }
    return count;
}

bool NamesIdentifier(const char* text, const char* identifier) {
    return CountIdentifier(text, identifier) != 0;
}

// The body of a compiled shader of this system: its source after the version line and
// the stage's common header (empty when the source is not of that form).
std::string ShaderBody(GLuint shader, const char* header) {
    GLint length = 0;
    glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
    if (length <= 1) return {};
    std::vector<char> source(static_cast<size_t>(length));
    glGetShaderSource(shader, length, nullptr, source.data());
    source.back() = '\0';
    const std::string text(source.data());
    const std::string prologue = std::string(kShaderVersionLine) + header;
    return text.compare(0, prologue.size(), prologue) == 0 ? text.substr(prologue.size()) : std::string{};
}

// The uniforms a header or a body declares, by name; each declaration is counted.
void AddDeclaredUniforms(const char* text, std::vector<std::pair<std::string, size_t>>* names) {
    static constexpr char kKeyword[] = "uniform ";
    for (const char* at = std::strstr(text, kKeyword); at; at = std::strstr(at + 1, kKeyword)) {
        const char* type = at + sizeof kKeyword - 1;
        const char* name = std::strchr(type, ' ');
        if (!name) break;
        ++name;
        const size_t length = std::strcspn(name, "[; ");
        std::string uniform(name, length);
        auto known = names->begin();
        while (known != names->end() && known->first != uniform) ++known;
        if (known == names->end()) {
            names->emplace_back(std::move(uniform), 1);
        } else {
            ++known->second;
        }
    }
}

// The compiled shader is one of the stage's (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER).
bool IsShaderOfStage(const CShaderProgram* program, GLenum stage) {
    const GLuint shader = program->GetGlShader();
    if (shader == 0 || !glIsShader(shader)) return false;
    GLint type = 0;
    glGetShaderiv(shader, GL_SHADER_TYPE, &type);
    return static_cast<GLenum>(type) == stage;
}

GLenum ElementGlType(uint32_t code, bool& normalized) {
    normalized = false;
    switch (code & 0xFF) {
        case kElementByte: return GL_BYTE;
        case kElementUnsignedByte: return GL_UNSIGNED_BYTE;
        case kElementByteNormalized: normalized = true; return GL_BYTE;
        case kElementUnsignedByteNormalized: normalized = true; return GL_UNSIGNED_BYTE;
        case kElementShort: return GL_SHORT;
        case kElementUnsignedShort: return GL_UNSIGNED_SHORT;
        case kElementShortNormalized: normalized = true; return GL_SHORT;
        case kElementUnsignedShortNormalized: normalized = true; return GL_UNSIGNED_SHORT;
        case kElementHalfFloat: return GL_HALF_FLOAT;
        default: return GL_FLOAT;
    }
}

GLenum BlendEquation(uint16_t code) {
    switch (code) {
        case 2: return GL_FUNC_ADD;
        case 3: return GL_FUNC_SUBTRACT;
        case 4: return GL_FUNC_REVERSE_SUBTRACT;
        default: return 0;  // no blending
    }
}

GLenum BlendFactor(uint16_t code) {
    static constexpr GLenum kFactors[] = {
        GL_ZERO,          GL_ONE,       GL_SRC_COLOR,           GL_ONE_MINUS_SRC_COLOR,
        GL_SRC_ALPHA,     GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
        GL_DST_ALPHA,     GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_DST_ALPHA,
    };
    return code < sizeof(kFactors) / sizeof(kFactors[0]) ? kFactors[code] : GLenum{GL_ZERO};
}

bool IsTextureSemantic(uint32_t id) {
    return id == kSemanticTexture || id == kSemanticTexture3D || id == kSemanticTextureCube ||
           id == kSemanticShadowMap;
}

bool IsSamplerType(GLenum type) {
    return type == GL_SAMPLER_1D || type == GL_SAMPLER_2D || type == GL_SAMPLER_3D || type == GL_SAMPLER_CUBE ||
           type == GL_SAMPLER_1D_SHADOW || type == GL_SAMPLER_2D_SHADOW;
}

// Prints the program's link log when it has one.
void PrintLinkLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return;
    char* log = static_cast<char*>(std::malloc(static_cast<size_t>(length)));
    if (!log) {
        DebugPrint("Could not allocate InfoLog buffer.\n");
        return;
    }
    glGetProgramInfoLog(program, length, nullptr, log);
    log[length - 1] = '\0';
    DebugPrint("InfoLog:\n%s\n\n", log);
    std::free(log);
}

// Sets of the same two programs differ only in the blend they set, so they share one
// linked program: a link costs the driver about a megabyte (the linked program and the
// code made for it as it draws), and the primitive sets alone are four blends of each
// pair. While its program lives, the shaders stay attached, so their names are not
// given to other shaders and name the pair safely.
struct SharedProgram {
    GLuint vertex, fragment, program;
    uint32_t sets;
    const IWin32ShaderSet* uploader;  // the set whose uploads the program holds last
};
std::vector<SharedProgram> gSharedPrograms;

SharedProgram* FindShared(GLuint program) {
    for (SharedProgram& entry : gSharedPrograms)
        if (entry.program == program) return &entry;
    return nullptr;
}

SharedProgram* FindShared(GLuint vertex, GLuint fragment) {
    for (SharedProgram& entry : gSharedPrograms)
        if (entry.vertex == vertex && entry.fragment == fragment) return &entry;
    return nullptr;
}

// Links the pair, or takes the program a set of the same pair linked; 0 on failure.
GLuint TakeProgram(GLuint vertex, GLuint fragment) {
    if (SharedProgram* shared = FindShared(vertex, fragment)) {
        ++shared->sets;
        return shared->program;
    }
    const GLuint program = glCreateProgram();
    if (program == 0) return 0;
    glBindFragDataLocation(program, 0, "fragColor");
    BindAttributeLocations(program);
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    PrintLinkLog(program);
    if (linked == GL_FALSE) {
        glDeleteProgram(program);
        return 0;
    }
    gSharedPrograms.push_back({vertex, fragment, program, 1, nullptr});
    return program;
}

// The set lets go of the program, which is deleted once no set uses it.
void DropProgram(GLuint program, const IWin32ShaderSet* set) {
    SharedProgram* shared = FindShared(program);
    if (shared && shared->uploader == set) shared->uploader = nullptr;
    if (shared && --shared->sets > 0) return;
    if (shared) gSharedPrograms.erase(gSharedPrograms.begin() + (shared - gSharedPrograms.data()));
    glDeleteProgram(program);
}

}  // namespace

IWin32ShaderSet::IWin32ShaderSet() {
    for (int32_t& entry : enabledAttributes_) entry = -1;
    for (int32_t& entry : boundUnits_) entry = -1;
    for (int32_t& entry : attributeLocations_) entry = -1;
}

void IWin32ShaderSet::ClearVertexElements() {
    elementCount_ = 0;
    std::memset(elements_, 0, sizeof(elements_));
}

void IWin32ShaderSet::ClearVertexStreams() {
    streamCount_ = 0;
    std::memset(streams_, 0, sizeof(streams_));
}

bool IWin32ShaderSet::LinkPrograms(const char* name, uint32_t id, CShaderProgram* vertex, CShaderProgram* fragment,
                                   const ShaderSetBlendDesc* blend) {
    if (!vertex || !fragment) return false;
    // What can be known without the link is checked now: two compiled shaders, each of
    // its stage.
    if (!IsShaderOfStage(vertex, GL_VERTEX_SHADER) || !IsShaderOfStage(fragment, GL_FRAGMENT_SHADER)) return false;
    // A set linked before is released first, so nothing of it leaks.
    if (program_ || link_ != LinkState::kNone) ReleaseProgram();
    vertex_ = vertex;
    fragment_ = fragment;
    ClearVertexElements();
    ClearVertexStreams();

    ForgetProgramState();
    const std::string vertexBody = ShaderBody(vertex->GetGlShader(), kVertexShaderHeader);
    PredictAttributes(vertexBody);
    ReserveParameters(vertexBody);
    link_ = LinkState::kPending;

    const ShaderSetBlendDesc none{};
    const ShaderSetBlendDesc& b = blend ? *blend : none;
    colorEquation_ = BlendEquation(b.colorEquation);
    srcColorFactor_ = BlendFactor(b.srcColorFactor);
    dstColorFactor_ = BlendFactor(b.dstColorFactor);
    alphaTestMode_ = 0;

    CopyGraphicsName(name_, name);
    id_ = id;
    return true;
}

bool IWin32ShaderSet::Link() {
    if (link_ == LinkState::kLinked) return true;
    if (link_ != LinkState::kPending) return false;
    program_ = TakeProgram(vertex_->GetGlShader(), fragment_->GetGlShader());
    if (program_ != 0) {
        DiscoverAttributes();
        DiscoverUniforms();
        link_ = LinkState::kLinked;
        return true;
    }
    DebugPrint("shader set %s: %s and %s do not link; the set draws nothing\n", name_, vertex_->GetName(),
               fragment_->GetName());
    DestroyParameters(spare_);
    link_ = LinkState::kFailed;
    return false;
}

// The locations the bound names get, for the attributes the vertex body names: the
// linker keeps those (the bodies read what they name), and the link checks it.
void IWin32ShaderSet::PredictAttributes(const std::string& vertexBody) {
    for (int32_t& entry : attributeLocations_) entry = -1;
    // The common header declares every attribute: only the body tells which are read.
    const char* body = vertexBody.c_str();
    for (const AttributeName& entry : kAttributeNames) {
        if (std::strchr(entry.name, '[') != nullptr || !NamesIdentifier(body, entry.name)) continue;
        const uint32_t columns = entry.index == kAttributeInstanceMatrix ? 4 : 1;
        for (uint32_t column = 0; column < columns && entry.index + column < kAttributeCount; ++column)
            attributeLocations_[entry.index + column] = static_cast<int32_t>(entry.index + column);
    }
}

// One parameter record for each uniform the two bodies name, made now, when a set
// linked at once would make its records, so that the game's heap holds the same
// whenever the set links; the link fills them in (and makes or frees any the count
// missed).
void IWin32ShaderSet::ReserveParameters(const std::string& vertexBody) {
    const std::string fragmentBody = ShaderBody(fragment_->GetGlShader(), kFragmentShaderHeader);
    // A uniform counts when the bodies name it beyond their own declarations of it.
    std::vector<std::pair<std::string, size_t>> declared, inBodies;
    AddDeclaredUniforms(kVertexShaderHeader, &declared);
    AddDeclaredUniforms(kFragmentShaderHeader, &declared);
    AddDeclaredUniforms(vertexBody.c_str(), &inBodies);
    AddDeclaredUniforms(fragmentBody.c_str(), &inBodies);
    for (const auto& entry : inBodies)
        if (std::none_of(declared.begin(), declared.end(), [&](const auto& d) { return d.first == entry.first; }))
            declared.emplace_back(entry.first, 0);
    for (const auto& entry : declared) {
        size_t declarations = 0;
        for (const auto& body : inBodies)
            if (body.first == entry.first) declarations = body.second;
        const size_t named =
            CountIdentifier(vertexBody.c_str(), entry.first.c_str()) + CountIdentifier(fragmentBody.c_str(), entry.first.c_str());
        if (named <= declarations) continue;
        if (CShaderParameter* record = CShaderParameter::Create()) spare_.Append(record);
    }
}

// Locations of the active attributes by the name table; a mat4 fills four indices.
// An element of the vertex declaration that feeds a location no active attribute has
// is left out, so that the set still draws what the program reads.
void IWin32ShaderSet::DiscoverAttributes() {
    for (int32_t& entry : attributeLocations_) entry = -1;
    GLint count = 0, longest = 0;
    glGetProgramiv(program_, GL_ACTIVE_ATTRIBUTES, &count);
    glGetProgramiv(program_, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &longest);
    char* name = longest > 0 ? static_cast<char*>(std::malloc(static_cast<size_t>(longest) + 1)) : nullptr;
    if (!name) count = 0;
    for (GLint i = 0; i < count; ++i) {
        GLint size = 0;
        GLenum type = 0;
        name[0] = '\0';
        glGetActiveAttrib(program_, static_cast<GLuint>(i), longest + 1, nullptr, &size, &type, name);
        for (const AttributeName& entry : kAttributeNames) {
            if (std::strcmp(entry.name, name) != 0) continue;
            const GLint location = glGetAttribLocation(program_, name);
            if (entry.index < kAttributeCount) {
                attributeLocations_[entry.index] = location;
                if (type == GL_FLOAT_MAT4 && entry.index + 3 < kAttributeCount) {
                    for (uint32_t column = 1; column <= 3; ++column) {
                        attributeLocations_[entry.index + column] = location + static_cast<GLint>(column);
                    }
                }
            }
            break;
        }
    }
    std::free(name);
    for (uint16_t i = 0; i < elementCount_; ++i) {
        VertexElement& element = elements_[i];
        if (element.location == kDroppedLocation) continue;
        bool active = false;
        for (const int32_t location : attributeLocations_) active = active || location == element.location;
        if (active) continue;
        std::fprintf(stderr,
                     "shader set %s: the linker left out attribute %u (%s) of %s, which its vertex "
                     "declaration feeds; that element is left out\n",
                     name_, static_cast<unsigned>(element.location), AttributeNameAt(element.location),
                     vertex_->GetName());
        element.location = kDroppedLocation;
    }
}

// A record per active uniform, with its semantic; samplers and texture semantics
// get the next texture unit in the linker's order.
void IWin32ShaderSet::DiscoverUniforms() {
    GLint count = 0;
    glGetProgramiv(program_, GL_ACTIVE_UNIFORMS, &count);
    GLint nextUnit = 0;
    for (GLint i = 0; i < count; ++i) {
        char name[kUniformNameBuffer] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program_, static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type, name);
        name[sizeof(name) - 1] = '\0';
        CShaderParameter* record = spare_.First();
        if (record) {
            record->Unlink();
        } else {
            record = CShaderParameter::Create();
        }
        if (!record) continue;
        IWin32ShaderParameter* native = record->GetNative();
        native->program = program_;
        native->type = type;
        native->arraySize = size;
        native->location = glGetUniformLocation(program_, name);
        record->entry = FindShaderSemantic(name);
        if (IsTextureSemantic(record->entry->id) || IsSamplerType(type)) {
            native->unit = nextUnit++;
            samplers_.Append(record);
        } else {
            uniforms_.Append(record);
        }
    }
    DestroyParameters(spare_);
}

bool IWin32ShaderSet::AddVertexElement(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components,
                                       int32_t location) {
    if (elementCount_ >= kMaxElements) return false;
    bool normalized = false;
    VertexElement& element = elements_[elementCount_++];
    element.stream = stream;
    element.offset = offset;
    element.glType = static_cast<uint16_t>(ElementGlType(type, normalized));
    element.components = components;
    element.location = static_cast<uint16_t>(location);
    element.normalized = normalized ? 1 : 0;
    return true;
}

bool IWin32ShaderSet::BindAttribute(uint32_t index, uint16_t stream, uint16_t offset, uint32_t type,
                                    uint8_t components) {
    const int32_t location = GetAttributeLocation(index);
    if (location < 0) return false;
    return AddVertexElement(stream, offset, type, components, location);
}

bool IWin32ShaderSet::BindTexCoord(uint32_t set, uint16_t stream, uint16_t offset, uint32_t type,
                                   uint8_t components) {
    if (set >= kAttributeCount - kAttributeTexCoord0) return false;
    return BindAttribute(kAttributeTexCoord0 + set, stream, offset, type, components);
}

// Four float columns of a matrix at offsets 0, 16, 32 and 48; stops at the first
// column that fails.
bool IWin32ShaderSet::BindColumns(uint32_t first, uint16_t stream, uint16_t offset) {
    for (uint32_t column = 0; column < 4; ++column) {
        const uint16_t at = static_cast<uint16_t>(offset + column * 16);
        if (!BindAttribute(first + column, stream, at, kElementFloat, 4)) return false;
    }
    return true;
}

bool IWin32ShaderSet::AddVertexStream(uint16_t stride, uint16_t kind, uint32_t) {
    if (streamCount_ >= kMaxStreams) return false;
    streams_[streamCount_++] = {stride, kind};
    return true;
}

bool IWin32ShaderSet::CommitVertexDeclaration() {
    if (elementCount_ == 0 || streamCount_ == 0 || !vertex_ || !fragment_) return false;
    // Only the model programs ("ism...") drop fully transparent fragments.
    const char* vertexName = vertex_->GetName();
    if (std::strstr(vertexName, "clear")) {
        alphaTestMode_ = 1;
    } else if (std::strstr(vertexName, "ism")) {
        alphaTestMode_ = 0;
    } else {
        alphaTestMode_ = 1;
    }
    ready_ = 1;
    return true;
}

bool IWin32ShaderSet::HasInstanceMatrix() const {
    return vertex_ && attributeLocations_[kAttributeInstanceMatrix + 3] >= 0;
}

bool IWin32ShaderSet::Begin(uint32_t) {
    if (!vertex_ || !vertex_->IsValid() || !Linked()) return false;
    if (!fragment_) {
        UndoDrawState();
        return false;
    }
    if (!fragment_->IsValid()) return false;
    glUseProgram(program_);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(alphaTestMode_ == 1 ? GL_GEQUAL : GL_GREATER, 0.0f);
    if (colorEquation_ != 0) {
        glEnable(GL_BLEND);
        glBlendFunc(srcColorFactor_, dstColorFactor_);
        glBlendEquation(colorEquation_);
    } else {
        glDisable(GL_BLEND);
        glBlendFunc(GL_ZERO, GL_ZERO);
        glBlendEquation(GL_FUNC_ADD);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    return true;
}

// Unbinds the recorded texture units and turns the alpha test and blending off.
void IWin32ShaderSet::UndoDrawState() {
    for (int32_t& unit : boundUnits_) {
        if (unit < 0) continue;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindSampler(static_cast<GLuint>(unit), 0);
        unit = -1;
    }
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ZERO);
    glBlendEquation(GL_FUNC_ADD);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void IWin32ShaderSet::End() {
    for (int32_t& location : enabledAttributes_) {
        if (location >= 0 && location < static_cast<int32_t>(kAttributeCount)) {
            glDisableVertexAttribArray(static_cast<GLuint>(location));
            glVertexAttribDivisor(static_cast<GLuint>(location), 0);
        }
        location = -1;
    }
    UndoDrawState();
    glUseProgram(0);
}

void IWin32ShaderSet::SetVertexStream(uint32_t stream, const void* data) {
    if (stream >= elementCount_ || stream >= streamCount_) return;
    const VertexStream& source = streams_[stream];
    const bool instanced =
        (source.kind == kStreamInstanced || source.kind == kStreamInstancedAlt) && HasInstanceMatrix();
    // Streams are client memory, never a bound buffer's offsets.
    if (data) glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (uint16_t i = 0; i < elementCount_; ++i) {
        const VertexElement& element = elements_[i];
        if (element.stream != stream || element.location >= kAttributeCount) continue;
        const GLuint location = element.location;
        if (data) {
            glEnableVertexAttribArray(location);
            if (instanced) glVertexAttribDivisor(location, 1);
            glVertexAttribPointer(location, element.components, element.glType,
                                  element.normalized ? GL_TRUE : GL_FALSE, source.stride,
                                  static_cast<const uint8_t*>(data) + element.offset);
            for (int32_t& entry : enabledAttributes_) {
                if (entry < 0) {
                    entry = static_cast<int32_t>(location);
                    break;
                }
            }
        } else {
            glDisableVertexAttribArray(location);
            glVertexAttribDivisor(location, 0);
            for (int32_t& entry : enabledAttributes_) {
                if (entry == static_cast<int32_t>(location)) entry = -1;
            }
        }
    }
}

// The first record of the semantic whose location is the name's (any, for a null name).
GLint IWin32ShaderSet::UniformLocation(const char* name) const {
    const size_t length = std::strlen(name);
    if (length >= sizeof named_[0].name) return glGetUniformLocation(program_, name);
    for (const NamedLocation& entry : named_)
        if (std::strcmp(entry.name, name) == 0) return entry.location;
    NamedLocation& entry = named_[nextNamed_];
    nextNamed_ = (nextNamed_ + 1) % kNamedLocations;
    std::memcpy(entry.name, name, length + 1);
    entry.location = glGetUniformLocation(program_, name);
    return entry.location;
}

void IWin32ShaderSet::ClaimUploads() {
    SharedProgram* shared = FindShared(program_);
    if (!shared || shared->uploader == this) return;
    for (UploadedValue& entry : uploaded_) entry = UploadedValue{};
    nextUploaded_ = 0;
    shared->uploader = this;
}

bool IWin32ShaderSet::Uploaded(GLint location, uint32_t kind, const void* value, size_t bytes) {
    ClaimUploads();
    if (bytes > sizeof uploaded_[0].words) return false;
    UploadedValue* slot = nullptr;
    for (UploadedValue& entry : uploaded_) {
        if (entry.location != location) continue;
        if (entry.kind == kind && entry.bytes == bytes && std::memcmp(entry.words, value, bytes) == 0) return true;
        slot = &entry;
        break;
    }
    if (!slot) {
        slot = &uploaded_[nextUploaded_];
        nextUploaded_ = (nextUploaded_ + 1) % kUploadedValues;
    }
    slot->location = location;
    slot->kind = kind;
    slot->bytes = static_cast<uint32_t>(bytes);
    std::memcpy(slot->words, value, bytes);
    return false;
}

void IWin32ShaderSet::ForgetUploads(GLint first, GLint count) {
    for (UploadedValue& entry : uploaded_)
        if (entry.location >= first && entry.location - first < count) entry = UploadedValue{};
}

void IWin32ShaderSet::ForgetProgramState() {
    for (UploadedValue& entry : uploaded_) entry = UploadedValue{};
    for (NamedLocation& entry : named_) entry = NamedLocation{};
    nextUploaded_ = nextNamed_ = 0;
}

CShaderParameter* IWin32ShaderSet::FindParameter(const LinkedList<CShaderParameter>& list, uint32_t semantic,
                                                 const char* name) const {
    if (!Linked()) return nullptr;
    const GLint location = name ? UniformLocation(name) : -1;
    if (name && location < 0) return nullptr;
    return list.FindFirst([&](CShaderParameter* record) {
        if (!record->entry || record->entry->id != semantic) return false;
        return !name || location == record->GetNative()->location;
    });
}

void IWin32ShaderSet::SetParameter(uint32_t semantic, const char* name, uint32_t type, uint32_t,
                                   const float* data) {
    CShaderParameter* record = FindParameter(uniforms_, semantic, name);
    if (!record || !data) return;
    const GLint location = record->GetNative()->location;
    if (location < 0) return;
    const size_t words = UploadWords(type);
    if (words != 0 && Uploaded(location, type, data, words * sizeof(float))) return;
    switch (type) {
        case kParameterFloat1: glUniform1f(location, data[0]); break;
        case kParameterFloat2: glUniform2f(location, data[0], data[1]); break;
        case kParameterFloat3: glUniform3f(location, data[0], data[1], data[2]); break;
        case kParameterFloat4: glUniform4f(location, data[0], data[1], data[2], data[3]); break;
        // Matrices are kept for column vectors; the bodies multiply row vectors.
        case kParameterMatrix3: glUniformMatrix3fv(location, 1, GL_TRUE, data); break;
        case kParameterMatrix4: glUniformMatrix4fv(location, 1, GL_TRUE, data); break;
        default: break;
    }
}

void IWin32ShaderSet::SetParameterArray(uint32_t semantic, const char* name, uint32_t count, const float* data) {
    CShaderParameter* record = FindParameter(uniforms_, semantic, name);
    if (!record || !data) return;
    const IWin32ShaderParameter* native = record->GetNative();
    if (native->location < 0 || native->arraySize <= 0) return;
    // No more than the caller holds, nor than the uniform declares.
    const uint32_t matrices = count < static_cast<uint32_t>(native->arraySize) ? count
                                                                               : static_cast<uint32_t>(native->arraySize);
    if (matrices == 0) return;
    ClaimUploads();
    ForgetUploads(native->location, static_cast<GLint>(matrices));
    glUniformMatrix4fv(native->location, static_cast<GLsizei>(matrices), GL_TRUE, data);
}

void IWin32ShaderSet::SetTexture(uint32_t semantic, const char* name, CTexture* texture, uint32_t layer) {
    if (!fragment_ || !texture) return;
    BindTextureLayer(FindParameter(samplers_, semantic, name), texture, layer);
}

void IWin32ShaderSet::SetTextureUnit(int32_t unit, CTexture* texture, uint32_t layer) {
    if (!fragment_ || !texture || !texture->GetLayerSurface(layer)) return;
    CShaderParameter* record =
        unit < 0 || !Linked()
            ? nullptr
            : samplers_.FindFirst([unit](CShaderParameter* r) { return r->GetNative()->unit == unit; });
    BindTextureLayer(record, texture, layer);
}

// Applies the layer's pending sampler state, then binds its image and the sampler
// to the record's unit.
void IWin32ShaderSet::BindTextureLayer(CShaderParameter* record, CTexture* texture, uint32_t layer) {
    IWin32Texture* native = static_cast<IWin32Texture*>(texture->GetNative());
    const GLuint sampler = native->GetSampler();
    native->ApplyLayerFilter(layer);
    native->ApplyLayerWrap(layer);
    CSurface* surface = native->GetLayerSurface(layer);
    const GLuint image = surface ? static_cast<IWin32Surface*>(surface->GetNative())->GetImageName() : 0;
    if (!record || image == 0) return;
    const IWin32ShaderParameter* parameter = record->GetNative();
    if (parameter->location < 0 || parameter->unit < 0) return;
    if (!Uploaded(parameter->location, kUploadedUnit, &parameter->unit, sizeof parameter->unit))
        glUniform1i(parameter->location, parameter->unit);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(parameter->unit));
    glBindTexture(GL_TEXTURE_2D, image);
    glBindSampler(static_cast<GLuint>(parameter->unit), sampler);
    glActiveTexture(GL_TEXTURE0);
    for (int32_t& entry : boundUnits_) {
        if (entry < 0) {
            entry = parameter->unit;
            break;
        }
    }
}

void IWin32ShaderSet::DestroyParameters(LinkedList<CShaderParameter>& list) {
    list.ForEach([](CShaderParameter* record) {
        record->Unlink();
        CShaderParameter::Destroy(&record);
    });
}

void IWin32ShaderSet::ReleaseProgram() {
    End();
    ClearVertexElements();
    ClearVertexStreams();
    DestroyParameters(uniforms_);
    DestroyParameters(samplers_);
    DestroyParameters(spare_);
    if (program_) {
        DropProgram(program_, this);
        program_ = 0;
    }
    ForgetProgramState();
    link_ = LinkState::kNone;
    ready_ = 0;
}
