// A shader loader over a table of bodies, installed for the life of the object in
// place of the executable's resources, which it puts back at the end.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "DeviceLayer/LibWin.h"
#include "DeviceLayer/Win32ShaderProgram.h"

namespace velmora::test {

class FakeShaderLoader {
public:
    explicit FakeShaderLoader(std::map<uint32_t, std::string> bodies) {
        Bodies() = std::move(bodies);
        ShaderProgramSetLoadCallback(&Load);
    }
    ~FakeShaderLoader() { ShaderProgramSetLoadCallback(&libWinLoadShaderResource); }
    FakeShaderLoader(const FakeShaderLoader&) = delete;
    FakeShaderLoader& operator=(const FakeShaderLoader&) = delete;

private:
    static std::map<uint32_t, std::string>& Bodies() {
        static std::map<uint32_t, std::string> bodies;
        return bodies;
    }
    static int32_t Load(uint32_t id, const void** data, uint32_t* size) {
        const auto found = Bodies().find(id);
        if (found == Bodies().end()) return -1;
        *data = found->second.data();
        *size = static_cast<uint32_t>(found->second.size());
        return 0;
    }
};

}  // namespace velmora::test
