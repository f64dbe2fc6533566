// Stand-in for the storefront interface that the port layer is written against:
// start-up and shutdown, callbacks delivered once per frame, user statistics and
// achievements kept in a local text file, and remote storage as a folder. Only the
// calls, records and constants the callers use are declared, under their
// interface names.
#pragma once

#include <cstddef>
#include <cstdint>

using AppId_t = uint32_t;

enum EResult : int32_t {
    k_EResultOK = 1,
    k_EResultFail = 2,
};

// --- Callbacks --------------------------------------------------------------

// A callback object: registered for one callback id, run with that callback's
// record, only inside SteamAPI_RunCallbacks on the thread that started the API.
class CCallbackBase {
public:
    virtual void Run(void* param) = 0;

protected:
    CCallbackBase() = default;
    ~CCallbackBase() = default;
    CCallbackBase(const CCallbackBase&) = delete;
    CCallbackBase& operator=(const CCallbackBase&) = delete;
};

// Registers `callback` for the records of `callbackId`; registering it again
// moves it to the new id. Unregistering an object that is not registered does
// nothing.
void SteamAPI_RegisterCallback(CCallbackBase* callback, int callbackId);
void SteamAPI_UnregisterCallback(CCallbackBase* callback);

// A callback that calls a member function of its owner with the record type P
// (P::k_iCallback is the id). The owner registers it; destruction unregisters.
template <class T, class P>
class CCallback final : public CCallbackBase {
public:
    using Handler = void (T::*)(P*);

    CCallback(T* owner, Handler handler) : owner_(owner), handler_(handler) {}
    ~CCallback() { SteamAPI_UnregisterCallback(this); }

    void Run(void* param) override { (owner_->*handler_)(static_cast<P*>(param)); }

private:
    T* owner_;
    Handler handler_;
};

// Statistics and achievements of the current user have arrived.
struct UserStatsReceived_t {
    static constexpr int k_iCallback = 1101;
    uint64_t m_nGameID;
    EResult m_eResult;
};

// A StoreStats call has finished.
struct UserStatsStored_t {
    static constexpr int k_iCallback = 1102;
    uint64_t m_nGameID;
    EResult m_eResult;
};

// An achievement set before a StoreStats call has been stored.
struct UserAchievementStored_t {
    static constexpr int k_iCallback = 1103;
    uint64_t m_nGameID;
    char m_rgchAchievementName[128];
};

// A downloadable-content package was installed (never happens with this stand-in).
struct DlcInstalled_t {
    static constexpr int k_iCallback = 1005;
    AppId_t m_nAppID;
};

// --- Interfaces -------------------------------------------------------------
// Abstract, so that tests can stand a recording double in for one of them.

class ISteamUtils {
public:
    virtual AppId_t GetAppID() = 0;

protected:
    ~ISteamUtils() = default;
};

class ISteamUser {
public:
    virtual bool BLoggedOn() = 0;

protected:
    ~ISteamUser() = default;
};

// May be called from any thread. Results arrive as callbacks.
class ISteamUserStats {
public:
    // Queues a request for the user's statistics; UserStatsReceived_t follows.
    virtual bool RequestCurrentStats() = 0;
    // Marks an achievement achieved; it is kept once StoreStats runs.
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    // Writes the statistics to the local file; UserStatsStored_t follows, and
    // UserAchievementStored_t for each achievement newly stored.
    virtual bool StoreStats() = 0;
    // "name" or "desc"; "" for another key or an unknown name. The text stays
    // valid until the next SteamAPI_Init or SteamAPI_Shutdown.
    virtual const char* GetAchievementDisplayAttribute(const char* name, const char* key) = 0;

protected:
    ~ISteamUserStats() = default;
};

// Files in the cloud folder. Names are relative paths in code page 932 with '/'
// between folders; absolute names, "." or ".." parts, empty parts, backslashes and
// control characters are refused. May be called from any thread.
class ISteamRemoteStorage {
public:
    // Stores the whole file, replacing an older one atomically.
    virtual bool FileWrite(const char* name, const void* data, int32_t size) = 0;
    // Bytes read: at most `size`, 0 for a missing file.
    virtual int32_t FileRead(const char* name, void* data, int32_t size) = 0;
    virtual int32_t GetFileSize(const char* name) = 0;
    virtual bool FileExists(const char* name) = 0;
    virtual bool FileDelete(const char* name) = 0;

protected:
    ~ISteamRemoteStorage() = default;
};

// --- API --------------------------------------------------------------------

// Starts the storefront on the calling thread, which becomes the thread that
// callbacks run on. False when the storefront folder cannot be made.
bool SteamAPI_Init();
// Drops undelivered callbacks; the interfaces fail until the next Init.
void SteamAPI_Shutdown();
// Delivers the callbacks posted since the last call; does nothing on another
// thread than the one that called SteamAPI_Init.
void SteamAPI_RunCallbacks();

// Null while the storefront is not started.
ISteamUtils* SteamUtils();
ISteamUser* SteamUser();
ISteamUserStats* SteamUserStats();
ISteamRemoteStorage* SteamRemoteStorage();

// Crash notes in place of minidumps, written into the storefront folder. Both are
// async-signal-safe, so a fatal-signal handler may call them.
void SteamAPI_SetMiniDumpComment(const char* comment);
void SteamAPI_WriteMiniDump(uint32_t exceptionCode, void* exceptionInfo, uint32_t buildId);
