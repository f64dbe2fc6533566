/*
 * Starts the logo part in the title's place, ignoring the argument.
 */
#include "Game/screens/stubs/PartTitleStub.h"

#include "Game/stubs/PartStub.h"

bool partTitleStart(uint32_t) {
    return partLogoStart();
}
