#include <SDL.h>

#include "platform/win32/Win32Input.h"

namespace {

struct ScanCodeEntry {
    UINT code;  // set-1 scan code, 0x80 added for extended keys
    SDL_Scancode sdl;
    UINT virtualKey;  // with Num Lock off; 0 for keys MAPVK_VSC_TO_VK does not map
    char us;          // the US layout's unshifted character, 0 for none
};

// Every key the game can name or bind.
constexpr ScanCodeEntry kScanCodes[] = {
    {0x01, SDL_SCANCODE_ESCAPE, VK_ESCAPE, 27},
    {0x02, SDL_SCANCODE_1, '1', '1'},
    {0x03, SDL_SCANCODE_2, '2', '2'},
    {0x04, SDL_SCANCODE_3, '3', '3'},
    {0x05, SDL_SCANCODE_4, '4', '4'},
    {0x06, SDL_SCANCODE_5, '5', '5'},
    {0x07, SDL_SCANCODE_6, '6', '6'},
    {0x08, SDL_SCANCODE_7, '7', '7'},
    {0x09, SDL_SCANCODE_8, '8', '8'},
    {0x0A, SDL_SCANCODE_9, '9', '9'},
    {0x0B, SDL_SCANCODE_0, '0', '0'},
    {0x0C, SDL_SCANCODE_MINUS, VK_OEM_MINUS, '-'},
    {0x0D, SDL_SCANCODE_EQUALS, VK_OEM_PLUS, '='},
    {0x0E, SDL_SCANCODE_BACKSPACE, VK_BACK, 8},
    {0x0F, SDL_SCANCODE_TAB, VK_TAB, 9},
    {0x10, SDL_SCANCODE_Q, 'Q', 'q'},
    {0x11, SDL_SCANCODE_W, 'W', 'w'},
    {0x12, SDL_SCANCODE_E, 'E', 'e'},
    {0x13, SDL_SCANCODE_R, 'R', 'r'},
    {0x14, SDL_SCANCODE_T, 'T', 't'},
    {0x15, SDL_SCANCODE_Y, 'Y', 'y'},
    {0x16, SDL_SCANCODE_U, 'U', 'u'},
    {0x17, SDL_SCANCODE_I, 'I', 'i'},
    {0x18, SDL_SCANCODE_O, 'O', 'o'},
    {0x19, SDL_SCANCODE_P, 'P', 'p'},
    {0x1A, SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, '['},
    {0x1B, SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, ']'},
    {0x1C, SDL_SCANCODE_RETURN, VK_RETURN, 13},
    {0x1D, SDL_SCANCODE_LCTRL, VK_CONTROL, 0},
    {0x1E, SDL_SCANCODE_A, 'A', 'a'},
    {0x1F, SDL_SCANCODE_S, 'S', 's'},
    {0x20, SDL_SCANCODE_D, 'D', 'd'},
    {0x21, SDL_SCANCODE_F, 'F', 'f'},
    {0x22, SDL_SCANCODE_G, 'G', 'g'},
    {0x23, SDL_SCANCODE_H, 'H', 'h'},
    {0x24, SDL_SCANCODE_J, 'J', 'j'},
    {0x25, SDL_SCANCODE_K, 'K', 'k'},
    {0x26, SDL_SCANCODE_L, 'L', 'l'},
    {0x27, SDL_SCANCODE_SEMICOLON, VK_OEM_1, ';'},
    {0x28, SDL_SCANCODE_APOSTROPHE, VK_OEM_7, '\''},
    {0x29, SDL_SCANCODE_GRAVE, VK_OEM_3, '`'},
    {0x2A, SDL_SCANCODE_LSHIFT, VK_SHIFT, 0},
    {0x2B, SDL_SCANCODE_BACKSLASH, VK_OEM_5, '\\'},
    {0x2C, SDL_SCANCODE_Z, 'Z', 'z'},
    {0x2D, SDL_SCANCODE_X, 'X', 'x'},
    {0x2E, SDL_SCANCODE_C, 'C', 'c'},
    {0x2F, SDL_SCANCODE_V, 'V', 'v'},
    {0x30, SDL_SCANCODE_B, 'B', 'b'},
    {0x31, SDL_SCANCODE_N, 'N', 'n'},
    {0x32, SDL_SCANCODE_M, 'M', 'm'},
    {0x33, SDL_SCANCODE_COMMA, VK_OEM_COMMA, ','},
    {0x34, SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, '.'},
    {0x35, SDL_SCANCODE_SLASH, VK_OEM_2, '/'},
    {0x36, SDL_SCANCODE_RSHIFT, VK_SHIFT, 0},
    {0x37, SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, '*'},
    {0x38, SDL_SCANCODE_LALT, VK_MENU, 0},
    {0x39, SDL_SCANCODE_SPACE, VK_SPACE, ' '},
    {0x3A, SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0},
    {0x3B, SDL_SCANCODE_F1, VK_F1, 0},
    {0x3C, SDL_SCANCODE_F2, VK_F1 + 1, 0},
    {0x3D, SDL_SCANCODE_F3, VK_F1 + 2, 0},
    {0x3E, SDL_SCANCODE_F4, VK_F1 + 3, 0},
    {0x3F, SDL_SCANCODE_F5, VK_F1 + 4, 0},
    {0x40, SDL_SCANCODE_F6, VK_F1 + 5, 0},
    {0x41, SDL_SCANCODE_F7, VK_F1 + 6, 0},
    {0x42, SDL_SCANCODE_F8, VK_F1 + 7, 0},
    {0x43, SDL_SCANCODE_F9, VK_F1 + 8, 0},
    {0x44, SDL_SCANCODE_F10, VK_F1 + 9, 0},
    {0x45, SDL_SCANCODE_NUMLOCKCLEAR, 0x90, 0},
    {0x46, SDL_SCANCODE_SCROLLLOCK, 0x91, 0},
    {0x47, SDL_SCANCODE_KP_7, VK_HOME, 0},
    {0x48, SDL_SCANCODE_KP_8, VK_UP, 0},
    {0x49, SDL_SCANCODE_KP_9, VK_PRIOR, 0},
    {0x4A, SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, '-'},
    {0x4B, SDL_SCANCODE_KP_4, VK_LEFT, 0},
    {0x4C, SDL_SCANCODE_KP_5, 0x0C, 0},
    {0x4D, SDL_SCANCODE_KP_6, VK_RIGHT, 0},
    {0x4E, SDL_SCANCODE_KP_PLUS, VK_ADD, '+'},
    {0x4F, SDL_SCANCODE_KP_1, VK_END, 0},
    {0x50, SDL_SCANCODE_KP_2, VK_DOWN, 0},
    {0x51, SDL_SCANCODE_KP_3, VK_NEXT, 0},
    {0x52, SDL_SCANCODE_KP_0, VK_INSERT, 0},
    {0x53, SDL_SCANCODE_KP_PERIOD, VK_DELETE, 0},
    {0x56, SDL_SCANCODE_NONUSBACKSLASH, 0xE2, 0},
    {0x57, SDL_SCANCODE_F11, VK_F1 + 10, 0},
    {0x58, SDL_SCANCODE_F12, VK_F1 + 11, 0},
    {0x64, SDL_SCANCODE_F13, VK_F1 + 12, 0},
    {0x65, SDL_SCANCODE_F14, VK_F1 + 13, 0},
    {0x66, SDL_SCANCODE_F15, VK_F1 + 14, 0},
    {0x70, SDL_SCANCODE_INTERNATIONAL2, 0, 0},
    {0x73, SDL_SCANCODE_INTERNATIONAL1, 0, 0},
    {0x79, SDL_SCANCODE_INTERNATIONAL4, 0, 0},
    {0x7B, SDL_SCANCODE_INTERNATIONAL5, 0, 0},
    {0x7D, SDL_SCANCODE_INTERNATIONAL3, 0, 0},
    {0x8D, SDL_SCANCODE_KP_EQUALS, 0, 0},
    {0x9C, SDL_SCANCODE_KP_ENTER, 0, 0},
    {0x9D, SDL_SCANCODE_RCTRL, 0, 0},
    {0xB3, SDL_SCANCODE_KP_COMMA, 0, 0},
    {0xB5, SDL_SCANCODE_KP_DIVIDE, 0, 0},
    {0xB7, SDL_SCANCODE_PRINTSCREEN, 0, 0},
    {0xB8, SDL_SCANCODE_RALT, 0, 0},
    {0xC5, SDL_SCANCODE_PAUSE, 0, 0},
    {0xC7, SDL_SCANCODE_HOME, 0, 0},
    {0xC8, SDL_SCANCODE_UP, 0, 0},
    {0xC9, SDL_SCANCODE_PAGEUP, 0, 0},
    {0xCB, SDL_SCANCODE_LEFT, 0, 0},
    {0xCD, SDL_SCANCODE_RIGHT, 0, 0},
    {0xCF, SDL_SCANCODE_END, 0, 0},
    {0xD0, SDL_SCANCODE_DOWN, 0, 0},
    {0xD1, SDL_SCANCODE_PAGEDOWN, 0, 0},
    {0xD2, SDL_SCANCODE_INSERT, 0, 0},
    {0xD3, SDL_SCANCODE_DELETE, 0, 0},
    {0xDB, SDL_SCANCODE_LGUI, 0, 0},
    {0xDC, SDL_SCANCODE_RGUI, 0, 0},
    {0xDD, SDL_SCANCODE_APPLICATION, 0, 0},
};

const ScanCodeEntry* FindScanCode(UINT code) {
    for (const ScanCodeEntry& entry : kScanCodes) {
        if (entry.code == code) return &entry;
    }
    return nullptr;
}

// The one layout there is; only its identity matters.
unsigned char gLayout;

}  // namespace

SDL_Scancode Win32ScanCodeToSdl(UINT code) {
    const ScanCodeEntry* entry = FindScanCode(code);
    return entry ? entry->sdl : SDL_SCANCODE_UNKNOWN;
}

UINT Win32SdlToScanCode(SDL_Scancode scancode) {
    if (scancode == SDL_SCANCODE_UNKNOWN) return 0;
    for (const ScanCodeEntry& entry : kScanCodes) {
        if (entry.sdl == scancode) return entry.code;
    }
    return 0;
}

HKL GetKeyboardLayout(DWORD) {
    return reinterpret_cast<HKL>(&gLayout);
}

UINT MapVirtualKeyExW(UINT code, UINT mapType, HKL) {
    if (mapType != MAPVK_VSC_TO_VK || code >= 0x80) return 0;
    const ScanCodeEntry* entry = FindScanCode(code);
    return entry ? entry->virtualKey : 0;
}

int ToAsciiEx(UINT virtualKey, UINT scanCode, const BYTE*, WORD* out, UINT, HKL) {
    if (!out || virtualKey == 0 || scanCode >= 0x80) return 0;
    const ScanCodeEntry* entry = FindScanCode(scanCode);
    if (!entry || entry->virtualKey != virtualKey || entry->us == 0) return 0;
    WORD character = static_cast<unsigned char>(entry->us);
    // Printable keys of the main block type what the layout puts on them; SDL's key
    // map knows it once video is up (its keycodes are the unshifted characters).
    const bool keypad = scanCode == 0x37 || scanCode == 0x4A || scanCode == 0x4E;
    if (character > ' ' && !keypad && SDL_WasInit(SDL_INIT_VIDEO)) {
        const SDL_Keycode key = SDL_GetKeyFromScancode(entry->sdl);
        if (key > ' ' && key < 0x7F) character = static_cast<WORD>(key);
    }
    *out = character;
    return 1;
}
