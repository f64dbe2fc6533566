// The movie-player interface the multimedia manager is written against: 30 player
// records that a movie handle binds to, each told a file, asked for its header,
// started, paused and stopped, and all served by the one video player (DShow.h).
// Every call that touches a record or the video player holds the movie lock.
#pragma once

#include <cstdint>

#include "DeviceLayer/LkFs.h"

class CPackArchiveHandle;
class DShow;
struct mmMOVIEHandle;
struct mmMovieInfo;

constexpr int32_t kMmLowMoviePlayerCount = 30;

// Player statuses.
enum MmLowMovieStatus : int32_t {
    kMmLowMovieStopped = 0,
    kMmLowMovieHeaderRequested = 1,
    kMmLowMovieHeaderDecoded = 2,  // waiting for the playback work
    kMmLowMovieReady = 3,
    kMmLowMoviePrep = 4,  // not produced
    kMmLowMoviePlaying = 5,
    kMmLowMoviePlayEnd = 6,
    kMmLowMovieError = 7,  // not produced
};

struct mmLowMoviePlayer {
    uint8_t inUse;  // never given back
    int32_t status;
    uint8_t pause;
    uint8_t loop;
    char path[kLkFsHostPathSize];  // host path of the movie file
    CPackArchiveHandle* pack;      // the archive it lies in; null for a loose file
    uint32_t info[4];              // width, height, width, height of the open movie
};

// Creates the movie lock and, once a process, the video player.
void mmLowMovie_SystemInitialize();
DShow* mmLowMovie_GetVideoPlayer();

int32_t mmLowMovie_CalculateHandleWorkSize();
int32_t mmLowMovie_CalculatePlaybackWorkSize();
mmLowMoviePlayer* mmLowMovie_PlayerCreate(void* work, int32_t size);
void mmLowMovie_SetFile(mmLowMoviePlayer* player, LkFsBinder* binder, const char* path);
void mmLowMovie_DecodeHeader(mmLowMoviePlayer* player);
void mmLowMovie_SetBufferingTime(mmLowMoviePlayer* player, int32_t time);
void mmLowMovie_GetPlaybackWorkParam(mmLowMoviePlayer* player, void* param);
void mmLowMovie_SetPlaybackWork(mmLowMoviePlayer* player, void* work, int32_t size);
void mmLowMovie_FreePlaybackWork(mmLowMoviePlayer* player);
void mmLowMovie_Start(mmLowMoviePlayer* player);
void mmLowMovie_Loop(mmLowMoviePlayer* player, int32_t loop);
// Records the pause; the video player's movie pauses with it when this player opened it.
void mmLowMovie_Pause(mmLowMoviePlayer* player, int32_t pause);
// The last pause recorded (0 after a stop).
int32_t mmLowMovie_GetPause(mmLowMoviePlayer* player);
// Stops the handle's player and closes the movie it opened; the handle's state becomes 6.
void mmLowMovie_Stop(mmMOVIEHandle* handle);
int32_t mmLowMovie_GetStatus(mmLowMoviePlayer* player);
bool mmLowMovie_GetMovieInfo(mmLowMoviePlayer* player, mmMovieInfo* info);
void mmLowMovie_SetVolume(mmLowMoviePlayer* player, float volume);
// Once a frame: the video player's step, then headers requested become decoded and
// decoded ones ready.
void mmLowMovie_ExecuteMain();
// Copies the video player's last frame into rows of destinationPitch bytes, at most
// width x height pixels of it (and of the frame); false when no movie is open. Before
// the first frame is decoded the rows are cleared.
bool mmLowMovie_CopyFrame(uint8_t* destination, uint32_t destinationPitch, uint32_t width,
                          uint32_t height);
// Writes rows top..top+count of a picture width pixels wide, rows pitch bytes apart
// (each width x 4 bytes of 32-bit pixels); false when nothing was written.
using MovieRowsWriter = bool (*)(void* user, const uint8_t* rows, uint32_t pitch, uint32_t width,
                                 uint32_t top, uint32_t count);
// Hands the video player's last frame to write straight from the decoder's rows, with
// no copy between (zero rows, a band at a time, before the first frame is decoded);
// false when no movie is open or write wrote nothing.
bool mmLowMovie_WriteFrame(MovieRowsWriter write, void* user);
// Which picture the video player shows: a new number for each picture it decodes (also
// across movies), 0 while it shows none (no movie open, or none decoded yet).
uint32_t mmLowMovie_GetPictureNumber();

// The window's activation pause (flag value 2 of the video player).
void MovieSetAppPause(bool pause);
