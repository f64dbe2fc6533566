/*
 * Creates and destroys shader programs, sets, parameters and containers, each a pair made of a
 * wrapper and the Win32 native object it is constructed with. Creation returns the wrapper, or
 * null after giving back whatever it had already taken. Destruction starts from the wrapper, since
 * the native half is reached through it, and leaves the caller's pointer null.
 */
#include "SystemLayer/highend/zel/ShaderObjects.h"

#include "SystemLayer/highend/zel/Format.h"

namespace {

// Native half first: its failure leaves nothing; the wrapper's gives the native back.
template <class Native>
CShaderProgram* CreateProgramPair(const char* nativeName, const char* wrapperName) {
    void* nativeMemory = AllocateGraphicsObject<Native>(nativeName);
    if (!nativeMemory) return nullptr;
    Native* native = ConstructGraphicsObject<Native>(nativeMemory);
    void* wrapperMemory = AllocateGraphicsObject<CShaderProgram>(wrapperName);
    if (!wrapperMemory) {
        // The native half is already constructed here, so it is destroyed as an object and not
        // just freed as memory.
        DestroyGraphicsObject(native);
        return nullptr;
    }
    return ConstructGraphicsObject<CShaderProgram>(wrapperMemory, native);
}

// Takes the native pointer, destroys the wrapper and clears the caller's pointer,
// then destroys the native half.
template <class Wrapper>
void DestroyPair(Wrapper** wrapper) {
    // A null address or an already cleared pointer is accepted, so destroying the same variable
    // twice does nothing the second time.
    if (!wrapper || !*wrapper) return;
    // Read first, because the wrapper that hands out this pointer is gone after the next
    // statement.
    auto* native = (*wrapper)->GetNative();
    DestroyGraphicsObject(*wrapper);
    *wrapper = nullptr;
    DestroyGraphicsObject(native);
}

}  // namespace

CShaderProgram* CShaderProgram::CreateVertex() {
    return CreateProgramPair<IWin32VertexProgram>("VertexShaderNativeInstance", "VertexShaderGlobalInstance");
}

CShaderProgram* CShaderProgram::CreateFragment() {
    return CreateProgramPair<IWin32FragmentProgram>("FragmentShaderNativeInstance", "FragmentShaderGlobalInstance");
}

CShaderSet* CShaderSet::Create() {
    void* wrapperMemory = AllocateGraphicsObject<CShaderSet>("ShaderSetGlobalInstance");
    if (!wrapperMemory) return nullptr;
    void* nativeMemory = AllocateGraphicsObject<IWin32ShaderSet>("ShaderSetNativeInstance");
    if (!nativeMemory) {
        // No constructor has run yet, so the block goes straight back to the allocator;
        // DestroyGraphicsObject would treat raw memory as a live object.
        gDefaultAllocHooks.free(wrapperMemory);
        return nullptr;
    }
    // With both blocks in hand, the native half is constructed first, as an argument of the
    // wrapper's construction.
    return ConstructGraphicsObject<CShaderSet>(wrapperMemory, ConstructGraphicsObject<IWin32ShaderSet>(nativeMemory));
}

CShaderParameter* CShaderParameter::Create() {
    char nativeName[64];
    FormatText(nativeName, sizeof(nativeName), "ShaderParameterNativeInstance _ %s", "");
    void* nativeMemory = AllocateGraphicsObject<IWin32ShaderParameter>(nativeName);
    if (!nativeMemory) return nullptr;
    IWin32ShaderParameter* native = ConstructGraphicsObject<IWin32ShaderParameter>(nativeMemory);
    void* wrapperMemory = AllocateGraphicsObject<CShaderParameter>("ShaderParameterGlobalInstance");
    if (!wrapperMemory) {
        DestroyGraphicsObject(native);
        return nullptr;
    }
    return ConstructGraphicsObject<CShaderParameter>(wrapperMemory, native);
}

void CShaderParameter::Destroy(CShaderParameter** parameter) {
    DestroyPair(parameter);
}

void DestroyShaderObject(CShaderProgram** program) {
    DestroyPair(program);
}

void DestroyShaderObject(CShaderSet** set) {
    DestroyPair(set);
}

CShaderContainer* CShaderContainer::Create() {
    void* wrapperMemory = AllocateGraphicsObject<CShaderContainer>("ShaderContainerGlobalInstance");
    if (!wrapperMemory) return nullptr;
    void* nativeMemory = AllocateGraphicsObject<IWin32ShaderContainer>("ShaderContainerNativeInstance");
    if (!nativeMemory) {
        gDefaultAllocHooks.free(wrapperMemory);
        return nullptr;
    }
    return ConstructGraphicsObject<CShaderContainer>(wrapperMemory,
                                                     ConstructGraphicsObject<IWin32ShaderContainer>(nativeMemory));
}

// Does not go through DestroyPair because the native container needs its Finalize call between the
// wrapper's destruction and its own.
void CShaderContainer::Destroy(CShaderContainer** container) {
    if (!container || !*container) return;
    IShaderContainer* native = (*container)->GetNative();
    DestroyGraphicsObject(*container);
    *container = nullptr;
    // Must come before the destruction below, while the native object still exists.
    native->Finalize();
    DestroyGraphicsObject(native);
}
