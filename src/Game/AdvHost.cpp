#include "Game/AdvHost.h"

#include <cstring>

#include "Game/AdvDataMain.h"

AdvHostCallbacks* advHostGetCallbacks() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    return data ? &data->host : nullptr;
}

const char* advHostGetSystemText(int32_t id) {
    AdvHostCallbacks* host = advHostGetCallbacks();
    if (!host || !host->systemText) return nullptr;
    AdvRequestBlock request{};
    request.words[0] = id;
    return host->systemText(&request);
}

bool advHostDbFindByName(uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer) {
    AdvHostCallbacks* host = advHostGetCallbacks();
    return host && host->findByName && host->findByName(kind, request, answer);
}

bool advHostDbQuery(uint32_t kind, const void* entry, uint32_t field, AdvRequestBlock* request,
                    AdvRequestBlock* answer) {
    AdvHostCallbacks* host = advHostGetCallbacks();
    return host && host->query && host->query(kind, entry, field, request, answer);
}

uint32_t advHostSendEvent(uint32_t code, AdvRequestBlock* request, AdvRequestBlock* answer) {
    AdvHostCallbacks* host = advHostGetCallbacks();
    if (!host || !host->systemEvent) return 0;
    AdvRequestBlock cleared{};
    return host->systemEvent(code, request ? request : &cleared, answer);
}

void advHostGetPlayerName(int32_t n, char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    AdvRequestBlock request{};
    request.words[0] = 1;  // the game extra area
    request.words[1] = n;
    AdvRequestBlock answer{};
    if (advHostSendEvent(kAdvEventGetPlayerName, &request, &answer) == 0) return;
    const char* name = static_cast<const char*>(answer.pointers[0]);
    if (!name) return;
    const size_t length = strnlen(name, size - 1);
    std::memcpy(out, name, length);
    out[length] = '\0';
}
