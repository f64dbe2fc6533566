#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/win32/SdlText.h"
#include "platform/win32/Win32Dialog.h"

namespace {

MessageBoxHook gHook = nullptr;
void* gHookContext = nullptr;

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook, void* context) {
    gHook = hook;
    gHookContext = context;
}

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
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
