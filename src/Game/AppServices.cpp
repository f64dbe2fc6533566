#include "Game/AppServices.h"

namespace {
const AppServices* gServices = nullptr;

// The installed entry, or null.
template <typename Entry>
Entry Service(Entry AppServices::*entry) {
    return gServices != nullptr ? gServices->*entry : nullptr;
}
}  // namespace

void AppServicesInstall(const AppServices* services) {
    gServices = services;
}

const AppServices* AppServicesGet() {
    return gServices;
}

void SlSetSaveImages(const SlSaveImages* images) {
    if (auto call = Service(&AppServices::setSaveImages)) call(images);
}

Task* SlGameDataLoad(Task* parent, int32_t kind) {
    auto call = Service(&AppServices::gameDataLoad);
    return call != nullptr ? call(parent, kind) : nullptr;
}

Task* SlGameDataSave(Task* parent, int32_t kind, const SaveText* text) {
    auto call = Service(&AppServices::gameDataSave);
    return call != nullptr ? call(parent, kind, text) : nullptr;
}

bool SlGameDataIsBusy(Task* task) {
    auto call = Service(&AppServices::gameDataIsBusy);
    return call != nullptr && call(task);
}

int32_t SlGameDataGetResult(Task* task) {
    auto call = Service(&AppServices::gameDataGetResult);
    return call != nullptr ? call(task) : 1;
}

uint8_t SlGameDataGetFlag(Task* task) {
    auto call = Service(&AppServices::gameDataGetFlag);
    return call != nullptr ? call(task) : 0;
}

Task* SlSystemDataLoad(Task* parent, int32_t kind) {
    auto call = Service(&AppServices::systemDataLoad);
    return call != nullptr ? call(parent, kind) : nullptr;
}

Task* SlSystemDataSave(Task* parent, int32_t kind) {
    auto call = Service(&AppServices::systemDataSave);
    return call != nullptr ? call(parent, kind) : nullptr;
}

bool SlSystemDataIsBusy(Task* task) {
    auto call = Service(&AppServices::systemDataIsBusy);
    return call != nullptr && call(task);
}

int32_t SlSystemDataGetResult(Task* task) {
    auto call = Service(&AppServices::systemDataGetResult);
    return call != nullptr ? call(task) : 0;
}

void SlSystemDataWrite() {
    if (auto call = Service(&AppServices::systemDataWrite)) call();
}

bool SlLoadNewestGameData() {
    auto call = Service(&AppServices::loadNewestGameData);
    return call != nullptr && call();
}

void AppRequestExit(int code) {
    if (auto call = Service(&AppServices::requestExit)) call(code);
}
