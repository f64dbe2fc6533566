/*
 * Asks the host for a resource's archive and path, failing early when the host or its resourcePath
 * callback is absent.
 */
#include "Game/stubs/AdvResourcePathStub.h"

#include "Game/AdvHost.h"

bool advGetResourcePath(int32_t id, int32_t kind, uint32_t* archive, char* path, size_t capacity) {
    AdvHostCallbacks* host = advHostGetCallbacks();
    if (!host || !host->resourcePath) return false;
    AdvRequestBlock request{};
    request.words[0] = id;
    request.words[2] = kind;
    return host->resourcePath(&request, archive, path, capacity);
}
