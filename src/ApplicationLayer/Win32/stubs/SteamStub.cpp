/*
 * Keeps a short comment in a static buffer and prints it with the exception code to standard
 * error. The comment has to be set before the note is written, or that part stays empty. Text is
 * copied, formatted and written with plain loops and write(), without heap or stdio, because this
 * runs inside a signal handler.
 */
#include "ApplicationLayer/Win32/stubs/SteamStub.h"

#include <unistd.h>

#include "ApplicationLayer/Win32/stubs/StubLog.h"

namespace {

char gComment[256];

void Write(const char* text) {
    size_t length = 0;
    while (text[length])
        ++length;
    while (length > 0) {
        // write() may take only part of the text, so the loop goes on from where it stopped; an
        // error or a zero result ends it.
        const ssize_t written = write(STDERR_FILENO, text, length);
        if (written <= 0) return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

}  // namespace

void SteamAPI_RunCallbacks() {
    StubCall("SteamAPI_RunCallbacks");
}

void SteamAPI_SetMiniDumpComment(const char* comment) {
    size_t i = 0;
    // Stops at 255 characters to leave room for the terminator; a null comment empties the buffer.
    for (; comment && comment[i] && i + 1 < sizeof(gComment); ++i)
        gComment[i] = comment[i];
    gComment[i] = 0;
}

// The crash note goes to standard error until the storefront writes it to its folder.
void SteamAPI_WriteMiniDump(uint32_t exceptionCode, void*, uint32_t) {
    // Ten digits are enough for any 32-bit value, so the terminator and the digits fit.
    char code[12];
    size_t at = sizeof(code) - 1;
    code[at] = 0;
    // Digits are filled in from the end: 11 puts a 1 at index 10, then another at index 9, and
    // printing starts there. The body runs at least once, so 0 prints as "0".
    do {
        code[--at] = static_cast<char>('0' + exceptionCode % 10);
        exceptionCode /= 10;
    } while (exceptionCode && at > 0);
    Write("crash note: ");
    Write(gComment);
    Write("fault: signal ");
    Write(code + at);
    Write("\n");
}
