// Stand-in for the novel process's parameters until the process lands: the three
// words every backlog entry copies (null while no process runs), its effect
// manager, and whether a loaded save's resume is still replaying.
#pragma once

#include <cstdint>

struct AdvProcParams {
    uint32_t restriction;  // restriction bits set by the script
    uint32_t windowType;   // 0 talk windows, 1 novel page
    uint32_t textBlock;    // only the low byte is used
};

struct AdvEffectManage;

AdvProcParams* advProcGetParams();
// The work of the running process's effect manager (child 11), or null.
AdvEffectManage* advProcGetEffectManage();
// Tests: the effect manager of the pretended process (null: none).
void AdvProcStubSetEffectManage(AdvEffectManage* manage);
// Neutral answer false; a test sets another through AdvStubSetAnswer.
bool advProcIsResumePending();
// Tests: the parameters of a pretended running process (null: no process).
void AdvProcStubSetParams(const AdvProcParams* params);
