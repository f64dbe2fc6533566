/*
 * Builds and tears down the wrapper and native pairs of the shader family through the shared pair
 * templates. Programs and parameters are made native first, sets and the container wrapper first,
 * and the names are passed in that same order. On destruction only the container gives its native
 * something to do before it is freed; the others pass an empty step.
 */
#include "DeviceLayer/ShaderObjects.h"

#include "DeviceLayer/Format.h"

namespace {

// Program, set and parameter pairs leave their GL objects to their owners.
template <class Wrapper>
void DestroyPair(Wrapper** wrapper) {
    // The empty step means no GL call is made here, so a program's shader must be released before
    // its pair is destroyed, or its handle is lost with the native.
    DestroyGraphicsPair(wrapper, [](auto*) {});
}

}  // namespace

CShaderProgram* CShaderProgram::CreateVertex() {
    // Vertex and fragment programs share the wrapper type; only the native class differs.
    return CreateGraphicsPairNativeFirst<CShaderProgram, IWin32VertexProgram>("VertexShaderNativeInstance",
                                                                               "VertexShaderGlobalInstance");
}

CShaderProgram* CShaderProgram::CreateFragment() {
    return CreateGraphicsPairNativeFirst<CShaderProgram, IWin32FragmentProgram>("FragmentShaderNativeInstance",
                                                                                 "FragmentShaderGlobalInstance");
}

CShaderSet* CShaderSet::Create() {
    return CreateGraphicsPairWrapperFirst<CShaderSet, IWin32ShaderSet>("ShaderSetGlobalInstance",
                                                                       "ShaderSetNativeInstance");
}

CShaderParameter* CShaderParameter::Create() {
    char nativeName[64];
    // The fixed part takes 32 characters, so with the terminator 31 of the 64 remain for the text.
    FormatText(nativeName, sizeof(nativeName), "ShaderParameterNativeInstance _ %s", "");
    return CreateGraphicsPairNativeFirst<CShaderParameter, IWin32ShaderParameter>(nativeName,
                                                                                  "ShaderParameterGlobalInstance");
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
    return CreateGraphicsPairWrapperFirst<CShaderContainer, IWin32ShaderContainer>("ShaderContainerGlobalInstance",
                                                                                   "ShaderContainerNativeInstance");
}

void CShaderContainer::Destroy(CShaderContainer** container) {
    DestroyGraphicsPair(container, [](IShaderContainer* native) { native->Finalize(); });
}
