#include "Game/stubs/AdvInterfaceStub.h"

#include "Game/stubs/AdvPresentationStub.h"

namespace {
Task* gInterface = nullptr;
int32_t gConfParameters[kAdvUiConfParamWords] = {};
}  // namespace

void advInterfaceCloseBacklog() {
    AdvStubCall("advInterfaceCloseBacklog");
}

void advInterfaceClosePopUp() {
    AdvStubCall("advInterfaceClosePopUp");
}

void advInterfaceCloseSelect() {
    AdvStubCall("advInterfaceCloseSelect");
}

Task* advInterfaceCreate(Task* parent, uint32_t id) {
    AdvStubCall("advInterfaceCreate");
    return AdvStubCreateManager(parent, id, "AdvInterface", sizeof(AdvInterfaceWork), &gInterface);
}

AdvInterfaceWork* advInterfaceGetWork() {
    AdvStubCall("advInterfaceGetWork");
    return AdvStubWorkOf<AdvInterfaceWork>(gInterface);
}

int32_t advInterfaceMenuResult() {
    return (AdvStubAnswer("advInterfaceMenuResult", 0));
}

Task* advInterfaceOpenBacklog() {
    AdvStubCall("advInterfaceOpenBacklog");
    return nullptr;
}

Task* advInterfaceOpenMenu() {
    AdvStubCall("advInterfaceOpenMenu");
    return nullptr;
}

Task* advInterfaceOpenNameEntry() {
    AdvStubCall("advInterfaceOpenNameEntry");
    return nullptr;
}

Task* advInterfaceOpenUi(uint32_t, intptr_t) {
    AdvStubCall("advInterfaceOpenUi");
    return nullptr;
}

int32_t advCstmUiSimpleWait(Task*) {
    return (AdvStubAnswer("advCstmUiSimpleWait", 1));
}

void advUiCloseWindow(void*) {
    AdvStubCall("advUiCloseWindow");
}

Task* advUiConfDefaultCreate(Task*, const char*, const int32_t* parameters) {
    AdvStubCall("advUiConfDefaultCreate");
    for (uint32_t i = 0; i < kAdvUiConfParamWords; ++i)
        gConfParameters[i] = parameters ? parameters[i] : 0;
    return nullptr;
}

const int32_t* AdvStubConfParameters() {
    return gConfParameters;
}

int32_t advUiConfGetAnswer(Task*) {
    return (AdvStubAnswer("advUiConfGetAnswer", -1));
}

void advUiFactoryInstall() {
    AdvStubCall("advUiFactoryInstall");
}

bool advUiSelectOpen() {
    return AdvStubAnswer("advUiSelectOpen", 1) != 0;
}

Task* advUiSimpleDefaultCreate(Task*, const char*) {
    AdvStubCall("advUiSimpleDefaultCreate");
    return nullptr;
}
