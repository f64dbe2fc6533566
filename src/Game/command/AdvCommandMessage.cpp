// Interface and message commands: the name-entry and simple-message requests of the
// game's interface (batch code 14), the choice list (13), the message windows'
// set-up, texts, speaker names and voices (5 and 6) and the window shake (18). Window
// ids are only copied here; their executors bound them.
#include "DeviceLayer/SaveLanguage.h"
#include "Game/AdvDataScript.h"
#include "Game/AdvHost.h"
#include "Game/command/AdvCommandHandlers.h"
#include "Game/command/AdvCommandItem.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"

using namespace advcmd;

namespace {

// UI requests (code 14, item word 0).
enum : int32_t {
    kUiSimple = 3,
    kUiNameEntry = 6,
    kUiDictionaryPopUp = 7,
};

// Opcode 550's sub-operations that do more than fill their item.
enum : int32_t {
    kMessageWindowPlace = 31,
    kMessageText = 101,
};

// Opcode 535's immediate request: host event 18 about p1, its answer into p2.
constexpr int32_t kUiAskHost = 50002;
constexpr uint32_t kHostEventUiQuery = 18;

// Window placement: below this height the x word gains the language's offset.
constexpr int32_t kPlaceOffsetBelow = 400;

constexpr SubOpRow kNameEntry[] = {
    {0, Item(kBatchUiRequest, {K(kUiNameEntry), P(1)}).Ui(kBatchUiSimpleOrNameEntry)},
};

// A choice without a target label sets the variable that sub-operation 1 names.
constexpr SubOpRow kSelect[] = {
    {0, Item(kBatchChoiceList, {K(kAdvSelectOpAdd), P(2), P(3), K(0)})
            .Texts({1, 4})
            .Page(kBatchPageChoice)
            .Ui(kBatchUiChoiceList)},
    {1, Item(kBatchChoiceList, {K(kAdvSelectOpFlagName)}).Texts({1})},
    {2, Item(kBatchChoiceList, {K(kAdvSelectOpTimeout), P(2), P(3), P(1)}).Texts({kNoText, 4})},
};

constexpr SubOpRow kUiRequests[] = {
    {10001, Item(kBatchUiRequest, {K(kUiSimple)})
                .Texts({1})
                .Tag("uiSimple")
                .Ui(kBatchUiSimpleOrNameEntry)},
    {30001, Item(kBatchChoiceList, {K(kAdvSelectOpAdd), P(2), P(3)})
                .Texts({1, 4})
                .Tag("uiSelect-Item")
                .Page(kBatchPageChoice)
                .Ui(kBatchUiChoiceList)},
    {30002, Item(kBatchChoiceList, {K(kAdvSelectOpFlagName)}).Texts({1}).Tag("uiSelect-Flag")},
    {30003, Item(kBatchChoiceList, {K(kAdvSelectOpTimeout), P(2), P(3), P(1)})
                .Texts({kNoText, 4})
                .Tag("uiSelect-Limit")},
    {40001, Item(kBatchUiRequest, {K(kUiNameEntry), P(1)})
                .Tag("uiNameEntry")
                .Ui(kBatchUiSimpleOrNameEntry)},
    {50001, Item(kBatchUiRequest, {K(kUiDictionaryPopUp)}).Tag("UiDictionaryPopUp-Open")},
};

// p1 is the window id of every window and message item; the executors give the
// operation numbers their meaning.
constexpr SubOpRow kMessage[] = {
    {1, Item(kBatchWindow, {K(4), P(1), P(2), P(3), P(4), P(5), P(6)})},
    {10, Item(kBatchWindow, {K(0), P(1)})},
    {11, Item(kBatchWindow, {K(1), P(1), P(2), P(3), P(4), P(5), P(6)})},
    {21, Item(kBatchWindow, {K(5), P(1), P(2)})},
    {kMessageWindowPlace, Item(kBatchWindow, {K(6), P(1), P(2), P(3), P(4)})},
    {32, Item(kBatchWindow, {K(7), P(1)})},
    {41, Item(kBatchWindow, {K(8), P(1), P(2), P(3), P(4)})},
    {51, Item(kBatchWindow, {K(9), P(1), P(2), P(4)})},
    {100,
     Item(kBatchMessage, {K(0), P(1)})},  // clear window p1's text (every window's when negative)
    {kMessageText, Item(kBatchMessage, {K(1), P(1)}).Texts({2}).Page(kBatchPageMessage)},
    {201, Item(kBatchMessage, {K(2), P(1), P(3)}).Texts({2})},  // the speaker's name
    {211, Item(kBatchMessage, {K(3), P(1), P(2)})},
    {301, Item(kBatchMessage, {K(4), P(2), P(3), P(4)}).Texts({1}).Page(kBatchPageMessageSub4)},
    {401, Item(kBatchTalkShake, {K(1), P(1), P(2), P(3), P(4), P(5)})},
    {402, Item(kBatchTalkShake, {K(2), P(1), P(2), P(3), P(4), P(5)})},
    {411, Item(kBatchTalkShake, {K(4), P(1), P(2)})},
};

// The window placement's x offset for the language: 90 Japanese, 70 English, 80
// Chinese.
int32_t LanguagePlaceOffset() {
    switch (SlGetLanguage()) {
        case 0:
            return 90;
        case 1:
            return 70;
        case 4:
            return 80;
        default:
            return 0;
    }
}

// r = host event 18's answer about p1 (0 without the host or for p1 of 0 or less),
// into p2.
void AskHostForUi(Stcm2Vm* vm) {
    int32_t answer = 0;
    const int32_t v = Param(vm, 1);
    if (v > 0 && advHostGetCallbacks()) {
        AdvRequestBlock request{};
        request.words[0] = v;
        answer = static_cast<int32_t>(advHostSendEvent(kHostEventUiQuery, &request, nullptr));
    }
    SetCommandParamInt(vm, 2, answer);
}

}  // namespace

uint32_t stcmFuncNameEntry(Stcm2Vm* vm) {
    AppendItemFirst(vm, "name_entry()", kNameEntry);
    return kScriptResultAdvance;
}

uint32_t stcmFuncSelect(Stcm2Vm* vm) {
    AppendItemFirst(vm, nullptr, kSelect);
    return kScriptResultAdvance;
}

uint32_t stcmFuncUiRequest(Stcm2Vm* vm) {
    if (Param(vm, 0) == kUiAskHost)
        AskHostForUi(vm);
    else
        AppendSubOp(vm, kUiRequests);
    return kScriptResultAdvance;
}

uint32_t stcmFuncMessage(Stcm2Vm* vm) {
    Batch_item* item = AppendItemFirst(vm, nullptr, kMessage);
    switch (Param(vm, 0)) {
        case kMessageWindowPlace:
            if (Param(vm, 3) < kPlaceOffsetBelow)
                advDataBatchSetItemParam(
                    item, 2,
                    static_cast<int32_t>(static_cast<uint32_t>(Param(vm, 2)) +
                                         static_cast<uint32_t>(LanguagePlaceOffset())));
            break;
        case kMessageText:
            // The page's text entry of the window counts the message; with every entry
            // taken by other windows it goes uncounted, the item stays.
            if (item)
                advDataBatchCountWindowText(advDataBatchGetCurrent(), Param(vm, 1), Text(vm, 2));
            break;
        default:
            break;
    }
    return kScriptResultAdvance;
}
