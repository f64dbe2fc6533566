/*
 * Passes each call of the game on to one entry of the installed table, picked by a pointer to
 * member. The table is looked up anew on every call, so installing or removing one takes effect at
 * the next call. Nothing is queued: a call made without a table is dropped or answered with its
 * fallback.
 */
#include "Game/AppServices.h"

namespace {
const AppServices* gServices = nullptr;

// Calls the installed entry with the arguments; without one, answers the fallback.
template <typename Result, typename... Params, typename... Args>
Result Forward(Result (*AppServices::*entry)(Params...), Result fallback, Args... args) {
    // Result is deduced from both the entry and the fallback, so a caller must give the fallback
    // the entry's exact type, as in int32_t{1} or a cast null.
    Result (*call)(Params...) = gServices != nullptr ? gServices->*entry : nullptr;
    return call != nullptr ? call(args...) : fallback;
}

template <typename... Params, typename... Args>
void Forward(void (*AppServices::*entry)(Params...), Args... args) {
    void (*call)(Params...) = gServices != nullptr ? gServices->*entry : nullptr;
    if (call != nullptr) call(args...);
}
}  // namespace

void AppServicesInstall(const AppServices* services) {
    gServices = services;
}

const AppServices* AppServicesGet() {
    return gServices;
}

void SlSetSaveImages(const SlSaveImages* images) {
    // The images are not remembered here, so the table must be installed before this call or they
    // never reach the save layer.
    Forward(&AppServices::setSaveImages, images);
}

Task* SlGameDataLoad(Task* parent, int32_t kind) {
    return Forward(&AppServices::gameDataLoad, static_cast<Task*>(nullptr), parent, kind);
}

Task* SlGameDataSave(Task* parent, int32_t kind, const SaveText* text) {
    return Forward(&AppServices::gameDataSave, static_cast<Task*>(nullptr), parent, kind, text);
}

bool SlGameDataIsBusy(Task* task) {
    return Forward(&AppServices::gameDataIsBusy, false, task);
}

int32_t SlGameDataGetResult(Task* task) {
    return Forward(&AppServices::gameDataGetResult, int32_t{1}, task);
}

uint8_t SlGameDataGetFlag(Task* task) {
    return Forward(&AppServices::gameDataGetFlag, uint8_t{0}, task);
}

Task* SlSystemDataLoad(Task* parent, int32_t kind) {
    return Forward(&AppServices::systemDataLoad, static_cast<Task*>(nullptr), parent, kind);
}

Task* SlSystemDataSave(Task* parent, int32_t kind) {
    return Forward(&AppServices::systemDataSave, static_cast<Task*>(nullptr), parent, kind);
}

bool SlSystemDataIsBusy(Task* task) {
    return Forward(&AppServices::systemDataIsBusy, false, task);
}

int32_t SlSystemDataGetResult(Task* task) {
    // The fallback equals the code of a written save, so 0 alone does not prove that a save took
    // place.
    return Forward(&AppServices::systemDataGetResult, int32_t{0}, task);
}

void SlSystemDataWrite() {
    Forward(&AppServices::systemDataWrite);
}

bool SlLoadNewestGameData() {
    return Forward(&AppServices::loadNewestGameData, false);
}

void AppRequestExit(int code) {
    Forward(&AppServices::requestExit, code);
}
