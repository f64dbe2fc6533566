/*
 * Runs the demo in two tasks that share gDemo. LayoutDemoProc starts the container load on
 * creation, and its steps poll until MakeLayout can build the layout and register the draw task.
 * From then on DrawProc updates the counter, the cell colours and the layout on each step, until
 * the kill message releases everything. There is room for a single demo at a time, since creation
 * resets gDemo.
 */
#include "ApplicationLayer/Win32/stubs/LayoutDemoStub.h"

#include "ApplicationLayer/Win32/stubs/DebugPrintStub.h"
#include "SystemLayer/highend/loader/Cl3Upload.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiLayout.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiListView.h"

namespace {

// The layout's container in the game archive, and its parts that the demo drives.
constexpr int32_t kGameArchive = 2;
constexpr const char* kLayoutPath = "/UI/DEMO.CL3";
constexpr int32_t kCounterPart = 3;
constexpr int32_t kListPart = 4;
// The cells are consecutive parts, 5 to 8, so cell c is part kFirstCellPart + c.
constexpr int32_t kFirstCellPart = 5;
constexpr int32_t kCellCount = 4;
constexpr float kDimmed = 0.35f;  // the colour of the cells away from the cursor

// A null layout means not made yet; with a null load as well, the container is missing or was
// given up, and no step tries again.
struct LayoutDemo {
    Cl3LoadHandle* load = nullptr;
    TiLayout* layout = nullptr;
    Task* draw = nullptr;
    int32_t shownFrames = 0;
};
LayoutDemo gDemo;

// The cursor's cell bright, the others dimmed.
void LightCursorCell() {
    const TiListView* list = TI_GetListView(gDemo.layout, kListPart);
    if (list == nullptr) return;
    // Cells count row by row: with two columns, row 1 and column 0 give 1 * 2 + 0 = cell 2.
    const int32_t cursor = list->cursorRow * list->columns + list->cursorColumn;
    for (int32_t c = 0; c < kCellCount; ++c) {
        TiPartInstance& cell = gDemo.layout->instances[kFirstCellPart + c];
        const float f = c == cursor ? 1.0f : kDimmed;
        cell.colourFactor[0] = cell.colourFactor[1] = cell.colourFactor[2] = f;
    }
}

// One frame of the layout in the screens' render state: pad input, the counter, the
// cells walked and drawn.
uint32_t DrawProc(TaskManager*, uint32_t message, Task*) {
    if (message != kTaskMsgStep || gDemo.layout == nullptr) return 0;
    // Set on every step, since another draw may have left its own state behind.
    gptResetViewMatrix();
    gptSetCullMode(kPrimCullOff);
    gptSetDepthState(kPrimDepthLessEqual, 1);
    gptSetBlendMode(kPrimBlendMix);
    // The value goes in before the increment below, so the first frame shows 0.
    TI_SetNumberValue(gDemo.layout, kCounterPart, gDemo.shownFrames);
    LightCursorCell();
    TI_UpdateLayout(gDemo.layout, 1.0f);
    ++gDemo.shownFrames;
    return 0;
}

// Makes the layout from the container's main object once the load is complete, and
// gives the list its cells.
void MakeLayout() {
    // Not complete yet: the next step asks again.
    if (Cl3LoadIsComplete(gDemo.load) != 1) return;
    gDemo.layout = TI_CreateLayout(CL3_Load_GetBasePointer(gDemo.load), nullptr, 0, 0);
    if (gDemo.layout == nullptr) {
        DebugPrint("LayoutDemo: the layout %s could not be made\n", kLayoutPath);
        // Clearing the load as well keeps LayoutDemoProc from trying again on every step.
        CL3_Load_Release(gDemo.load);
        gDemo.load = nullptr;
        return;
    }
    for (int32_t c = 0; c < kCellCount; ++c) TI_ListAddCell(gDemo.layout, kListPart, kFirstCellPart + c);
    gDemo.draw = RegisterDrawScreenTask("LayoutDemo-Draw", 2, DrawProc, 0);
    DebugPrint("LayoutDemo: the corner layout appears\n");
}

// The draw task goes first so that it can't run on a destroyed layout, and the load goes last
// because the layout was made from its base pointer. A kill before the layout is made finds no
// draw task.
void Release() {
    if (gDemo.draw != nullptr) KillTask(gDemo.draw);
    TI_DestroyLayout(gDemo.layout);
    CL3_Load_Release(gDemo.load);
    gDemo = LayoutDemo{};
}

uint32_t LayoutDemoProc(TaskManager*, uint32_t message, Task*) {
    switch (message) {
        case kTaskMsgCreate:
            gDemo = LayoutDemo{};
            gDemo.load = CL3_Load(kGameArchive, kLayoutPath, 0);
            if (gDemo.load == nullptr) DebugPrint("LayoutDemo: %s is missing\n", kLayoutPath);
            break;
        case kTaskMsgKill:
            Release();
            break;
        case kTaskMsgStep:
            if (gDemo.layout == nullptr && gDemo.load != nullptr) MakeLayout();
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace

Task* LayoutDemoStart(Task* parent) {
    return CreateTask(parent, 0, "LayoutDemo", 0, 0, LayoutDemoProc, 0);
}

// Falls back to 0 once the demo is killed.
int32_t LayoutDemoShownFrames() {
    return gDemo.shownFrames;
}

int32_t LayoutDemoCursor() {
    const TiListView* list = TI_GetListView(gDemo.layout, kListPart);
    return list != nullptr ? list->cursorRow * list->columns + list->cursorColumn : -1;
}
