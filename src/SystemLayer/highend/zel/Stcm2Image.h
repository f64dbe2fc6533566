// Compiled scripts ("STCM2" images): the header, the export table of named labels,
// the collection-link table, actions and their parameter encoding, read in place.
// An image is outside data, so every read goes through the bounded reader and one
// action reader checks an action whole (the VM, the lister and the tests share it)
// before anything uses its words; a damaged image is refused with a reason instead
// of being read past its end.
#pragma once

#include <cstddef>
#include <cstdint>

// A loaded image and the size that was loaded: the VM and the accessors never read
// beyond it. The bytes are writable only because the container upload stores link
// ids into the link entries; code and data are never modified.
struct Stcm2Image {
    uint8_t* bytes = nullptr;
    size_t size = 0;
};

// Header layout.
constexpr size_t kStcm2HeaderSize = 48;
constexpr size_t kStcm2MagicSize = 5;           // "STCM2" at offset 0
constexpr size_t kStcm2FormatOffset = 5;        // format letter
constexpr size_t kStcm2ExportOffsetField = 32;  // export table offset (u32)
constexpr size_t kStcm2ExportCountField = 36;   // export count (i32)
constexpr size_t kStcm2StartWordField = 40;     // start word (u32)
constexpr size_t kStcm2LinkTableField = 44;     // link table offset (u32), 0 = none
// Threads are started only in images with this format letter and start word.
constexpr char kStcm2ThreadFormat = 'L';
constexpr uint32_t kStcm2RunnableStartWord = 1;

// Export entry: word 0 not read, a 32-byte NUL-terminated label, the code offset.
constexpr size_t kStcm2ExportSize = 40;
constexpr size_t kStcm2LabelOffset = 4;
constexpr size_t kStcm2LabelSize = 32;  // at most 31 characters and the NUL
constexpr size_t kStcm2ExportCodeOffset = 36;

// Link table: a 12-byte header {not read, entries offset, entry count}, then entries
// of 32 bytes of which only word 2 (bytes 8..11) is used: a live-object id.
constexpr size_t kStcm2LinkHeaderSize = 12;
constexpr size_t kStcm2LinkEntrySize = 32;
constexpr size_t kStcm2LinkWordOffset = 8;

// Action: call flag, opcode (a call's target code offset), parameter count, byte
// length of the whole action, then count parameters of three words each.
constexpr size_t kStcm2ActionHeaderSize = 16;
constexpr size_t kStcm2ParamSize = 12;
constexpr uint32_t kStcm2MaxParams = 16;

// Opcodes: command numbers below 4096, the ten two-operand operators and the eleven
// assignment operators.
constexpr uint32_t kStcm2CommandCount = 4096;
constexpr uint32_t kStcm2FirstOperator = 0xFFFFFF00;
constexpr uint32_t kStcm2OperatorCount = 10;
constexpr uint32_t kStcm2FirstAssignment = 0xFFFFFF0A;
constexpr uint32_t kStcm2AssignmentCount = 11;

// Parameter kinds (w0 bits 31-30).
constexpr uint32_t kStcm2KindGlobal = 0;     // w0 = block offset, w1 column word, w2 row word
constexpr uint32_t kStcm2KindImmediate = 1;  // value = w0 & kStcm2ValueMask
constexpr uint32_t kStcm2KindLocal = 2;      // k = w0 & kStcm2ValueMask, w2 element word
constexpr uint32_t kStcm2KindSpecial = 3;    // w0 is one of the special values below
constexpr uint32_t kStcm2ValueMask = 0x3FFFFFFF;
constexpr uint32_t Stcm2Kind(uint32_t word) { return word >> 30; }

// Special values (kind 3).
constexpr uint32_t kStcm2CallerParam = 0xFFFFFF00;  // + n (0..15): the calling action's parameter n
constexpr uint32_t kStcm2Register = 0xFFFFFF20;     // + n (0..7): register n of the thread
constexpr uint32_t kStcm2RegisterCount = 8;
constexpr uint32_t kStcm2ImageText = 0xFFFFFF40;    // the bytes at image offset w1, type 2
constexpr uint32_t kStcm2ImageData = 0xFFFFFF41;    // the bytes at image offset w1, type 3
constexpr uint32_t kStcm2LinkRef = 0xFFFFFF42;      // word 2 of the link entry at offset w1, type 6

// Parameter types given to decoded parameters.
constexpr uint8_t kStcm2TypeInt = 0;      // i32
constexpr uint8_t kStcm2TypeFloat = 1;    // IEEE single
constexpr uint8_t kStcm2TypeText = 2;     // an address inside the image
constexpr uint8_t kStcm2TypeData = 3;     // the same, treated alike
constexpr uint8_t kStcm2TypeMasked = 5;   // a 30-bit value (masked when read as a caller's integer)
constexpr uint8_t kStcm2TypeLinked = 6;   // a linked live object

// Global data block: type word (low byte = the elements' type), row width, two words
// not read, then the elements; element (c, r) is word 4 + c + r x row width.
constexpr size_t kStcm2BlockHeaderSize = 16;

// Why an image, or an action in it, was refused.
enum class Stcm2Fault : uint8_t {
    None,
    NotStcm2,               // no "STCM2" magic
    HeaderTruncated,        // shorter than the 48-byte header
    ExportCountNegative,    // export count below 0
    ExportTablePastEnd,     // export table outside the image
    LinkHeaderPastEnd,      // link table header outside the image
    LinkEntriesPastEnd,     // link entries outside the image
    ActionPastEnd,          // the action's 16-byte header outside the image
    ParamCountOutOfRange,   // parameter count not 0..16
    ActionTooShort,         // byte length below 16 + 12 x count (0 would spin)
    ActionEndPastImage,     // the position after the action outside the image
    BadOpcode,              // neither a command number nor an operator
    BadSpecialValue,        // a kind-3 w0 outside the table of special values
    GlobalBlockPastEnd,     // a global block's header (or first element) outside the image
    DataPastEnd,            // a text or data reference outside the image
    LinkEntryNotInTable,    // a link reference that is not an entry of the link table
};
const char* Stcm2FaultText(Stcm2Fault fault);

// The header words, read once and checked: both tables lie inside the image.
struct Stcm2Header {
    char format = 0;
    uint32_t startWord = 0;
    uint32_t exportOffset = 0;
    uint32_t exportCount = 0;
    uint32_t linkTableOffset = 0;  // 0 = no link table
    uint32_t linkEntriesOffset = 0;
    uint32_t linkCount = 0;
};
Stcm2Fault ReadStcm2Header(const Stcm2Image& image, Stcm2Header* header);

struct Stcm2Param {
    uint32_t w0 = 0, w1 = 0, w2 = 0;
};

// One action, checked whole: its header, its parameters inside the image, the
// position after it inside the image, every w0 encodable, and every reference into
// the image (blocks, texts and data, link entries) inside it. What depends on the
// running thread (locals, caller parameters, element indices) the VM checks.
struct Stcm2ActionHead {
    uint32_t offset = 0;  // code offset of the action
    uint32_t callFlag = 0;
    uint32_t opcode = 0;
    uint32_t paramCount = 0;
    uint32_t length = 0;
};
struct Stcm2Action : Stcm2ActionHead {
    Stcm2Param params[kStcm2MaxParams];
};
Stcm2Fault ReadStcm2Action(const Stcm2Image& image, const Stcm2Header& header, uint64_t offset,
                           Stcm2Action* action);

inline bool IsStcm2Operator(uint32_t opcode) {
    return opcode - kStcm2FirstOperator < kStcm2OperatorCount;
}
inline bool IsStcm2Assignment(uint32_t opcode) {
    return opcode - kStcm2FirstAssignment < kStcm2AssignmentCount;
}

// True when the data holds at least the magic "STCM2".
bool IsStcm2Image(const void* data, size_t size);
// The address of the first action of the export named label (first match in table
// order; names compared within their 32-byte field), or null: no magic, a damaged
// header, no such export or a code offset outside the image.
const uint8_t* FindScriptExport(const Stcm2Image& image, const char* label);
// The parameter area (16 bytes past the code offset) of export n's first action, or
// null unless the image has the magic and format letter 'L', n is below the export
// count and the action header lies inside the image.
const uint8_t* GetScriptExportParams(const Stcm2Image& image, int32_t n);
// The word just before an address inside the image (with the export parameters: the
// byte length of the label's first action); 0 when that word is not inside it.
uint32_t GetScriptWordBefore(const Stcm2Image& image, const uint8_t* address);
// Link entry n (entries offset + 32 x n), or null: no link table, n not below the
// entry count, or a damaged header.
uint8_t* GetScriptCollectionLink(const Stcm2Image& image, uint32_t n);
