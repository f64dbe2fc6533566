// The gfx functions: the engine never holds the graphics device, it calls these,
// which reach the one device through its wrapper. Here too are the creation of the
// device pair at start-up, the draw-by-kind table of the primitive renderer, the
// upload of the standard matrices when a set is made current, and the emulated GPU
// memory that renderers take their vertex and index blocks from. Every function
// called before the device exists does nothing and answers false, null or 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DeviceLayer/FrameRate.h"
#include "DeviceLayer/Win32GraphicsDevice.h"

class CGraphicsDevice;
class CTexture;
class ISurface;
class ITexture;
struct DamageRect;

// Creation, in start-up order.
bool gfxCreateGpuMemLock();  // the "GpuMemManager" mutex
bool gfxCreateGraphicsDevice();
bool gfxInitializeDevice(const DisplayDesc* desc);

void gfxClear(uint32_t ignored);
// The halves of gfxClear: the colour alone, depth and stencil alone.
void gfxClearColor();
void gfxClearDepthStencil();
// The texture copied onto the whole bound target in place of the current set's draw of
// it, where the device can give the very same pixels that way; false when it cannot.
bool gfxCopyTextureToTarget(CTexture* source);
void gfxEndFrame();
PresentCallback gfxSetPresentCallback(PresentCallback callback, uintptr_t first, uintptr_t second);
bool gfxSetRenderTarget(CRenderTarget* target, CSurface* color, CSurface* depth, uint32_t word);
void gfxSetRenderSurfaces(CSurface* color, CSurface* depth);
void gfxEndRenderTarget();
CShaderContainer* gfxGetShaderContainer();
CShaderSet* gfxFindShaderSetByName(const char* name);  // adds a reference to the set
void gfxEndShaderSet();
void gfxSetVertexStream(uint32_t stream, const void* data);
void gfxDrawIndexedPoints(uint32_t indexType, const void* indices, uint32_t count);
void gfxDrawIndexedLines(uint32_t indexType, const void* indices, uint32_t count);
void gfxDrawIndexedTriangles(uint32_t indexType, const void* indices, uint32_t count);
void gfxDrawIndexedTriangleStrip(uint32_t indexType, const void* indices, uint32_t count);
void gfxDrawIndexedTriangleFan(uint32_t indexType, const void* indices, uint32_t count);
void gfxSetClearColor(float r, float g, float b, float a);
void gfxSetClearDepth(float depth);
void gfxSetCullMode(uint32_t mode);
void gfxSetDepthFunc(uint32_t code);
void gfxSetDepthWrite(uint8_t write);
void gfxSetViewport(float xCentre, float xHalf, float yCentre, float yHalf, float zCentre, float zHalf);
void gfxSetScissor(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
bool gfxIsSkinningSupported();

// The window layer's letterbox geometry, read by every EndFrame; null removes it.
void gfxSetLetterboxCallback(LetterboxCallback callback);
LetterboxCallback gfxGetLetterboxCallback();
// The millisecond timer of frame timing (timeGetTime unless a test installs another;
// null restores it).
void gfxSetFrameClock(FrameClock clock);
uint32_t gfxReadFrameClock();

// The pipeline leaves out the passes that cannot change a pixel of the frame, and a
// frame that equals the picture on screen is not drawn again. VELMORA_FULL_PIPELINE=1
// runs every pass of every frame instead, to compare; tests may switch it.
bool gfxFullPipeline();
void gfxSetFullPipeline(bool full);
// A count of every change to a texture's pixels or sampling (uploads, locks, creation,
// release, filters, wraps, palettes): a frame drawn from the same recording samples
// the same texels only while it stands still. The texture or surface written is
// named where it is known; a write of none named may have changed any texture.
void gfxNoteTextureWrite(const ITexture* texture);
void gfxNoteTextureWrite(const ISurface* surface);
void gfxNoteTextureWrite();
uint64_t gfxTextureWriteCount();
uint64_t gfxUnnamedTextureWriteCount();
// The count at the last write of the texture or of one of its layers' surfaces (0 for
// none since start-up): a draw samples the same texels while it stays.
uint64_t gfxTextureWriteStamp(CTexture* texture);
// A frame drawn as the last one's picture with the rectangles redrawn: true when the
// device holds that picture (nothing has drawn into the offscreen target since it was
// presented) and can draw into it in part; then each rectangle is drawn with the draw
// clip set to it, and the frame end presents what changed. False, changing nothing,
// otherwise.
bool gfxBeginChangedFrame(const DamageRect* rects, size_t count);
// Every scissor of the offscreen-sized targets cut to the rectangle (in their pixels,
// top left origin); null ends the cut.
void gfxSetDrawClip(const DamageRect* rect);
// The render environment's word that this frame's picture is the one presented last:
// true when the device still holds it, and then the frame end presents it again
// without drawing (or blits it again when the window or its letterbox changed).
// gfxPictureKept then tells the window layer, until the next frame end, that nothing
// new was drawn and the window still shows the picture.
bool gfxKeepPicture();
bool gfxPictureKept();
// The clear colour (r, g, b, a) and depth last set through the facade.
void gfxGetClearValues(float out[5]);

// Draws by the primitive renderer's kind: 2 lines, 5 triangles, 6 strip, 7 fan, the
// others points. Kinds above 9 draw nothing.
using PrimitiveDraw = void (*)(uint32_t indexType, const void* indices, uint32_t count);
extern const PrimitiveDraw PrimitiveKindTable[10];
void DrawByPrimitiveKind(uint32_t kind, uint32_t indexType, const void* indices, uint32_t count);

// Makes the set current (ending the previous one) and uploads View, Projection,
// ViewProjection, Model, ModelView, ModelViewProjection and LightViewProjection from
// the matrix stack; false, changing nothing, when the set cannot be made current.
bool UploadStandardMatrices(CShaderSet* set, uint32_t argument);

// Emulated GPU memory: plain, directly addressable blocks ("GpuSystemMem") behind
// small handles ("GPUMemHandle"). Main thread only.
struct GpuMemHandle {
    uint32_t size;
    void* address;
    uintptr_t reserved[2];
};
bool GpuMemHandleCreate(GpuMemHandle** handle);
void GpuMemHandleDestroy(GpuMemHandle** handle);
// Refused for a null handle, a size of 0, a handle that already holds a block, or
// a failed allocation; the kind word is not used.
bool GpuMemAlloc(uint32_t size, GpuMemHandle* handle, uint32_t kind);
void GpuMemFree(GpuMemHandle* handle);
void* GpuMemGetAddress(GpuMemHandle* handle, uint32_t access);

// The table every renderer reaches GPU memory through: create, destroy, allocate
// (twice), free, address, and one entry that does nothing.
struct GpuMemFunctionTable {
    bool (*handleCreate)(GpuMemHandle**);
    void (*handleDestroy)(GpuMemHandle**);
    bool (*alloc)(uint32_t, GpuMemHandle*, uint32_t);
    bool (*allocAgain)(uint32_t, GpuMemHandle*, uint32_t);
    void (*free)(GpuMemHandle*);
    void* (*getAddress)(GpuMemHandle*, uint32_t);
    void (*nothing)();
};
extern const GpuMemFunctionTable GpuMemFunctions;

// Test seams: point the facade at another device (a recording fake; null for none),
// and read the one it uses. Putting back the device that gfxCreateGraphicsDevice made
// uses its own wrapper again.
void gfxUseGraphicsDevice(IGraphicsDevice* device);
IGraphicsDevice* gfxGetGraphicsDevice();
