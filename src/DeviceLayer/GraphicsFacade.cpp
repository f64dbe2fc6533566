/*
 * Keeps the current graphics device in file-level pointers and forwards free functions to it, with
 * a null, zero or false result where one is due and no device is set. Draws and state changes go
 * through the wrapper, while timing and changed-frame calls go straight to the native device, so
 * both pointers must change together. gfxCreateGraphicsDevice has to succeed before
 * gfxInitializeDevice can. Beside the forwarding, the code remembers clear values, stamps texture
 * writes so that changes can be noticed, uploads the standard matrices and serves GPU memory
 * handles from system memory.
 */
#include "DeviceLayer/GraphicsFacade.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "DeviceLayer/GraphicsDevice.h"
#include "DeviceLayer/MatrixStack.h"
#include "DeviceLayer/ShaderObjects.h"
#include "DeviceLayer/Surface.h"
#include "DeviceLayer/Texture.h"
#include "DeviceLayer/ThreadFactory.h"
#include "DeviceLayer/Win32ShaderSet.h"
#include "platform/win32/Win32Time.h"

namespace {

CGraphicsDevice* gDevice = nullptr;         // the wrapper
IGraphicsDevice* gNativeDevice = nullptr;   // the device behind it
// Kept apart from gDevice so that gfxUseGraphicsDevice can return to this pair after another
// device has stood in for it.
CGraphicsDevice* gCreatedDevice = nullptr;  // the pair gfxCreateGraphicsDevice made
LwMutexWork* gGpuMemLock = nullptr;
LetterboxCallback gLetterbox = nullptr;
FrameClock gFrameClock = nullptr;
// The clear colour and depth last handed to the device.
float gClearValues[5] = {};

// The wrapper a test's device is reached through (no allocation, never freed).
alignas(CGraphicsDevice) unsigned char gTestWrapper[sizeof(CGraphicsDevice)];

}  // namespace

bool gfxCreateGpuMemLock() {
    gGpuMemLock = stmKernelCreateLwMutex("GpuMemManager", 0);
    return gGpuMemLock != nullptr;
}

// The globals are assigned only on success, so a failed creation leaves the previous device in
// place.
bool gfxCreateGraphicsDevice() {
    CGraphicsDevice* device = CreateGraphicsPairNativeFirst<CGraphicsDevice, IWin32GraphicsDevice>(
        "GraphicsDeviceNativeInstance", "GraphicsDeviceGlobalInstance");
    if (!device) return false;
    gDevice = gCreatedDevice = device;
    gNativeDevice = device->GetNative();
    return true;
}

bool gfxInitializeDevice(const DisplayDesc* desc) {
    return gDevice && gNativeDevice && gNativeDevice->Initialize(desc);
}

// Switches both pointers at once. The created pair's own native device brings back its original
// wrapper; null leaves the facade without a device; anything else gets a wrapper built in the
// static storage. That storage is reused, so a wrapper pointer kept from an earlier call would
// then reach the newer device.
void gfxUseGraphicsDevice(IGraphicsDevice* device) {
    gNativeDevice = device;
    if (gCreatedDevice && device == gCreatedDevice->GetNative()) {
        gDevice = gCreatedDevice;  // put back: the created pair again
        return;
    }
    gDevice = device ? new (gTestWrapper) CGraphicsDevice(device) : nullptr;
}

IGraphicsDevice* gfxGetGraphicsDevice() {
    return gNativeDevice;
}

void gfxClear(uint32_t ignored) {
    if (gDevice) gDevice->Clear(ignored);
}
void gfxClearColor() {
    if (gNativeDevice) gNativeDevice->ClearColor();
}
void gfxClearDepthStencil() {
    if (gNativeDevice) gNativeDevice->ClearDepthStencil();
}
bool gfxCopyTextureToTarget(CTexture* source) {
    return gNativeDevice && gNativeDevice->CopyTextureToTarget(source);
}
void gfxEndFrame() {
    if (gDevice) gDevice->EndFrame();
}
PresentCallback gfxSetPresentCallback(PresentCallback callback, uintptr_t first, uintptr_t second) {
    return gDevice ? gDevice->SetPresentCallback(callback, first, second) : nullptr;
}
bool gfxSetRenderTarget(CRenderTarget* target, CSurface* color, CSurface* depth, uint32_t word) {
    return gDevice && gDevice->SetRenderTarget(target, color, depth, word);
}
void gfxSetRenderSurfaces(CSurface* color, CSurface* depth) {
    if (gDevice) gDevice->SetRenderSurfaces(color, depth);
}
void gfxEndRenderTarget() {
    if (gDevice) gDevice->EndRenderTarget();
}
CShaderContainer* gfxGetShaderContainer() {
    return gDevice ? gDevice->GetShaderContainer() : nullptr;
}
CShaderSet* gfxFindShaderSetByName(const char* name) {
    return gDevice ? gDevice->FindShaderSetByName(name) : nullptr;
}
void gfxEndShaderSet() {
    if (gDevice) gDevice->EndShaderSet();
}
void gfxSetVertexStream(uint32_t stream, const void* data) {
    if (gDevice) gDevice->SetVertexStream(stream, data);
}
void gfxDrawIndexedPoints(uint32_t indexType, const void* indices, uint32_t count) {
    if (gDevice) gDevice->DrawIndexedPoints(indexType, indices, count);
}
void gfxDrawIndexedLines(uint32_t indexType, const void* indices, uint32_t count) {
    if (gDevice) gDevice->DrawIndexedLines(indexType, indices, count);
}
void gfxDrawIndexedTriangles(uint32_t indexType, const void* indices, uint32_t count) {
    if (gDevice) gDevice->DrawIndexedTriangles(indexType, indices, count);
}
void gfxDrawIndexedTriangleStrip(uint32_t indexType, const void* indices, uint32_t count) {
    if (gDevice) gDevice->DrawIndexedTriangleStrip(indexType, indices, count);
}
void gfxDrawIndexedTriangleFan(uint32_t indexType, const void* indices, uint32_t count) {
    if (gDevice) gDevice->DrawIndexedTriangleFan(indexType, indices, count);
}
// The colour is recorded before the device check, so gfxGetClearValues reports it even when no
// device took it. A device switched in later is not sent the recorded values.
void gfxSetClearColor(float r, float g, float b, float a) {
    const float color[4] = {r, g, b, a};
    std::memcpy(gClearValues, color, sizeof color);
    if (gDevice) gDevice->SetClearColor(r, g, b, a);
}
// Depth takes the fifth slot, after the four colour components.
void gfxSetClearDepth(float depth) {
    gClearValues[4] = depth;
    if (gDevice) gDevice->SetClearDepth(depth);
}
void gfxSetCullMode(uint32_t mode) {
    if (gDevice) gDevice->SetCullMode(mode);
}
void gfxSetDepthFunc(uint32_t code) {
    if (gDevice) gDevice->SetDepthFunc(code);
}
void gfxSetDepthWrite(uint8_t write) {
    if (gDevice) gDevice->SetDepthWrite(write);
}
void gfxSetViewport(float xCentre, float xHalf, float yCentre, float yHalf, float zCentre, float zHalf) {
    if (gDevice) gDevice->SetViewport(xCentre, xHalf, yCentre, yHalf, zCentre, zHalf);
}
void gfxSetScissor(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    if (gDevice) gDevice->SetScissor(x0, y0, x1, y1);
}
bool gfxIsSkinningSupported() {
    return gNativeDevice && gNativeDevice->IsSkinningSupported();
}
float gfxGetFrameRate() {
    return gNativeDevice ? gNativeDevice->GetFrameRate() : 0.0f;
}
float gfxGetFrameDelta() {
    return gNativeDevice ? gNativeDevice->GetFrameDelta() : 0.0f;
}

void gfxSetLetterboxCallback(LetterboxCallback callback) {
    gLetterbox = callback;
}
LetterboxCallback gfxGetLetterboxCallback() {
    return gLetterbox;
}
void gfxSetFrameClock(FrameClock clock) {
    gFrameClock = clock;
}
// Without an installed clock this is the system's millisecond counter, which wraps after about
// 49.7 days. Differences should therefore be taken in unsigned 32-bit arithmetic: from 4294967290
// to 5 gives 11.
uint32_t gfxReadFrameClock() {
    return gFrameClock ? gFrameClock() : timeGetTime();
}

namespace {
// -1 until the environment switch is read.
int gFullPipeline = -1;
// Counts named and unnamed writes alike and is the source of the stamps, so a later write has a
// larger stamp whichever object it hit.
uint64_t gTextureWrites = 0;
uint64_t gUnnamedTextureWrites = 0;
// The count at each texture's and surface's last write.
std::unordered_map<const void*, uint64_t>& WriteStamps() {
    // Built on the first call, so a write noted while other static objects are still being
    // constructed finds a ready map.
    static std::unordered_map<const void*, uint64_t> stamps;
    return stamps;
}
// The count rises before it is stored, so the first stamp is 1 and 0 stays free for "no write
// noted". Writing A, then something unnamed, then B gives A stamp 1, B stamp 3 and an unnamed
// count of 1.
void NoteWriteOf(const void* object) {
    ++gTextureWrites;
    if (object) {
        WriteStamps()[object] = gTextureWrites;
    } else {
        ++gUnnamedTextureWrites;
    }
}
uint64_t StampOf(const void* object) {
    const auto& stamps = WriteStamps();
    // A lookup with find adds no entry for an object that was merely asked about.
    const auto found = stamps.find(object);
    return found == stamps.end() ? 0 : found->second;
}
}  // namespace

// The environment is read at most once, and only the exact text "1" turns the switch on. A call to
// gfxSetFullPipeline before the first query means it is not read at all.
bool gfxFullPipeline() {
    if (gFullPipeline < 0) {
        const char* setting = std::getenv("VELMORA_FULL_PIPELINE");
        gFullPipeline = setting && std::strcmp(setting, "1") == 0 ? 1 : 0;
    }
    return gFullPipeline == 1;
}
void gfxSetFullPipeline(bool full) {
    gFullPipeline = full ? 1 : 0;
}
// The key is the address of the native interface, the same pointer gfxTextureWriteStamp gets from
// GetNative; noting the wrapper's address instead would never be found there.
void gfxNoteTextureWrite(const ITexture* texture) {
    NoteWriteOf(texture);
}
void gfxNoteTextureWrite(const ISurface* surface) {
    NoteWriteOf(surface);
}
// For a write whose target is not known. It raises no object's stamp, so whoever relies on stamps
// must also compare gfxUnnamedTextureWriteCount.
void gfxNoteTextureWrite() {
    NoteWriteOf(nullptr);
}
uint64_t gfxTextureWriteCount() {
    return gTextureWrites;
}
uint64_t gfxUnnamedTextureWriteCount() {
    return gUnnamedTextureWrites;
}
// A texture can change through its own object or through the surface of a layer, so the newest of
// these stamps counts: own stamp 4 with layer surfaces at 2 and 9 gives 9. The result is 0 for a
// null texture, one without a native object, or one with no write noted.
uint64_t gfxTextureWriteStamp(CTexture* texture) {
    if (!texture) return 0;
    const ITexture* native = texture->GetNative();
    if (!native) return 0;
    uint64_t stamp = StampOf(native);
    const uint32_t layers = texture->GetLayerCount();
    for (uint32_t layer = 0; layer < layers; ++layer) {
        const CSurface* surface = texture->GetLayerSurface(layer);
        const ISurface* surfaceNative = surface ? surface->GetNative() : nullptr;
        if (surfaceNative) stamp = std::max(stamp, StampOf(surfaceNative));
    }
    return stamp;
}
bool gfxBeginChangedFrame(const DamageRect* rects, size_t count) {
    return gNativeDevice && gDevice && gNativeDevice->BeginChangedFrame(rects, count);
}
void gfxSetDrawClip(const DamageRect* rect) {
    if (gNativeDevice) gNativeDevice->SetDrawClip(rect);
}
bool gfxKeepPicture() {
    return gNativeDevice && gDevice && gNativeDevice->KeepPicture();
}
// Copies five floats, red, green, blue, alpha and depth, so the destination must have room for all
// of them.
void gfxGetClearValues(float out[5]) {
    std::memcpy(out, gClearValues, sizeof gClearValues);
}
bool gfxPictureKept() {
    return gNativeDevice && gDevice && gNativeDevice->PictureKept();
}

// Indexed by primitive kind: 2 draws lines, 5 triangles, 6 a strip and 7 a fan; the remaining
// kinds fall to points. The order of the entries is the mapping, so an insertion would shift every
// kind after it.
const PrimitiveDraw PrimitiveKindTable[10] = {
    gfxDrawIndexedPoints,    gfxDrawIndexedPoints,       gfxDrawIndexedLines,       gfxDrawIndexedPoints,
    gfxDrawIndexedPoints,    gfxDrawIndexedTriangles,    gfxDrawIndexedTriangleStrip, gfxDrawIndexedTriangleFan,
    gfxDrawIndexedPoints,    gfxDrawIndexedPoints,
};

void DrawByPrimitiveKind(uint32_t kind, uint32_t indexType, const void* indices, uint32_t count) {
    // The bound follows the table's own size; a kind of 10 or more draws nothing.
    if (kind < sizeof(PrimitiveKindTable) / sizeof(PrimitiveKindTable[0])) {
        PrimitiveKindTable[kind](indexType, indices, count);
    }
}

// The set is put into use first, and nothing is uploaded if the device refuses it. The set is
// dereferenced afterwards, so it must not be null when the device accepts it. True reports that
// the set is in use, not that each matrix found a parameter.
bool UploadStandardMatrices(CShaderSet* set, uint32_t argument) {
    if (!gNativeDevice || !gNativeDevice->UseShaderSet(set, argument)) return false;
    struct Upload {
        uint32_t entry;  // kMatrixTableSize: the top of the model stack
        uint32_t semantic;
    };
    static constexpr Upload kUploads[] = {
        {kMatrixView, kSemanticView},
        {kMatrixProjection, kSemanticProjection},
        {kMatrixViewProjection, kSemanticViewProjection},
        {kMatrixTableSize, kSemanticModel},
        {kMatrixModelView, kSemanticModelView},
        {kMatrixModelViewProjection, kSemanticModelViewProjection},
        {kMatrixLightViewProjection, kSemanticLightViewProjection},
    };
    Matrix44 matrix{};
    for (const Upload& upload : kUploads) {
        // The model matrix lives on a stack rather than in the matrix table, so the table's size
        // serves as the mark for it.
        if (upload.entry == kMatrixTableSize) {
            gfxGetTopMatrix(&matrix);
        } else {
            gfxGetMatrix(upload.entry, &matrix);
        }
        // The pointer leads to a local that the next round overwrites, so each matrix has to be
        // taken during this call.
        set->SetParameter(upload.semantic, nullptr, kParameterMatrix4, sizeof(matrix), matrix.m);
    }
    return true;
}

// On failure the caller's pointer is left as it was. The handle is value-initialised because
// GpuMemAlloc reads its address before setting it.
bool GpuMemHandleCreate(GpuMemHandle** handle) {
    if (!handle) return false;
    void* memory = gSmallStorageAllocHooks.aligned(sizeof(GpuMemHandle), 16, "GPUMemHandle");
    if (!memory) return false;
    *handle = new (memory) GpuMemHandle{};
    return true;
}

// Releases the handle alone, not a block it still holds, so GpuMemFree comes first. Clearing the
// caller's pointer makes a second call do nothing.
void GpuMemHandleDestroy(GpuMemHandle** handle) {
    if (!handle || !*handle) return;
    gSmallStorageAllocHooks.free(*handle);
    *handle = nullptr;
}

// Size and address are written together, only after the allocation succeeds, so a failure leaves
// the handle unchanged. The last parameter is unused.
bool GpuMemAlloc(uint32_t size, GpuMemHandle* handle, uint32_t) {
    // A handle that holds a block would lose it.
    if (!handle || size == 0 || handle->address) return false;
    void* block = gDefaultAllocHooks.aligned(size, 16, "GpuSystemMem");
    if (!block) return false;
    handle->size = size;
    handle->address = block;
    return true;
}

// Blocks return to the default hooks they came from, whereas handles belong to the small-storage
// hooks. The reset makes a repeated free harmless and lets GpuMemAlloc fill the handle again.
void GpuMemFree(GpuMemHandle* handle) {
    if (!handle || !handle->address || handle->size == 0) return;
    gDefaultAllocHooks.free(handle->address);
    handle->address = nullptr;
    handle->size = 0;
}

// Gives null both for a null handle and for one that holds no block.
void* GpuMemGetAddress(GpuMemHandle* handle, uint32_t) {
    return handle ? handle->address : nullptr;
}

namespace {
// Fills the table's last slot with a callable function, so a caller need not test that entry for
// null.
void GpuMemNothing() {}
}  // namespace

// Both allocation slots lead to the same function, so either one yields the same kind of system
// memory.
const GpuMemFunctionTable GpuMemFunctions = {
    GpuMemHandleCreate, GpuMemHandleDestroy, GpuMemAlloc, GpuMemAlloc, GpuMemFree, GpuMemGetAddress, GpuMemNothing,
};
