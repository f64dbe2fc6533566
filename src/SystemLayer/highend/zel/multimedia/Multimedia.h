// The multimedia manager: the engine's one owner of sound and movie playback. It
// holds fixed groups of handles (16 effects, 4 music, 6 voices, 2 movies), each
// bound once at start-up to a player of the cue-sheet interface (AtomEx.h); the
// play functions choose a handle by the group's rules, start it and return it, and
// once a frame the update carries out starts, fades, ducking of music under voices,
// ends, repeats and the replay of requests that found their handle busy. Also the
// 256 sound instances that hold loaded cue sheets and audio by number. Main thread only.
#pragma once

#include <cstdint>

#include "DeviceLayer/AtomEx.h"
#include "DeviceLayer/MultimediaHandles.h"

class CLibAmasNamed;

// The two engine heaps: first (A) the manager's own records, second (B) loaded
// sound data and cue-sheet works. A null member takes the other's value.
struct MmHeapPair {
    CLibAmasNamed* first;
    CLibAmasNamed* second;
};

struct mm_core_con {
    CLibAmasNamed* heapA;
    CLibAmasNamed* heapB;
    mmBGMHandle bgm[kMmBgmHandleCount];
    mmVOICEHandle voice[kMmVoiceHandleCount];
    mmSEHandle se[kMmSeHandleCount];
    mmMOVIEHandle movie[kMmMovieHandleCount];
    mmSoundInstance instances[kMmSoundInstanceCount];
    float duckFactor;  // applied now to music that can be ducked
    float duckLevel;   // what ducked music is lowered to while a voice plays
    float bgmVolume, voiceVolume, seVolume, movieVolume;
    float fadeTime;  // seconds
    uintptr_t soundWork[kMmSeHandleCount + kMmBgmHandleCount + kMmVoiceHandleCount];
    uintptr_t movieSystemWork;
    uintptr_t movieWork[kMmMovieHandleCount];
};

// The players the manager drives: the cue-sheet interface, or a test's fake.
struct MmSoundInterface {
    AtomExPlayerRecord* (*createPlayer)(const void* config, void* work, int32_t workSize);
    AtomExAcbHandle* (*loadAcb)(const void* image, int32_t size, const void* binder,
                                const char* waveBankName, void* work, int32_t workSize);
    void (*releaseAcb)(AtomExAcbHandle* acb);
    void (*setCueId)(AtomExPlayerRecord* player, AtomExAcbHandle* acb, int32_t cueId);
    void (*setCueIdInstance)(AtomExPlayerRecord* player, AtomExAcbHandle* acb, int32_t cueId,
                             int32_t instance);
    void (*setFile)(AtomExPlayerRecord* player, const void* binder, const char* path);
    int32_t (*start)(AtomExPlayerRecord* player);
    void (*stop)(AtomExPlayerRecord* player);         // at once
    void (*stopRelease)(AtomExPlayerRecord* player);  // after the cue's release, then destroyed
    void (*pause)(AtomExPlayerRecord* player, int32_t pause);
    int32_t (*getStatus)(AtomExPlayerRecord* player);
    uint32_t (*getTime)(AtomExPlayerRecord* player);
    void (*updateVolume)(AtomExPlayerRecord* player);
    void (*initialize)();
    void (*doWork)();
};
// Installs the players' interface before mmInitialize; null restores the real one.
void mmSetSoundInterface(const MmSoundInterface* api);

// Set-up: false on a second call, without heaps, or when a record or player cannot be made.
bool mmInitialize(MmHeapPair* heaps, const void* options);
mm_core_con* mmGetCore();

void mmSetBGMVolume(float v);
void mmSetVOICEVolume(float v);
void mmSetSEVolume(float v);  // also the system-SE volume
void mmSetMOVIEVolume(float v);  // stored times 0.75
void mmSetBGMDuckDepth(float v);  // duck level = 1 - v
float mmGetBGMVolume();
float mmGetVOICEVolume();
float mmGetSEVolume();
float mmGetSystemSEVolume();
float mmGetMOVIEVolume();
float mmGetFadeTime();
float mmGetDuckLevel();
float mmGetDuckFactor();

bool mmHandleIsPlaying(mmHandle* h);
int32_t mmHandleIsReady(mmHandle* h);
int32_t mmHandleStart(mmHandle* h, int32_t keep);
void mmHandleClearKeep(mmHandle* h);
int32_t mmHandleSetVolume(mmHandle* h, float v, int32_t fade);
float mmHandleGetVolume(mmHandle* h);
void mmHandleStop(mmHandle* h);
void mmHandlePause(mmHandle* h, int32_t pause);
int32_t mmHandleIsHalted(mmHandle* h);
int32_t mmHandleGetTime(mmHandle* h);
AtomExAcbHandle* mmHandleGetAcbHandle(mmHandle* h);
int32_t mmHandleGetCueId(mmHandle* h);
void mmHandleRelease(mmHandle* h);
void mmHandleReplay(mmHandle* h);
// The handle of a 32-bit id (scripts and tables hold ids, never pointers); null for none.
mmHandle* mmHandleFromId(uint32_t id);

// Once a frame: voices (which give the duck factor), then music, then effects.
void mmUpdateSound(float fps);
void mmDoWork();

mmBGMHandle* mmGetBGMHandles();
mmVOICEHandle* mmGetVOICEHandles();
mmSEHandle* mmGetSEHandles();
mmMOVIEHandle* mmGetMovieHandles();
mmSoundInstance* mmGetSoundInstances();
CLibAmasNamed* mmGetHeapA();
CLibAmasNamed* mmGetHeapB();

// The sound play API.
int32_t mmGetFileType(const char* path);
int32_t mmFileTypeClass(int32_t fileType);
mmHandle* mmGetEffectHandle(int32_t sndNo, int32_t cueId, int32_t priNo);
mmHandle* mmPlaySE(int32_t sndNo, int32_t cueId, int32_t repeatCount, int32_t priNo);
mmHandle* mmPlaySEMemory(mmMemoryAcbWork* work, int32_t cueId, int32_t repeatCount, int32_t priNo);
bool mmGetSystemEffectHandle(int32_t sndNo, int32_t cueId);
mmHandle* mmGetSystemEffectHandleEx(int32_t sndNo, int32_t cueId, int32_t priNo, int32_t freeOnly,
                                    float startVolume, float targetVolume, int32_t repeatCount,
                                    int32_t hold, int32_t channelMode);
mmHandle* mmPlayBGM(int32_t sndNo, int32_t effect, int32_t channelMode);
mmHandle* mmPlayBGM_Detailed(int32_t sndNo, int32_t effect, float startVolume, float targetVolume,
                             int32_t flagWord, int32_t hold, int32_t channelMode);
mmHandle* mmPlayBGM_DetailedPath(int32_t id, const char* path, int32_t effect, float startVolume,
                                 float targetVolume, int32_t flagWord, int32_t hold,
                                 int32_t channelMode);
mmHandle* mmPlayVOICE(int32_t sndNo, int32_t channel, int32_t lead, int32_t channelMode);
mmHandle* mmPlayVOICE_Detailed(int32_t sndNo, float startVolume, float targetVolume,
                               int32_t flagWord, int32_t hold, int32_t channel, int32_t lead,
                               int32_t channelMode);
mmHandle* mmPlayVOICE_DetailedPath(int32_t id, const char* path, float startVolume,
                                   float targetVolume, int32_t flagWord, int32_t hold,
                                   int32_t channel, int32_t lead, int32_t channelMode);
void mmStopVOICE(int32_t fade, int32_t channel);

bool mmInstFile(int32_t instance, int32_t id, const char* path, int32_t priority);
bool mmInstMemoryACB(int32_t instance, const void* image, int32_t size, const void* binder,
                     const char* waveBankName);
bool mmReleaseInstance(int32_t instance);
bool mmCreateMemoryACB(mmMemoryAcbWork* work, const void* image, int32_t size);
void mmReleaseMemoryACB(mmMemoryAcbWork* work);
bool mmLoadAcfFile(int32_t id, const char* path);

bool mmHandlePlayMemory(mmHandle* h, int32_t instance, int32_t cueId, float startVolume,
                        float targetVolume, int32_t flagWord, int32_t hold, int32_t channelMode);
bool mmHandlePlayMemory(mmHandle* h, mmMemoryAcbWork* work, int32_t cueId, float startVolume,
                        float targetVolume, int32_t flagWord, int32_t hold, int32_t channelMode);
bool mmHandlePlayStream(mmHandle* h, int32_t streamTarget, int32_t id, const char* path,
                        float startVolume, float targetVolume, int32_t flagWord, int32_t hold,
                        int32_t channelMode);

// Movies. Handle index 0 or 1, or -1 for a free one.
mmHandle* mmPlayMOVIE(int32_t id, const char* path, int32_t n, int32_t loop);
mmHandle* mmPlayMOVIE_Detailed(int32_t id, const char* path, float startVolume,
                               float targetVolume, int32_t loop, int32_t flagWord, int32_t n);
// Stops handle n (-1: both that are active and not kept), fading the sound when fade
// is nonzero; the picture goes at once.
void mmStopMOVIE(int32_t fade, int32_t n = -1);
bool mmIsMovieEnd();
// The movie texture once a frame was copied into it (the frame size words written
// out, each may be null); null otherwise.
GptTexture* mmHandleGetMovieTexture(mmHandle* h, uint32_t* width = nullptr,
                                    uint32_t* height = nullptr, uint32_t* word3 = nullptr,
                                    uint32_t* word4 = nullptr);
void mmUpdateMOVIE(float fps);
// The movie half of mmInitialize: binds the two movie handles to their players.
bool mmInitializeMovieHandles();

// The "movie" texture's operations: the texture pool, or a test's fake. lock gives
// layer 0 for writing with its row pitch and size, or null. upload (may be null)
// writes rows top..top+count of layer 0 from client rows pitch bytes apart, each
// width x 4 bytes, with no pixel buffer between; false (nothing written) where the
// width is not the layer's or the rows fall outside it, and the frame is then
// written through lock.
struct MmMovieTextureInterface {
    GptTexture* (*create)(const char* name, int32_t width, int32_t height);
    uint8_t* (*lock)(GptTexture* texture, uint32_t* pitch, uint32_t* width, uint32_t* height);
    void (*unlock)(GptTexture* texture);
    bool (*release)(GptTexture* texture);
    bool (*upload)(GptTexture* texture, const uint8_t* rows, uint32_t pitch, uint32_t width, uint32_t top,
                   uint32_t count);
};
// Null restores the texture pool.
void mmSetMovieTextureInterface(const MmMovieTextureInterface* api);

// Copies text into a field of size bytes, cut on a character boundary (UTF-8 or
// code page 932) and terminated.
void mmCopyPath(char* out, size_t size, const char* text);
