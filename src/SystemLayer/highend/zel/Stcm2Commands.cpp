// The VM's own command families: the built-in commands (control flow, waits, locals,
// texts, math and random numbers) and the thread commands (own index, starting and
// killing threads, priorities, group walks, cross-thread registers).
//
// Script values are outside data. A value outside its command's range makes the
// command do nothing while the thread goes on; only an encoding the VM cannot follow
// (a jump to something that is not an action) ends the thread.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "DeviceLayer/VectorMath.h"
#include "SystemLayer/highend/zel/GameSpeed.h"
#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/Random.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"

namespace {

enum : uint32_t {
    kCommandYield = 2,
    kCommandWaitScaled = 7,
    kCommandWait = 8,
    kCommandDeclareLocal = 17,
    kCommandDropLocal = 18,
    kCommandNopFirst = 60,
    kCommandNopLast = 69,
    kCommandTextCopy = 80,
    kCommandTextAppend = 81,
    kCommandNumberAppend = 82,
    kCommandSin = 100,
    kCommandCos = 101,
    kCommandTan = 102,
    kCommandAtan2 = 103,
    kCommandRandomMod = 110,
    kCommandRandomInt = 111,
    kCommandRandomFloat = 112,
    kCommandAddRandomInt = 113,
    kCommandAddRandomFloat = 114,
    kCommandDistance2 = 115,
    kCommandDistance3 = 116,
    kCommandDirectionAngles = 117,
    kCommandPointTransform = 118,

    kCommandOwnIndex = 200,
    kCommandStartThread = 201,
    kCommandKillThread = 202,
    kCommandKillGroup = 203,
    kCommandSetPriority = 204,
    kCommandNextInGroup = 205,
    kCommandGetPriority = 206,
    kCommandSetIntRegister = 210,
    kCommandSetFloatRegister = 211,
    kCommandGetIntRegister = 212,
    kCommandGetFloatRegister = 213,
};

constexpr uint32_t kDone = kScriptResultAdvance;
constexpr uint32_t kWaiting = kScriptResultEndSlice;
// The angle conversions of the trigonometry commands and of the vector commands.
constexpr float kPiTrig = 3.141592f;
constexpr float kPiVector = 3.14159f;
// Number append formats.
enum : int32_t { kNumberDecimal = 0, kNumberPadded = 1, kNumberFullWidth = 2 };
// Shift-JIS full-width forms of the digits (0x82, 0x4F + d) and of the minus sign.
constexpr uint8_t kFullWidthDigitLead = 0x82, kFullWidthDigitZero = 0x4F;
constexpr uint8_t kFullWidthMinus[2] = {0x81, 0x7C};

// ---- Parameter helpers ----

// The raw 32-bit word at parameter n's reference; false when there is none.
bool RawWord(Stcm2Vm* vm, uint32_t n, uint32_t* word) {
    const Stcm2Frame* f = vm->currentFrame;
    if (f == nullptr || n >= f->count || f->types[n] == kStcm2TypeLinked || f->refs[n] == nullptr || f->extents[n] < 4)
        return false;
    std::memcpy(word, f->refs[n], 4);
    return true;
}

void SetRawWord(Stcm2Vm* vm, uint32_t n, uint32_t word) {
    if (uint8_t* out = GetCommandParamOutput(vm, n)) std::memcpy(out, &word, 4);
}

// count consecutive floats from parameter n's reference; false when they do not all
// lie inside its register, local or image.
bool ReadFloats(Stcm2Vm* vm, uint32_t n, float* out, uint32_t count) {
    const Stcm2Frame* f = vm->currentFrame;
    if (f == nullptr || n >= f->count || f->types[n] == kStcm2TypeLinked || f->refs[n] == nullptr ||
        f->extents[n] < 4u * count)
        return false;
    std::memcpy(out, f->refs[n], 4u * count);
    return true;
}

bool WriteFloats(Stcm2Vm* vm, uint32_t n, const float* values, uint32_t count) {
    uint8_t* out = GetCommandParamOutput(vm, n);
    if (out == nullptr || GetCommandParamExtent(vm, n) < 4u * count) return false;
    std::memcpy(out, values, 4u * count);
    return true;
}

// The thread that parameter n names: -1 the running one, else 1 to thread count - 1;
// null for any other number.
Stcm2Thread* ThreadParam(Stcm2Vm* vm, uint32_t n, int32_t* index) {
    const int32_t t = GetCommandThreadParam(vm, n);
    if (t < 1 || t >= vm->threadCount) return nullptr;
    *index = t;
    return &vm->threads[t];
}

// A random integer between a and b, both included, in either order: a itself without
// drawing when they are equal.
int32_t RandomBetween(int32_t a, int32_t b) {
    if (a == b) return a;
    const int64_t lo = a < b ? a : b, hi = a < b ? b : a;
    const int64_t span = hi - lo + 1;  // up to 2^32, so in 64 bits
    return static_cast<int32_t>(lo + RandomNext() % span);
}

// (r mod 10000) / 10000 of one random number.
float RandomUnit() { return static_cast<float>(RandomNext() % 10000) / 10000.0f; }

// ---- Control flow (return, branches, the loop and the jump are the VM's own) ----

// 2: done and yield.
uint32_t CommandYield(Stcm2Vm*) { return kDone | kWaiting; }

// ---- Waits ----

// 8: wait p0 frames, the work word counting the visits.
uint32_t CommandWait(Stcm2Vm* vm) {
    uint32_t* counter = GetCommandWorkWord(vm);
    const int32_t frames = GetCommandParamInt(vm, 0);
    if (frames <= 0 || *counter >= static_cast<uint32_t>(frames)) return kDone;
    ++*counter;
    return kWaiting;
}

// 7: wait p0 frames of game time: counts like 8, scaled by the game speed, and
// rescales its count when the speed changed this frame (not during catch-up).
uint32_t CommandWaitScaled(Stcm2Vm* vm) {
    const Joint* joint = GetJoint(static_cast<int32_t>(vm->currentIndex));
    if (joint != nullptr && joint->realTime != 0) return CommandWait(vm);
    const GameSpeed* speed = GetGameSpeed();
    const float s = speed->factor;
    if (!(s > 0.0f)) return kWaiting;  // speed 0 (or NaN) stands still
    uint32_t* counter = GetCommandWorkWord(vm);
    if ((speed->state & kGameSpeedChanged) != 0 && vm->catchUp == 0) {
        const double scaled = std::trunc(static_cast<double>(*counter) * speed->previous / s);
        *counter = scaled > 0.0 ? (scaled < 4294967295.0 ? static_cast<uint32_t>(scaled) : UINT32_MAX) : 0;
    }
    if (static_cast<float>(*counter) * s >= static_cast<float>(GetCommandParamInt(vm, 0))) return kDone;
    if (*counter != UINT32_MAX) ++*counter;
    return kWaiting;
}

// ---- Locals ----

// 17: a new local of p1 zeroed words (float marker p0) at the top of the free words. Nothing
// when it does not leave room for its descriptor.
uint32_t CommandDeclareLocal(Stcm2Vm* vm) {
    Stcm2Thread* t = vm->currentThread;
    const int32_t size = GetCommandParamInt(vm, 1);
    if (size < 1 || int64_t{t->freeWords} - size <= int64_t{t->localCount} + 1 || t->freeWords > int32_t{kScriptLocalWords} ||
        t->localCount < 0)
        return kDone;
    const uint32_t marker = GetCommandParamInt(vm, 0) != 0 ? 1 : 0;
    t->freeWords -= size;
    std::memset(&t->locals[t->freeWords], 0, sizeof(uint32_t) * static_cast<size_t>(size));
    t->locals[t->localCount] =
        Stcm2LocalDescriptor(marker, static_cast<uint32_t>(size), static_cast<uint32_t>(t->freeWords));
    ++t->localCount;
    return kDone;
}

// 18: the newest local dropped, its words given back.
uint32_t CommandDropLocal(Stcm2Vm* vm) {
    Stcm2Thread* t = vm->currentThread;
    if (t->localCount < 1 || t->localCount > int32_t{kScriptLocalWords}) return kDone;
    --t->localCount;
    t->freeWords += static_cast<int32_t>(t->locals[t->localCount] >> 15 & 0x7FFF);
    return kDone;
}

uint32_t CommandNop(Stcm2Vm*) { return kDone; }

// ---- Texts ----

// Appends len bytes to the text at parameter n, cut to what its writable extent holds,
// and terminates it. Nothing when the destination is not a terminated, writable text.
void AppendBytes(Stcm2Vm* vm, uint32_t n, const char* bytes, size_t len, bool replace) {
    const size_t extent = GetCommandParamExtent(vm, n);
    auto* dst = static_cast<char*>(GetCommandParam(vm, n));
    if (extent == 0 || dst == nullptr || GetCommandParamType(vm, n) == kStcm2TypeLinked) return;
    size_t at = 0;
    if (!replace) {
        const void* end = std::memchr(dst, 0, extent);
        if (end == nullptr) return;
        at = static_cast<size_t>(static_cast<const char*>(end) - dst);
    }
    const size_t room = extent - at - 1;
    const size_t take = len < room ? len : room;
    std::memmove(dst + at, bytes, take);  // the source may lie in the same storage
    dst[at + take] = '\0';
}

// 80: the text of p1 copied to p0.
uint32_t CommandTextCopy(Stcm2Vm* vm) {
    if (const char* text = GetCommandParamText(vm, 1)) AppendBytes(vm, 0, text, std::strlen(text), true);
    return kDone;
}

// 81: the text of p1 appended to p0.
uint32_t CommandTextAppend(Stcm2Vm* vm) {
    if (const char* text = GetCommandParamText(vm, 1)) AppendBytes(vm, 0, text, std::strlen(text), false);
    return kDone;
}

// The number in the format's text; 0 bytes for an unknown format.
size_t FormatNumber(int32_t format, int32_t value, char* out, size_t size) {
    char decimal[16];
    const int written = std::snprintf(decimal, sizeof decimal, format == kNumberPadded ? "%4d" : "%d", value);
    if (written < 0) return 0;
    const size_t len = static_cast<size_t>(written) < sizeof decimal ? static_cast<size_t>(written) : sizeof decimal - 1;
    if (format == kNumberDecimal || format == kNumberPadded) {
        std::memcpy(out, decimal, len);
        return len;
    }
    if (format != kNumberFullWidth) return 0;
    size_t at = 0;
    for (size_t i = 0; i < len && at + 2 <= size; ++i) {
        if (decimal[i] == '-') {
            out[at++] = static_cast<char>(kFullWidthMinus[0]);
            out[at++] = static_cast<char>(kFullWidthMinus[1]);
        } else {
            out[at++] = static_cast<char>(kFullWidthDigitLead);
            out[at++] = static_cast<char>(kFullWidthDigitZero + (decimal[i] - '0'));
        }
    }
    return at;
}

// 82: p2 formatted by p1 and appended to p0.
uint32_t CommandNumberAppend(Stcm2Vm* vm) {
    char text[32];
    const size_t len = FormatNumber(GetCommandParamInt(vm, 1), GetCommandParamInt(vm, 2), text, sizeof text);
    if (len > 0) AppendBytes(vm, 0, text, len, false);
    return kDone;
}

// ---- Math ----

float Radians(float degrees, float pi) { return degrees * pi / 180.0f; }

uint32_t CommandSin(Stcm2Vm* vm) {
    SetCommandParamFloat(vm, 0, std::sin(Radians(GetCommandParamFloat(vm, 1), kPiTrig)));
    return kDone;
}

uint32_t CommandCos(Stcm2Vm* vm) {
    SetCommandParamFloat(vm, 0, std::cos(Radians(GetCommandParamFloat(vm, 1), kPiTrig)));
    return kDone;
}

uint32_t CommandTan(Stcm2Vm* vm) {
    SetCommandParamFloat(vm, 0, std::tan(Radians(GetCommandParamFloat(vm, 1), kPiTrig)));
    return kDone;
}

// 103: the angle of atan2 (p1, p2) in degrees, both arguments taken as degrees first.
uint32_t CommandAtan2(Stcm2Vm* vm) {
    const float y = Radians(GetCommandParamFloat(vm, 1), kPiTrig), x = Radians(GetCommandParamFloat(vm, 2), kPiTrig);
    SetCommandParamFloat(vm, 0, std::atan2(y, x) * 180.0f / kPiTrig);
    return kDone;
}

// 110: (r1 + r2 mod 3) mod p1, unsigned; 0 when p1 is 0.
uint32_t CommandRandomMod(Stcm2Vm* vm) {
    const uint32_t r1 = static_cast<uint32_t>(RandomNext());
    const uint32_t r2 = static_cast<uint32_t>(RandomNext());
    const uint32_t limit = static_cast<uint32_t>(GetCommandParamInt(vm, 1));
    SetCommandParamInt(vm, 0, limit == 0 ? 0 : static_cast<int32_t>((r1 + r2 % 3) % limit));
    return kDone;
}

uint32_t CommandRandomInt(Stcm2Vm* vm) {
    SetCommandParamInt(vm, 0, RandomBetween(GetCommandParamInt(vm, 1), GetCommandParamInt(vm, 2)));
    return kDone;
}

uint32_t CommandRandomFloat(Stcm2Vm* vm) {
    const float a = GetCommandParamFloat(vm, 1), b = GetCommandParamFloat(vm, 2);
    SetCommandParamFloat(vm, 0, a + (b - a) * RandomUnit());
    return kDone;
}

uint32_t CommandAddRandomInt(Stcm2Vm* vm) {
    const int32_t r = RandomBetween(GetCommandParamInt(vm, 1), GetCommandParamInt(vm, 2));
    const uint32_t sum = static_cast<uint32_t>(GetCommandParamInt(vm, 0)) + static_cast<uint32_t>(r);
    SetCommandParamInt(vm, 0, static_cast<int32_t>(sum));
    return kDone;
}

uint32_t CommandAddRandomFloat(Stcm2Vm* vm) {
    const float a = GetCommandParamFloat(vm, 1), b = GetCommandParamFloat(vm, 2);
    SetCommandParamFloat(vm, 0, GetCommandParamFloat(vm, 0) + a + (b - a) * RandomUnit());
    return kDone;
}

uint32_t CommandDistance2(Stcm2Vm* vm) {
    const float dx = GetCommandParamFloat(vm, 3) - GetCommandParamFloat(vm, 1);
    const float dy = GetCommandParamFloat(vm, 4) - GetCommandParamFloat(vm, 2);
    SetCommandParamFloat(vm, 0, std::sqrt(dx * dx + dy * dy));
    return kDone;
}

uint32_t CommandDistance3(Stcm2Vm* vm) {
    const float dx = GetCommandParamFloat(vm, 4) - GetCommandParamFloat(vm, 1);
    const float dy = GetCommandParamFloat(vm, 5) - GetCommandParamFloat(vm, 2);
    const float dz = GetCommandParamFloat(vm, 6) - GetCommandParamFloat(vm, 3);
    SetCommandParamFloat(vm, 0, std::sqrt(dx * dx + dy * dy + dz * dz));
    return kDone;
}

// 117: p2 = the angles, in degrees, of the direction from point p1 to point p0.
uint32_t CommandDirectionAngles(Stcm2Vm* vm) {
    float to[3], from[3], angles[3];
    if (!ReadFloats(vm, 0, to, 3) || !ReadFloats(vm, 1, from, 3)) return kDone;
    VectorToEuler(to, from, angles);
    for (float& a : angles) a = a * 180.0f / kPiVector;
    WriteFloats(vm, 2, angles, 3);
    return kDone;
}

// 118: p3 = point p2 rotated about z, x and y by the angles p1 (degrees), then moved by p0.
uint32_t CommandPointTransform(Stcm2Vm* vm) {
    float move[3], angles[3], point[3];
    if (!ReadFloats(vm, 0, move, 3) || !ReadFloats(vm, 1, angles, 3) || !ReadFloats(vm, 2, point, 3)) return kDone;
    Matrix44 m;
    Matrix44Identity(&m);
    Matrix44PreRotateZ(&m, &m, Radians(angles[2], kPiVector));
    Matrix44PreRotateX(&m, &m, Radians(angles[0], kPiVector));
    Matrix44PreRotateY(&m, &m, Radians(angles[1], kPiVector));
    Matrix44PreTranslate(&m, &m, move[0], move[1], move[2]);
    float out[4];
    Matrix44TransformXYZW(out, &m, point[0], point[1], point[2], 1.0f);
    WriteFloats(vm, 3, out, 3);
    return kDone;
}

// ---- Threads ----

uint32_t CommandOwnIndex(Stcm2Vm* vm) {
    SetCommandParamInt(vm, 0, static_cast<int32_t>(GetOwnScriptIndex(vm)));
    return kDone;
}

// 201: a new thread at the code of p0 in group p1 (negative: the own group), with the
// own priority; p2 = its index or -1. It runs from the next scheduler pass on.
uint32_t CommandStartThread(Stcm2Vm* vm) {
    const uint8_t* code = GetCommandParamLabel(vm, 0);
    if (code == nullptr) {
        SetCommandParamInt(vm, 2, -1);
        return kDone;
    }
    int32_t group = GetCommandParamInt(vm, 1);
    if (group < 0) group = GetOwnScriptGroup(vm);
    const int32_t index = AllocScriptThreadIndex(vm);
    SetCommandParamInt(vm, 2, index);
    if (index < 0) return kDone;
    SetScriptThreadEntry(&vm->threads[index], vm->currentThread->image, code);
    SetScriptThreadPriority(index, static_cast<int32_t>(GetOwnScriptPriority(vm)));
    ActorCreateJoint(index, group);
    return kDone;
}

// 202 and 203: the VM stops the slice at once when the running thread was among them.
uint32_t CommandKillThread(Stcm2Vm* vm) {
    int32_t index = 0;
    if (ThreadParam(vm, 0, &index) != nullptr) KillScriptThread(vm, index);
    return kDone;
}

uint32_t CommandKillGroup(Stcm2Vm* vm) {
    KillScriptGroup(vm, GetCommandGroupParam(vm, 0));
    return kDone;
}

uint32_t CommandSetPriority(Stcm2Vm* vm) {
    int32_t index = 0;
    if (ThreadParam(vm, 0, &index) != nullptr) SetScriptThreadPriority(index, GetCommandParamInt(vm, 1));
    return kDone;
}

// 205: p1 = the next index after p1 (from 0 when negative) whose thread has code and
// whose joint is in group p0, or -1.
uint32_t CommandNextInGroup(Stcm2Vm* vm) {
    const int32_t group = GetCommandGroupParam(vm, 0);
    const int32_t after = GetCommandParamInt(vm, 1);
    const int64_t start = after >= 0 ? int64_t{after} + 1 : 0;
    int32_t found = -1;
    for (int64_t i = start; i < vm->threadCount; ++i) {
        const int32_t index = static_cast<int32_t>(i);
        if (vm->threads[index].position != nullptr && GetJointGroup(index) == group) {
            found = index;
            break;
        }
    }
    SetCommandParamInt(vm, 1, found);
    return kDone;
}

uint32_t CommandGetPriority(Stcm2Vm* vm) {
    int32_t index = 0;
    if (ThreadParam(vm, 0, &index) != nullptr) SetCommandParamInt(vm, 1, static_cast<int32_t>(vm->priorities[index]));
    return kDone;
}

// The register that p1 names of thread p0 among first..first + 3; null when either is
// out of range.
uint32_t* RegisterParam(Stcm2Vm* vm, uint32_t first) {
    int32_t index = 0;
    Stcm2Thread* t = ThreadParam(vm, 0, &index);
    const int32_t n = GetCommandParamInt(vm, 1);
    if (t == nullptr || n < static_cast<int32_t>(first) || n > static_cast<int32_t>(first) + 3) return nullptr;
    return &t->registers[n];
}

uint32_t SetRegister(Stcm2Vm* vm, uint32_t first) {
    uint32_t* reg = RegisterParam(vm, first);
    uint32_t word = 0;
    if (reg != nullptr && RawWord(vm, 2, &word)) *reg = word;
    return kDone;
}

uint32_t GetRegister(Stcm2Vm* vm, uint32_t first) {
    if (const uint32_t* reg = RegisterParam(vm, first)) SetRawWord(vm, 2, *reg);
    return kDone;
}

uint32_t CommandSetIntRegister(Stcm2Vm* vm) { return SetRegister(vm, 0); }
uint32_t CommandSetFloatRegister(Stcm2Vm* vm) { return SetRegister(vm, 4); }
uint32_t CommandGetIntRegister(Stcm2Vm* vm) { return GetRegister(vm, 0); }
uint32_t CommandGetFloatRegister(Stcm2Vm* vm) { return GetRegister(vm, 4); }

struct CommandEntry {
    uint32_t id;
    ScriptCommandFn handler;
};

constexpr CommandEntry kBuiltins[] = {
    {kScriptCommandReturn, ScriptCommandReturn},
    {kCommandYield, CommandYield},
    {kScriptCommandCompareBranch, ScriptCommandCompareBranch},
    {kScriptCommandCompareBranchFloat, ScriptCommandCompareBranchFloat},
    {kScriptCommandLoop, ScriptCommandLoop},
    {kScriptCommandJump, ScriptCommandJump},
    {kCommandWaitScaled, CommandWaitScaled},
    {kCommandWait, CommandWait},
    {kCommandDeclareLocal, CommandDeclareLocal},
    {kCommandDropLocal, CommandDropLocal},
    {kCommandTextCopy, CommandTextCopy},
    {kCommandTextAppend, CommandTextAppend},
    {kCommandNumberAppend, CommandNumberAppend},
    {kCommandSin, CommandSin},
    {kCommandCos, CommandCos},
    {kCommandTan, CommandTan},
    {kCommandAtan2, CommandAtan2},
    {kCommandRandomMod, CommandRandomMod},
    {kCommandRandomInt, CommandRandomInt},
    {kCommandRandomFloat, CommandRandomFloat},
    {kCommandAddRandomInt, CommandAddRandomInt},
    {kCommandAddRandomFloat, CommandAddRandomFloat},
    {kCommandDistance2, CommandDistance2},
    {kCommandDistance3, CommandDistance3},
    {kCommandDirectionAngles, CommandDirectionAngles},
    {kCommandPointTransform, CommandPointTransform},
};

constexpr CommandEntry kThreadCommands[] = {
    {kCommandOwnIndex, CommandOwnIndex},
    {kCommandStartThread, CommandStartThread},
    {kCommandKillThread, CommandKillThread},
    {kCommandKillGroup, CommandKillGroup},
    {kCommandSetPriority, CommandSetPriority},
    {kCommandNextInGroup, CommandNextInGroup},
    {kCommandGetPriority, CommandGetPriority},
    {kCommandSetIntRegister, CommandSetIntRegister},
    {kCommandSetFloatRegister, CommandSetFloatRegister},
    {kCommandGetIntRegister, CommandGetIntRegister},
    {kCommandGetFloatRegister, CommandGetFloatRegister},
};

}  // namespace

void RegisterBuiltinCommands(Stcm2Vm* vm) {
    for (const CommandEntry& entry : kBuiltins) RegisterScriptCommand(vm, entry.id, entry.handler);
    for (uint32_t id = kCommandNopFirst; id <= kCommandNopLast; ++id) RegisterScriptCommand(vm, id, CommandNop);
}

void RegisterThreadCommands(Stcm2Vm* vm) {
    for (const CommandEntry& entry : kThreadCommands) RegisterScriptCommand(vm, entry.id, entry.handler);
}
