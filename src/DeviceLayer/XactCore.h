// The one object through which the game uses the sound engine: it starts the engine
// on the game's audio device, loads the fixed set of sound and wave banks from the
// "data" folder, and for each player of the cue-sheet emulation (AtomEx.h) selects a
// cue, plays, stops and pauses it, reports its state and sets its volume. It also
// pauses every sound while the window is inactive and does the engine's per-frame
// work. Everything but the engine's notification callback runs on the main thread.
#pragma once

#include <FACT.h>
#include <FACT3D.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "DeviceLayer/XactBankCheck.h"

struct AtomExPlayerRecord;

// The downloadable-scenario flag: 1 from the title's start of the downloadable-content
// part until its menu takes input again. While it is 1, voice streams come from the
// downloadable-voice bank (bank 5) instead of bank 1, and the game's lip-sync files
// from "/lipsyncDLC/".
extern uint8_t DlcScenarioFlag;

// Result codes of Init.
constexpr uint32_t kXactResultFail = 0x80004005;  // E_FAIL

// Bank indices (also the bank a player's selection names).
enum XactBank : int32_t {
    kXactBankBgm = 0,       // streaming
    kXactBankVoice = 1,     // streaming
    kXactBankLoopSe = 2,    // streaming
    kXactBankSse = 3,       // in memory; cue-sheet cues by name
    kXactBankSystemSe = 4,  // in memory; system sounds 0..8
    kXactBankDlcVoice = 5,  // in memory; voices of the downloadable scenarios
    kXactBankCl3Se = 6,     // in memory; system sounds 9..17
    kXactBankCount = 7,
    kXactStreamingBankCount = 3,
};

// Player statuses, as GetCueState reports them.
enum XactCueStatus : int32_t {
    kXactStatusIdle = 0,
    kXactStatusPreparing = 1,
    kXactStatusPlaying = 2,  // also while paused
    kXactStatusPlayEnd = 3,  // never reported by the core
    kXactStatusError = 4,    // the state query failed
};

// No cue selected (a player's XactIndex).
constexpr uint16_t kXactNoCue = 0xFFFF;

class XactCore {
public:
    XactCore() = default;
    XactCore(const XactCore&) = delete;
    XactCore& operator=(const XactCore&) = delete;

    // Starts the engine and loads the banks; 0, or the failure code of the step
    // that failed (its diagnostic names the step). A failed start leaves a core
    // whose every operation does nothing.
    uint32_t Init();

    // The player's status (XactCueStatus), also stored in the player.
    int32_t GetCueState(AtomExPlayerRecord* player);
    // Selects the cue named by the file name of path in the bank its words name.
    void SetFile(AtomExPlayerRecord* player, const void* binder, const char* path);
    // Selects system sound id (0..8 bank 4, 9..17 bank 6; other ids select none).
    void SetFile(AtomExPlayerRecord* player, int32_t id, int32_t instance);
    // Selects the cue of that name in bank 3.
    void SetCueByName(AtomExPlayerRecord* player, const char* name);
    // Plays the player's selection from its own bank, paused when its pause flag is set.
    void Play(AtomExPlayerRecord* player);
    // Stops and destroys the player's cue: at once when immediate, else after its release.
    void Stop(AtomExPlayerRecord* player, int32_t immediate);
    void Pause(AtomExPlayerRecord* player, int32_t pause);
    // Hands the player's volume (0..1) to the cue's variable "Vol".
    void SetVolume(AtomExPlayerRecord* player);
    // Pauses (nonzero) or resumes every sound of the category "Global".
    void SetAppPause(int32_t pause);
    // Ends the prepared-count refusal, then the engine's per-frame work.
    void DoWork();

    // The diagnostic text (UTF-8) of an engine result code; "UNKNOWN" for others.
    static const char* GetErrorName(uint32_t code);

    bool InitSucceeded() const { return m_InitSuccess != 0; }
    // How many of the BGM and VOICE streaming banks reported prepared since the last reset.
    int32_t PreparedCount();
    FACTAudioEngine* Engine() const { return m_pEngine; }

private:
    struct MappedFile {
        void* view = nullptr;
        size_t size = 0;
    };

    bool Usable();  // initialised and not inside the prepared-count refusal
    // The steps of Init, in their order.
    uint32_t StartEngine();
    void RegisterNotifications();
    bool LoadBanks();
    uint32_t Init3DAudio();
    bool LoadInMemoryWaveBank(int32_t bank, const char* path);
    bool LoadSoundBank(int32_t bank, const char* path);
    bool LoadStreamingWaveBank(int32_t bank, const char* path);
    uint16_t CueIndex(int32_t bank, const char* name) const;
    static void OnNotification(const FACTNotification* note);

    uint8_t m_InitSuccess = 0;
    FACTAudioEngine* m_pEngine = nullptr;
    // The settings buffer handed over with the engine's flag to own it; this engine
    // keeps no pointer to it after parsing, so the core keeps it for the engine's life.
    void* m_SettingsBuffer = nullptr;
    FACTWaveBank* m_pStreamingWaveBank[kXactStreamingBankCount] = {};
    void* m_StreamFile[kXactStreamingBankCount] = {};  // FAudioIOStream
    FACTWaveBank* m_pWaveBank[kXactBankCount] = {};
    MappedFile m_WaveBankView[kXactBankCount];
    FACTSoundBank* m_pSoundBank[kXactBankCount] = {};
    void* m_SoundBankBuffer[kXactBankCount] = {};
    // What the checks of the sound banks compare against: the settings' categories
    // and curves, and the wave banks loaded so far.
    XactSettingsFacts m_SettingsFacts;
    std::vector<XactWaveBankFacts> m_LoadedWaveBanks;

    // 3D audio, set up once and not used afterwards.
    F3DAUDIO_HANDLE m_X3DInstance = {};
    F3DAUDIO_DSP_SETTINGS m_DspSettings = {};
    float m_Matrix[16] = {};
    float m_DelayTimes[2] = {};

    // Guards the prepared count and the bank buffers against the notification
    // callback; never held across an engine call, so the engine's own lock (held
    // while it notifies) and this one are never taken in opposite orders.
    std::recursive_mutex m_Lock;
    int32_t m_PreparedCount = 0;
};

// The process-wide core (null until MD_tbxAtomEx_Initialize made it).
XactCore* XactCoreInstance();
void XactCoreSetInstance(XactCore* core);

// The window procedure's pause: XactCore::SetAppPause when the core exists.
void XactSetAppPause(bool pause);
