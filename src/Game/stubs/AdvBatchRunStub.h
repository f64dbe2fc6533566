// Stand-in for the batch runner until it lands: the voice pre-scan that the game's
// page hook runs at a page's flush. Recorded only; no voice plays.
#pragma once

struct Batch;

// Plays the voices of the batch's message items not yet done and marks them done.
void advDataBatchPreScanVoices(Batch* batch);
