// A shader set is one linked GLSL program (a vertex and a fragment program) with
// everything a draw needs around it: the vertex declaration that feeds its
// attributes, its active uniforms and samplers with a semantic id each, the blend
// state and the fixed-function alpha test, and the bookkeeping that undoes all of it
// after the draw. Every draw of the system goes through one; the container creates
// and shares them, the device keeps the current one.
//
// A set links its two programs when it is first used, not when it is made: many sets
// are made at the start for screens that may never come (the 3D, model and effect
// sets), and each link costs the driver memory. Attributes are bound to fixed
// locations (their attribute index), so a vertex declaration is made
// before the link from the attributes the vertex body reads; everything that needs
// the linked program (a uniform, a sampler, the program itself, a draw) links it
// first. The parameter records are made with the set, one for each uniform its bodies
// name, and filled in by the link, so that the game's heap holds the same whenever a
// set links. The link checks the declaration against the linker's active attributes:
// an element that feeds an attribute the linker left out (a driver may drop one the
// body names but whose value reaches no output) is left out of the declaration, with
// one line on standard error, and the set draws with the rest. A link that fails in
// the driver is reported once with the set's name, and the set then draws nothing.
#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/LinkedList.h"

class CShaderProgram;
class CShaderParameter;
class CTexture;

// Uniform semantic ids: how standard matrices and textures reach shader uniforms.
enum : uint32_t {
    kSemanticConstant = 0,
    kSemanticColor = 1,
    kSemanticDepth = 2,
    kSemanticTexture = 3,
    kSemanticTexture3D = 4,
    kSemanticTextureCube = 5,
    kSemanticLightColor = 6,
    kSemanticLightAttenuation = 7,
    kSemanticLightInnerConeAngle = 8,
    kSemanticLightOuterConeAngle = 9,
    kSemanticLightSpotAngle = 10,
    kSemanticLightDirection = 11,
    kSemanticLightPosition = 12,
    kSemanticLightDirectionWS = 13,
    kSemanticLightPositionWS = 14,
    kSemanticLightDirectionVS = 15,
    kSemanticLightPositionVS = 16,
    kSemanticGlobalAmbientColor = 17,
    kSemanticShadowTransform = 18,
    kSemanticShadowMap = 19,
    kSemanticShadowMap1 = 20,
    kSemanticShadowMap2 = 21,
    kSemanticEyeDirection = 22,
    kSemanticEyePosition = 23,
    kSemanticEyeDirectionOS = 24,
    kSemanticEyePositionOS = 25,
    kSemanticEyeDirectionVS = 26,
    kSemanticEyePositionVS = 27,
    kSemanticModel = 28,  // also World
    kSemanticModelInv = 29,  // also WorldInv
    kSemanticView = 30,
    kSemanticModelView = 31,
    kSemanticModelViewInv = 32,
    kSemanticProjection = 33,
    kSemanticViewProjection = 34,
    kSemanticModelViewProjection = 35,
    kSemanticModelViewProjectionInv = 36,
    kSemanticLightViewProjection = 37,
    kSemanticCameraNear = 38,
    kSemanticCameraFar = 39,
    kSemanticCameraNearFar = 40,
    kSemanticCameraFarMinusNear = 41,
    kSemanticCameraFarMinusNearInv = 42,
    kSemanticScreenWidth = 43,
    kSemanticScreenHeight = 44,
    kSemanticScreenWidthInv = 45,
    kSemanticScreenHeightInv = 46,
    kSemanticJointCount = 47,
    kSemanticJointMatrix = 48,
    kSemanticInstanceMatrix = 49,
    kSemanticUnknown = 50,
};

struct ShaderSemantic {
    const char* name;
    uint32_t id;
};

// Searched in order at link time: the first entry whose name equals a uniform's name
// or stands inside it gives the uniform its semantic (so `modColor` and `fogColor`
// are 1, every "...Texture..." is 3); no match is `unknown`.
extern const ShaderSemantic ShaderSemanticTable[];
extern const size_t ShaderSemanticTableSize;  // 57
const ShaderSemantic* FindShaderSemantic(const char* uniformName);

// Attribute indices of the vertex declaration.
enum : uint32_t {
    kAttributePosition = 0,
    kAttributeBlendWeight = 1,
    kAttributeNormal = 2,
    kAttributeColor = 3,
    kAttributeMatrixColumn0 = 4,  // 4-7: no attribute name maps here
    kAttributeBlendIndices = 7,
    kAttributeTexCoord0 = 8,  // 8 + n: texture-coordinate set n
    kAttributeInstanceMatrix = 10,  // 10-13: its four columns
    kAttributeTangent = 14,
    kAttributeBinormal = 15,
    kAttributeCount = 16,
};

// Element type codes of AddVertexElement.
enum : uint32_t {
    kElementByte = 0,
    kElementUnsignedByte = 1,
    kElementByteNormalized = 2,
    kElementUnsignedByteNormalized = 3,
    kElementShort = 4,
    kElementUnsignedShort = 5,
    kElementShortNormalized = 6,
    kElementUnsignedShortNormalized = 7,
    kElementHalfFloat = 10,
    kElementFloat = 11,  // also 8, 9 and every other value
};

// SetParameter types.
enum : uint32_t {
    kParameterFloat1 = 1,
    kParameterFloat2 = 2,
    kParameterFloat3 = 3,
    kParameterFloat4 = 4,
    kParameterMatrix3 = 12,
    kParameterMatrix4 = 16,
};

// Stream kinds; 2 and 3 are instanced (divisor 1 when the program reads InstanceMatrix).
enum : uint16_t {
    kStreamPerVertex = 0,
    kStreamInstanced = 2,
    kStreamInstancedAlt = 3,
};

// The blend description. Only the colour equation and the two colour factors
// reach OpenGL. Equation codes: 2 add, 3 subtract, 4 reverse subtract, anything
// else no blending. Factor codes: 0 zero, 1 one, 2 src colour, 3 1-src colour,
// 4 src alpha, 5 1-src alpha, 6 dst colour, 7 1-dst colour, 8 dst alpha, 9 1-dst
// alpha, 10 src alpha saturate, 11 dst alpha, anything else zero. Callers clear the
// whole record before filling it.
struct ShaderSetBlendDesc {
    int32_t mode;
    uint16_t flags;
    uint16_t colorEquation;
    uint16_t alphaEquation;
    uint16_t srcColorFactor;
    uint16_t dstColorFactor;
    uint16_t srcAlphaFactor;
    uint16_t dstAlphaFactor;
    uint16_t reserved0;
    uint32_t reserved1[2];
    uint32_t alwaysCreate;  // read by the container: make a new set even when the name exists
};

// The native parameter record: one active uniform of a linked program.
class IShaderParameter {
public:
    virtual ~IShaderParameter() = default;
};

class IWin32ShaderParameter : public IShaderParameter {
public:
    GLuint program = 0;
    GLenum type = 0;
    GLint location = -1;
    GLint arraySize = 0;
    GLint unit = -1;  // -1 for uniforms that are not textures
};

struct VertexElement {
    uint16_t stream;
    uint16_t offset;
    uint16_t glType;
    uint8_t components;
    uint16_t location;
    uint8_t normalized;
};

struct VertexStream {
    uint16_t stride;
    uint16_t kind;
};

class IShaderSet {
public:
    virtual ~IShaderSet() = default;
    virtual bool LinkPrograms(const char* name, uint32_t id, CShaderProgram* vertex, CShaderProgram* fragment,
                              const ShaderSetBlendDesc* blend) = 0;
    virtual void Release() = 0;
    virtual const char* GetName() const = 0;
    virtual uint32_t GetId() const = 0;
    virtual bool IsReady() const = 0;
    virtual void ClearVertexElements() = 0;
    virtual void ClearVertexStreams() = 0;
    virtual bool AddVertexElement(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components,
                                  int32_t location) = 0;
    // (stream, byte offset, element type code, component count); false when the
    // program has no such active attribute or the declaration is full.
    virtual bool BindPosition(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) = 0;
    virtual bool BindColor(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) = 0;
    virtual bool BindNormal(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) = 0;
    virtual bool BindTangent(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) = 0;
    virtual bool BindBinormal(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) = 0;
    virtual bool BindBlendIndices(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) = 0;
    virtual bool BindBlendWeight(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) = 0;
    virtual bool BindTexCoord(uint32_t set, uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) = 0;
    virtual bool BindInstanceMatrix(uint16_t stream, uint16_t offset) = 0;
    virtual bool BindMatrixColumns(uint16_t stream, uint16_t offset) = 0;
    virtual bool AddVertexStream(uint16_t stride, uint16_t kind, uint32_t word) = 0;
    virtual bool CommitVertexDeclaration() = 0;
    virtual void ReleaseProgram() = 0;
    virtual bool Begin(uint32_t unused) = 0;
    virtual void End() = 0;
    virtual CShaderProgram* GetVertexProgram() const = 0;
    virtual CShaderProgram* GetFragmentProgram() const = 0;
    // A null name takes the first uniform of the semantic in the linker's order,
    // which depends on the driver when several share one (semantic 1: `modColor`,
    // `fogColor`, `rimColor`...; 3: several textures): such callers pass names.
    virtual void SetParameter(uint32_t semantic, const char* name, uint32_t type, uint32_t size,
                              const float* data) = 0;
    // Uploads min(count, the uniform's array size) 4x4 matrices.
    virtual void SetParameterArray(uint32_t semantic, const char* name, uint32_t count, const float* data) = 0;
    virtual void SetParameterNamed(uint32_t semantic, const char* name, uint32_t type, uint32_t size,
                                   const float* data) = 0;
    virtual void SetParameterArrayNamed(uint32_t semantic, const char* name, uint32_t count,
                                        const float* data) = 0;
    virtual void SetTextureUnit(int32_t unit, CTexture* texture) = 0;
    virtual void SetTexture(uint32_t semantic, const char* name, CTexture* texture) = 0;
    virtual void SetTextureUnit(int32_t unit, CTexture* texture, uint32_t layer) = 0;
    virtual void SetTexture(uint32_t semantic, const char* name, CTexture* texture, uint32_t layer) = 0;
    virtual void AddRef() = 0;
    virtual void ReleaseRef() = 0;
    virtual bool IsReferenced() const = 0;
    virtual bool HasInstanceMatrix() const = 0;
    virtual uintptr_t ExchangeUserData(uintptr_t value) = 0;
    virtual uintptr_t GetUserData() const = 0;
    virtual void SetUserWord0(uintptr_t value) = 0;
    virtual void SetUserWord1(uintptr_t value) = 0;
    virtual uintptr_t GetUserWord0() const = 0;
    virtual uintptr_t GetUserWord1() const = 0;
};

class IWin32ShaderSet : public IShaderSet {
public:
    static constexpr size_t kNameCapacity = 128;
    static constexpr uint16_t kMaxElements = 16;
    static constexpr uint16_t kMaxStreams = 4;
    static constexpr size_t kMaxBoundUnits = 32;

    IWin32ShaderSet();

    // Takes the programs (false when one is missing or not of its stage) and leaves the
    // link to the first use.
    bool LinkPrograms(const char* name, uint32_t id, CShaderProgram* vertex, CShaderProgram* fragment,
                      const ShaderSetBlendDesc* blend) override;
    // Links now, when not yet tried; false when the set has no linked program. For the
    // sets whose failure must stop the caller at once.
    bool Link();
    void Release() override { ReleaseProgram(); }
    const char* GetName() const override { return name_; }
    uint32_t GetId() const override { return id_; }
    bool IsReady() const override { return ready_ != 0; }
    void ClearVertexElements() override;
    void ClearVertexStreams() override;
    bool AddVertexElement(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components,
                          int32_t location) override;
    bool BindPosition(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) override {
        return BindAttribute(kAttributePosition, stream, offset, type, components);
    }
    bool BindColor(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) override {
        return BindAttribute(kAttributeColor, stream, offset, type, components);
    }
    bool BindNormal(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) override {
        return BindAttribute(kAttributeNormal, stream, offset, type, components);
    }
    bool BindTangent(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) override {
        return BindAttribute(kAttributeTangent, stream, offset, type, components);
    }
    bool BindBinormal(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) override {
        return BindAttribute(kAttributeBinormal, stream, offset, type, components);
    }
    bool BindBlendIndices(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) override {
        return BindAttribute(kAttributeBlendIndices, stream, offset, type, components);
    }
    bool BindBlendWeight(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) override {
        return BindAttribute(kAttributeBlendWeight, stream, offset, type, components);
    }
    bool BindTexCoord(uint32_t set, uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) override;
    bool BindInstanceMatrix(uint16_t stream, uint16_t offset) override {
        return BindColumns(kAttributeInstanceMatrix, stream, offset);
    }
    bool BindMatrixColumns(uint16_t stream, uint16_t offset) override {
        return BindColumns(kAttributeMatrixColumn0, stream, offset);
    }
    bool AddVertexStream(uint16_t stride, uint16_t kind, uint32_t word) override;
    bool CommitVertexDeclaration() override;
    void ReleaseProgram() override;
    bool Begin(uint32_t unused) override;
    void End() override;
    CShaderProgram* GetVertexProgram() const override { return vertex_; }
    CShaderProgram* GetFragmentProgram() const override { return fragment_; }
    void SetParameter(uint32_t semantic, const char* name, uint32_t type, uint32_t size,
                      const float* data) override;
    void SetParameterArray(uint32_t semantic, const char* name, uint32_t count, const float* data) override;
    void SetParameterNamed(uint32_t semantic, const char* name, uint32_t type, uint32_t size,
                           const float* data) override {
        SetParameter(semantic, name, type, size, data);
    }
    void SetParameterArrayNamed(uint32_t semantic, const char* name, uint32_t count, const float* data) override {
        SetParameterArray(semantic, name, count, data);
    }
    void SetTextureUnit(int32_t unit, CTexture* texture) override { SetTextureUnit(unit, texture, 0); }
    void SetTexture(uint32_t semantic, const char* name, CTexture* texture) override {
        SetTexture(semantic, name, texture, 0);
    }
    void SetTextureUnit(int32_t unit, CTexture* texture, uint32_t layer) override;
    void SetTexture(uint32_t semantic, const char* name, CTexture* texture, uint32_t layer) override;
    void AddRef() override { ++references_; }
    void ReleaseRef() override { --references_; }
    bool IsReferenced() const override { return references_ != 0; }
    bool HasInstanceMatrix() const override;
    uintptr_t ExchangeUserData(uintptr_t value) override {
        const uintptr_t previous = userData_;
        userData_ = value;
        return previous;
    }
    uintptr_t GetUserData() const override { return userData_; }
    void SetUserWord0(uintptr_t value) override { userWords_[0] = value; }
    void SetUserWord1(uintptr_t value) override { userWords_[1] = value; }
    uintptr_t GetUserWord0() const override { return userWords_[0]; }
    uintptr_t GetUserWord1() const override { return userWords_[1]; }

    // Feeds a stream's elements from client memory (null turns them off); the
    // device calls it for its current set.
    void SetVertexStream(uint32_t stream, const void* data);

    // Read by the device and by tests. The program links the set; IsProgramLinked does not.
    GLuint GetGlProgram() const {
        Linked();
        return program_;
    }
    bool IsProgramLinked() const { return link_ == LinkState::kLinked; }
    int32_t GetAlphaTestMode() const { return alphaTestMode_; }
    bool Blends() const { return colorEquation_ != 0; }
    // Before the link, the location the attribute gets when the vertex body reads it.
    int32_t GetAttributeLocation(uint32_t index) const {
        return index < kAttributeCount ? attributeLocations_[index] : -1;
    }
    uint16_t GetElementCount() const { return elementCount_; }
    int32_t GetReferenceCount() const { return references_; }
    const LinkedList<CShaderParameter>& Uniforms() const {
        Linked();
        return uniforms_;
    }
    const LinkedList<CShaderParameter>& Samplers() const {
        Linked();
        return samplers_;
    }

private:
    bool BindAttribute(uint32_t index, uint16_t stream, uint16_t offset, uint32_t type, uint8_t components);
    bool BindColumns(uint32_t first, uint16_t stream, uint16_t offset);
    // The link on first use, for the queries that read what it finds.
    bool Linked() const { return link_ == LinkState::kLinked || const_cast<IWin32ShaderSet*>(this)->Link(); }
    // From the vertex body (the source after its common header).
    void PredictAttributes(const std::string& vertexBody);
    void ReserveParameters(const std::string& vertexBody);
    // After the link: the active attributes' locations; elements of the declaration
    // that feed none of them are left out.
    void DiscoverAttributes();
    void DiscoverUniforms();
    void DestroyParameters(LinkedList<CShaderParameter>& list);
    CShaderParameter* FindParameter(const LinkedList<CShaderParameter>& list, uint32_t semantic,
                                    const char* name) const;
    void BindTextureLayer(CShaderParameter* record, CTexture* texture, uint32_t layer);
    void UndoDrawState();
    // The name's uniform location, remembered for the names asked most recently.
    GLint UniformLocation(const char* name) const;
    // True when the program holds this value at the location already (a program keeps
    // its uniforms while others are current); otherwise the value is noted as the one
    // about to be uploaded. Nothing is noted for values of more than 16 words.
    bool Uploaded(GLint location, uint32_t kind, const void* value, size_t bytes);
    // Before an upload: when another set sharing the program uploaded last, what this
    // one noted may no longer be what the program holds, and it is forgotten.
    void ClaimUploads();
    void ForgetUploads(GLint first, GLint count);
    void ForgetProgramState();

    char name_[kNameCapacity] = {};
    uint32_t id_ = 0;
    GLuint program_ = 0;
    enum class LinkState : uint8_t { kNone, kPending, kLinked, kFailed };
    LinkState link_ = LinkState::kNone;
    uint8_t ready_ = 0;
    CShaderProgram* vertex_ = nullptr;
    CShaderProgram* fragment_ = nullptr;
    GLenum colorEquation_ = 0;  // 0: no blending
    GLenum srcColorFactor_ = 0;
    GLenum dstColorFactor_ = 0;
    int32_t alphaTestMode_ = 0;  // 1: pass alpha >= 0 (everything); 0: pass alpha > 0
    uint16_t elementCount_ = 0;
    uint16_t streamCount_ = 0;
    VertexElement elements_[kMaxElements] = {};
    VertexStream streams_[kMaxStreams] = {};
    int32_t references_ = 0;
    int32_t enabledAttributes_[kAttributeCount];
    int32_t boundUnits_[kMaxBoundUnits];
    LinkedList<CShaderParameter> uniforms_;
    LinkedList<CShaderParameter> samplers_;
    LinkedList<CShaderParameter> spare_;  // made before the link, filled by it
    int32_t attributeLocations_[kAttributeCount];
    uintptr_t userData_ = 0;
    uintptr_t userWords_[2] = {};
    // What the program holds, so that a draw leaves out the uploads and lookups that
    // would repeat it; both forgotten when the program is linked or released.
    struct UploadedValue {
        GLint location = -1;
        uint32_t kind = 0;
        uint32_t bytes = 0;
        float words[16] = {};
    };
    static constexpr size_t kUploadedValues = 16;
    UploadedValue uploaded_[kUploadedValues];
    size_t nextUploaded_ = 0;
    struct NamedLocation {
        char name[32] = {};
        GLint location = -1;
    };
    static constexpr size_t kNamedLocations = 4;
    mutable NamedLocation named_[kNamedLocations];
    mutable size_t nextNamed_ = 0;
};
