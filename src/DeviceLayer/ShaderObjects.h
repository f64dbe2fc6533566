// The engine-side wrappers of the shader family (container, programs, sets and
// their parameter records) and the functions that create and destroy each pair
// under its allocation names. Programs, sets and parameters carry a list link, so
// the container and the sets hold them without allocating.
#pragma once

#include <cstdint>

#include "DeviceLayer/GraphicsPair.h"
#include "DeviceLayer/Win32ShaderContainer.h"
#include "DeviceLayer/Win32ShaderProgram.h"
#include "DeviceLayer/Win32ShaderSet.h"
#include "platform/base/LinkedList.h"

// Forwards each call to the native program and keeps no name, shader or count of its own, so
// nothing here may be called once the native is gone. Only IsValid and Refresh are virtual: a
// derived class that redeclares one of the others merely hides it, and calls through this base
// still reach the native.
class CShaderProgramBase : public NativeBridge<IShaderProgram> {
public:
    using NativeBridge::NativeBridge;
    virtual bool IsValid() { return native_->IsValid(); }
    virtual void Refresh() { native_->Refresh(); }

    const char* GetName() const { return native_->GetName(); }
    bool Load(const char* name, const uint32_t* resourceId) { return native_->Load(name, resourceId); }
    bool IsReferenced() const { return native_->IsReferenced(); }
    // The count lives in the native. ReleaseRef answers nothing, so a caller that wants to know
    // whether users remain has to ask IsReferenced afterwards.
    void AddRef() { native_->AddRef(); }
    void ReleaseRef() { native_->ReleaseRef(); }
    // Separate from destroying the pair: DestroyShaderObject leaves the GL shader alone, so this
    // has to come first, while the native still exists.
    bool ReleaseShader() { return native_->ReleaseShader(); }
};

// GetGlShader casts the native down without a check. That holds for pairs made by the two Create
// functions, so a wrapper built by hand around some other IShaderProgram must not be asked for its
// GL shader.
class CShaderProgram : public Link<CShaderProgram>, public CShaderProgramBase {
public:
    using CShaderProgramBase::CShaderProgramBase;

    // Native "VertexShaderNativeInstance" then wrapper "VertexShaderGlobalInstance";
    // null, with nothing left allocated, when either fails.
    static CShaderProgram* CreateVertex();
    // The same with the "FragmentShader..." names.
    static CShaderProgram* CreateFragment();

    // The OpenGL shader behind the wrapper (0 when none).
    GLuint GetGlShader() const { return static_cast<IWin32ShaderProgram*>(native_)->GetGlShader(); }
};

// Forwards the whole life of a set to the native: linking, vertex layout, drawing state,
// parameters, reference count and user values. The wrapper caches none of it, and the bool answers
// are the native's own, passed on unchanged, so a failure shows only if the caller looks at them.
class CShaderSetBase : public NativeBridge<IShaderSet> {
public:
    using NativeBridge::NativeBridge;

    // Both programs have the same wrapper type, so swapping vertex and fragment compiles without
    // complaint; the order of the arguments is all that tells them apart.
    bool LinkPrograms(const char* name, uint32_t id, CShaderProgram* vertex, CShaderProgram* fragment,
                      const ShaderSetBlendDesc* blend) {
        return native_->LinkPrograms(name, id, vertex, fragment, blend);
    }
    void Release() { native_->Release(); }
    const char* GetName() const { return native_->GetName(); }
    uint32_t GetId() const { return native_->GetId(); }
    bool IsReady() const { return native_->IsReady(); }
    void ClearVertexElements() { native_->ClearVertexElements(); }
    void ClearVertexStreams() { native_->ClearVertexStreams(); }
    // Stream and offset are 16 bits and components 8, so larger values wrap silently at the call:
    // an offset of 65540 arrives as 4. The location is signed and given by the caller here, unlike
    // in the Bind calls below.
    bool AddVertexElement(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components, int32_t location) {
        return native_->AddVertexElement(stream, offset, type, components, location);
    }
    bool BindPosition(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) {
        return native_->BindPosition(stream, offset, type, components);
    }
    bool BindColor(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) {
        return native_->BindColor(stream, offset, type, components);
    }
    bool BindNormal(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) {
        return native_->BindNormal(stream, offset, type, components);
    }
    bool BindTangent(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) {
        return native_->BindTangent(stream, offset, type, components);
    }
    bool BindBinormal(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) {
        return native_->BindBinormal(stream, offset, type, components);
    }
    bool BindBlendIndices(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) {
        return native_->BindBlendIndices(stream, offset, type, components);
    }
    bool BindBlendWeight(uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) {
        return native_->BindBlendWeight(stream, offset, type, components);
    }
    // The texture coordinate set comes first, before the stream. All the arguments are integers,
    // so a call written in the order of the other Bind functions with the set added last would
    // still compile and bind the wrong thing.
    bool BindTexCoord(uint32_t set, uint16_t stream, uint16_t offset, uint32_t type, uint8_t components) {
        return native_->BindTexCoord(set, stream, offset, type, components);
    }
    // Takes no type or component count, so the caller cannot choose the matrix format.
    // BindMatrixColumns has the same signature, and the compiler will not notice one used for the
    // other.
    bool BindInstanceMatrix(uint16_t stream, uint16_t offset) { return native_->BindInstanceMatrix(stream, offset); }
    bool BindMatrixColumns(uint16_t stream, uint16_t offset) { return native_->BindMatrixColumns(stream, offset); }
    // The stride is 16 bits wide and wraps above 65535, like the element offsets.
    bool AddVertexStream(uint16_t stride, uint16_t kind, uint32_t word) {
        return native_->AddVertexStream(stride, kind, word);
    }
    bool CommitVertexDeclaration() { return native_->CommitVertexDeclaration(); }
    bool Begin(uint32_t unused) { return native_->Begin(unused); }
    void End() { native_->End(); }
    // Answers the engine-side wrapper, not the native, so the result can go straight to the
    // container's ReleaseProgram or another LinkPrograms.
    CShaderProgram* GetVertexProgram() const { return native_->GetVertexProgram(); }
    CShaderProgram* GetFragmentProgram() const { return native_->GetFragmentProgram(); }
    // Returns nothing, so the call itself cannot tell the caller whether the parameter was found.
    // The data is read as floats whatever the type argument says.
    void SetParameter(uint32_t semantic, const char* name, uint32_t type, uint32_t size, const float* data) {
        native_->SetParameter(semantic, name, type, size, data);
    }
    void SetParameterArray(uint32_t semantic, const char* name, uint32_t count, const float* data) {
        native_->SetParameterArray(semantic, name, count, data);
    }
    // The default layer of 0 is filled in at the call and passed on explicitly, so it holds for
    // wrapper callers whatever default the native interface declares.
    void SetTextureUnit(int32_t unit, CTexture* texture, uint32_t layer = 0) {
        native_->SetTextureUnit(unit, texture, layer);
    }
    void SetTexture(uint32_t semantic, const char* name, CTexture* texture, uint32_t layer = 0) {
        native_->SetTexture(semantic, name, texture, layer);
    }
    void AddRef() { native_->AddRef(); }
    void ReleaseRef() { native_->ReleaseRef(); }
    bool IsReferenced() const { return native_->IsReferenced(); }
    bool HasInstanceMatrix() const { return native_->HasInstanceMatrix(); }
    // The user values are as wide as a pointer, so one can be stored by a cast and cast back. The
    // wrapper frees nothing they refer to; the owner of the pointed-to object must do that.
    uintptr_t ExchangeUserData(uintptr_t value) { return native_->ExchangeUserData(value); }
    uintptr_t GetUserData() const { return native_->GetUserData(); }
    void SetUserWord0(uintptr_t value) { native_->SetUserWord0(value); }
    void SetUserWord1(uintptr_t value) { native_->SetUserWord1(value); }
    uintptr_t GetUserWord0() const { return native_->GetUserWord0(); }
    uintptr_t GetUserWord1() const { return native_->GetUserWord1(); }
};

class CShaderSet : public Link<CShaderSet>, public CShaderSetBase {
public:
    using CShaderSetBase::CShaderSetBase;

    // Wrapper "ShaderSetGlobalInstance" then native "ShaderSetNativeInstance".
    static CShaderSet* Create();

    // An unchecked cast, valid because Create pairs the wrapper with an IWin32ShaderSet. The
    // pointer is borrowed and dies with the pair, so it must not be kept past DestroyShaderObject.
    IWin32ShaderSet* GetWin32() const { return static_cast<IWin32ShaderSet*>(native_); }
};

// Bridges the Win32 class directly rather than an abstract interface, so users of the native need
// no downcast.
class CShaderParameterBase : public NativeBridge<IWin32ShaderParameter> {
public:
    using NativeBridge::NativeBridge;
};

// Here the bridge is the first base and the link the second, the reverse of programs and sets. The
// address of the link part therefore differs from that of the object, and conversions must go
// through typed pointers, never through void.
class CShaderParameter : public CShaderParameterBase, public Link<CShaderParameter> {
public:
    // Explicit, so that a bare native pointer does not turn into a temporary wrapper. The entry
    // starts out null.
    explicit CShaderParameter(IWin32ShaderParameter* native) : CShaderParameterBase(native) {}

    // Native "ShaderParameterNativeInstance _ " (the name format with an empty text),
    // then wrapper "ShaderParameterGlobalInstance"; null when either fails.
    static CShaderParameter* Create();
    // Destroys and frees both halves and clears the caller's pointer; null does nothing.
    static void Destroy(CShaderParameter** parameter);

    // Null until the owner of the parameter sets it, so readers must allow for that after Create.
    // It is borrowed: destroying the parameter does not free the entry, which has to outlive it.
    const ShaderSemantic* entry = nullptr;  // its entry of the semantic table
};

// Creates, finds and releases programs and sets by forwarding to the native container, which keeps
// the registry. What it hands out are wrappers that stay registered there, so callers give them
// back through the Release functions instead of destroying them directly.
class CShaderContainerBase : public NativeBridge<IShaderContainer> {
public:
    using NativeBridge::NativeBridge;

    CShaderProgram* CreateVertexProgram(const char* name, const uint32_t* resourceId) {
        return native_->CreateVertexProgram(name, resourceId);
    }
    CShaderProgram* CreateFragmentProgram(const char* name, const uint32_t* resourceId) {
        return native_->CreateFragmentProgram(name, resourceId);
    }
    // Takes no id, unlike the two forms below; GetId on the result tells which one the set
    // carries.
    CShaderSet* CreateShaderSet(const char* name, CShaderProgram* vertex, CShaderProgram* fragment,
                                const ShaderSetBlendDesc* blend) {
        return native_->CreateShaderSet(name, vertex, fragment, blend);
    }
    // Names the programs instead of passing wrappers. The three names are all plain text, so
    // mixing up vertexName and fragmentName is not caught when compiling.
    CShaderSet* CreateShaderSetFromNames(const char* name, uint32_t id, const char* vertexName,
                                         const char* fragmentName, const ShaderSetBlendDesc* blend) {
        return native_->CreateShaderSetFromNames(name, id, vertexName, fragmentName, blend);
    }
    CShaderSet* CreateShaderSetFromPrograms(const char* name, uint32_t id, CShaderProgram* vertex,
                                            CShaderProgram* fragment, const ShaderSetBlendDesc* blend) {
        return native_->CreateShaderSetFromPrograms(name, id, vertex, fragment, blend);
    }
    // Vertex and fragment programs have separate functions by name, while ReleaseProgram takes
    // either kind, as both are CShaderProgram. It gets the pointer by value, so the caller's copy
    // is not cleared and must not be used as if it were.
    void ReleaseVertexProgramByName(const char* name) { native_->ReleaseVertexProgramByName(name); }
    void ReleaseFragmentProgramByName(const char* name) { native_->ReleaseFragmentProgramByName(name); }
    void ReleaseProgram(CShaderProgram* program) { native_->ReleaseProgram(program); }
    void ReleaseShaderSetByName(const char* name) { native_->ReleaseShaderSetByName(name); }
    void ReleaseShaderSet(CShaderSet* set) { native_->ReleaseShaderSet(set); }
    CShaderProgram* FindVertexProgram(const char* name) { return native_->FindVertexProgram(name); }
    CShaderProgram* FindFragmentProgram(const char* name) { return native_->FindFragmentProgram(name); }
    CShaderSet* FindShaderSetById(uint32_t id) { return native_->FindShaderSetById(id); }
    CShaderSet* FindShaderSetByName(const char* name) { return native_->FindShaderSetByName(name); }
};

// Has no list link, unlike the objects it registers. Destroying it releases those objects too, so
// every program or set pointer obtained from it is dead afterwards.
class CShaderContainer : public CShaderContainerBase {
public:
    using CShaderContainerBase::CShaderContainerBase;

    // Wrapper "ShaderContainerGlobalInstance" then native "ShaderContainerNativeInstance".
    static CShaderContainer* Create();
    // Destroys the wrapper, clears the caller's pointer, then finalises (releasing
    // every registered object once) and destroys the native container.
    static void Destroy(CShaderContainer** container);
};

// Destroys a program or set pair (wrapper first) and clears the caller's pointer.
// The GL object is not touched: the container releases it before.
void DestroyShaderObject(CShaderProgram** program);
// The overload is chosen by the exact pointer type: a variable of a base class pointer type will
// not convert, since the caller's own variable is what gets cleared.
void DestroyShaderObject(CShaderSet** set);
