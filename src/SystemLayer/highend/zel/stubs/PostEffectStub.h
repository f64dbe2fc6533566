// Stand-in for the post-effect chain until it lands: the device initialises and
// finalises its one process-wide object.
#pragma once

void SpfxInitialize();
void SpfxFinalize();
