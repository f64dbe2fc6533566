/*
 * Binds the string lists, the movie lookup and the message dialogs to the ScreenServices table and
 * installs it, so code that knows only DeviceLayer can call them through pointers.
 */
#include "Game/screens/data/ScreensServices.h"

#include "DeviceLayer/ScreenServices.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/ui/UiConf.h"
#include "Game/screens/ui/UiSimple.h"

namespace {
constexpr ScreenServices kServices = {
    .strListLoad = strListLoad,
    .strSystemGet = strSystemGet,
    .strOptionGet = strOptionGet,
    .dbEntryMovieFind = dbEntryMovieFind,
    .dbGetString4 = dbGetString4,
    .simpleOpenWindow = simpleOpenWindow,
    .simpleSaveVerOpenWindow = simpleSaveVerOpenWindow,
    .confTextParam = confTextParam,
    .confOpenWindowLow = confOpenWindowLow,
    .confOpenWindowLowOnce = confOpenWindowLowOnce,
    .confOpenWindowAltOnce = confOpenWindowAltOnce,
    .confGetResult = confGetResult,
    .confPollAnswer = confPollAnswer,
};
}  // namespace

void screensInstallServices() {
    // The table is handed over by address; kServices has static storage, so the pointer stays
    // valid for the whole run.
    ScreenServicesInstall(&kServices);
}
