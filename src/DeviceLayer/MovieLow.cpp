/*
 * Lets thirty player records share a single video player. A caller takes a record, gives it a file
 * and asks for its header; the per-frame step then moves it through decoded to ready, and a start
 * opens the file. Status changes up to ready are only bookkeeping in the record, since the video
 * player is first involved at the start. The record whose start opened the movie is remembered as
 * owner, and only its pause and stop reach that movie. Initialization has to come first, because
 * without it there is neither a lock nor a video player.
 */
#include "DeviceLayer/MovieLow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "DeviceLayer/DShow.h"
#include "DeviceLayer/MultimediaHandles.h"
#include "platform/base/DebugPrint.h"
#include "platform/win32/Win32.h"

namespace {

mmLowMoviePlayer gPlayers[kMmLowMoviePlayerCount];
CRITICAL_SECTION gLock;
// While false, MovieLock does nothing, so calls made before mmLowMovie_SystemInitialize run
// unlocked instead of entering an uninitialized section.
bool gLockMade = false;
DShow* gVideo = nullptr;
// The player whose start opened the movie the video player holds: a stop or a pause
// of any other player (one still waiting for its header) leaves that movie alone.
mmLowMoviePlayer* gVideoOwner = nullptr;

class MovieLock {
public:
    MovieLock() {
        if (gLockMade) EnterCriticalSection(&gLock);
    }
    ~MovieLock() {
        if (gLockMade) LeaveCriticalSection(&gLock);
    }
    MovieLock(const MovieLock&) = delete;
    MovieLock& operator=(const MovieLock&) = delete;
};

void Trace(const char* function, const mmLowMoviePlayer* player) {
    DebugPrint("%08lX:%s:%s\r\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(player)),
               function, player != nullptr ? player->path : "");
}

}  // namespace

// Repeated calls change nothing: the section is made once and the video player is kept. The
// function takes no lock itself, so it has to run before other threads use the players.
void mmLowMovie_SystemInitialize() {
    if (!gLockMade) {
        InitializeCriticalSection(&gLock);
        gLockMade = true;
    }
    if (gVideo == nullptr) gVideo = new DShow;
}

DShow* mmLowMovie_GetVideoPlayer() {
    return gVideo;
}

int32_t mmLowMovie_CalculateHandleWorkSize() {
    return 1;
}
int32_t mmLowMovie_CalculatePlaybackWorkSize() {
    return 1;
}

// Hands out the first record not in use, reset to its defaults so that no path, pause or status is
// left over. Both arguments are ignored, and null comes back once all thirty records are taken.
mmLowMoviePlayer* mmLowMovie_PlayerCreate(void*, int32_t) {
    MovieLock hold;
    for (mmLowMoviePlayer& p : gPlayers) {
        if (p.inUse) continue;
        p = mmLowMoviePlayer{};
        p.inUse = 1;
        return &p;
    }
    return nullptr;
}

void mmLowMovie_SetFile(mmLowMoviePlayer* player, LkFsBinder* binder, const char* path) {
    if (player == nullptr) return;
    MovieLock hold;
    char16_t wide[kLkFsHostPathSize];
    // A null path or one that cannot be converted leaves an empty path, and no error is returned
    // here.
    if (path == nullptr || !ConvertDevicePath(path, player->path, wide)) player->path[0] = 0;
    // The record keeps a plain pointer and no share of ownership, so the binder's archive must
    // still exist when mmLowMovie_Start passes it to Open.
    player->pack = binder != nullptr ? binder->pack.get() : nullptr;
    Trace("mmLowMovie_SetFile", player);
}

void mmLowMovie_DecodeHeader(mmLowMoviePlayer* player) {
    if (player == nullptr) return;
    MovieLock hold;
    player->status = kMmLowMovieHeaderRequested;
}

void mmLowMovie_SetBufferingTime(mmLowMoviePlayer*, int32_t) {}
void mmLowMovie_GetPlaybackWorkParam(mmLowMoviePlayer*, void*) {}
void mmLowMovie_SetPlaybackWork(mmLowMoviePlayer*, void*, int32_t) {}
void mmLowMovie_FreePlaybackWork(mmLowMoviePlayer*) {}

void mmLowMovie_Start(mmLowMoviePlayer* player) {
    if (player == nullptr) return;
    MovieLock hold;
    // The status becomes playing even when the open below fails; the video player is then still
    // closed, and the next mmLowMovie_GetStatus turns the status into play end.
    player->status = kMmLowMoviePlaying;
    Trace("mmLowMovie_Start", player);
    if (gVideo == nullptr) return;
    // Open is tried only while the video player is closed, and only a successful open changes the
    // owner, so a movie already open stays with the player that started it.
    if (gVideo->GetState() == kDShowClosed && gVideo->Open(player->path, player->pack))
        gVideoOwner = player;
    gVideo->GetInfo(&player->info[0], &player->info[1], &player->info[2], &player->info[3]);
}

void mmLowMovie_Loop(mmLowMoviePlayer* player, int32_t loop) {
    if (player == nullptr) return;
    MovieLock hold;
    player->loop = loop != 0 ? 1 : 0;
}

void mmLowMovie_Pause(mmLowMoviePlayer* player, int32_t pause) {
    if (player == nullptr) return;
    MovieLock hold;
    player->pause = pause != 0 ? 1 : 0;
    if (gVideo != nullptr && gVideoOwner == player) gVideo->Pause(pause != 0, kDShowPauseMovie);
}

int32_t mmLowMovie_GetPause(mmLowMoviePlayer* player) {
    if (player == nullptr) return 0;
    MovieLock hold;
    return player->pause;
}

// Takes the handle and not the player because it also moves the handle's state on, which happens
// even when the handle has no player.
void mmLowMovie_Stop(mmMOVIEHandle* handle) {
    if (handle == nullptr) return;
    MovieLock hold;
    auto* player = static_cast<mmLowMoviePlayer*>(handle->head.moviePlayer);
    if (player != nullptr) {
        player->status = kMmLowMovieStopped;
        player->pause = 0;
        Trace("mmLowMovie_Stop", player);
    }
    if (gVideo != nullptr && player != nullptr && gVideoOwner == player) {
        gVideo->Close();
        gVideoOwner = nullptr;
    }
    handle->head.state = kMmMovieStopRequested;
}

int32_t mmLowMovie_GetStatus(mmLowMoviePlayer* player) {
    if (player == nullptr) return kMmLowMovieStopped;
    MovieLock hold;
    // The end of a movie is noticed here, when somebody asks, and not in the per-frame step. The
    // new status is stored, so it stays at play end until another call changes it.
    if (player->status == kMmLowMoviePlaying && gVideo != nullptr &&
        gVideo->GetState() == kDShowClosed)
        player->status = kMmLowMoviePlayEnd;
    return player->status;
}

bool mmLowMovie_GetMovieInfo(mmLowMoviePlayer* player, mmMovieInfo* info) {
    if (player == nullptr || info == nullptr) return false;
    MovieLock hold;
    // Relies on the order of the status values: stopped (0) and header requested (1) are refused,
    // while decoded (2) up to play end (6) pass.
    if (player->status < kMmLowMovieHeaderDecoded) {
        info->valid = 0;
        return false;
    }
    info->valid = 1;
    std::copy(std::begin(player->info), std::end(player->info), info->word);
    return true;
}

void mmLowMovie_SetVolume(mmLowMoviePlayer*, float volume) {
    MovieLock hold;
    if (gVideo != nullptr) gVideo->SetVolume(volume);
}

void mmLowMovie_ExecuteMain() {
    MovieLock hold;
    if (gVideo != nullptr) gVideo->Step();
    for (mmLowMoviePlayer& p : gPlayers) {
        if (!p.inUse) continue;
        // The else-if lets a record advance one status a call: a header requested before frame 1
        // is decoded in frame 1 and ready in frame 2.
        if (p.status == kMmLowMovieHeaderRequested)
            p.status = kMmLowMovieHeaderDecoded;
        else if (p.status == kMmLowMovieHeaderDecoded)
            p.status = kMmLowMovieReady;
    }
}

bool mmLowMovie_CopyFrame(uint8_t* destination, uint32_t destinationPitch, uint32_t width,
                          uint32_t height) {
    MovieLock hold;
    if (gVideo == nullptr || destination == nullptr || gVideo->GetState() != kDShowOpen) return false;
    uint32_t frameWidth = 0, frameHeight = 0;
    gVideo->GetInfo(&frameWidth, &frameHeight, nullptr, nullptr);
    const uint32_t w = std::min(width, frameWidth);
    const uint32_t h = std::min(height, frameHeight);
    // Checked in 64 bits so that a huge width cannot wrap: 640 pixels need a pitch of at least
    // 2560 bytes. Without it each row would run into the next and the last one past the
    // destination.
    if (static_cast<uint64_t>(w) * 4 > destinationPitch) return false;
    const uint8_t* source = gVideo->GetFrameBuffer();
    const uint32_t sourcePitch = gVideo->GetRowPitch();
    for (uint32_t row = 0; row < h; ++row) {
        uint8_t* line = destination + static_cast<size_t>(row) * destinationPitch;
        if (source != nullptr)
            std::memcpy(line, source + static_cast<size_t>(row) * sourcePitch, static_cast<size_t>(w) * 4);
        else
            std::memset(line, 0, static_cast<size_t>(w) * 4);
    }
    return true;
}

bool mmLowMovie_WriteFrame(MovieRowsWriter write, void* user) {
    // The lock stays held while write runs, so the decoder's rows cannot be replaced under it; a
    // slow writer therefore delays the other movie calls.
    MovieLock hold;
    if (gVideo == nullptr || write == nullptr || gVideo->GetState() != kDShowOpen) return false;
    uint32_t width = 0, height = 0;
    gVideo->GetInfo(&width, &height, nullptr, nullptr);
    if (width == 0 || height == 0) return false;
    if (const uint8_t* rows = gVideo->GetFrameBuffer())
        return write(user, rows, gVideo->GetRowPitch(), width, 0, height);
    // With no frame decoded, one small zero buffer is sent repeatedly instead of a whole cleared
    // picture: a height of 40 goes out as bands of 16, 16 and 8 rows.
    constexpr uint32_t kBandRows = 16;
    const uint32_t pitch = width * 4;
    const std::vector<uint8_t> zero(size_t{pitch} * std::min(height, kBandRows));
    for (uint32_t top = 0; top < height; top += kBandRows)
        if (!write(user, zero.data(), pitch, width, top, std::min(kBandRows, height - top))) return false;
    return true;
}

uint32_t mmLowMovie_GetPictureNumber() {
    MovieLock hold;
    return gVideo != nullptr && gVideo->GetState() == kDShowOpen ? gVideo->GetPictureNumber() : 0;
}

// Uses its own pause flag, apart from the one mmLowMovie_Pause sets, and leaves the records' pause
// fields alone, so mmLowMovie_GetPause does not report it.
void MovieSetAppPause(bool pause) {
    MovieLock hold;
    if (gVideo != nullptr) gVideo->Pause(pause, kDShowPauseApp);
}
