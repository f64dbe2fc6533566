#include "Game/screens/data/ScreensServices.h"

#include "ApplicationLayer/Win32/ScreenServices.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/data/StringList.h"

namespace {
constexpr ScreenServices kServices = {
    strListLoad, strSystemGet, strOptionGet, dbEntryMovieFind, dbGetString4,
};
}  // namespace

void screensInstallServices() {
    ScreenServicesInstall(&kServices);
}
