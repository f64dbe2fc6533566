// The records that every window and every owner of windows share: the descriptor an
// owner fills to make a window, the window record itself with its text entry, list and
// page blocks, the row and compose records of the content messages, and the state,
// style and message numbers of the window protocol. Records live in memory only: they
// hold pointers and are never read from or written to files.
#pragma once

#include <cstdint>

struct WindowRecord;
struct WindowTextState;
struct GlyphElement;

// The owner's message procedure: (window, message, a, b). b carries a record's address
// for messages 4, 9, 18 and 26. The system ignores the value returned.
using WindowProc = uint32_t (*)(WindowRecord* window, uint32_t message, uint32_t a, uintptr_t b);
// The open and close animation: answers or draws by mode (WindowAnimMode).
using WindowAnimProc = uint32_t (*)(WindowRecord* window, uint32_t mode);
// An input function: the window input bits of this frame for the window.
using WndInputHook = uint32_t (*)(WindowRecord* window);
// The sound hook: (sound id, argument) -> the hook's answer.
using WndSoundHook = uint32_t (*)(uint32_t id, uint32_t argument);

// Messages of WindowProc, with who sends them and what a and b carry.
enum WindowMessage : uint32_t {
    kWndMsgDraw = 0,          // draw pass: after the frame, before the text
    kWndMsgAfterDraw = 1,     // draw pass: the last message of the window's drawing
    kWndMsgBeforeDraw = 2,    // draw pass: the first message
    kWndMsgRowsBegin = 3,     // list rows begin; a = visible rows (0 for the empty-list row)
    kWndMsgDrawRow = 4,       // one list row; b = its ListRowRecord
    kWndMsgRowsEnd = 5,       // list rows end
    kWndMsgDrawDone = 6,      // draw pass: after message 0
    kWndMsgBeforeFrame = 7,   // draw pass: after message 2, before the frame
    kWndMsgInput = 8,         // wndUpdate: a = bits left, b = the input function used
    kWndMsgCompose = 9,       // composition: b = the WindowComposeRecord; may append text
    kWndMsgCreated = 12,      // wndCreate: defaults set, before the first refresh
    kWndMsgFreed = 13,        // the record is unlinked and free; the last message
    kWndMsgClosed = 14,       // wndClose, wndDestroy: once, when the close begins
    kWndMsgResult = 17,       // wndSetResult: a = the new result
    kWndMsgWork = 18,         // wndSetWork: b = the new work pointer
    kWndMsgPage = 19,         // page turn: a = the new page number
    kWndMsgFinished = 20,     // decide on the list cursor's item, or after the last page
    kWndMsgBeforeLayout = 22, // per-frame step, wndUpdate: before re-layout
    kWndMsgAfterLayout = 23,  // per-frame step: after re-layout
    kWndMsgRefresh = 24,      // per-frame step: the owner may update entries before composing
    kWndMsgItemRemoved = 26,  // item removal: b = the removed WindowTextEntry
    kWndMsgTick = 27,         // tick broadcast: once per frame, before the per-frame step
};

// Modes of WindowAnimProc.
enum WindowAnimMode : uint32_t {
    kWndAnimOpened = 0,       // is the opening finished? (non-zero: yes)
    kWndAnimClosed = 1,       // is the closing finished?
    kWndAnimDrawOpening = 2,  // draw the window while it opens (answer ignored)
    kWndAnimDrawClosing = 3,  // draw it while it closes (answer ignored)
};

// State bits (WindowRecord::state).
enum WindowStateBits : uint32_t {
    kWndStateInUse = 0x1,             // taken and linked in the draw list
    kWndStateRefresh = 0x8,           // compose the content again at the next step
    kWndStateFinished = 0x10,         // finished; the owner closes the window
    kWndStateUpdated = 0x20,          // the owner ran wndUpdate this frame
    kWndStateInputHold = 0x40,        // wndUpdate ignores the window
    kWndStateTopChanged = 0x80,       // the list's top item changed this frame
    kWndStateCursorMoved = 0x100,     // the list cursor moved this frame
    kWndStateRelayout = 0x200,        // lay the text out again
    kWndStateRevealAll = 0x800,       // show every glyph at once
    kWndStateAdvanceAfterReveal = 0x1000,  // the next input step turns the page
    kWndStateMovedToFront = 0x4000,   // moved to the front this frame
    kWndStateStepped = 0x8000,        // stepped this frame
    kWndStateTicked = 0x10000,        // ticked this frame
    kWndStateClosing = 0x20000,       // the close animation runs
};
// The bits that the end of every draw pass clears.
constexpr uint32_t kWndStateFrameBits = kWndStateRefresh | kWndStateUpdated | kWndStateInputHold |
                                        kWndStateTopChanged | kWndStateCursorMoved |
                                        kWndStateRelayout | kWndStateRevealAll |
                                        kWndStateMovedToFront | kWndStateStepped | kWndStateTicked;

// Style bits (WindowRecord::style, WindowDescriptor::style).
enum WindowStyleBits : uint32_t {
    kWndStylePaged = 0x1,             // text revealed glyph by glyph, turned page by page
    kWndStyleList = 0x2,              // one row per item, a cursor, scrolling by rows
    kWndStyleNumbered = 0x4,          // each list row starts with its item number
    kWndStyleScrolled = 0x8,          // scrolled text with a scroll bar; lists show one too
    kWndStyleCursorSprite = 0x10,     // the cursor sprite over the cursor row
    kWndStyleAutoWidth = 0x20,        // width follows the text
    kWndStyleAutoHeight = 0x40,       // height follows the text (lists: rowsWanted)
    kWndStyleCentreX = 0x80,          // the descriptor's x names the centre
    kWndStyleCentreY = 0x100,         // the descriptor's y names the centre
    kWndStyleNoWrap = 0x200,          // the list cursor does not wrap around
    kWndStyleNoPageMoves = 0x400,     // page inputs of lists are ignored
    kWndStyleNoCursorBar = 0x800,     // no cursor bar
    kWndStyleNoCursorSprite = 0x1000, // no cursor sprite, even with 0x10
    kWndStyleFastForward = 0x2000,    // the held fast-forward input reveals and turns pages
    kWndStyleAnimating = 0x4000,      // system: the open or close animation runs
    kWndStyleLineWrap = 0x8000,       // wrap lines at the client width
    kWndStyleMarquee = 0x20000,       // scroll a long line sideways
    kWndStyleOwnerRows = 0x100000,    // no item entries; the owner writes rows on message 9
    kWndStyleAlwaysFront = 0x400000,  // moved to the end of the draw list every frame
    kWndStyleCentredLines = 0x800000, // each line centred
    kWndStyleSmoothScroll = 0x1000000,  // the list scroll eases toward the top item
    kWndStyleRuledRows = 0x8000000,   // a rule after each list row, line spacing 1
    kWndStyleCaret = 0x40000000,      // the caret is shown
    kWndStyleFromPool = 0x80000000,   // system: the record came from the pool
};
// The style bits an owner may give; the others are the system's own.
constexpr uint32_t kWndCreateStyleMask = 0x49DFFFFF;

// Types 0..3 are the built-in frames; type 4 + n is skin n.
constexpr uint32_t kWndBuiltinTypeCount = 4;
constexpr uint32_t kWndSkinCount = 32;
constexpr uint32_t kWndTypeCount = kWndBuiltinTypeCount + kWndSkinCount;
constexpr uint32_t kWndColorCount = 16;    // entries of the window colour tables
constexpr uint32_t kWndPaletteCount = 64;  // entries of the text palette
constexpr uint32_t kWndNameSize = 32;
constexpr uint32_t kWndComposeSize = 16384;

// Filled by the owner and read once by wndCreate.
struct WindowDescriptor {
    const char* name;       // copied; null gives "unknown"
    uint32_t style;         // WindowStyleBits
    uint32_t type;          // frame kind 0..35
    uint32_t palette;       // window colour index 0..15
    WindowRecord* window;   // the owner's record, or null for one of the pool
    float x, y;             // the corner, or the centre on an axis whose centred bit is set
    float width, height;
    WindowProc proc;        // null: a procedure that ignores every message
    WindowAnimProc animProc;  // null: the default open and close animation
    uint8_t halfScreen;     // non-zero: a 960x540 virtual screen
};

// A text of a window: the window's own, or an item the owner links after it.
struct WindowTextEntry {
    float x, y;         // relative to the client origin
    int32_t palette;    // text palette index 0..63
    float scale;
    uintptr_t word;     // the owner's value (some owners keep a pointer here)
    const char* text;   // mark-up, not owned; null for none
    WindowTextEntry* prev;
    WindowTextEntry* next;  // the window's own entry heads the chain of items
};

// One list row, handed with messages 4 and 9.
struct ListRowRecord {
    float x, y;           // relative to the client origin
    int32_t itemNumber;   // 1-based item of the row; 0 outside lists and for the empty-list row
    int32_t rowIndex;     // visible row, 0-based
    WindowTextEntry* entry;  // the row's entry, or null
};

// The text being composed (message 9 hands its address).
struct WindowComposeRecord {
    char text[kWndComposeSize];  // NUL-terminated; longer texts are cut
    ListRowRecord row;           // all zero for plain text
};

// What the frame drawers take as one unit.
struct WindowFrame {
    uint32_t type;
    float x, y, z;      // the top-left corner; z is 0
    float width, height;
    float openHeight;   // the height given at creation
    float frameColor[4];
    float alpha;        // the window's opacity
    float backColor[4];
};

using GlyphDrawFn = void (*)(WindowRecord* window, GlyphElement* element);
using GlyphCustomDrawFn = void (*)(WindowRecord* window, GlyphElement* element, float x, float y,
                                   float alpha, uint32_t argument);

// One laid-out element of window text; free ones form the work area's free list.
struct GlyphElement {
    GlyphElement* prev;
    GlyphElement* next;
    uint32_t flags;       // 1 glyph, 2 blank, 128 custom, with the text flags 4..64 of its time
    float delay;          // ticks until revealed (revealed at 0 or less)
    uint32_t lineIndex;
    uint8_t chars[4];     // the character's bytes (custom: first byte 0)
    uint32_t glyphCode;
    int32_t glyphRef;     // glyph cache reference
    WindowRecord* window;
    GlyphDrawFn draw;
    GlyphCustomDrawFn customDraw;
    uint32_t fontSlot;
    uint32_t customArg;   // icon id for icons
    float x, y;           // top-left relative to the client origin
    float advance;
    float height;
    int32_t pixelWidth;
    float xScale;
    float alpha;
    float fadeRate;
    uint32_t colorTop, colorBottom;  // packed, red in the low byte
};

// A list of elements with head and tail.
struct GlyphElementList {
    GlyphElement* first;
    GlyphElement* last;
};

using WindowTextHook = uint32_t (*)(const char* text, WindowRecord* window);

// The text-layout block of a window.
struct WindowTextState {
    uint32_t layoutFlags;     // 0x100 the last thing was a new line; 0x10000 the line has a glyph
    uint32_t fontSlot;        // 0..10
    GlyphElementList elements;
    uint32_t textColorTop, textColorBottom;
    uint32_t colorStackDepth;  // 0..4
    uint32_t colorStackTop[4];
    uint32_t colorStackBottom[4];
    float glyphWidth, glyphHeight;
    float letterSpacing, lineSpacing;
    float textScale;
    uint32_t textFlags;       // 4 kerning, 8 shadow, 16 edging, 32 reflection, 64 clip
    uint16_t letterDelay;
    uint16_t lineIndex;
    float fadeRate;
    int32_t revealDelay;
    float marqueeOffset, marqueeWait;
    float scrollMin, scrollY;
    float lineStartX, lineStartY;
    float penX, penY;
    float wrapWidth, pageHeight;
    float extentX, extentY;
    WindowTextHook textHook;
    // Pointer hit-box overrides of list rows; 0 means the default.
    float rowHitWidth, rowHitHeight, rowHitSpare, rowHitY;
    int32_t caretIndex;       // -1: no caret
    float caretClock;
};

struct WindowRecord {
    uint32_t state;           // WindowStateBits
    uint32_t pendingState;    // ORed into state at the next per-frame step
    uint32_t style;           // WindowStyleBits
    // Draw-list links: the first window's prev designates the list head, not a window.
    WindowRecord* prev;
    WindowRecord* next;
    WindowFrame frame;
    WindowProc proc;
    WindowAnimProc animProc;  // never null after creation
    float animTime;           // ticks since the open or close animation began
    int32_t result;
    void* work;
    char name[kWndNameSize];
    WindowTextEntry textEntry;
    // List block.
    int32_t cursor;           // topItem + cursorRow after a move
    int32_t itemCount;
    int32_t numberDigits;     // 0..4
    int32_t cursorRow;
    int32_t topItem;
    int32_t visibleRows;
    int32_t rowsWanted;       // 0 all, negative as many as fit, positive that many
    int32_t rowPitch;
    float smoothScroll;
    float cursorBarY;
    // Page block.
    int32_t pageCount;
    int32_t page;             // counted from 1; pageCount + 1 once the last was passed
    WindowTextState text;
    uint8_t halfScreen;
    uint8_t pointerInput;     // non-zero: list windows take pointer input
    uint32_t drawnPass;       // the draw pass that last drew the window
};

// Sets name, style, type 1, palette, window, proc, animProc and halfScreen to their
// defaults; leaves the position and size as they were.
void wndInitDesc(WindowDescriptor* descriptor);

// The window's type as the per-type tables index it: types past the tables read as 0.
uint32_t wndTableType(uint32_t type);

// The client area: the window less the margins of its type (0 for a null window).
float wndClientX(const WindowRecord* window);
float wndClientY(const WindowRecord* window);
float wndClientW(const WindowRecord* window);
float wndClientH(const WindowRecord* window);
// Left, top, right and bottom of the client area.
void wndClientRect(const WindowRecord* window, float out[4]);
