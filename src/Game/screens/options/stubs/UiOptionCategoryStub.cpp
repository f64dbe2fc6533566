// Stand-ins for the voice-switch, key-configuration and video categories of the
// options until they land: no window, so the menu takes them as finished at once.
#include "Game/screens/options/UiOption.h"

WindowRecord* uiOptionVoiceCreate() {
    return nullptr;
}

WindowRecord* uiOptionKeyConfigCreate() {
    return nullptr;
}

WindowRecord* uiOptionVideoCreate() {
    return nullptr;
}
