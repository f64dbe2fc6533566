// The game's one video player: it opens one movie at a time from a pack archive,
// decodes its frames at the movie's own rate into 32-bit pictures and plays its
// sound, and closes the movie after the last frame. The movie-player emulation
// (MovieLow.h) makes it once and drives it under the movie lock from the main thread.
#pragma once

#include <cstdint>

#include "platform/bink/Bink.h"

class CPackArchiveHandle;

// Pause flag values: paused by the movie interface, paused while the window is inactive.
constexpr uint32_t kDShowPauseMovie = 1;
constexpr uint32_t kDShowPauseApp = 2;

// What GetState reports.
enum DShowState : int32_t {
    kDShowClosed = 0,
    kDShowOpen = 2,  // a movie is open
};

// The open flags handed to the decoder: its sound track and our own file I/O.
constexpr uint32_t kDShowOpenFlags = BINKSNDTRACK | BINKIOSIZE;

class DShow {
public:
    // Sets the decoder's sound output once.
    DShow();

    // Opens the movie through pack (null: a host file) unless one is open; false when
    // nothing new was opened.
    bool Open(const char* path, CPackArchiveHandle* pack);
    // Once a frame: decodes the frame that is due, converts it into the decoder's
    // 32-bit picture, and closes the movie after its last frame.
    void Step();
    void Close();
    int32_t GetState() const;
    bool GetInfo(uint32_t* width, uint32_t* height, uint32_t* width2, uint32_t* height2) const;
    // The picture shown: the decoder's own rows, GetRowPitch bytes apart, each of
    // width x 4 bytes; null until the first frame is decoded and once closed.
    const uint8_t* GetFrameBuffer() const { return frame_; }
    uint32_t GetRowPitch() const { return rowPitch_; }
    // Which picture GetFrameBuffer shows: a new number for every picture converted
    // (the decoder converts into the same rows each time), 0 while there is none.
    uint32_t GetPictureNumber() const { return frame_ != nullptr ? pictureNumber_ : 0; }
    void Pause(bool set, uint32_t flag);
    uint32_t GetPauseFlags() const { return pauseFlags_; }
    void SetVolume(float volume);
    HBINK GetVideo() const { return video_; }

private:
    uint32_t pauseFlags_ = 0;
    const uint8_t* frame_ = nullptr;
    uint32_t rowPitch_ = 0;
    uint32_t pictureNumber_ = 0;  // counts every picture converted, across movies
    HBINK video_ = nullptr;
};
