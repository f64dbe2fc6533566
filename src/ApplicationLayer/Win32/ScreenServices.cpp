/*
 * Forwards each call through one installed table of function pointers. Every forwarder tests both
 * the table and its own entry, so a partly filled table works.
 */
#include "ApplicationLayer/Win32/ScreenServices.h"

namespace {
// Borrowed, not owned: replacing or removing the table frees nothing.
const ScreenServices* gServices = nullptr;

// A text answer never null, whatever the entry answered.
const char* TextOrEmpty(const char* text) {
    // Lets callers use the answer as a C string without a null test of their own.
    return text != nullptr ? text : "";
}
}  // namespace

void ScreenServicesInstall(const ScreenServices* services) {
    gServices = services;
}

const ScreenServices* ScreenServicesGet() {
    return gServices;
}

void ScrStrListLoad() {
    if (gServices != nullptr && gServices->strListLoad != nullptr) gServices->strListLoad();
}

const char* ScrStrSystemGet(int32_t n) {
    if (gServices == nullptr || gServices->strSystemGet == nullptr) return "";
    return TextOrEmpty(gServices->strSystemGet(n));
}

const char* ScrStrOptionGet(int32_t n) {
    if (gServices == nullptr || gServices->strOptionGet == nullptr) return "";
    return TextOrEmpty(gServices->strOptionGet(n));
}

const void* ScrDbEntryMovieFind(const char* name) {
    // Null here means either no service or no such record; callers cannot tell which.
    if (gServices == nullptr || gServices->dbEntryMovieFind == nullptr) return nullptr;
    return gServices->dbEntryMovieFind(name);
}

const char* ScrDbGetString4(const void* record) {
    if (gServices == nullptr || gServices->dbGetString4 == nullptr) return "";
    return TextOrEmpty(gServices->dbGetString4(record));
}
