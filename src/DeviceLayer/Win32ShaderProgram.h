// A shader program is one compiled GLSL 3.30 stage, vertex or fragment. Its source
// is never read from disk: a fixed version line, a common header that declares every
// attribute, varying, uniform and sampler the system's shaders use, and a body that
// is a SHADER resource of the executable, handed over by the window layer's loader.
// The shader container creates and shares programs; shader sets link them in pairs.
#pragma once

#include <GL/glew.h>

#include <cstdint>

class CShaderParameter;

// Program stages.
enum : int32_t {
    kShaderStageVertex = 0,
    kShaderStageFragment = 1,
};

// The source loader: resource id, out bytes (not terminated), out size; 0 on
// success, negative when there is no module or the resource is missing or empty.
using LoadShaderCallback = int32_t (*)(uint32_t id, const void** data, uint32_t* size);

// Installs the loader (the window layer does, once its module exists); null removes it.
void ShaderProgramSetLoadCallback(LoadShaderCallback callback);
LoadShaderCallback ShaderProgramGetLoadCallback();

// The three strings of every stage: the version line, then the stage's header (one
// line with no line break at its end, so the body continues on it), then the body.
extern const char* const kShaderVersionLine;
extern const char* const kVertexShaderHeader;
extern const char* const kFragmentShaderHeader;

class IShaderProgram {
public:
    virtual ~IShaderProgram() = default;
    virtual const char* GetName() const = 0;
    // Compiles the stage from the resource; the name is kept only on success.
    virtual bool Load(const char* name, const uint32_t* resourceId) = 0;
    // Deletes the GL shader, when there is one; always true.
    virtual bool ReleaseShader() = 0;
    virtual bool IsValid() const = 0;
    virtual void Refresh() = 0;  // nothing to refresh in this edition
    virtual bool Configure(uintptr_t first, uintptr_t second, uintptr_t third) = 0;  // always false
    // Programs keep no parameter records (sets discover them at link time): null.
    virtual CShaderParameter* FindUniform(uint32_t semantic, const char* name) = 0;
    virtual CShaderParameter* FindSampler(uint32_t semantic, const char* name) = 0;
    virtual void AddRef() = 0;
    virtual void ReleaseRef() = 0;
    virtual bool IsReferenced() const = 0;
};

class IWin32ShaderProgram : public IShaderProgram {
public:
    static constexpr size_t kNameCapacity = 128;

    explicit IWin32ShaderProgram(int32_t stage) : stage_(stage) {}

    const char* GetName() const override { return name_; }
    bool Load(const char* name, const uint32_t* resourceId) override;
    bool ReleaseShader() override;
    bool IsValid() const override { return true; }
    void Refresh() override {}
    bool Configure(uintptr_t, uintptr_t, uintptr_t) override { return false; }
    CShaderParameter* FindUniform(uint32_t, const char*) override { return nullptr; }
    CShaderParameter* FindSampler(uint32_t, const char*) override { return nullptr; }
    void AddRef() override { ++references_; }
    void ReleaseRef() override { --references_; }
    bool IsReferenced() const override { return references_ != 0; }

    GLuint GetGlShader() const { return shader_; }
    int32_t GetStage() const { return stage_; }
    int32_t GetReferenceCount() const { return references_; }

private:
    char name_[kNameCapacity] = {};
    GLuint shader_ = 0;
    int32_t stage_;
    int32_t references_ = 0;
};

class IWin32VertexProgram : public IWin32ShaderProgram {
public:
    IWin32VertexProgram() : IWin32ShaderProgram(kShaderStageVertex) {}
};

class IWin32FragmentProgram : public IWin32ShaderProgram {
public:
    IWin32FragmentProgram() : IWin32ShaderProgram(kShaderStageFragment) {}
};
