/*
 * Plays one Bink movie at a time, reading it from a pack archive or from a host file. Open
 * installs the file callbacks and opens the movie, Step advances it and publishes the newest
 * picture, and Close drops both the movie and the picture. The callbacks carry no object of their
 * own, so they find the archive through one file-wide pointer.
 */
#include "DeviceLayer/DShow.h"

#include "DeviceLayer/PackArchive.h"

namespace {

// The pack archive the file callbacks read through, set by each open from an archive.
CPackArchiveHandle* gPack = nullptr;

// The archive's slot number serves as the decoder's file handle, and the other callbacks cast it
// back.
bool PackOpen(const char* name, uintptr_t* file) {
    uint32_t slot = 0;
    if (gPack == nullptr || !gPack->OpenFile(name, &slot)) return false;
    *file = slot;
    return true;
}
uint32_t PackRead(uintptr_t file, void* destination, uint32_t count) {
    uint32_t got = 0;
    if (gPack == nullptr || !gPack->ReadFile(static_cast<uint32_t>(file), destination, count, &got))
        return 0;
    return got;
}
bool PackSeek(uintptr_t file, uint64_t position) {
    // The archive takes 32-bit positions, so a larger one fails here and is not cut.
    return gPack != nullptr && position <= UINT32_MAX &&
           gPack->SeekFile(static_cast<uint32_t>(file), static_cast<uint32_t>(position));
}
void PackClose(uintptr_t file) {
    if (gPack != nullptr) gPack->CloseFile(static_cast<uint32_t>(file));
}
bool PackSize(uintptr_t file, uint64_t* size) {
    uint32_t value = 0;
    if (gPack == nullptr || !gPack->GetFileSize(static_cast<uint32_t>(file), &value)) return false;
    *size = value;
    return true;
}

}  // namespace

DShow::DShow() {
    BinkSetSoundSystem(BinkOpenDirectSound, 0);
}

bool DShow::Open(const char* path, CPackArchiveHandle* pack) {
    if (video_ != nullptr) return false;
    // The callbacks must be in place before BinkOpen, which opens the file through them.
    if (pack != nullptr) {
        gPack = pack;
        BinkSetOSFileCallbacks(PackOpen, PackRead, PackSeek, PackClose, PackSize);
    } else {
        BinkSetOSFileCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    video_ = BinkOpen(path, kDShowOpenFlags);
    if (video_ == nullptr) return false;
    // Pause flags outlive a movie, so one opened while a flag is set starts paused.
    if (pauseFlags_ != 0) BinkPause(video_, 1);
    return true;
}

void DShow::Step() {
    if (video_ == nullptr) return;
    if (pauseFlags_ != 0 || BinkWait(video_)) return;
    BinkDoFrame(video_);
    BinkNextFrame(video_);
    // Late frames are decoded but not converted; only the last one decoded becomes a picture.
    while (BinkShouldSkip(video_)) {
        BinkDoFrame(video_);
        BinkNextFrame(video_);
    }
    // A picture that cannot be converted leaves the last one shown.
    uint32_t pitch = 0;
    if (const uint8_t* picture = BinkConvertFrame(video_, &pitch)) {
        frame_ = picture;
        rowPitch_ = pitch;
        // On wrap-around 0 is passed over, since GetPictureNumber uses it for no picture.
        if (++pictureNumber_ == 0) pictureNumber_ = 1;
    }
    // Close sets video_ to null, so this has to stay the last use of it in the step.
    if (video_->FrameNum == video_->Frames) Close();
}

void DShow::Close() {
    BinkClose(video_);
    video_ = nullptr;
    frame_ = nullptr;
    rowPitch_ = 0;
}

int32_t DShow::GetState() const {
    return video_ != nullptr ? kDShowOpen : kDShowClosed;
}

bool DShow::GetInfo(uint32_t* width, uint32_t* height, uint32_t* width2, uint32_t* height2) const {
    const uint32_t w = video_ != nullptr ? video_->Width : 0;
    const uint32_t h = video_ != nullptr ? video_->Height : 0;
    if (width) *width = w;
    if (height) *height = h;
    if (width2) *width2 = w;
    if (height2) *height2 = h;
    return video_ != nullptr;
}

// With both flags set (3), clearing 2 leaves 1 and the movie stays paused.
void DShow::Pause(bool set, uint32_t flag) {
    if (set)
        pauseFlags_ |= flag;
    else
        pauseFlags_ &= ~flag;
    // A paused movie holds its clock and its sound until both flags are clear.
    if (video_ != nullptr) BinkPause(video_, pauseFlags_ != 0 ? 1 : 0);
}

void DShow::SetVolume(float volume) {
    // Full volume 1.0 becomes 32768 and 0.5 becomes 16384. With no movie open the value is
    // dropped.
    if (video_ != nullptr) BinkSetVolume(video_, 0, static_cast<int32_t>(volume * 32768.0f));
}
