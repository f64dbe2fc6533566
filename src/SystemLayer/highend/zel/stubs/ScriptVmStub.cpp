/*
 * Tracks script threads only by their group: a spawn adds one entry, and a group is idle once no
 * entry of it is left. No script runs, so a group stays busy until it is killed or a test ends it.
 * The link table is one offset and count applied to whichever image is passed.
 */
#include "SystemLayer/highend/zel/stubs/ScriptVmStub.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "SystemLayer/highend/zel/ByteReader.h"

Stcm2Vm* gStcm2Vm = nullptr;

namespace {

struct LinkTable {
    uint32_t offset;
    uint32_t count;
};
LinkTable gLinkTable = {};
std::vector<uint32_t> gLiveGroups;  // one entry a live thread
int32_t gNextThread = 1;

}  // namespace

bool IsStcm2Image(const void* bytes, size_t size) {
    // The size is tested first, so that the comparison never reads past a short buffer.
    return bytes != nullptr && size >= 5 && std::memcmp(bytes, "STCM2", 5) == 0;
}

const uint8_t* GetScriptCollectionLink(Stcm2Image image, uint32_t n) {
    if (n >= gLinkTable.count) return nullptr;
    // Widened to 64 bits so that a large n cannot wrap round to a low offset. With the table at
    // 100, entry 2 stands at 164.
    const uint64_t at = gLinkTable.offset + uint64_t{n} * kScriptCollectionLinkSize;
    if (!RangeFits(at, kScriptCollectionLinkSize, image.size)) return nullptr;
    return image.bytes + at;
}

int32_t SpawnScriptThread(Stcm2Vm*, Stcm2Image, const char* label, uint32_t group, int32_t) {
    char line[128];
    std::snprintf(line, sizeof line, "SpawnScriptThread %s", label == nullptr ? "" : label);
    // A spawn made to fail adds no entry and uses up no thread number.
    if (StubCall(line)) return -1;
    gLiveGroups.push_back(group);
    return gNextThread++;
}

void SetJointActiveFlags(int32_t thread, uint8_t first, uint8_t second) {
    char line[96];
    std::snprintf(line, sizeof line, "SetJointActiveFlags %d %u %u", thread, first, second);
    StubCall(line);
}

bool IsScriptGroupIdle(Stcm2Vm*, uint32_t group) {
    return std::find(gLiveGroups.begin(), gLiveGroups.end(), group) == gLiveGroups.end();
}

void StubEndScriptGroup(uint32_t group) {
    // Removes every entry of the group, so two threads spawned in it end together.
    gLiveGroups.erase(std::remove(gLiveGroups.begin(), gLiveGroups.end(), group),
                      gLiveGroups.end());
}

void KillScriptGroup(Stcm2Vm*, uint32_t group) {
    StubCall("KillScriptGroup");
    StubEndScriptGroup(group);
}

void KillScriptFileThreads(Stcm2Vm*, const uint8_t*) {
    // Leaves the live groups as they are, since entries do not say which file they came from.
    StubCall("KillScriptFileThreads");
}

void StubSetScriptLinkTable(uint32_t offset, uint32_t count) {
    gLinkTable = {offset, count};
}

void StubResetScriptVm() {
    gLinkTable = {};
    gLiveGroups.clear();
    gNextThread = 1;
}
