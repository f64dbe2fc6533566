#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/win32/SdlText.h"
#include "platform/win32/Win32Dialog.h"

namespace {

MessageBoxHook gHook = nullptr;
void* gHookContext = nullptr;

std::atomic<int> gNextQuitStatus{0};
// The quit status while a box is up, -1 when none is.
std::atomic<int> gBoxQuitStatus{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// In a child forked while a box is up (the box's helper): it dies with the game,
// and takes a quit signal as an ordinary process does.
void OnForkInChild() {
    if (gBoxQuitStatus.load() < 0) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

// Marks the box as up for as long as it lives.
class BoxUp {
public:
    BoxUp() {
        static std::once_flag registered;
        std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, OnForkInChild); });
        gBoxQuitStatus.store(gNextQuitStatus.exchange(0));
    }
    ~BoxUp() { gBoxQuitStatus.store(-1); }
    BoxUp(const BoxUp&) = delete;
    BoxUp& operator=(const BoxUp&) = delete;
};

}  // namespace

void SetMessageBoxQuitStatus(int status) {
    gNextQuitStatus.store(status < 0 ? 0 : status);
}

bool MessageBoxIsUp(int* quitStatus) {
    const int status = gBoxQuitStatus.load();
    if (status < 0) return false;
    if (quitStatus) *quitStatus = status;
    return true;
}

void SetMessageBoxHook(MessageBoxHook hook, void* context) {
    gHook = hook;
    gHookContext = context;
}

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
    BoxUp up;
    if (gHook) return gHook(gHookContext, owner, text, caption, type);

    const std::string message = SdlTextFromUtf16(text);
    const std::string title = SdlTextFromUtf16(caption);

    SDL_MessageBoxButtonData buttons[2];
    int count = 0;
    switch (type & 0xF) {
        case MB_OKCANCEL:
            buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"};
            buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"};
            break;
        case MB_YESNO:
            buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
            buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
            break;
        default:
            buttons[count++] = {
                SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                IDOK, "OK"};
            break;
    }
    // With the second button as default, the return key answers as escape does.
    if ((type & MB_DEFBUTTON2) && count == 2) {
        buttons[0].flags = 0;
        buttons[1].flags =
            SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    const UINT icon = type & 0xF0;
    if (icon == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
    if (icon == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;

    // The owner's SDL window is not needed: the box is modal to the application.
    const SDL_MessageBoxData data = {flags, nullptr, title.c_str(), message.c_str(),
                                     count, buttons, nullptr};
    int answer = 0;
    if (SDL_ShowMessageBox(&data, &answer) != 0) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
        return 0;
    }
    // Closing the box without a button answers as the escape button would.
    if (answer < 0) answer = buttons[count - 1].buttonid;
    return answer;
}
