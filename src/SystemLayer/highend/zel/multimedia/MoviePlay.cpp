// The movie half of the multimedia manager: requests bind a file to a movie handle's
// player, the update sets the player up once its header is read, copies each frame
// into the "movie" texture, follows fades of the movie volume, and releases the
// handle three frames after the movie ended or was stopped.
#include <algorithm>
#include <cstring>

#include "DeviceLayer/MovieLow.h"
#include "DeviceLayer/Surface.h"
#include "DeviceLayer/Texture.h"
#include "DeviceLayer/Win32Surface.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/LibAmas.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "SystemLayer/highend/zel/multimedia/MultimediaInternal.h"
#include "platform/base/DebugPrint.h"

namespace {

constexpr int32_t kBufferingTime = 8;
constexpr int32_t kMaxBufferingTime = 60;
constexpr uint32_t kPlayWorkFlags = 1;
// A request whose set-up fails this many times in a row is given up.
constexpr int32_t kMaxSetupAttempts = 3;
constexpr float kFallbackFps = 60.0f;

// The movie's texture is rewritten for each new picture, straight from the decoder's
// rows (PoolUpload). Where that cannot be, its surface keeps its upload pixel buffer
// from one picture to the next instead of making and freeing a picture's worth of
// driver memory each time; the buffer goes with the texture.
GptTexture* PoolCreate(const char* name, int32_t width, int32_t height) {
    GptTexture* texture = gptCreateTexture(name, width, height);
    CTexture* device = texture != nullptr ? texture->descriptor.texture : nullptr;
    if (CSurface* surface = device != nullptr ? device->GetLayerSurface(0) : nullptr)
        surface->SetReleasePixelBuffer(0);
    return texture;
}
// Locks layer 0 for writing and reports its pitch in bytes. Gives null, with the outputs
// untouched, when the texture has no device texture, surface or native surface. A layer 640 texels
// wide with a stated pitch of 0 is taken as 640 x 4 = 2560 bytes a row. A non-null result must be
// followed by PoolUnlock.
uint8_t* PoolLock(GptTexture* texture, uint32_t* pitch, uint32_t* width, uint32_t* height) {
    CTexture* device = texture->descriptor.texture;
    CSurface* surface = device != nullptr ? device->GetLayerSurface(0) : nullptr;
    if (surface == nullptr || surface->GetNative() == nullptr) return nullptr;
    auto* pixels = static_cast<uint8_t*>(device->LockLayer(0, kLockWriteOnly));
    *width = device->GetLayerWidth(0);
    *height = device->GetLayerHeight(0);
    // The surface states its pitch in texels (of 4 bytes here); a blank texture's
    // layer is locked as tightly packed rows.
    const uint32_t stated = surface->GetNative()->GetPitch();
    *pitch = (stated != 0 ? stated : *width) * 4;
    return pixels;
}
void PoolUnlock(GptTexture* texture) {
    if (CTexture* device = texture->descriptor.texture) device->UnlockLayer(0);
}
// Uploads count rows starting at row top without locking the layer. There is no horizontal offset,
// so the rows must be exactly as wide as the layer; a false result sends UpdateFrame to its lock
// and copy path.
bool PoolUpload(GptTexture* texture, const uint8_t* rows, uint32_t pitch, uint32_t width, uint32_t top,
                uint32_t count) {
    CTexture* device = texture->descriptor.texture;
    CSurface* surface = device != nullptr ? device->GetLayerSurface(0) : nullptr;
    if (surface == nullptr || width != device->GetLayerWidth(0)) return false;
    return surface->UploadRows(rows, top, count, pitch);
}
const MmMovieTextureInterface kPoolTextures = {PoolCreate, PoolLock, PoolUnlock, gptReleaseTexture, PoolUpload};
// Never null: mmSetMovieTextureInterface puts kPoolTextures back when it is given null.
const MmMovieTextureInterface* gTextures = &kPoolTextures;

// The texture that holds the video player's picture of that number, so that a game
// frame between two of the movie's pictures (a 30-a-second movie at 60 frames a
// second, or a paused one) writes nothing. One video player: one pair.
struct WrittenPicture {
    GptTexture* texture = nullptr;
    // 0 stands for a picture without a number, which UpdateFrame writes again each time.
    uint32_t number = 0;
};
WrittenPicture gWritten;

mmLowMoviePlayer* PlayerOf(mmHandle* h) {
    return static_cast<mmLowMoviePlayer*>(h->moviePlayer);
}
mmLowMoviePlayer* PlayerOf(mmMOVIEHandle* m) {
    return PlayerOf(&m->head);
}

// Finds the movie handle by comparing addresses, so a handle of another kind, or null, gives null
// instead of a wrong cast.
mmMOVIEHandle* MovieOf(mmHandle* h) {
    mmMOVIEHandle* movies = mmGetMovieHandles();
    if (movies == nullptr || h == nullptr) return nullptr;
    for (int32_t i = 0; i < kMmMovieHandleCount; ++i)
        if (&movies[i].head == h) return &movies[i];
    return nullptr;
}

void SetMovieVolume(mmMOVIEHandle* m, float volume) {
    mmLowMovie_SetVolume(PlayerOf(m), volume);
}

// Drops the texture, so drawing stops at once.
void ReleaseTexture(mmMOVIEHandle* m) {
    if (m->texture != nullptr) gTextures->release(m->texture);
    // The record goes with the texture, since a texture created later may get the same address.
    // The comparison needs the old pointer, so it comes before m->texture is cleared.
    if (gWritten.texture == m->texture) gWritten = {};
    m->texture = nullptr;
    m->frameReady = 0;
}

// Undoes the allocation and lock of SetupAndStart. The player lets go of the work first, then the
// block is unlocked and freed; the other order would leave the player with freed memory. A work of
// 0 means there is nothing to free, so a second call does nothing.
void FreePlayWork(mmMOVIEHandle* m) {
    if (m->head.work == 0) return;
    mmLowMovie_FreePlaybackWork(PlayerOf(m));
    mmGetHeapB()->Unlock(m->head.work);
    mmGetHeapB()->Free(m->head.work);
    m->head.work = 0;
}

// Releases the handle with its playback work and texture.
void ReleaseMovie(mmMOVIEHandle* m) {
    ReleaseTexture(m);
    FreePlayWork(m);
    mmHandleRelease(&m->head);
}

// Binds the file to the player, starts decoding its header and puts the handle in
// kMmMovieWaitHeader; StartWhenReady takes over from UpdateOne once the header is read. False,
// with nothing changed, when the handle is active, still owns playback work or is held, so a
// handle must be released before it is used again.
bool MovieHandlePlay(mmMOVIEHandle* m, int32_t streamTarget, int32_t id, const char* path,
                     float start, float target, int32_t loop, int32_t keep) {
    mmHandle* h = &m->head;
    if (h->active != 0 || h->work != 0 || h->state == kMmStateHeld) return false;
    // AfterPlay passes m->path itself as path, so the string goes through a local copy to keep
    // source and destination from overlapping.
    char copy[kMmPathSize];
    mmCopyPath(copy, sizeof copy, path);
    std::memcpy(m->path, copy, sizeof copy);
    LkFsBinder* binder = streamTarget == kMmStreamLooseFile ? nullptr : fsoGetArchiveBinder(id);
    // The player gets the handle's own copy of the path, so the caller's string need not outlive
    // the call.
    mmLowMovie_SetFile(PlayerOf(m), binder, m->path);
    mmLowMovie_DecodeHeader(PlayerOf(m));
    h->targetVolume = mmVolumeOrSilence(target);
    m->streamTarget = streamTarget;
    h->keep = keep;
    h->archiveId = id;
    m->loop = loop;
    h->state = kMmMovieWaitHeader;
    h->sourceKind = kMmSourceStream;
    h->currentVolume = mmVolumeOrSilence(start);
    h->active = 1;
    m->bufferingTime = kBufferingTime;
    // A request or early stop left from the previous use of the handle must not act on this one.
    m->requestPending = 0;
    m->stopBeforeStart = 0;
    return true;
}

// Starts the request stored in the handle: path, loop and stream target from their own fields,
// archive and volumes from the request fields. Call it after ReleaseMovie, because MovieHandlePlay
// refuses a handle that is still active.
void AfterPlay(mmMOVIEHandle* m) {
    if (!MovieHandlePlay(m, m->streamTarget, m->requestArchiveId, m->path, m->requestStart,
                         m->requestTarget, m->loop, 0)) {
        DebugPrint("mmMOVIEAfterPlay _ mmHandleMoviePlay[Error]\n");
        ReleaseMovie(m);
    }
}

// Free means not active, not kept, without playback work and not in the middle of a stop. The
// range test relies on the numeric order of the state constants, as does the error branch of
// UpdateOne.
bool IsFree(const mmMOVIEHandle& m) {
    return m.head.active == 0 && m.head.keep == 0 && m.head.work == 0 &&
           !(m.head.state >= kMmMovieStopRequested && m.head.state <= kMmMovieStopping);
}

// The playback work, with buffering times 8, 2 and 1 tried in turn.
bool AllocatePlayWork(mmMOVIEHandle* m) {
    // A time outside 1..60 becomes 1. From 8 the divisions give 8 / 4 = 2, then 2 / 4 = 0, which
    // is raised to 1; a failure at 1 ends the loop.
    int32_t t = (m->bufferingTime >= 1 && m->bufferingTime <= kMaxBufferingTime) ? m->bufferingTime : 1;
    for (;;) {
        mmLowMovie_SetBufferingTime(PlayerOf(m), t);
        // The size is asked for again after each new buffering time, so that a shorter time can
        // ask for a smaller block.
        const int32_t size = mmLowMovie_CalculatePlaybackWorkSize();
        m->head.work = mmGetHeapB()->AllocNamed(kPlayWorkFlags, static_cast<size_t>(size), "mmMoviePlayWork");
        if (m->head.work != 0) return true;
        if (t == 1) return false;
        t = std::max(t / 4, 1);
    }
}

// Allocates and locks the work, starts the player silently and creates the texture from the
// movie's size. A false result can leave the work allocated and the player started; StartWhenReady
// then stops the player and releases the handle. True does not promise a texture, so later steps
// must accept a null one.
bool SetupAndStart(mmMOVIEHandle* m) {
    if (m->head.active == 0) return false;
    if (!AllocatePlayWork(m)) return false;
    mmLowMoviePlayer* player = PlayerOf(m);
    mmLowMovie_SetPlaybackWork(player, mmGetHeapB()->Lock(m->head.work),
                               mmLowMovie_CalculatePlaybackWorkSize());
    mmLowMovie_Start(player);
    mmLowMovie_Loop(player, m->loop != 0 ? 1 : 0);
    // Silent until StartWhenReady sets the mixed volume, after the whole set-up has succeeded.
    mmLowMovie_SetVolume(player, 0.0f);
    if (!mmLowMovie_GetMovieInfo(player, &m->info) || m->info.valid == 0) return false;
    std::copy(std::begin(m->info.word), std::end(m->info.word), m->frameSize);
    // A movie that could not be opened reports 0 x 0 and ends at the first update.
    if (m->frameSize[0] == 0 || m->frameSize[1] == 0) return true;
    m->texture = gTextures->create("movie", static_cast<int32_t>(m->frameSize[0]),
                                   static_cast<int32_t>(m->frameSize[1]));
    if (m->texture == nullptr) {
        DebugPrint("mmHandleMovieSetupAndStart() . gptCreateTextureMovie Failed\n");
        return false;
    }
    m->frameReady = 0;
    return true;
}

// Writes the video player's picture into the texture, as far as both sizes reach,
// when the texture does not hold that picture yet.
void UpdateFrame(mmMOVIEHandle* m) {
    // Clearing frameReady makes mmHandleGetMovieTexture return null, while the texture itself
    // stays for when playing goes on.
    if (mmLowMovie_GetStatus(PlayerOf(m)) != kMmLowMoviePlaying) {
        m->frameReady = 0;
        return;
    }
    if (m->texture == nullptr) return;
    const uint32_t number = mmLowMovie_GetPictureNumber();
    if (number != 0 && m->frameReady != 0 && gWritten.texture == m->texture && gWritten.number == number) return;
    // Forgotten before the write, so a picture that fails or is written in part is not taken for a
    // complete one and is tried again on the next update.
    gWritten = {};
    // upload may be null in a replaced interface. When it is null or refuses the picture, the lock
    // and copy below does the work.
    if (gTextures->upload != nullptr) {
        const auto write = [](void* user, const uint8_t* rows, uint32_t pitch, uint32_t width, uint32_t top,
                              uint32_t count) {
            return gTextures->upload(static_cast<GptTexture*>(user), rows, pitch, width, top, count);
        };
        if (mmLowMovie_WriteFrame(write, m->texture)) {
            m->frameReady = 1;
            gWritten = {m->texture, number};
            return;
        }
    }
    uint32_t pitch = 0, width = 0, height = 0;
    uint8_t* pixels = gTextures->lock(m->texture, &pitch, &width, &height);
    // A failed lock or copy leaves frameReady as it was, so a texture that already held a picture
    // can still be drawn.
    if (pixels == nullptr) return;
    const bool copied = mmLowMovie_CopyFrame(pixels, pitch, width, height);
    gTextures->unlock(m->texture);
    if (!copied) return;
    m->frameReady = 1;
    gWritten = {m->texture, number};
}

// Moves the current volume one frame toward the target without passing it. With a fade time of 2
// at 60 frames a second the step is 1 / 120, so going from 0 to 1 takes about 120 updates.
void FadeStep(mmHandle* h, float fps) {
    // Written as a negation so that a NaN rate also falls back, as zero and negative rates do.
    if (!(fps > 0.0f)) fps = kFallbackFps;
    const float step = 1.0f / (mmGetFadeTime() * fps);
    if (h->currentVolume > h->targetVolume)
        h->currentVolume = std::max(h->currentVolume - step, h->targetVolume);
    else if (h->currentVolume < h->targetVolume)
        h->currentVolume = std::min(h->currentVolume + step, h->targetVolume);
}

// Called on each update while the handle waits with its header read. It carries out a stop asked
// for in the meantime, waits while the other movie owns playback work, or starts the movie; a
// failed start is stopped, released and requested again.
void StartWhenReady(mmMOVIEHandle* m, mmMOVIEHandle* other) {
    if (m->stopBeforeStart != 0) {
        mmLowMovie_Stop(m);
        return;
    }
    // The state stays kMmMovieWaitHeader, so this is tried again each frame until the other handle
    // has freed its work.
    if (other->head.active != 0 && other->head.work != 0) return;  // one movie at a time
    if (SetupAndStart(m)) {
        m->failedSetups = 0;
        // The handle's own volume is scaled by the movie volume: 0.5 x 0.8 plays at 0.4.
        SetMovieVolume(m, m->head.currentVolume * mmGetMOVIEVolume());
        mmLowMovie_Pause(PlayerOf(m), 0);
        m->head.state = kMmStatePlaying;
        return;
    }
    DebugPrint("mmHandleMovieSetupAndStart Failed\n");
    // The video player may have opened the file; a given-up request must not keep it.
    mmLowMovie_Stop(m);
    // Saved before the release, because these values live in the head that mmHandleRelease is
    // given. The path, loop and stream target are outside the head and stay where they are.
    m->requestArchiveId = m->head.archiveId;
    m->requestStart = m->head.currentVolume;
    m->requestTarget = m->head.targetVolume;
    ReleaseMovie(m);
    // The count carries over from one attempt to the next. Failures 1 and 2 go on to AfterPlay;
    // the third reaches the limit and leaves the handle released.
    if (++m->failedSetups >= kMaxSetupAttempts) {
        DebugPrint("mmUpdateMOVIE: %s given up after %d failed set-ups\n", m->path, m->failedSetups);
        m->failedSetups = 0;
        return;
    }
    AfterPlay(m);
}

void UpdatePlaying(mmMOVIEHandle* m, int32_t status, float fps) {
    UpdateFrame(m);
    if (status == kMmLowMoviePlaying) {
        FadeStep(&m->head, fps);
        SetMovieVolume(m, m->head.currentVolume * mmGetMOVIEVolume());
    } else if (status == kMmLowMovieStopped || status == kMmLowMoviePlayEnd) {
        // With the volume at 0, the next UpdateOne goes straight to mmLowMovie_Stop in its
        // kMmStateFadingOut case, with no fade in between.
        m->head.currentVolume = 0.0f;
        m->head.state = kMmStateFadingOut;
        ReleaseTexture(m);
    }
}

// One step of the handle's state machine: wait for the header, play, fade out, stop requested,
// stopping, release. The player's status is read once at the top, so a change made during this
// step is acted on in a later frame.
void UpdateOne(mmMOVIEHandle* m, mmMOVIEHandle* other, float fps) {
    mmHandle* h = &m->head;
    const int32_t status = mmLowMovie_GetStatus(PlayerOf(m));
    if (status == kMmLowMovieError) {
        // A stop already under way is not asked for again while the error lasts.
        if (h->state < kMmMovieStopRequested) mmLowMovie_Stop(m);
        // The current archive and volumes become the pending request, so that the kMmMovieStopping
        // case starts the movie again after releasing it.
        m->requestPending = 1;
        m->requestArchiveId = h->archiveId;
        m->requestStart = h->currentVolume;
        m->requestTarget = h->targetVolume;
        return;
    }
    switch (h->state) {
        case kMmMovieWaitHeader:
            if (status == kMmLowMovieHeaderDecoded || status == kMmLowMovieReady) StartWhenReady(m, other);
            break;
        case kMmStateFadingOut:
            if (h->currentVolume <= 0.0f) {
                mmLowMovie_Stop(m);
                break;
            }
            // Until the volume reaches 0 the movie goes on as in kMmStatePlaying, with FadeStep
            // lowering it toward the target that mmStopMOVIE set to 0.
            UpdatePlaying(m, status, fps);
            break;
        case kMmStatePlaying:
            UpdatePlaying(m, status, fps);
            break;
        case kMmMovieStopRequested:
            SetMovieVolume(m, 0.0f);
            h->state = kMmMovieStopping;
            break;
        case kMmMovieStopping:
            if (status == kMmLowMovieStopped) {
                SetMovieVolume(m, 0.0f);
                // Read before the release and acted on after it, since AfterPlay needs a released
                // handle.
                const bool replay = m->requestPending != 0;
                ReleaseMovie(m);
                if (replay) AfterPlay(m);
            }
            break;
        default:
            break;
    }
}

}  // namespace

// Every status other than stopped and ended counts as playing, including a player that is still
// reading its header.
bool mmMovieHandleIsPlaying(mmHandle* h) {
    const int32_t status = mmLowMovie_GetStatus(PlayerOf(h));
    return status != kMmLowMovieStopped && status != kMmLowMoviePlayEnd;
}

int32_t mmMovieHandleIsReady(mmHandle* h) {
    const int32_t status = mmLowMovie_GetStatus(PlayerOf(h));
    return status == kMmLowMoviePrep || status == kMmLowMoviePlaying ? 1 : 0;
}

void mmMovieHandleStop(mmHandle* h) {
    mmLowMovie_Stop(MovieOf(h));
}

void mmMovieHandlePause(mmHandle* h, int32_t pause) {
    const int32_t want = pause != 0 ? 1 : 0;
    // The player is called just when the pause state changes, so repeated calls with the same
    // value have no effect.
    if (mmLowMovie_GetPause(PlayerOf(h)) != want) mmLowMovie_Pause(PlayerOf(h), want);
}

int32_t mmMovieHandleIsHalted(mmHandle* h) {
    return mmLowMovie_GetPause(PlayerOf(h));
}

// Textures are released through the interface in force at that moment, so change it while no movie
// holds a texture; otherwise one interface would release what another created.
void mmSetMovieTextureInterface(const MmMovieTextureInterface* api) {
    gTextures = api != nullptr ? api : &kPoolTextures;
}

// Needs the movie handles and the core to exist. The movie system is initialised before the
// players, and each player gets its own work area from the core. False at the first player that
// cannot be created.
bool mmInitializeMovieHandles() {
    mmMOVIEHandle* movies = mmGetMovieHandles();
    if (movies == nullptr) return false;
    mmLowMovie_SystemInitialize();
    mm_core_con* core = mmGetCore();
    for (int32_t i = 0; i < kMmMovieHandleCount; ++i) {
        movies[i].head.moviePlayer =
            mmLowMovie_PlayerCreate(reinterpret_cast<void*>(core->movieWork[i]), 1);
        if (movies[i].head.moviePlayer == nullptr) return false;
    }
    return true;
}

mmHandle* mmPlayMOVIE(int32_t id, const char* path, int32_t n, int32_t loop) {
    return mmPlayMOVIE_Detailed(id, path, 1.0f, 1.0f, loop, 0, n);
}

// A negative n takes the first free handle, 0 and up name one handle, and a number past the last
// gives null. Null also means that no handle is free, the path is null, the file is missing or
// binding it failed.
mmHandle* mmPlayMOVIE_Detailed(int32_t id, const char* path, float startVolume,
                               float targetVolume, int32_t loop, int32_t, int32_t n) {
    mmMOVIEHandle* movies = mmGetMovieHandles();
    if (movies == nullptr || path == nullptr || n >= kMmMovieHandleCount) return nullptr;
    mmMOVIEHandle* m = nullptr;
    if (n >= 0) {
        m = &movies[n];
        if (mmHandleIsPlaying(&m->head)) {
            // Busy: stop it and keep the request until the handle is released.
            mmLowMovie_Stop(m);
            ReleaseTexture(m);
            // The returned handle is the one still stopping. UpdateOne starts the stored request
            // from its kMmMovieStopping case once the old movie is released.
            m->requestPending = 1;
            m->requestArchiveId = id;
            mmCopyPath(m->path, sizeof m->path, path);
            m->requestStart = startVolume;
            m->requestTarget = targetVolume;
            m->loop = loop;
            m->streamTarget = kMmStreamInArchive;
            // A new request gets the full number of set-up attempts, whatever the last one used
            // up.
            m->failedSetups = 0;
            return &m->head;
        }
    } else {
        for (int32_t i = 0; i < kMmMovieHandleCount && m == nullptr; ++i)
            if (IsFree(movies[i])) m = &movies[i];
        if (m == nullptr) return nullptr;
    }
    // An empty file has size 0 too, and so counts as not found.
    if (fsoGetFileSize(id, path, 0) == 0) {
        DebugPrint("mmPlayMOVIE_Detailed Error [ File Not Found ] arcID=%d, path=%s\n", id, path);
        ReleaseMovie(m);
        return nullptr;
    }
    m->failedSetups = 0;
    if (!MovieHandlePlay(m, kMmStreamInArchive, id, path, 1.0f, 1.0f, loop, 0)) {
        ReleaseMovie(m);
        return nullptr;
    }
    return &m->head;
}

// Stops one movie, or with a negative n the active ones not marked keep. Naming a handle stops it
// even when keep is set.
void mmStopMOVIE(int32_t fade, int32_t n) {
    mmMOVIEHandle* movies = mmGetMovieHandles();
    if (movies == nullptr || n >= kMmMovieHandleCount) return;
    for (int32_t i = 0; i < kMmMovieHandleCount; ++i) {
        mmMOVIEHandle* m = &movies[i];
        if (n >= 0 ? i != n || m->head.active == 0 : m->head.active == 0 || m->head.keep != 0)
            continue;
        // No playback work means the movie has not started. The flag makes StartWhenReady stop it
        // once the header is read, instead of setting it up.
        if (m->head.work == 0) {
            m->stopBeforeStart = 1;
        } else if (fade != 0) {
            m->head.state = kMmStateFadingOut;
            m->head.targetVolume = 0.0f;
        } else {
            mmLowMovie_Stop(m);
            if (n < 0) SetMovieVolume(m, 0.0f);
        }
        // The picture goes at once even when fading; what fades is the sound.
        ReleaseTexture(m);
    }
}

// A handle counts until it is released, so a movie that is stopping still runs.
bool mmIsMovieEnd() {
    mmMOVIEHandle* movies = mmGetMovieHandles();
    if (movies == nullptr) return true;
    for (int32_t i = 0; i < kMmMovieHandleCount; ++i)
        if (movies[i].head.active != 0) return false;
    return true;
}

// Gives the texture just while it holds a picture of a movie in kMmStatePlaying; a movie that is
// fading out gives null. The outputs may be null, and are left untouched when the result is null.
// The handle keeps ownership, and the pointer is good until its texture is released.
GptTexture* mmHandleGetMovieTexture(mmHandle* h, uint32_t* width, uint32_t* height,
                                    uint32_t* word3, uint32_t* word4) {
    mmMOVIEHandle* m = MovieOf(h);
    if (m == nullptr || h->active == 0 || h->state != kMmStatePlaying || h->work == 0 ||
        m->frameReady == 0 || mmLowMovie_GetStatus(PlayerOf(m)) != kMmLowMoviePlaying)
        return nullptr;
    if (width) *width = m->frameSize[0];
    if (height) *height = m->frameSize[1];
    if (word3) *word3 = m->frameSize[2];
    if (word4) *word4 = m->frameSize[3];
    return m->texture;
}

void mmUpdateMOVIE(float fps) {
    mmMOVIEHandle* movies = mmGetMovieHandles();
    if (movies == nullptr) return;
    // The partner is movies[1 - i], handle 1 for 0 and 0 for 1, which holds for exactly two
    // handles.
    for (int32_t i = 0; i < kMmMovieHandleCount; ++i)
        if (movies[i].head.active != 0) UpdateOne(&movies[i], &movies[1 - i], fps);
}
