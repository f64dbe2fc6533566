#include "Game/screens/data/ScreensServices.h"

#include "DeviceLayer/ScreenServices.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/ui/UiConf.h"
#include "Game/screens/ui/UiSimple.h"

namespace {
constexpr ScreenServices kServices = {
    strListLoad,      strSystemGet,           strOptionGet, dbEntryMovieFind, dbGetString4,
    simpleOpenWindow, simpleSaveVerOpenWindow,
    confTextParam,    confOpenWindowLow,      confOpenWindowLowOnce, confOpenWindowAltOnce,
    confGetResult,
};
}  // namespace

void screensInstallServices() {
    ScreenServicesInstall(&kServices);
}
