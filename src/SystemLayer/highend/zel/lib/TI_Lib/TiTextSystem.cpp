/*
 * Keeps one process-wide pointer to the text system, null until it is set.
 */
#include "SystemLayer/highend/zel/lib/TI_Lib/TiTextSystem.h"

namespace {
TextSystem* gTextSystem = nullptr;
}  // namespace

void TI_SetTextSystem(TextSystem* system) { gTextSystem = system; }
TextSystem* TI_GetTextSystem() { return gTextSystem; }
