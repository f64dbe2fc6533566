// The downloadable scenarios: seven plates side by side, one per record of the
// downloadable-scenario table. A plate plays a short scenario in its own novel
// process, or (the bonus plate) shows a gallery picture in the viewer once all six
// scenarios are cleared. The heroine's name is asked first when none is given and can
// be changed with the extra button; after each scenario the system data is saved and
// a one-time notice tells when all six are cleared. Cancel returns to the title. While
// the part lives the database reads the downloadable content's tables. Main thread
// only; a part task "PartDlcScript" under the work root.
#pragma once

#include <cstdint>

#include "Game/AdvProc.h"
#include "SystemLayer/highend/zel/Easing.h"

struct GptTexture;
struct Task;
struct WindowRecord;

constexpr uint32_t kDlcPlates = 7;
constexpr uint32_t kDlcScenarios = 6;
// Children by kind.
constexpr uint32_t kDlcScenarioKind = 100;
constexpr uint32_t kDlcNameEntryKind = 101;
constexpr uint32_t kDlcViewerKind = 102;
// System extra-area bytes: the cleared marks of scenarios 1..6, the part was opened,
// the notice was shown.
constexpr uint32_t kDlcClearedByte = 70928;
constexpr uint32_t kDlcOpenedByte = 70935;
constexpr uint32_t kDlcNoticeByte = 70936;
constexpr int32_t kDlcNoticeText = 67;  // strSystem entry
constexpr uint32_t kDlcOriginByte = 512;  // game extra area: a scene started from here

struct DlcPlate {
    GptTexture* texture;
    int32_t kind;  // 0 scenario, 1 picture
    float x, y;    // top-left corner
};

struct DlcScriptWork {
    WindowRecord* window;
    Task* task;
    EaseCurve fade;
    float fadeValue;
    float fadeColor[3];
    uint32_t step;
    DlcPlate plates[kDlcPlates];
    GptTexture* background;
    GptTexture* icon;
    Task* draw;
    uint32_t cursor;
};

bool partDlcScriptStart();
DlcScriptWork* partDlcScriptGetWork(Task* task);
// A plate other than a scenario is locked until every scenario is cleared.
bool dlcPlateLocked(const DlcScriptWork* work, uint32_t plate);
// The cleared mark of scenario n (1..6); false where the system data does not hold it.
bool dlcScenarioCleared(uint32_t n);
// The key step (d = +1 next plate, -1 previous) over the unlocked plates; true when the
// cursor moved.
bool dlcMoveCursor(DlcScriptWork* work, int32_t d, bool fresh);
