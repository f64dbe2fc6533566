/*
 * Reads and writes the player's settings straight in the configuration block of the save data and
 * keeps no copy of them. Getters and setters go through a sized image laid over that block, at the
 * offsets the header lists. A setter or a reset changes stored bytes only; the multimedia manager
 * and the key bindings follow when advConfigApply or advConfigApplyKeyAssign runs. Key changes all
 * pass through advConfigAssignKey, which swaps masks between slots.
 */
#include "Game/AdvConfig.h"

#include <iterator>

#include "Game/AdvSave.h"
#include "Game/AdvStateSnapshot.h"
#include "Game/scene/AdvInput.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"

namespace {

constexpr uint32_t kMaxVolume = 100;

// The engine's defaults.
constexpr uint8_t kDefaultBgm = 30;
constexpr uint8_t kDefaultSe = 50;
constexpr uint8_t kDefaultVoice = 100;
constexpr uint8_t kDefaultMovie = 50;
constexpr uint8_t kDefaultVoiceEntryVolume = 100;
constexpr uint8_t kDefaultTextSpeed = 2;
constexpr uint8_t kDefaultAutoSpeed = 5;
// Used for both skip modes, and below kAdvSkipSpeedInstant (10), so skipping is not instant after
// a reset.
constexpr uint8_t kDefaultSkipSpeed = 5;

// The default key assignments, in the order they are assigned.
struct KeyDefault {
    uint32_t slot;
    uint32_t mask;
};
// The seven masks differ, so assigning one never disturbs a slot set earlier in the list. Slots 7
// and 8 have no default.
constexpr KeyDefault kDefaultKeys[] = {{0, 16}, {1, 16384}, {2, 32}, {3, 32768},
                                       {6, 64}, {4, 512},   {5, 256}};

// Configuration slots 0..6 go to these key-binding entries.
constexpr uint32_t kBindingOfSlot[] = {kAdvBindAuto,   kAdvBindSkip,      kAdvBindSkipMode,
                                       kAdvBindMenu,   kAdvBindQuickLoad, kAdvBindQuickSave,
                                       kAdvBindBacklog};

// Pad bits that make a key assignment an analog binding.
constexpr uint32_t kAnalogLeft = 64;
constexpr uint32_t kAnalogRight = 128;
constexpr float kAnalogThreshold = 0.1f;

// Asks for the block on each call, so no address is held across a change of the save image. The
// data pointer is null while there is no block.
AdvImage Block() {
    return AdvImage(advSaveGetConfig(), kAdvConfigSize);
}

uint32_t Get(uint32_t offset) {
    return Block().U8(offset);
}

// Keeps the low byte only: 256 is stored as 0 and -1 as 255.
void SetByte(uint32_t offset, int32_t value) {
    Block().PutU8(offset, static_cast<uint8_t>(value));
}

// The clamp has to come before the cast to a byte: 300 becomes 100 here, where the low byte alone
// would be 44.
void SetVolume(uint32_t offset, int32_t volume) {
    const int32_t clamped = volume < 0                                  ? 0
                            : volume > static_cast<int32_t>(kMaxVolume) ? kMaxVolume
                                                                        : volume;
    SetByte(offset, clamped);
}

// A stored volume as a level 0..1, clamped where it is used.
float Level(uint32_t offset) {
    // A loaded byte can exceed 100: 200 counts as 100 and gives 1.0, while the default 30 gives
    // 0.3.
    const uint32_t volume = Get(offset);
    return static_cast<float>(volume < kMaxVolume ? volume : kMaxVolume) * 0.01f;
}

// Does no range check, so callers keep i below 64. Entry 63 starts at 4 + 63 * 4 = 256 and ends
// right before the window opacity at 260.
size_t VoiceOffset(uint32_t i) {
    return kAdvConfigVoices + static_cast<size_t>(i) * kAdvConfigVoiceSize;
}

}  // namespace

uint32_t advConfigGetBgmVolume() {
    return Get(kAdvConfigBgmVolume);
}
uint32_t advConfigGetSeVolume() {
    return Get(kAdvConfigSeVolume);
}
uint32_t advConfigGetVoiceVolume() {
    return Get(kAdvConfigVoiceVolume);
}
uint32_t advConfigGetMovieVolume() {
    return Get(kAdvConfigMovieVolume);
}
uint32_t advConfigGetWindowAlpha() {
    return Get(kAdvConfigWindowAlpha);
}
uint32_t advConfigGetTextSpeed() {
    return Get(kAdvConfigTextSpeed);
}
uint32_t advConfigGetAutoSpeed() {
    return Get(kAdvConfigAutoSpeed);
}
uint32_t advConfigGetAutoStopAtSelect() {
    return Get(kAdvConfigAutoStopAtSelect);
}
uint32_t advConfigGetSkipMode() {
    return Get(kAdvConfigSkipMode);
}
uint32_t advConfigGetSkipReadSpeed() {
    return Get(kAdvConfigSkipReadSpeed);
}
uint32_t advConfigGetSkipReadStopAtSelect() {
    return Get(kAdvConfigSkipReadStopAtSelect);
}
uint32_t advConfigGetSkipAllSpeed() {
    return Get(kAdvConfigSkipAllSpeed);
}
uint32_t advConfigGetSkipAllStopAtSelect() {
    return Get(kAdvConfigSkipAllStopAtSelect);
}
uint32_t advConfigGetCharaDisplay() {
    return Get(kAdvConfigCharaDisplay);
}
uint32_t advConfigGetEffectSwitch() {
    return Get(kAdvConfigEffectSwitch);
}

void advConfigSetBgmVolume(int32_t volume) {
    SetVolume(kAdvConfigBgmVolume, volume);
}
void advConfigSetSeVolume(int32_t volume) {
    SetVolume(kAdvConfigSeVolume, volume);
}
void advConfigSetVoiceVolume(int32_t volume) {
    SetVolume(kAdvConfigVoiceVolume, volume);
}
void advConfigSetMovieVolume(int32_t volume) {
    SetVolume(kAdvConfigMovieVolume, volume);
}
void advConfigSetWindowAlpha(int32_t value) {
    SetByte(kAdvConfigWindowAlpha, value);
}
void advConfigSetTextSpeed(int32_t value) {
    SetByte(kAdvConfigTextSpeed, value);
}
void advConfigSetAutoSpeed(int32_t value) {
    SetByte(kAdvConfigAutoSpeed, value);
}
void advConfigSetAutoStopAtSelect(int32_t value) {
    SetByte(kAdvConfigAutoStopAtSelect, value);
}
void advConfigSetSkipMode(int32_t value) {
    SetByte(kAdvConfigSkipMode, value);
}
void advConfigSetSkipReadSpeed(int32_t value) {
    SetByte(kAdvConfigSkipReadSpeed, value);
}
void advConfigSetSkipReadStopAtSelect(int32_t value) {
    SetByte(kAdvConfigSkipReadStopAtSelect, value);
}
void advConfigSetSkipAllSpeed(int32_t value) {
    SetByte(kAdvConfigSkipAllSpeed, value);
}
void advConfigSetSkipAllStopAtSelect(int32_t value) {
    SetByte(kAdvConfigSkipAllStopAtSelect, value);
}
void advConfigSetCharaDisplay(int32_t value) {
    SetByte(kAdvConfigCharaDisplay, value);
}
void advConfigSetEffectSwitch(int32_t value) {
    SetByte(kAdvConfigEffectSwitch, value);
}

uint32_t advConfigGetSkipSpeed() {
    switch (advConfigGetSkipMode()) {
        case 0:
            return advConfigGetSkipReadSpeed();
        case 1:
            return advConfigGetSkipAllSpeed();
        // A loaded block can carry a mode byte other than 0 or 1.
        default:
            return 0;
    }
}

// The pointer leads into the block itself, so writes through it change the settings directly and
// skip the volume clamp.
uint8_t* advConfigGetVoice(uint32_t i) {
    uint8_t* block = advSaveGetConfig();
    return block && i < kAdvConfigVoiceCount ? block + VoiceOffset(i) : nullptr;
}

// Stored ids have 16 bits, so an id above 65535 matches nothing. After a reset every owner is 0,
// and a search for 0 gives entry 0.
uint8_t* advConfigFindVoice(uint32_t ownerId) {
    AdvImage block = Block();
    for (uint32_t i = 0; block.data() && i < kAdvConfigVoiceCount; ++i)
        if (block.U16(VoiceOffset(i) + kAdvVoiceOwner) == ownerId) return advConfigGetVoice(i);
    return nullptr;
}

// Compare the result with 1: the -1 for a missing block would also pass as true.
int32_t advConfigIsAnyVoiceOn() {
    AdvImage block = Block();
    if (!block.data()) return -1;
    for (uint32_t i = 0; i < kAdvConfigVoiceCount; ++i)
        if (block.U8(VoiceOffset(i) + kAdvVoiceOn) != 0) return 1;
    return 0;
}

void advConfigSetAllVoice(bool on) {
    AdvImage block = Block();
    for (uint32_t i = 0; block.data() && i < kAdvConfigVoiceCount; ++i)
        block.PutU8(VoiceOffset(i) + kAdvVoiceOn, on ? 1 : 0);
}

// Rewrites the stored values without applying them. Window opacity and the effect switch keep
// their current bytes.
void advConfigReset() {
    AdvImage block = Block();
    if (!block.data()) return;
    block.PutU8(kAdvConfigBgmVolume, kDefaultBgm);
    block.PutU8(kAdvConfigSeVolume, kDefaultSe);
    block.PutU8(kAdvConfigVoiceVolume, kDefaultVoice);
    block.PutU8(kAdvConfigMovieVolume, kDefaultMovie);
    for (uint32_t i = 0; i < kAdvConfigVoiceCount; ++i) {
        // Clearing the owner detaches the entry from its character, so no lookup by a nonzero id
        // succeeds until ids are written again.
        block.PutU16(VoiceOffset(i) + kAdvVoiceOwner, 0);
        block.PutU8(VoiceOffset(i) + kAdvVoiceOn, 1);
        block.PutU8(VoiceOffset(i) + kAdvVoiceVolume, kDefaultVoiceEntryVolume);
    }
    block.PutU8(kAdvConfigTextSpeed, kDefaultTextSpeed);
    block.PutU8(kAdvConfigAutoSpeed, kDefaultAutoSpeed);
    block.PutU8(kAdvConfigAutoStopAtSelect, 1);
    block.PutU8(kAdvConfigSkipMode, 0);
    block.PutU8(kAdvConfigSkipReadSpeed, kDefaultSkipSpeed);
    block.PutU8(kAdvConfigSkipReadStopAtSelect, 1);
    block.PutU8(kAdvConfigSkipAllSpeed, kDefaultSkipSpeed);
    block.PutU8(kAdvConfigSkipAllStopAtSelect, 1);
    block.PutU8(kAdvConfigCharaDisplay, 1);
    advConfigResetKeyAssign();
}

// Each default goes through the swap, so a displaced mask may end up in slot 7 or 8 if that slot
// held the default.
void advConfigResetKeyAssign() {
    uint8_t* block = advSaveGetConfig();
    if (!block) return;
    for (const KeyDefault& key : kDefaultKeys)
        advConfigAssignKey(block, key.slot, key.mask);
}

uint32_t advConfigGetKeyAssign(uint32_t slot) {
    // The image's size would not catch a bad slot: slot 9 would read at 276 + 36 = 312, still
    // inside the 440 bytes.
    if (slot >= kAdvConfigKeySlots) return 0;
    return Block().U32(kAdvConfigKeyAssign + 4 * slot);
}

void advConfigAssignKey(uint8_t* block, uint32_t slot, uint32_t mask) {
    if (!block || slot >= kAdvConfigKeySlots) return;
    AdvImage keys(block, kAdvConfigSize);
    // Read before any write, since the other slot receives this value. With slot 0 at 16 and slot
    // 2 at 32, assigning 32 to slot 0 leaves slot 2 at 16. If the slot already holds the mask,
    // nothing changes.
    const uint32_t old = keys.U32(kAdvConfigKeyAssign + 4 * slot);
    for (uint32_t other = 0; other < kAdvConfigKeySlots; ++other) {
        if (keys.U32(kAdvConfigKeyAssign + 4 * other) != mask) continue;
        keys.PutU32(kAdvConfigKeyAssign + 4 * other, old);
        // Only the first holder swaps. Several slots may hold mask 0, and without the break each
        // of them would receive the old mask.
        break;
    }
    keys.PutU32(kAdvConfigKeyAssign + 4 * slot, mask);
}

void advConfigSetKeyAssign(uint32_t slot, uint32_t mask) {
    advConfigAssignKey(advSaveGetConfig(), slot, mask);
}

void advConfigApplyKeyAssign() {
    if (!advSaveGetConfig()) return;
    AdvKeyBinding* table = advKeyBindGetTable();
    if (!table) return;
    // Runs over the seven slots that have a binding; slots 7 and 8 are stored but not applied.
    for (uint32_t slot = 0; slot < std::size(kBindingOfSlot); ++slot) {
        const uint32_t mask = advConfigGetKeyAssign(slot);
        AdvKeyBinding& binding = table[kBindingOfSlot[slot]];
        // An analog bit decides the whole binding and other bits in the mask are dropped; with
        // both set, left wins. By default slot 6 (64) becomes analog, while slot 0 (16) becomes a
        // plain button mask.
        if (mask & kAnalogLeft)
            binding = AdvKeyBinding{1, 1, kAnalogThreshold};
        else if (mask & kAnalogRight)
            binding = AdvKeyBinding{1, 32768, kAnalogThreshold};
        else
            binding = AdvKeyBinding{0, mask, 0.0f};
    }
}

void advConfigApply() {
    if (!advSaveGetConfig()) return;
    mmSetBGMVolume(Level(kAdvConfigBgmVolume));
    mmSetSEVolume(Level(kAdvConfigSeVolume));
    mmSetVOICEVolume(1.0f);
    mmSetMOVIEVolume(Level(kAdvConfigMovieVolume));
    // Asked after the voice volume is set above, so the depth follows the new level: 0.5 while
    // voices are audible, else no ducking.
    mmSetBGMDuckDepth(mmGetVOICEVolume() > 0.0f ? 0.5f : 0.0f);
    advConfigApplyKeyAssign();
}
