// What every window of the options shares: how a window of a kind is made and driven
// (its work on the interface heap, its label text, its font, the four messages it
// answers), how its input is read (pad directions with a wrap on fresh presses only,
// decide and cancel, the pointer over inclusive screen rectangles), the backdrop behind
// every category window, and the slider control that the game and sound windows use.
#pragma once

#include <cstddef>
#include <cstdint>

struct WindowRecord;

// ---- A window kind and its procedure ----

// A window kind: its names, size and the three steps its procedure runs.
struct OptionWindowKind {
    const char* name;      // the window's name
    const char* workName;  // the work's allocation name
    size_t workSize;       // zero-filled from the interface heap
    float x, y;            // top-left corner on the 1920 x 1080 screen
    float width, height;
    float drawLift;        // added to the window's y for the draw function
    // The work's label text (kept by the window, rebuilt in place).
    char* (*text)(void* work);
    // Fills the new work and builds its text; may set the window's first result.
    void (*init)(void* work, WindowRecord* window);
    // One frame's logic: false ends the window.
    bool (*update)(void* work, WindowRecord* window);
    // The help id of the cursor, the window's result while it runs; null: the update
    // sets the result itself.
    uint32_t (*helpId)(const void* work);
    void (*draw)(void* work, float x, float y, float z, float width, float height, float alpha);
    // Closes what the work still holds (windows, textures); may be null.
    void (*destroy)(void* work);
};

// The text and help callbacks of a work that keeps them as `text` and `helpId`.
template <class Work>
char* optionWorkText(void* work) {
    return static_cast<Work*>(work)->text;
}
template <class Work>
uint32_t optionWorkHelpId(const void* work) {
    return static_cast<const Work*>(work)->helpId;
}

// Creates a window of the kind with that procedure (which hands every message to
// optionWindowProc with the same kind); null when it cannot be made.
WindowRecord* optionWindowCreate(const OptionWindowKind* kind, uint32_t (*proc)(WindowRecord*, uint32_t, uint32_t, uintptr_t));
// The shared procedure: create (12), update (8), draw (0), destroy (13); 0 for all.
uint32_t optionWindowProc(const OptionWindowKind* kind, WindowRecord* window, uint32_t message);
// One update of the window (its input step); true while it is not finished, false for
// no window.
bool optionWindowRun(WindowRecord* window);
// The window's text set again from its work, and the window redrawn.
void optionWindowSetText(WindowRecord* window);

// The font of every option window: the language's slot (Japanese 9, English 1,
// Chinese 6), glyph height 64, no spacing, kerning on, no clip, edging or shadow.
void optionWindowFont(WindowRecord* window);
bool optionIsEnglish();

// Appends "#FontPos[x,y]" and the strOption entry to the text (cut to its size); a
// missing entry is left out.
void optionAppendLabel(char* text, size_t size, int32_t x, int32_t y, int32_t entry);
// Appends "#FontPos[x,y]" and the given text; nothing for null.
void optionAppendText(char* text, size_t size, int32_t x, int32_t y, const char* body);

// ---- Input ----

// Direction masks of the pad state.
enum : uint32_t {
    kOptionUp = 0x1,
    kOptionDown = 0x2,
    kOptionLeft = 0x4,
    kOptionRight = 0x8,
};
// Pad buttons of the character windows.
enum : uint32_t {
    kOptionPadPrevPage = 0x100,
    kOptionPadNextPage = 0x200,
    kOptionPadStopVoice = 0x4000,
    kOptionPadTestVoice = 0x8000,
};

// The mask's bits repeating this frame (the first press included); 0 without a pad.
uint32_t optionRepeated(uint32_t mask);
// Pressed anew this frame.
uint32_t optionTriggered(uint32_t mask);
bool optionDecide();
bool optionCancel();
// -1, 0 or +1 from the repeating up/down (or left/right) pair; up and left are -1.
int32_t optionVertical();
int32_t optionHorizontal();

// The pointer moved or the left button went down this frame.
bool optionPointerActive();
bool optionLeftPressed();
bool optionRightPressed();
// An inclusive screen rectangle.
struct OptionRect {
    int32_t x0, y0, x1, y1;
};
bool optionPointerIn(const OptionRect& rect);

// A step through a list of n positions by dir (+1 or -1) that wraps only on a fresh
// press (else it stays put at the end), skipping positions for which valid is false;
// the starting position when nothing else holds.
int32_t optionStepWrap(int32_t start, int32_t dir, int32_t n, bool fresh,
                       bool (*valid)(const void* context, int32_t position),
                       const void* context);
// The pad's up and down over a window's rows: the row steps through the n positions as
// optionStepWrap takes it, wrapping on a fresh press, with the move sound when it
// moves; true when it moved.
bool optionStepRow(uint32_t* row, int32_t n, bool (*valid)(const void* context, int32_t position),
                   const void* context);
// The pointer over a window's rows, one rect each: the row comes to the one under the
// pointer (with the move sound when it changes); true when the left button was pressed
// there.
bool optionPointRow(uint32_t* row, const OptionRect* rects, uint32_t rows);

// ---- Drawing ----

// Half-dark veil over the screen, then the dialog frame from 50 pixels left of the
// window.
void optionDrawBackdrop(float x, float y, float width, float height, float alpha);

// ---- The slider ----

// One slider: the knob's screen corner at value 0, its size, the track, the range and
// the pixels a step moves the knob. The owning window keeps one record per slider for
// the program's run and refills position, track, maximum and step every frame.
struct OptionSlider {
    int32_t x, y;
    int32_t knobWidth, knobHeight;
    int32_t trackLength;
    int32_t maximum;
    float step;
    uint8_t dragging;
    int32_t marginX, marginY;
};
// Refills the slider for a knob corner, a maximum and its step (32 x 32 knob, track 498).
void optionSliderPlace(OptionSlider* slider, float x, float y, int32_t maximum);
// The pointer step of a slider: a drag follows the pointer over the knob positions, a
// press on the knob starts one, a press on the track beside the knob moves one step.
// The value out is the value in when nothing changed it.
void optionSliderPointer(OptionSlider* slider, int32_t value, int32_t* out);
// The slider's bar with its knob: the gauge of value / maximum, 512 long.
void optionSliderDraw(const OptionSlider* slider, int32_t value, float alpha);

// ---- The confirmation of the options ----

// Opens the yes/no dialog with the message (copied into message, of size bytes)
// centred into the slot unless one is open: the second button preselected; cancel does
// not answer, or answers -1 when asked.
void optionConfOpen(WindowRecord** slot, char* message, size_t size, const char* text,
                    bool cancelAnswers = false);
