/*
 * Logs the pre-scan by name and leaves the batch unread and unmarked.
 */
#include "Game/stubs/AdvBatchRunStub.h"

#include "Game/stubs/AdvPresentationStub.h"

void advDataBatchPreScanVoices(Batch*) {
    AdvStubCall("advDataBatchPreScanVoices");
}
