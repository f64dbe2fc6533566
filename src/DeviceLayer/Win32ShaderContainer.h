// The shader container is the registry through which programs and shader sets are
// created and shared: each is made once under its name, found again by name (sets
// also by id) and kept alive by a reference count until its last user releases it.
// The device owns one; the model runtime another.
#pragma once

#include <cstdint>

#include "DeviceLayer/Win32ShaderSet.h"
#include "platform/base/LinkedList.h"

class CShaderProgram;
class CShaderSet;

// Every operation that hands an object out raises its count: a find that hits, a
// create that finds, a create that makes. A set holds one reference on each of its
// programs.
class IShaderContainer {
public:
    virtual ~IShaderContainer() = default;
    // Releases every set, then every fragment and every vertex program, once each.
    virtual void Finalize() = 0;
    virtual CShaderProgram* CreateVertexProgram(const char* name, const uint32_t* resourceId) = 0;
    // Find then release: the count ends where it began.
    virtual void ReleaseVertexProgramByName(const char* name) = 0;
    // Drops one reference; at zero the program leaves its list and is destroyed.
    virtual void ReleaseProgram(CShaderProgram* program) = 0;
    virtual CShaderProgram* CreateFragmentProgram(const char* name, const uint32_t* resourceId) = 0;
    virtual void ReleaseFragmentProgramByName(const char* name) = 0;
    // A set of id 0 from two programs.
    virtual CShaderSet* CreateShaderSet(const char* name, CShaderProgram* vertex, CShaderProgram* fragment,
                                        const ShaderSetBlendDesc* blend) = 0;
    // Finds the name first (unless the blend's always-create word is set), else makes a
    // new set of the two registered programs of those names (it links on first use).
    virtual CShaderSet* CreateShaderSetFromNames(const char* name, uint32_t id, const char* vertexName,
                                                 const char* fragmentName, const ShaderSetBlendDesc* blend) = 0;
    // As above with the programs given: the set takes over the caller's reference on
    // each, except when the set cannot take them (a program missing or of the wrong
    // stage), where the caller keeps them.
    virtual CShaderSet* CreateShaderSetFromPrograms(const char* name, uint32_t id, CShaderProgram* vertex,
                                                    CShaderProgram* fragment, const ShaderSetBlendDesc* blend) = 0;
    virtual void ReleaseShaderSetByName(const char* name) = 0;
    // Drops one reference; at zero the set releases its programs, its GL program and
    // its parameters, and is destroyed.
    virtual void ReleaseShaderSet(CShaderSet* set) = 0;
    virtual CShaderProgram* FindVertexProgram(const char* name) = 0;
    virtual CShaderProgram* FindFragmentProgram(const char* name) = 0;
    virtual CShaderSet* FindShaderSetById(uint32_t id) = 0;
    virtual CShaderSet* FindShaderSetByName(const char* name) = 0;
};

class IWin32ShaderContainer : public IShaderContainer {
public:
    void Finalize() override;
    CShaderProgram* CreateVertexProgram(const char* name, const uint32_t* resourceId) override;
    void ReleaseVertexProgramByName(const char* name) override;
    void ReleaseProgram(CShaderProgram* program) override;
    CShaderProgram* CreateFragmentProgram(const char* name, const uint32_t* resourceId) override;
    void ReleaseFragmentProgramByName(const char* name) override;
    CShaderSet* CreateShaderSet(const char* name, CShaderProgram* vertex, CShaderProgram* fragment,
                                const ShaderSetBlendDesc* blend) override;
    CShaderSet* CreateShaderSetFromNames(const char* name, uint32_t id, const char* vertexName,
                                         const char* fragmentName, const ShaderSetBlendDesc* blend) override;
    CShaderSet* CreateShaderSetFromPrograms(const char* name, uint32_t id, CShaderProgram* vertex,
                                            CShaderProgram* fragment, const ShaderSetBlendDesc* blend) override;
    void ReleaseShaderSetByName(const char* name) override;
    void ReleaseShaderSet(CShaderSet* set) override;
    CShaderProgram* FindVertexProgram(const char* name) override;
    CShaderProgram* FindFragmentProgram(const char* name) override;
    CShaderSet* FindShaderSetById(uint32_t id) override;
    CShaderSet* FindShaderSetByName(const char* name) override;

    const LinkedList<CShaderProgram>& VertexPrograms() const { return vertexPrograms_; }
    const LinkedList<CShaderProgram>& FragmentPrograms() const { return fragmentPrograms_; }
    const LinkedList<CShaderSet>& ShaderSets() const { return shaderSets_; }

private:
    CShaderProgram* CreateProgram(LinkedList<CShaderProgram>& list, bool vertex, const char* name,
                                  const uint32_t* resourceId);
    static CShaderProgram* FindProgram(const LinkedList<CShaderProgram>& list, const char* name);

    LinkedList<CShaderProgram> vertexPrograms_;
    LinkedList<CShaderProgram> fragmentPrograms_;
    LinkedList<CShaderSet> shaderSets_;
};
