/*
 * Keeps vertex programs, fragment programs and shader sets in three lists and shares them by name
 * through reference counts. Finding and creating both hand the caller a reference, to be given
 * back through ReleaseProgram or ReleaseShaderSet; when no reference is left, the object is
 * unlinked and destroyed. A set releases one reference on each of its two programs when it dies,
 * so a program lives at least as long as the sets that hold it.
 */
#include "DeviceLayer/Win32ShaderContainer.h"

#include <cstring>

#include "DeviceLayer/ShaderObjects.h"

// Finds by name byte for byte; a hit is handed out with a new reference.
CShaderProgram* IWin32ShaderContainer::FindProgram(const LinkedList<CShaderProgram>& list, const char* name) {
    // A null name finds nothing, so CreateProgram goes on to load a new program for it.
    if (!name) return nullptr;
    CShaderProgram* found =
        list.FindFirst([name](CShaderProgram* program) { return std::strcmp(program->GetName(), name) == 0; });
    if (found) found->AddRef();
    return found;
}

CShaderProgram* IWin32ShaderContainer::FindVertexProgram(const char* name) {
    return FindProgram(vertexPrograms_, name);
}

CShaderProgram* IWin32ShaderContainer::FindFragmentProgram(const char* name) {
    return FindProgram(fragmentPrograms_, name);
}

CShaderSet* IWin32ShaderContainer::FindShaderSetById(uint32_t id) {
    CShaderSet* found = shaderSets_.FindFirst([id](CShaderSet* set) { return set->GetId() == id; });
    if (found) found->AddRef();
    return found;
}

CShaderSet* IWin32ShaderContainer::FindShaderSetByName(const char* name) {
    if (!name) return nullptr;
    CShaderSet* found =
        shaderSets_.FindFirst([name](CShaderSet* set) { return std::strcmp(set->GetName(), name) == 0; });
    if (found) found->AddRef();
    return found;
}

// Create or find: the resource id of a call that finds is not compared with the one
// the program was loaded from.
CShaderProgram* IWin32ShaderContainer::CreateProgram(LinkedList<CShaderProgram>& list, bool vertex,
                                                     const char* name, const uint32_t* resourceId) {
    // A hit already carries its new reference, so callers release a found program and a created
    // one in the same way.
    if (CShaderProgram* found = FindProgram(list, name)) return found;
    CShaderProgram* program = vertex ? CShaderProgram::CreateVertex() : CShaderProgram::CreateFragment();
    if (!program) return nullptr;
    // A program that fails to load is not in the list yet, so it is destroyed directly, without
    // ReleaseProgram.
    if (!program->Load(name, resourceId)) {
        program->ReleaseShader();
        DestroyShaderObject(&program);
        return nullptr;
    }
    list.Append(program);
    program->AddRef();
    return program;
}

CShaderProgram* IWin32ShaderContainer::CreateVertexProgram(const char* name, const uint32_t* resourceId) {
    return CreateProgram(vertexPrograms_, true, name, resourceId);
}

CShaderProgram* IWin32ShaderContainer::CreateFragmentProgram(const char* name, const uint32_t* resourceId) {
    return CreateProgram(fragmentPrograms_, false, name, resourceId);
}

void IWin32ShaderContainer::ReleaseProgram(CShaderProgram* program) {
    if (!program) return;
    program->ReleaseRef();
    if (program->IsReferenced()) return;
    // Unlinking comes before destruction, or the list would keep a pointer to a dead program.
    program->Unlink();
    // The pair's destruction leaves GL alone, so the shader goes here.
    program->ReleaseShader();
    DestroyShaderObject(&program);
}

void IWin32ShaderContainer::ReleaseVertexProgramByName(const char* name) {
    ReleaseProgram(FindVertexProgram(name));
}

void IWin32ShaderContainer::ReleaseFragmentProgramByName(const char* name) {
    ReleaseProgram(FindFragmentProgram(name));
}

CShaderSet* IWin32ShaderContainer::CreateShaderSet(const char* name, CShaderProgram* vertex,
                                                   CShaderProgram* fragment, const ShaderSetBlendDesc* blend) {
    // Sets made this way share id 0, so they are told apart by name, not by FindShaderSetById.
    return CreateShaderSetFromPrograms(name, 0, vertex, fragment, blend);
}

CShaderSet* IWin32ShaderContainer::CreateShaderSetFromNames(const char* name, uint32_t id, const char* vertexName,
                                                            const char* fragmentName,
                                                            const ShaderSetBlendDesc* blend) {
    CShaderSet* found = FindShaderSetByName(name);
    // An existing set of that name answers the call when blend is null or its alwaysCreate is 0.
    // Otherwise a further set is built, and one name can then stand for several sets.
    if (found && (!blend || blend->alwaysCreate == 0)) return found;
    CShaderSet* set = CShaderSet::Create();
    if (!set) return nullptr;
    // The reference is taken before anything can fail, so that the failure paths below can pass
    // the set to ReleaseShaderSet.
    set->AddRef();
    CShaderProgram* vertex = FindVertexProgram(vertexName);
    CShaderProgram* fragment = FindFragmentProgram(fragmentName);
    if (!vertex || !fragment) {
        // LinkPrograms would store neither: give back the one that was found.
        ReleaseProgram(vertex);
        ReleaseProgram(fragment);
        ReleaseShaderSet(set);
        return nullptr;
    }
    if (!set->LinkPrograms(name, id, vertex, fragment, blend)) {
        ReleaseShaderSet(set);  // drops the references the set took
        return nullptr;
    }
    shaderSets_.Append(set);
    return set;
}

// On success the set holds the two programs, and its final release drops one reference on each.
// When an existing set is returned, vertex and fragment are not touched.
CShaderSet* IWin32ShaderContainer::CreateShaderSetFromPrograms(const char* name, uint32_t id,
                                                               CShaderProgram* vertex, CShaderProgram* fragment,
                                                               const ShaderSetBlendDesc* blend) {
    CShaderSet* found = FindShaderSetByName(name);
    if (found && (!blend || blend->alwaysCreate == 0)) return found;
    CShaderSet* set = CShaderSet::Create();
    if (!set) return nullptr;
    if (!set->LinkPrograms(name, id, vertex, fragment, blend)) {
        // Neither registered nor kept; the caller keeps its program references.
        set->Release();
        DestroyShaderObject(&set);
        return nullptr;
    }
    shaderSets_.Append(set);
    // Added only after linking, unlike in CreateShaderSetFromNames, because the failure path above
    // destroys the set without touching the programs' counts.
    set->AddRef();
    return set;
}

void IWin32ShaderContainer::ReleaseShaderSet(CShaderSet* set) {
    if (!set) return;
    set->ReleaseRef();
    if (set->IsReferenced()) return;
    // The program pointers are read from the set, so this has to precede its destruction. A
    // program still used by another set survives with one reference fewer.
    ReleaseProgram(set->GetVertexProgram());
    ReleaseProgram(set->GetFragmentProgram());
    // Failure paths also bring sets here that were never appended, so Unlink has to accept an
    // unlinked set.
    set->Unlink();
    set->Release();
    DestroyShaderObject(&set);
}

void IWin32ShaderContainer::ReleaseShaderSetByName(const char* name) {
    ReleaseShaderSet(FindShaderSetByName(name));
}

// Drops one reference per object; what is still referenced elsewhere stays in its list. Sets go
// first because their end releases programs, which the later passes then no longer meet if that
// was the last reference. The callback may destroy the element being visited, so ForEach must not
// read it afterwards.
void IWin32ShaderContainer::Finalize() {
    shaderSets_.ForEach([this](CShaderSet* set) { ReleaseShaderSet(set); });
    fragmentPrograms_.ForEach([this](CShaderProgram* program) { ReleaseProgram(program); });
    vertexPrograms_.ForEach([this](CShaderProgram* program) { ReleaseProgram(program); });
}
