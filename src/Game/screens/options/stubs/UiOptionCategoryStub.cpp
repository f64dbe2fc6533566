// Stand-in for the key-configuration category of the options until it lands: no
// window, so the menu takes it as finished at once.
#include "Game/screens/options/UiOption.h"

WindowRecord* uiOptionKeyConfigCreate() {
    return nullptr;
}
