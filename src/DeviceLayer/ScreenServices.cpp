/*
 * Passes calls from the lower layers on to function pointers in one installed table. Each Scr
 * function checks the table, then its own entry, so a partly filled table works and the two can be
 * missing independently. Texts going either way pass through TextOrEmpty where they are shown or
 * returned, while record names, parameter blocks, slots and windows go through unchanged. The
 * table pointer is the only state and is read anew on each call, so a new table takes effect at
 * the next one.
 */
#include "DeviceLayer/ScreenServices.h"

namespace {
const ScreenServices* gServices = nullptr;

// A text answer never null, whatever the entry answered.
const char* TextOrEmpty(const char* text) {
    // The literal has static lifetime, so the fallback can be kept; any other answer lasts only as
    // long as its source keeps it.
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
    if (gServices == nullptr || gServices->dbEntryMovieFind == nullptr) return nullptr;
    return gServices->dbEntryMovieFind(name);
}

const char* ScrDbGetString4(const void* record) {
    if (gServices == nullptr || gServices->dbGetString4 == nullptr) return "";
    return TextOrEmpty(gServices->dbGetString4(record));
}

WindowRecord* ScrSimpleOpenWindow(const char* text, const SimpleParam* param) {
    if (gServices == nullptr || gServices->simpleOpenWindow == nullptr) return nullptr;
    // A null text reaches the dialog as "", but a null param is passed on as null, which the entry
    // takes as its defaults.
    return gServices->simpleOpenWindow(TextOrEmpty(text), param);
}

WindowRecord* ScrSimpleSaveVerOpenWindow(const char* text, const SimpleParam* param) {
    if (gServices == nullptr || gServices->simpleSaveVerOpenWindow == nullptr) return nullptr;
    return gServices->simpleSaveVerOpenWindow(TextOrEmpty(text), param);
}

void ScrConfTextParam(ConfParam* param) {
    if (gServices != nullptr && gServices->confTextParam != nullptr) gServices->confTextParam(param);
}

WindowRecord* ScrConfOpenWindowLow(const char* message, const ConfParam* param, const char* first,
                                   const char* second) {
    if (gServices == nullptr || gServices->confOpenWindowLow == nullptr) return nullptr;
    return gServices->confOpenWindowLow(TextOrEmpty(message), param, TextOrEmpty(first),
                                        TextOrEmpty(second));
}

void ScrConfOpenWindowLowOnce(WindowRecord** slot, const char* message, const ConfParam* param) {
    // Returns without touching the slot, so a window already recorded there stays recorded.
    if (gServices == nullptr || gServices->confOpenWindowLowOnce == nullptr) return;
    gServices->confOpenWindowLowOnce(slot, TextOrEmpty(message), param);
}

void ScrConfOpenWindowAltOnce(WindowRecord** slot, const char* message, const ConfParam* param) {
    if (gServices == nullptr || gServices->confOpenWindowAltOnce == nullptr) return;
    gServices->confOpenWindowAltOnce(slot, TextOrEmpty(message), param);
}

int32_t ScrConfGetResult(WindowRecord* window) {
    // 0 is also the answer of a window still open, so a loop waiting for non-zero here would not
    // end without a table; ScrConfPollAnswer is for that.
    if (gServices == nullptr || gServices->confGetResult == nullptr) return 0;
    return gServices->confGetResult(window);
}

int32_t ScrConfPollAnswer(WindowRecord* window) {
    if (gServices == nullptr || gServices->confPollAnswer == nullptr) return -1;
    return gServices->confPollAnswer(window);
}
