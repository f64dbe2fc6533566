// A graphics device without OpenGL for tests: the facade is pointed at it
// (gfxUseGraphicsDevice), it records the name of every operation called, and it
// reports the frame timing the test gives it. Suites that need the engine's clock
// or replay draws use it instead of the real device.
#pragma once

#include <string>
#include <vector>

#include "DeviceLayer/GraphicsFacade.h"

namespace velmora::test {

// Overrides that stand for actions append their name to calls and do nothing else, while getters
// and shader set lookups answer a fixed value or a public field and leave no entry. A test can
// therefore compare calls with an expected sequence without queries showing up in it.
class RecordingGraphicsDevice : public IGraphicsDevice {
public:
    // Installs itself as the facade's device; the destructor puts back the one before.
    RecordingGraphicsDevice(float rate = 60.0f, float delta = 1.0f)
        : rate(rate), delta(delta), previous_(gfxGetGraphicsDevice()) {
        // previous_ was filled in the initializer list, before this line replaces the facade's
        // device; read afterwards, it would point at this object and the destructor would restore
        // a dead device.
        gfxUseGraphicsDevice(this);
    }
    // Restores whatever was installed at construction, so nested instances must go in reverse
    // order of creation.
    ~RecordingGraphicsDevice() override { gfxUseGraphicsDevice(previous_); }

    // Names in call order, repeats included and arguments dropped; nothing here empties it, so a
    // test that looks at one phase clears it first.
    std::vector<std::string> calls;
    // Read afresh by GetFrameRate and GetFrameDelta, so a test may change either field between
    // frames.
    float rate;
    float delta;

    bool Initialize(const DisplayDesc*) override { return Note("Initialize", true); }
    void Finalize() override { Note("Finalize"); }
    uint32_t Unsupported() override { return 0; }
    void SetUserValue(uint32_t) override { Note("SetUserValue"); }
    void Clear(uint32_t) override { Note("Clear"); }
    void ClearColor() override { Note("ClearColor"); }
    void ClearDepthStencil() override { Note("ClearDepthStencil"); }
    void EndFrame() override { Note("EndFrame"); }
    // The callback passed in is dropped, so this device never calls it, and null is returned as
    // the previous one.
    PresentCallback SetPresentCallback(PresentCallback, uintptr_t, uintptr_t) override {
        Note("SetPresentCallback");
        return nullptr;
    }
    // Succeeds whatever the arguments, null surfaces included.
    bool SetRenderTarget(CRenderTarget*, CSurface*, CSurface*, uint32_t) override {
        return Note("SetRenderTarget", true);
    }
    void SetRenderSurfaces(CSurface*, CSurface*) override { Note("SetRenderSurfaces"); }
    void EndRenderTarget() override { Note("EndRenderTarget"); }
    CSurface* GetDefaultColorSurface() override { return nullptr; }
    CSurface* GetDefaultDepthSurface() override { return nullptr; }
    CShaderContainer* GetShaderContainer() override { return nullptr; }
    // No shader set ever comes from this device: creation and both lookups answer null, and using
    // one by name answers false to match.
    CShaderSet* GetOrCreateShaderSetDefaultId(const char*, const char*, const char*,
                                              const ShaderSetBlendDesc*) override {
        return nullptr;
    }
    CShaderSet* GetOrCreateShaderSet(const char*, uint32_t, const char*, const char*,
                                     const ShaderSetBlendDesc*) override {
        return nullptr;
    }
    CShaderSet* FindShaderSetById(uint32_t) override { return nullptr; }
    CShaderSet* FindShaderSetByName(const char*) override { return nullptr; }
    bool UseShaderSetByName(const char*) override { return Note("UseShaderSetByName", false); }
    // The answer follows the pointer: null gives false, anything else true without being
    // dereferenced. The call is recorded in both cases.
    bool UseShaderSet(CShaderSet* set, uint32_t) override { return Note("UseShaderSet", set != nullptr); }
    void EndShaderSet() override { Note("EndShaderSet"); }
    void SetVertexStream(uint32_t, const void*) override { Note("SetVertexStream"); }
    void SetShaderTextureUnitLayer(int32_t, CTexture*, uint32_t) override { Note("SetShaderTextureUnitLayer"); }
    void SetShaderTextureUnit(int32_t, CTexture*) override { Note("SetShaderTextureUnit"); }
    void DrawIndexed(GLenum, uint32_t, const void*, uint32_t) override { Note("DrawIndexed"); }
    void DrawIndexedPoints(uint32_t, const void*, uint32_t) override { Note("DrawIndexedPoints"); }
    void DrawIndexedLines(uint32_t, const void*, uint32_t) override { Note("DrawIndexedLines"); }
    void DrawIndexedTriangles(uint32_t, const void*, uint32_t) override { Note("DrawIndexedTriangles"); }
    void DrawIndexedTriangleStrip(uint32_t, const void*, uint32_t) override { Note("DrawIndexedTriangleStrip"); }
    void DrawIndexedTriangleFan(uint32_t, const void*, uint32_t) override { Note("DrawIndexedTriangleFan"); }
    void SetClearColor(float, float, float, float) override { Note("SetClearColor"); }
    void SetClearDepth(float) override { Note("SetClearDepth"); }
    void SetCullMode(uint32_t) override { Note("SetCullMode"); }
    void SetDepthFunc(uint32_t) override { Note("SetDepthFunc"); }
    void SetDepthWrite(uint8_t) override { Note("SetDepthWrite"); }
    void SetViewport(float, float, float, float, float, float) override { Note("SetViewport"); }
    void SetReady(uint32_t) override {}
    // Ready from the start; SetReady has no effect on it.
    uint8_t IsReady() override { return 1; }
    void SetScissor(uint32_t, uint32_t, uint32_t, uint32_t) override { Note("SetScissor"); }
    bool IsSkinningSupported() override { return true; }
    float GetFrameRate() const override { return rate; }
    float GetFrameDelta() const override { return delta; }

private:
    // Borrowed, not owned: the earlier device must outlive this object.
    IGraphicsDevice* previous_;

    // Hands the result back so that an override can record and answer in one expression; void
    // overrides ignore it.
    bool Note(const char* name, bool result = true) {
        calls.emplace_back(name);
        return result;
    }
};

}  // namespace velmora::test
