/*
 * Starts the sound engine on the game's output device, loads seven pairs of wave and sound banks
 * and turns player records into engine cues. Init runs settings, notifications, banks and 3D setup
 * in that order, and only its last step sets m_InitSuccess, which the playing methods test. A
 * player is first given a bank and cue index by SetFile or SetCueByName; Play then prepares a cue
 * from them, and Stop, Pause, SetVolume and GetCueState work on that cue. The notification
 * callback shares the prepared count and the sound bank buffers with these methods under m_Lock.
 * Once both counted streaming banks have reported, most player calls are refused until DoWork
 * clears the count.
 */
#include "DeviceLayer/XactCore.h"

#include <F3DAudio.h>
#include <SDL2/SDL_stdinc.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DeviceLayer/AtomEx.h"
#include "platform/audio/AudioOutput.h"
#include "platform/base/DebugPrint.h"

// Read when a path is selected, so changing it does not move a player that already holds a bank
// and cue index.
uint8_t DlcScenarioFlag = 0;

namespace {

// Not owned here. The notification callback finds its core through this pointer and drops every
// notification while it is null, so prepared reports count only once the instance is set.
XactCore* gCore = nullptr;

constexpr uint32_t kXactResultInvalidData = 0x8AC70007;  // FACTENGINE_E_INVALIDDATA
constexpr uint32_t kLookAheadMs = 250;
constexpr uint16_t kPacketSectors = 64;
constexpr uint32_t kSourceChannels = 2;
constexpr float kDefaultSpeedOfSound = 343.5f;
// 1 GiB also keeps every accepted file size within 32 bits, so the casts to uint32_t in the calls
// that hand buffers to the engine lose nothing.
constexpr size_t kMaxBankFile = 1u << 30;

const char kSettingsPath[] = "data/VelmoraTarnSteamSound.xgs";

struct BankFiles {
    const char* waveBank;
    const char* soundBank;
};
// Indexed directly by XactBank, so the rows must stay in the order of that enum.
const BankFiles kBankFiles[kXactBankCount] = {
    {"data/BGM.xwb", "data/BGM.xsb"},           {"data/VOICE.xwb", "data/VOICE.xsb"},
    {"data/LOOPSE.xwb", "data/LOOPSE.xsb"},     {"data/SSE.xwb", "data/SSE.xsb"},
    {"data/SystemSE.xwb", "data/SystemSE.xsb"}, {"data/DLCVoice.xwb", "data/DLCVoice.xsb"},
    {"data/CL3SE.xwb", "data/CL3SE.xsb"},
};

// System sounds by id: 0..8 in bank 4, 9..17 in bank 6.
const char* const kSystemSoundNames[] = {
    "Decision", "Cancel", "Cursor", "Page", "Complete", "Information", "Open", "Improper", "Close",
    "CueSheet_0", "blood", "zan", "title", "don", "", "", "", "blood",
};
constexpr int32_t kSystemSoundCount = 18;
// Decides only the bank. The name table is indexed by the id itself, without subtracting 9: id 8
// is "Close" in bank 4, id 9 is "CueSheet_0" in bank 6.
constexpr int32_t kFirstBank6Sound = 9;

struct ErrorName {
    uint32_t code;
    const char* text;
};
const ErrorName kErrorNames[] = {
    {0x8007000E, "システムのメモリーが不足しています。"},
    {0x80070057, "関数またはメソッドへの 1 つまたは複数の引数が無効です。"},
    {0x80004001, "呼び出された関数またはメソッドは実装されていません。"},
    {0x80004005, "指定されていない型のエラーが発生しました。"},
    {0x8AC70001, "エンジンは初期化済みです。"},
    {0x8AC70002, "エンジンは初期化されていません。"},
    {0x8AC70003, "エンジンは、プレリリース版で期限切れです。"},
    {0x8AC70004, "エンジンに通知コールバックは登録されていません。"},
    {0x8AC70005, "通知コールバックは登録済みです。"},
    {0x8AC70006, "呼び出されたメソッドまたは関数は、要求された方法では使用できません。"},
    {0x8AC70007, "メソッドまたは関数で使用されているデータは無効です。"},
    {0x8AC70008, "サウンドまたはキューがインスタンス制限に到達し、再生できません。"},
    {0x8AC70009, "グローバル設定が読み込まれていません。"},
    {0x8AC7000A, "指定された変数インデックスは無効です。"},
    {0x8AC7000B, "指定されたカテゴリは無効です。"},
    {0x8AC7000C, "指定されたキュー インデックスは無効です。"},
    {0x8AC7000D, "指定されたウェーブ インデックスは無効です。"},
    {0x8AC7000E, "指定されたトラック インデックスは無効です。"},
    {0x8AC7000F, "指定されたサウンド オフセットまたはインデックスは無効です。"},
    {0x8AC70010, "ファイルの読み取り中にエラーが発生しました。"},
    {0x8AC70011, "指定されたイベントが見つかりません。"},
    {0x8AC70012, "関数のコールバックで無効なメソッドまたは関数が呼び出されました。"},
    {0x8AC70013, "要求された操作に対するウェーブ バンクはありません。"},
    {0x8AC70014, "バリエーションは選択できません。"},
    {0x8AC70101, "試聴でファイルを書き込んでいるときにエラーが発生しました。"},
    {0x8AC70102, "必要なサウンド バンクが不足しています。"},
    {0x8AC70103, "必要なウェーブ バンクが不足しています。"},
    {0x8AC70104, "要求された試聴コマンドに対する必要な一連のデータが不足しています。"},
    {0x8AC70105, "要求された試聴コマンドは不明です。"},
};

// The size of an open file; false for anything but a regular file of 1 GiB or less.
bool RegularFileSize(int fd, size_t* size) {
    // The size is taken from the open descriptor, not from the path, so it belongs to the very
    // file that is read or mapped next.
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<uint64_t>(info.st_size) > kMaxBankFile)
        return false;
    *size = static_cast<size_t>(info.st_size);
    return true;
}

// Reads count bytes at offset of the file; false on a short read.
bool ReadAt(int fd, void* out, size_t count, off_t offset) {
    auto* to = static_cast<uint8_t*>(out);
    // pread may deliver fewer bytes than asked for, so the loop advances pointer, count and offset
    // until nothing is left. End of file (0) and an error (-1) both end it with false, and the
    // output may then be partly filled.
    while (count > 0) {
        const ssize_t got = pread(fd, to, count, offset);
        if (got <= 0) return false;
        to += got;
        count -= static_cast<size_t>(got);
        offset += got;
    }
    return true;
}

// The whole file in a new buffer of alloc (with its size); null when it cannot be read.
template <typename Alloc, typename Free>
void* ReadWholeFile(const char* path, size_t* size, Alloc alloc, Free release) {
    // The allocator is a parameter because the buffer's later owner decides how it is freed: SDL's
    // pair for the settings, malloc and free for sound banks. An empty file also gives null. After
    // a failed read size still holds the file's length, so callers must test the pointer, not the
    // size.
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    void* buffer = nullptr;
    if (RegularFileSize(fd, size) && *size > 0) {
        buffer = alloc(*size);
        if (buffer != nullptr && !ReadAt(fd, buffer, *size, 0)) {
            release(buffer);
            buffer = nullptr;
        }
    }
    close(fd);
    return buffer;
}

// The cue name of a stream path: after its last "/", cut at its last ".".
std::string StreamCueName(const char* path) {
    // The dot is looked for only after the directory part is gone, so dots in folder names do not
    // matter. For example "sound/v1.2/theme.a.bin" becomes "theme.a"; a name without a dot stays
    // whole.
    const char* slash = std::strrchr(path, '/');
    std::string name = slash != nullptr ? slash + 1 : path;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

// The bank of a stream path, by the words it contains.
int32_t StreamBank(const char* path) {
    // The tests are case-sensitive, look at the whole path including its folders, and the first
    // match wins: "voice/bgm_01" goes to the BGM bank. A path with none of the words is logged and
    // also falls back to BGM.
    if (std::strstr(path, "bgm") != nullptr) return kXactBankBgm;
    if (std::strstr(path, "sse") != nullptr) return kXactBankSse;
    if (std::strstr(path, "loopse") != nullptr) return kXactBankLoopSe;
    if (std::strstr(path, "voice") != nullptr)
        return DlcScenarioFlag != 0 ? kXactBankDlcVoice : kXactBankVoice;
    DebugPrint("Not SoundBank!!\n");
    return kXactBankBgm;
}

// The value "Vol" gets for a linear volume: its level in decibels mapped from
// -96..0 onto 0..1 (0 for silence and for anything below -96 dB). A NaN counts as
// silence: the engine would take it as it is.
float VolumeVariable(float volume) {
    // Written as a negated comparison so that NaN, for which every comparison is false, leaves
    // here together with zero and negative volumes, before the logarithm.
    if (!(volume > 0.0f)) return 0.0f;
    const float v = std::min(volume, 1.0f);
    // For 0.1 the level is -20 dB, giving (-20 + 96) / 96 = 0.79; for 1.0 it is 0 dB, giving 1.
    // Volumes above 1 were already cut to 1, and the clamp raises levels below -96 dB to 0.
    return std::clamp((20.0f * std::log10(v) + 96.0f) / 96.0f, 0.0f, 1.0f);
}

}  // namespace

XactCore* XactCoreInstance() {
    return gCore;
}

void XactCoreSetInstance(XactCore* core) {
    gCore = core;
}

void XactSetAppPause(bool pause) {
    if (gCore != nullptr) gCore->SetAppPause(pause ? 1 : 0);
}

const char* XactCore::GetErrorName(uint32_t code) {
    // Exact match on the full code. The result points to static text, so callers may keep it and
    // must not free it.
    for (const ErrorName& e : kErrorNames)
        if (e.code == code) return e.text;
    return "UNKNOWN";
}

int32_t XactCore::PreparedCount() {
    // The callback raises the count under the same lock and may run on the engine's thread.
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    return m_PreparedCount;
}

bool XactCore::Usable() {
    // A count of 2 means both the BGM and the VOICE bank have reported prepared. The refusal lasts
    // until the next DoWork sets the count back to 0.
    return m_InitSuccess != 0 && PreparedCount() != 2;
}

uint32_t XactCore::Init() {
    // The output device must be open first, because StartEngine passes its engine and mastering
    // voice to the sound engine.
    if (!AudioOutputOpen() || FACTCreateEngine(0, &m_pEngine) != 0 || m_pEngine == nullptr) {
        m_pEngine = nullptr;
        DebugPrint("XactCore::Init Error 1\r\n");
        return kXactResultFail;
    }
    const uint32_t started = StartEngine();
    if (started != 0) return started;
    // Registered before the banks are loaded, so that the prepared reports of the streaming banks
    // can arrive at all.
    RegisterNotifications();
    if (!LoadBanks()) {
        DebugPrint("XactCore::Init Error 4\r\n");
        return kXactResultFail;
    }
    const uint32_t positional = Init3DAudio();
    if (positional != 0) return positional;
    // Set last: after a failure in any earlier step the flag stays 0 and the player methods refuse
    // to work.
    m_InitSuccess = 1;
    return 0;
}

// The settings, in a buffer the engine takes over (and frees with its own
// allocator, SDL's); a missing file starts the engine without settings.
uint32_t XactCore::StartEngine() {
    size_t settingsSize = 0;
    void* settings = ReadWholeFile(kSettingsPath, &settingsSize, SDL_malloc, SDL_free);
    // The defaults go in first, so the sound bank checks have categories to compare with even when
    // no settings file was read.
    m_SettingsFacts = XactDefaultSettingsFacts();
    if (settings != nullptr && !XactCheckGlobalSettings(settings, settingsSize, &m_SettingsFacts)) {
        SDL_free(settings);
        DebugPrint("XactCore::Init Error 2\r\n");
        return kXactResultInvalidData;
    }
    if (m_SettingsFacts.dspPresetCount > 1) {
        DebugPrint("XactCore::Init: the engine's reverb takes the first of %u DSP presets; the other %u "
                   "are ignored\r\n",
                   static_cast<unsigned>(m_SettingsFacts.dspPresetCount),
                   static_cast<unsigned>(m_SettingsFacts.dspPresetCount - 1));
    }

    m_SettingsBuffer = settings;
    FACTRuntimeParameters params{};
    params.lookAheadTime = kLookAheadMs;
    params.pGlobalSettingsBuffer = settings;
    params.globalSettingsBufferSize = static_cast<uint32_t>(settingsSize);
    // With this flag the engine frees the buffer itself, which is why it came from SDL_malloc. The
    // pointer kept in m_SettingsBuffer must therefore not be freed by the core as well.
    params.globalSettingsFlags = settings != nullptr ? FACT_FLAG_MANAGEDATA : 0;
    params.fnNotificationCallback = &XactCore::OnNotification;
    params.pXAudio2 = AudioOutputEngine();
    params.pMasteringVoice = AudioOutputMasteringVoice();
    const uint32_t initResult = FACTAudioEngine_Initialize(m_pEngine, &params);
    if (initResult != 0) DebugPrint("XactCore::Init Error 2\r\n");
    return initResult;
}

// Persistent notifications: wave bank prepared, sound bank destroyed, and cue stop
// and cue prepared for every cue.
void XactCore::RegisterNotifications() {
    const uint8_t kinds[] = {FACTNOTIFICATIONTYPE_WAVEBANKPREPARED,
                             FACTNOTIFICATIONTYPE_SOUNDBANKDESTROYED, FACTNOTIFICATIONTYPE_CUESTOP,
                             FACTNOTIFICATIONTYPE_CUEPREPARED};
    // The callback acts on only two of these kinds, wave bank prepared and sound bank destroyed;
    // cue notifications pass through it without effect.
    for (uint8_t kind : kinds) {
        FACTNotificationDescription note{};
        note.type = kind;
        note.flags = FACT_FLAG_NOTIFICATION_PERSIST;
        note.cueIndex = FACTINDEX_INVALID;
        note.waveIndex = FACTINDEX_INVALID;
        FACTAudioEngine_RegisterNotification(m_pEngine, &note);
    }
}

// The in-memory banks 3 to 6, then the streaming ones 0 to 2, each wave bank before
// its sound bank; false at the first that does not load.
bool XactCore::LoadBanks() {
    // The order matters to the checks: a sound bank may name waves only from wave banks already
    // loaded. SSE.xsb is checked against one wave bank, BGM.xsb against five.
    const int32_t order[] = {kXactBankSse, kXactBankSystemSe, kXactBankDlcVoice, kXactBankCl3Se,
                             kXactBankBgm, kXactBankVoice, kXactBankLoopSe};
    for (int32_t bank : order) {
        // Streaming banks are those with an index below 3, which is also the size of the streaming
        // arrays, so this test keeps their indices in range.
        const bool streaming = bank < kXactStreamingBankCount;
        const bool waves = streaming ? LoadStreamingWaveBank(bank, kBankFiles[bank].waveBank)
                                     : LoadInMemoryWaveBank(bank, kBankFiles[bank].waveBank);
        if (!waves || !LoadSoundBank(bank, kBankFiles[bank].soundBank)) return false;
    }
    return true;
}

// 3D audio: set up once, used by nothing.
uint32_t XactCore::Init3DAudio() {
    // Although nothing uses the result, a failure here still fails Init and leaves the core
    // unusable.
    std::memset(m_DelayTimes, 0, sizeof m_DelayTimes);
    std::memset(m_Matrix, 0, sizeof m_Matrix);
    FAudioWaveFormatExtensible mix{};
    const uint32_t mixResult = FACTAudioEngine_GetFinalMixFormat(m_pEngine, &mix);
    if (mixResult != 0) return mixResult;
    uint32_t channels = mix.Format.nChannels;
    uint32_t channelMask = mix.dwChannelMask;
    if (channels == 0) {
        // The engine reports no format for a device it was handed; the device's
        // own voice knows it.
        FAudioVoiceDetails details{};
        FAudioVoice_GetVoiceDetails(AudioOutputMasteringVoice(), &details);
        channels = details.InputChannels;
        FAudioMasteringVoice_GetChannelMask(AudioOutputMasteringVoice(), &channelMask);
    }
    m_DspSettings.SrcChannelCount = kSourceChannels;
    m_DspSettings.DstChannelCount = channels;
    m_DspSettings.pMatrixCoefficients = m_Matrix;
    m_DspSettings.pDelayTimes = m_DelayTimes;
    // The default stays in force when the settings define no such variable, as when the engine
    // runs without a settings file.
    float speedOfSound = kDefaultSpeedOfSound;
    const uint16_t speedIndex = FACTAudioEngine_GetGlobalVariableIndex(m_pEngine, "SpeedOfSound");
    if (speedIndex != FACTVARIABLEINDEX_INVALID)
        FACTAudioEngine_GetGlobalVariable(m_pEngine, speedIndex, &speedOfSound);
    // m_Matrix holds 16 coefficients, one for each pair of source and output channel. With 2
    // source channels, 8 outputs just fit (16) and 9 would need 18.
    if (channels == 0 || channels * kSourceChannels > 16 ||
        F3DAudioInitialize8(channelMask, speedOfSound, m_X3DInstance) != 0) {
        DebugPrint("XactCore::Init Error 5\r\n");
        return kXactResultFail;
    }
    return 0;
}

// Maps the file read-only and hands the whole view to the engine.
bool XactCore::LoadInMemoryWaveBank(int32_t bank, const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t size = 0;
    void* view = MAP_FAILED;
    // mmap rejects a length of zero, so an empty file is turned away before the call.
    if (RegularFileSize(fd, &size) && size > 0)
        view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping outlives the descriptor, so the file can be closed at once.
    close(fd);
    if (view == MAP_FAILED) return false;
    XactWaveBankFacts facts;
    FACTWaveBank* waveBank = nullptr;
    // The whole file is in memory, so head size and file size are the same here. The check runs
    // before the engine call, and either failing unmaps the view.
    if (!XactCheckWaveBank(view, size, size, false, &facts) ||
        FACTAudioEngine_CreateInMemoryWaveBank(m_pEngine, view, static_cast<uint32_t>(size), 0, 0,
                                               &waveBank) != 0 ||
        waveBank == nullptr) {
        munmap(view, size);
        return false;
    }
    // The engine goes on reading wave data from this view, so it must stay mapped as long as the
    // wave bank exists.
    m_WaveBankView[bank] = {view, size};
    m_pWaveBank[bank] = waveBank;
    m_LoadedWaveBanks.push_back(facts);
    return true;
}

// Reads the file whole into the bank's buffer and creates the sound bank on it.
bool XactCore::LoadSoundBank(int32_t bank, const char* path) {
    size_t size = 0;
    // Must be malloc's memory, because OnNotification releases it with std::free when the engine
    // reports the sound bank destroyed.
    void* buffer = ReadWholeFile(path, &size, std::malloc, std::free);
    if (buffer == nullptr) return false;
    FACTSoundBank* soundBank = nullptr;
    if (!XactCheckSoundBank(buffer, size, m_SettingsFacts, m_LoadedWaveBanks) ||
        FACTAudioEngine_CreateSoundBank(m_pEngine, buffer, static_cast<uint32_t>(size), 0, 0,
                                        &soundBank) != 0 ||
        soundBank == nullptr) {
        std::free(buffer);
        return false;
    }
    // Taken only after the engine call has returned, in keeping with the rule that m_Lock is not
    // held across engine calls.
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    m_SoundBankBuffer[bank] = buffer;
    m_pSoundBank[bank] = soundBank;
    return true;
}

// Checks the bank's head, then opens the file for the engine, which keeps reading
// waves from it in packets while they play.
bool XactCore::LoadStreamingWaveBank(int32_t bank, const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t fileSize = 0;
    uint8_t header[52];
    bool good = RegularFileSize(fd, &fileSize) && fileSize >= sizeof header &&
                ReadAt(fd, header, sizeof header, 0);
    XactWaveBankFacts facts;
    if (good) {
        // Two reads: the fixed 52 bytes tell how long the head is, then the head is read whole
        // from offset 0 and checked. The length is cut to the file's size so that the read cannot
        // run past the end; a head size of 0 rejects the file.
        const size_t headSize = XactWaveBankHeadSize(header, sizeof header);
        std::vector<uint8_t> head(std::min(headSize, fileSize));
        good = headSize != 0 && ReadAt(fd, head.data(), head.size(), 0) &&
               XactCheckWaveBank(head.data(), head.size(), fileSize, true, &facts);
    }
    close(fd);
    if (!good) return false;

    // Opened again through FAudio because the engine reads from its own stream type. If creation
    // fails the stream is closed here; otherwise it must stay open while the bank exists.
    FAudioIOStream* stream = FAudio_fopen(path);
    if (stream == nullptr) return false;
    FACTStreamingParameters params{};
    params.file = stream;
    params.offset = 0;
    params.flags = 0;
    params.packetSize = kPacketSectors;
    FACTWaveBank* waveBank = nullptr;
    if (FACTAudioEngine_CreateStreamingWaveBank(m_pEngine, &params, &waveBank) != 0 ||
        waveBank == nullptr) {
        FAudio_close(stream);
        return false;
    }
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    m_StreamFile[bank] = stream;
    m_pStreamingWaveBank[bank] = waveBank;
    m_pWaveBank[bank] = waveBank;
    m_LoadedWaveBanks.push_back(facts);
    return true;
}

void XactCore::OnNotification(const FACTNotification* note) {
    XactCore* core = gCore;
    if (core == nullptr || note == nullptr) return;
    std::lock_guard<std::recursive_mutex> hold(core->m_Lock);
    if (note->type == FACTNOTIFICATIONTYPE_WAVEBANKPREPARED) {
        const FACTWaveBank* bank = note->waveBank.pWaveBank;
        // Only BGM and VOICE count; a report from LOOPSE is ignored. The bank must already be
        // stored in its slot to be recognised.
        if (bank != nullptr && (bank == core->m_pStreamingWaveBank[kXactBankBgm] ||
                                bank == core->m_pStreamingWaveBank[kXactBankVoice]))
            ++core->m_PreparedCount;
    } else if (note->type == FACTNOTIFICATIONTYPE_SOUNDBANKDESTROYED) {
        for (int32_t i = 0; i < kXactBankCount; ++i) {
            if (core->m_pSoundBank[i] != nullptr &&
                core->m_pSoundBank[i] == note->soundBank.pSoundBank) {
                // The buffer may be released only now, since the engine uses it until the bank is
                // destroyed. Clearing the slot makes CueIndex return kXactNoCue and Play return
                // early for this bank.
                std::free(core->m_SoundBankBuffer[i]);
                core->m_SoundBankBuffer[i] = nullptr;
                core->m_pSoundBank[i] = nullptr;
            }
        }
    }
}

uint16_t XactCore::CueIndex(int32_t bank, const char* name) const {
    if (bank < 0 || bank >= kXactBankCount || m_pSoundBank[bank] == nullptr) return kXactNoCue;
    // For a name the bank does not hold, the engine returns its invalid index 0xFFFF, the same
    // value as kXactNoCue, so the later calls refuse the selection.
    return FACTSoundBank_GetCueIndex(m_pSoundBank[bank], name);
}

int32_t XactCore::GetCueState(AtomExPlayerRecord* player) {
    if (player == nullptr) return kXactStatusIdle;
    // Tests the init flag alone, not Usable, so status can still be read while the prepared count
    // blocks the other player calls.
    if (m_InitSuccess == 0) {
        player->status = kXactStatusIdle;
        return player->status;
    }
    if (player->Cue == nullptr) {
        player->status = kXactStatusIdle;
        return player->status;
    }
    uint32_t state = 0;
    if (FACTCue_GetState(player->Cue, &state) != 0) {
        player->status = kXactStatusError;
        return player->status;
    }
    // The state is a set of bits, so the order of the tests ranks them: created before preparing,
    // preparing before playing, playing before stopped. With none of them set, the player keeps
    // its previous status.
    if ((state & FACT_STATE_CREATED) != 0)
        player->status = kXactStatusIdle;
    else if ((state & (FACT_STATE_PREPARING | FACT_STATE_PREPARED)) != 0)
        player->status = kXactStatusPreparing;
    else if ((state & (FACT_STATE_PLAYING | FACT_STATE_STOPPING)) != 0)
        player->status = kXactStatusPlaying;
    else if ((state & FACT_STATE_STOPPED) != 0)
        player->status = kXactStatusIdle;
    // Comes last to override the chain: a cue that is prepared and paused reports playing, not
    // preparing.
    if ((state & FACT_STATE_PAUSED) != 0) player->status = kXactStatusPlaying;
    return player->status;
}

void XactCore::SetFile(AtomExPlayerRecord* player, const void* binder, const char* path) {
    (void)binder;
    if (player == nullptr || path == nullptr || !Usable()) return;
    DebugPrint("SOUND: %s\r\n", path);
    player->bank = StreamBank(path);
    // The temporary string lives until the call ends, so the pointer is valid for the lookup. The
    // index makes sense only together with the bank stored just before.
    player->XactIndex = CueIndex(player->bank, StreamCueName(path).c_str());
}

void XactCore::SetFile(AtomExPlayerRecord* player, int32_t id, int32_t instance) {
    (void)instance;
    if (player == nullptr || !Usable() || id < 0 || id >= kSystemSoundCount) return;
    player->bank = id < kFirstBank6Sound ? kXactBankSystemSe : kXactBankCl3Se;
    player->XactIndex = CueIndex(player->bank, kSystemSoundNames[id]);
}

void XactCore::SetCueByName(AtomExPlayerRecord* player, const char* name) {
    if (player == nullptr || name == nullptr || !Usable()) return;
    player->bank = kXactBankSse;
    player->XactIndex = CueIndex(kXactBankSse, name);
}

void XactCore::Play(AtomExPlayerRecord* player) {
    if (player == nullptr || !Usable() || player->XactIndex == kXactNoCue) return;
    if (player->bank < 0 || player->bank >= kXactBankCount || m_pSoundBank[player->bank] == nullptr)
        return;
    // A record holds one cue at a time. The old one is destroyed before Prepare overwrites the
    // pointer, which would otherwise lose it.
    if (player->Cue != nullptr) {
        FACTCue_Destroy(player->Cue);
        player->Cue = nullptr;
    }
    // The cue is prepared and given its volume before it plays, so the sound
    // library's update that starts its waves scales them by that volume at once
    // (the library starts a wave just before it sets the wave's volume: a mix pass
    // that falls between the two is the only one at the unscaled level).
    const uint32_t result =
        FACTSoundBank_Prepare(m_pSoundBank[player->bank], player->XactIndex, 0, 0, &player->Cue);
    if (result != 0) {
        std::printf("m_pSoundBank->Play Error %s\n", GetErrorName(result));
        player->Cue = nullptr;
        return;
    }
    SetVolume(player);
    // A cue that cannot start is destroyed and cleared, so GetCueState reports idle instead of a
    // cue that was merely prepared.
    if (FACTCue_Play(player->Cue) != 0) {
        FACTCue_Destroy(player->Cue);
        player->Cue = nullptr;
        return;
    }
    // Applies a pause requested before playing began. Only the value 1 pauses; any other value
    // lets the cue run.
    FACTCue_Pause(player->Cue, player->pauseFlag == 1 ? 1 : 0);
}

void XactCore::Stop(AtomExPlayerRecord* player, int32_t immediate) {
    if (player == nullptr || !Usable() || player->XactIndex == kXactNoCue || player->Cue == nullptr)
        return;
    FACTCue_Stop(player->Cue, immediate != 0 ? FACT_FLAG_STOP_IMMEDIATE : FACT_FLAG_STOP_RELEASE);
    FACTCue_Destroy(player->Cue);
    // Only the cue is dropped. Bank and cue index stay, so a later Play starts the same selection
    // again.
    player->Cue = nullptr;
}

void XactCore::Pause(AtomExPlayerRecord* player, int32_t pause) {
    if (player == nullptr || !Usable() || player->XactIndex == kXactNoCue || player->Cue == nullptr)
        return;
    // Acts on the current cue only and leaves pauseFlag alone; Play reads that flag for the next
    // cue. As there, only 1 pauses, and other nonzero values resume.
    FACTCue_Pause(player->Cue, pause == 1 ? 1 : 0);
}

void XactCore::SetVolume(AtomExPlayerRecord* player) {
    if (player == nullptr || !Usable() || player->XactIndex == kXactNoCue || player->Cue == nullptr)
        return;
    const uint16_t index = FACTCue_GetVariableIndex(player->Cue, "Vol");
    // A cue without this variable is left at its own level.
    if (index == FACTVARIABLEINDEX_INVALID) return;
    FACTCue_SetVariable(player->Cue, index, VolumeVariable(player->volume));
}

void XactCore::SetAppPause(int32_t pause) {
    // Does not ask Usable, so an application pause also takes effect while the prepared count
    // blocks the player calls.
    if (m_InitSuccess == 0) return;
    const uint16_t global = FACTAudioEngine_GetCategory(m_pEngine, "Global");
    if (global == FACTCATEGORY_INVALID) return;
    FACTAudioEngine_Pause(m_pEngine, global, pause != 0 ? 1 : 0);
}

void XactCore::DoWork() {
    if (m_InitSuccess == 0) return;
    {
        std::lock_guard<std::recursive_mutex> hold(m_Lock);
        // Only a full count is cleared; a single report stays at 1 until the other bank follows.
        // The inner block ends the lock before the engine's work, which may notify and take m_Lock
        // itself.
        if (m_PreparedCount == 2) m_PreparedCount = 0;
    }
    FACTAudioEngine_DoWork(m_pEngine);
}
