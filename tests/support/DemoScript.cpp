#include "support/DemoScript.h"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "ApplicationLayer/Win32/AppMain.h"
#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/LibWin.h"
#include "Game/AppServices.h"
#include "Game/screens/data/StringList.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "platform/audio/AudioOutput.h"
#include "platform/bink/Bink.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Window.h"
#include "support/GlTestEnvironment.h"
#include "support/XPointer.h"

namespace velmora::test {

namespace {

// 64-bit FNV-1a of a picture's bytes: two shots that differ in any pixel differ in it
// but for a chance of one in 2^64.
uint64_t PixelDigest(const std::vector<uint8_t>& pixels) {
    uint64_t hash = 14695981039346656037ull;
    for (const uint8_t byte : pixels) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

// What SDL's disk audio driver writes for a script with heard lines: interleaved
// stereo floats at 48 kHz.
constexpr double kHeardRate = 48000;
// 100 ms: every tone of the demo's sounds makes whole cycles in it, so the others fall
// out of the sum.
constexpr size_t kHeardWindow = 4800;
constexpr double kHeardLevel = 0.02;
std::string gHeardFile;

// The amplitude of the sine of hz in the left channel over the last window the driver
// has written; -1 while it has written less.
double HeardAmplitude(double hz) {
    std::ifstream in(gHeardFile, std::ios::binary | std::ios::ate);
    if (!in) return -1;
    const auto bytes = static_cast<size_t>(in.tellg());
    constexpr size_t kFrameBytes = 2 * sizeof(float);
    if (bytes < kHeardWindow * kFrameBytes) return -1;
    std::vector<float> samples(2 * kHeardWindow);
    in.seekg(static_cast<std::streamoff>(bytes / kFrameBytes * kFrameBytes - kHeardWindow * kFrameBytes));
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(kHeardWindow * kFrameBytes));
    if (!in) return -1;
    double re = 0, im = 0;
    for (size_t f = 0; f < kHeardWindow; ++f) {
        const double phase = 2 * M_PI * hz * static_cast<double>(f) / kHeardRate;
        re += samples[2 * f] * std::cos(phase);
        im += samples[2 * f] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / static_cast<double>(kHeardWindow);
}

void RemoveHeardFile() {
    if (gHeardFile.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(gHeardFile, ignored);
    gHeardFile.clear();
}

}  // namespace

WindowRecord* DemoFindWindow(const char* name) {
    const wndSystemWork* work = wndWork();
    if (work == nullptr) return nullptr;
    for (WindowRecord* w = work->drawList; w != nullptr; w = w->next)
        if (std::strncmp(w->name, name, kWndNameSize) == 0 && !(w->state & kWndStateClosing))
            return w;
    return nullptr;
}

bool ConfYes::Frame() {
    const auto press = [](SDL_Scancode key, int button, bool down) {
        DemoPushKey(key, down);
        DemoPushPadButton(button, down);
    };
    // The decide is let go even when its window has gone meanwhile.
    if (releaseIn > 0) {
        if (--releaseIn == 0) press(SDL_SCANCODE_RETURN, SDL_CONTROLLER_BUTTON_A, false);
        return true;
    }
    WindowRecord* open = DemoFindWindow("uiConfWnd");
    if (open != window) {
        window = open;
        frames = 0;
        answered = false;
    }
    if (window == nullptr || answered) return false;
    switch (frames++) {
        case 2: press(SDL_SCANCODE_LEFT, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true); break;
        case 6: press(SDL_SCANCODE_LEFT, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false); break;
        case 10:
            press(SDL_SCANCODE_RETURN, SDL_CONTROLLER_BUTTON_A, true);
            answered = true;
            ++count;
            releaseIn = 4;
            break;
        default: break;
    }
    return true;
}

namespace {

DemoScript* gInstalled = nullptr;
// The first text the game asked for that the demo's string lists lack, as the report
// that fails the script's line ("" while none was).
std::string gMissingText;

void NoteMissingText(uint32_t list, uint32_t index) {
    if (!gMissingText.empty()) return;
    gMissingText = std::string("the game asked for ") + strListName(list) + " " +
                   std::to_string(index) +
                   ", which the demo's list lacks in some language (demo/strings/" +
                   strListName(list) + ".txt)";
}

// ---- reading a line ----

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// A whole word as a decimal integer within [low, high].
bool ParseInt(const std::string& word, int64_t low, int64_t high, int64_t* out) {
    int64_t value = 0;
    const char* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, value);
    if (error != std::errc() || stop != end || value < low || value > high) return false;
    *out = value;
    return true;
}

bool ParseColour(const std::string& word, int64_t* out) {
    if (word.size() != 6) return false;
    uint32_t value = 0;
    const char* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, value, 16);
    if (error != std::errc() || stop != end) return false;
    *out = value;
    return true;
}

// Shot names become file names in the checks folder: letters, digits, '-', '_' and
// '.', not starting with a dot, so a name can never leave the folder.
bool IsShotName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            return false;
    return true;
}

// Well-formed UTF-8 without control characters.
bool IsUtf8Text(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80         ? 1
                              : (lead >> 5) == 6  ? 2
                              : (lead >> 4) == 14 ? 3
                              : (lead >> 3) == 30 ? 4
                                                  : 0;
        if (length == 0 || i + length > text.size() || (length == 1 && lead < 0x20)) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// ---- the game's side ----

bool TaskAlive(const char* name) {
    return DemoTaskAlive(name);
}
}  // namespace

bool DemoTaskAlive(const char* name) {
    const TaskManager& manager = gTaskSystem.manager;
    if (manager.tasks == nullptr || manager.names == nullptr) return false;
    for (uint32_t slot = 0; slot < manager.capacity; ++slot) {
        const Task& task = manager.tasks[slot];
        if (task.prev == nullptr || (task.flags & kTaskFlagKilled) != 0) continue;
        if (std::strncmp(manager.names[slot], name, kTaskNameSize) == 0) return true;
    }
    return false;
}

namespace {

Task* FindBelow(Task* parent, const char* name) {
    for (Task* t = parent != nullptr ? parent->firstChild : nullptr; t != nullptr; t = t->next) {
        if ((t->flags & kTaskFlagKilled) == 0 && std::strncmp(GetTaskName(t), name, kTaskNameSize) == 0)
            return t;
        if (Task* found = FindBelow(t, name)) return found;
    }
    return nullptr;
}

}  // namespace

Task* DemoFindWorkTask(const char* name) {
    return FindBelow(gTaskSystem.workRoot, name);
}

namespace {

// A window of that name is in the draw list and not closing.
bool WindowOpen(const char* name) {
    return DemoFindWindow(name) != nullptr;
}

// The window has been drawn and its opening has run to its end. A window made this
// frame has not begun its opening yet.
bool WindowOpened(const char* name) {
    const WindowRecord* w = DemoFindWindow(name);
    return w != nullptr && w->drawnPass != 0 && !(w->style & kWndStyleAnimating);
}

// The game's clock once a script has fixed it: a set step a frame, whatever the machine's
// pace, so that timed waits and fades take the same frames on a loaded machine. The
// sound's mixing and the movie decoder read it on threads of their own.
std::atomic<uint32_t> gClockMs{0};
uint32_t gClockStep = 0;
uint32_t FixedFrameClock() {
    return gClockMs;
}
// On request the movie decoder's clock goes with it: from the real time of the request,
// on by the game clock's steps, so a movie plays the same frames on any machine.
uint64_t gMovieBaseMicros = 0;
uint32_t gMovieBaseMs = 0;
uint64_t FixedMovieClock() {
    return gMovieBaseMicros + uint64_t{gClockMs.load() - gMovieBaseMs} * 1000;
}

SDL_Window* GameWindow() {
    const LibWinWork* work = libWinGetWork();
    return work != nullptr && work->window != nullptr ? Win32GetSdlWindow(work->window) : nullptr;
}

void Push(SDL_Event event) {
    SDL_PushEvent(&event);
}

// The window gets the focus before every press: the devices read only a focused
// window, and a bare X server does not always hand the focus over.
void Focus() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(GameWindow());
    event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    Push(event);
}

void Key(SDL_Scancode code, bool down) {
    if (down) Focus();
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(GameWindow());
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = SDL_GetKeyFromScancode(code);
    Push(event);
}

// Text arrives in events of at most 31 bytes, cut between characters. No focus event
// goes first: the devices let go of every held key when the focus comes, and text
// often comes while its key is down.
void Text(const std::string& text) {
    constexpr size_t kChunk = sizeof(SDL_TextInputEvent::text) - 1;
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.size(), at + kChunk);
        while (end < text.size() && end > at &&
               (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = SDL_GetWindowID(GameWindow());
        std::memcpy(event.text.text, text.data() + at, end - at);
        Push(event);
        at = end;
    }
}

// The pointer: the cursor the game reads is put at the client pixel (GetCursorPos
// answers it), and a motion event goes with it for the devices' relative motion.
POINT gPointer{-1, -1};

void PointAt(int x, int y) {
    POINT screen{x, y};
    const LibWinWork* work = libWinGetWork();
    if (work != nullptr && work->window != nullptr) ClientToScreen(work->window, &screen);
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(GameWindow());
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = gPointer.x < 0 ? 0 : x - gPointer.x;
    event.motion.yrel = gPointer.y < 0 ? 0 : y - gPointer.y;
    Push(event);
    Win32SetCursorPosOverride(true, screen.x, screen.y);
    gPointer = {x, y};
}

// The X server's pointer to client pixel (x, y), with the window given the focus: the
// game reads where the server has it, not the point put in place for "point" and "click".
bool XPointerAt(int x, int y, std::string* message) {
    Focus();
    Win32SetCursorPosOverride(false, 0, 0);
    if (XPointerMoveTo(GameWindow(), x, y)) return true;
    *message = "there is no X display to move the pointer on";
    return false;
}

void Button(bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = SDL_GetWindowID(GameWindow());
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = gPointer.x;
    event.button.y = gPointer.y;
    Push(event);
}

void Wheel(int notches) {
    Focus();
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = SDL_GetWindowID(GameWindow());
    event.wheel.y = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    Push(event);
}

// One virtual controller with every button and axis of SDL's controller layout, its
// buttons at their layout numbers. Attaching it tells the game a pad arrived, and the
// game lists its devices again.
SDL_Joystick* gPad = nullptr;

bool AttachPad() {
    if (gPad != nullptr) return true;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.name = "play script pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return false;
    gPad = SDL_JoystickOpen(index);
    return gPad != nullptr;
}

void PadButton(int button, bool down) {
    if (gPad == nullptr) return;
    if (down) Focus();
    SDL_JoystickSetVirtualButton(gPad, button, down ? 1 : 0);
}

std::string Hex(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFF);
    return text;
}

}  // namespace

std::vector<uint8_t> ReadBackBufferRgba(int x, int y, int width, int height) {
    GLint readFramebuffer = 0, readBuffer = 0, packBuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // A frame that kept its picture draws nothing and is not swapped: the back buffer
    // still holds the picture last swapped (software GL keeps it), which the window shows.
    glReadBuffer(GL_BACK);
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(GameWindow(), &drawableWidth, &drawableHeight);
    // GL counts rows from the bottom.
    std::vector<uint8_t> rgba = ReadFrameRgba(x, drawableHeight - y - height, width, height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    glReadBuffer(static_cast<GLenum>(readBuffer));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
    for (size_t at = 3; at < rgba.size(); at += 4)
        rgba[at] = 255;
    return rgba;
}

void DemoPushPadButton(int button, bool down) {
    PadButton(button, down);
}

void DemoPushKey(int scancode, bool down) {
    Key(static_cast<SDL_Scancode>(scancode), down);
}

void DemoPushText(const std::string& utf8) {
    Text(utf8);
}

bool DemoNumberWord(const std::string& word, int64_t low, int64_t high, const char* what,
                    std::string* why, int64_t* out) {
    int64_t value = 0;
    if (ParseInt(word, low, high, out != nullptr ? out : &value)) return true;
    *why = std::string(what) + " '" + word + "' is not a number from " + std::to_string(low) +
           " to " + std::to_string(high);
    return false;
}

void DemoScript::Define(const std::string& command, int arity, DemoCommand run) {
    Custom custom;
    custom.arity = arity;
    custom.run = std::move(run);
    custom_[command] = std::move(custom);
}

void DemoScript::CheckWords(const std::string& command, DemoWordCheck check) {
    const auto custom = custom_.find(command);
    if (custom != custom_.end()) custom->second.check = std::move(check);
}

void DemoScript::DefineUntil(const std::string& command, std::function<bool()> met,
                             std::string waitedFor) {
    Custom custom;
    custom.arity = -1;
    custom.until = true;
    custom.run = [met = std::move(met), waitedFor = std::move(waitedFor)](
                     const std::vector<std::string>& words, int frame, std::string* message) {
        if (met()) return DemoStep::kDone;
        const int64_t bound = words.empty() ? kDemoScriptDefaultMaxFrames : std::stoll(words[0]);
        if (frame < bound) return DemoStep::kWaiting;
        *message = waitedFor + " after " + std::to_string(bound) + " frames";
        return DemoStep::kFailed;
    };
    custom_[command] = std::move(custom);
}

void DemoScript::DefineStep(const std::string& command, std::function<void()> run) {
    Define(command, 0, [run = std::move(run)](const std::vector<std::string>&, int, std::string*) {
        run();
        return DemoStep::kDone;
    });
}

bool DemoScript::Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = name_ + ": cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), error);
}

bool DemoScript::Parse(const std::string& text, std::string* error) {
    std::vector<DemoScriptLine> lines;
    std::istringstream in(text);
    int number = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const size_t first = raw.find_first_not_of(" \t");
        if (first == std::string::npos || raw[first] == '#') continue;
        DemoScriptLine line;
        line.number = number;
        const size_t commandEnd = std::min(raw.find_first_of(" \t", first), raw.size());
        line.command = raw.substr(first, commandEnd - first);
        if (commandEnd < raw.size()) line.rest = raw.substr(commandEnd + 1);
        line.words = SplitWords(line.rest);
        std::string why;
        if (!ParseLine(&line, &why)) {
            *error = name_ + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        lines.push_back(std::move(line));
    }
    lines_ = std::move(lines);
    next_ = 0;
    frame_ = 0;
    return true;
}

bool DemoScript::ParseLine(DemoScriptLine* line, std::string* why) const {
    const std::string& c = line->command;
    const std::vector<std::string>& w = line->words;
    const auto count = [&](size_t low, size_t high, const char* usage) {
        if (w.size() >= low && w.size() <= high) return true;
        *why = std::string("usage: ") + usage;
        return false;
    };
    const auto number = [&](size_t index, int64_t low, int64_t high, int64_t* out,
                            const char* what) {
        return DemoNumberWord(w[index], low, high, what, why, out);
    };
    constexpr int64_t kFrames = kDemoScriptMaxFrames;
    if (c == "wait")
        return count(1, 1, "wait N") && number(0, 0, kFrames, &line->a, "the frame count");
    if (c == "until-task" || c == "until-gone") {
        if (!count(1, 2, c == "until-task" ? "until-task NAME [max-frames]"
                                           : "until-gone NAME [max-frames]"))
            return false;
        if (w[0].size() >= 24) {
            *why = "a task name has at most 23 characters";
            return false;
        }
        line->name = w[0];
        line->a = kDemoScriptDefaultMaxFrames;
        return w.size() < 2 || number(1, 1, kFrames, &line->a, "the frame bound");
    }
    if (c == "until-window" || c == "until-window-input") {
        if (!count(1, 2, (c + " NAME [max-frames]").c_str())) return false;
        if (w[0].size() >= kWndNameSize) {
            *why = "a window name has at most 31 characters";
            return false;
        }
        line->name = w[0];
        line->a = kDemoScriptDefaultMaxFrames;
        return w.size() < 2 || number(1, 1, kFrames, &line->a, "the frame bound");
    }
    if (c == "until-idle") {
        line->a = kDemoScriptDefaultMaxFrames;
        return count(0, 0, "until-idle");
    }
    if (c == "yes") {
        line->a = kDemoScriptDefaultMaxFrames;
        return count(0, 1, "yes [max-frames]") &&
               (w.empty() || number(0, 1, kFrames, &line->a, "the frame bound"));
    }
    if (c == "boot") {
        line->a = kDemoScriptDefaultMaxFrames;
        return count(0, 1, "boot [max-frames]") &&
               (w.empty() || number(0, 1, kFrames, &line->a, "the frame bound"));
    }
    if (c == "key" || c == "pad") {
        if (!count(1, 2, c == "key" ? "key NAME [frames]" : "pad BUTTON [frames]")) return false;
        line->name = w[0];
        if (c == "key") {
            line->b = SDL_GetScancodeFromName(w[0].c_str());
            if (line->b == SDL_SCANCODE_UNKNOWN) {
                *why = "unknown key '" + w[0] + "'";
                return false;
            }
        } else {
            line->b = SDL_GameControllerGetButtonFromString(w[0].c_str());
            if (line->b == SDL_CONTROLLER_BUTTON_INVALID) {
                *why = "unknown pad button '" + w[0] + "'";
                return false;
            }
        }
        line->a = kDemoScriptKeyFrames;
        return w.size() < 2 || number(1, 1, kFrames, &line->a, "the frame count");
    }
    if (c == "text") {
        if (line->rest.empty() || !IsUtf8Text(line->rest)) {
            *why = "text takes UTF-8 text";
            return false;
        }
        return true;
    }
    if (c == "click") {
        line->c = kDemoScriptClickFrames;
        return count(2, 3, "click X Y [frames]") && number(0, 0, 32767, &line->a, "x") &&
               number(1, 0, 32767, &line->b, "y") &&
               (w.size() < 3 || number(2, 1, kFrames, &line->c, "the frame count"));
    }
    if (c == "point")
        return count(2, 2, "point X Y") && number(0, 0, 32767, &line->a, "x") &&
               number(1, 0, 32767, &line->b, "y");
    if (c == "x-point")
        return count(2, 2, "x-point X Y") && number(0, 0, 32767, &line->a, "x") &&
               number(1, 0, 32767, &line->b, "y");
    if (c == "x-drag") {
        int64_t frames = kDemoScriptDragFrames;
        if (!count(4, 5, "x-drag X0 Y0 X1 Y1 [frames]") || !number(0, 0, 32767, &line->a, "x0") ||
            !number(1, 0, 32767, &line->b, "y0") || !number(2, 0, 32767, &line->c, "x1") ||
            !number(3, 0, 32767, &line->d, "y1") ||
            (w.size() == 5 && !number(4, 1, 600, &frames, "the frame count")))
            return false;
        line->name = std::to_string(frames);
        return true;
    }
    if (c == "until-window-size") {
        line->c = kDemoScriptDefaultMaxFrames;
        return count(2, 3, "until-window-size W H [max-frames]") &&
               number(0, 1, 32767, &line->a, "the width") &&
               number(1, 1, 32767, &line->b, "the height") &&
               (w.size() < 3 || number(2, 1, kFrames, &line->c, "the frame bound"));
    }
    if (c == "wheel") {
        if (!count(1, 1, "wheel N") || !number(0, -100, 100, &line->a, "the notch count"))
            return false;
        if (line->a == 0) *why = "the notch count is not 0";
        return line->a != 0;
    }
    if (c == "shot") {
        if (!count(1, 1, "shot NAME")) return false;
        line->name = w[0];
        if (!IsShotName(w[0])) *why = "a shot name is letters, digits, '-', '_' and '.'";
        return IsShotName(w[0]);
    }
    if (c == "probe") {
        if (!count(4, 4, "probe X Y RRGGBB TOL")) return false;
        if (!number(0, 0, 32767, &line->a, "x") || !number(1, 0, 32767, &line->b, "y"))
            return false;
        if (!ParseColour(w[2], &line->c)) {
            *why = "the colour '" + w[2] + "' is not six hex digits";
            return false;
        }
        return number(3, 0, 255, &line->d, "the tolerance");
    }
    if (c == "quit")
        return count(0, 1, "quit [code]") && (w.empty() || number(0, 0, 255, &line->a, "the code"));
    if (c == "clock")
        return count(1, 1, "clock MS") && number(0, 1, 1000, &line->a, "the milliseconds a frame");
    if (c == "movie-clock") return count(0, 0, "movie-clock");
    if (c == "language")
        return count(1, 1, "language N") && number(0, 0, 255, &line->a, "the language");
    if (c == "heard") {
        line->b = kDemoScriptDefaultMaxFrames;
        return count(1, 2, "heard HZ [max-frames]") && number(0, 20, 20000, &line->a, "the frequency") &&
               (w.size() < 2 || number(1, 1, kFrames, &line->b, "the frame bound"));
    }
    const auto custom = custom_.find(c);
    if (custom != custom_.end()) {
        if (custom->second.until)
            return count(0, 1, (c + " [max-frames]").c_str()) &&
                   (w.empty() || number(0, 1, kFrames, &line->a, "the frame bound"));
        if (custom->second.arity >= 0 && w.size() != static_cast<size_t>(custom->second.arity)) {
            *why = c + " takes " + std::to_string(custom->second.arity) + " words";
            return false;
        }
        return !custom->second.check || custom->second.check(w, why);
    }
    *why = "unknown command '" + c + "'";
    return false;
}

DemoStep DemoScript::Run(const DemoScriptLine& line, int frame, std::string* message) {
    const std::string& c = line.command;
    if (c == "wait") return frame >= line.a ? DemoStep::kDone : DemoStep::kWaiting;
    if (c == "yes") {
        static ConfYes yes;
        if (frame == 0) yes = ConfYes{};
        if (yes.Frame()) return DemoStep::kWaiting;
        if (yes.count > 0) return DemoStep::kDone;
        if (frame < line.a) return DemoStep::kWaiting;
        *message = "no yes/no window after " + std::to_string(line.a) + " frames";
        return DemoStep::kFailed;
    }
    if (c == "boot") {
        static ConfYes yes;
        if (frame == 0) yes = ConfYes{};
        if (yes.Frame()) return DemoStep::kWaiting;
        if (yes.count >= 2 || TaskAlive("PartLogo")) return DemoStep::kDone;
        if (frame < line.a) return DemoStep::kWaiting;
        *message = "the boot did not end after " + std::to_string(line.a) + " frames";
        return DemoStep::kFailed;
    }
    // In the frame a window's opening ends its owner's input step has already run and
    // taken nothing: the window takes input once that state has held for a second frame.
    if (c == "until-window-input") {
        static int held = 0;
        if (frame == 0) held = 0;
        held = WindowOpened(line.name.c_str()) ? held + 1 : 0;
        if (held >= 2) return DemoStep::kDone;
        if (frame < line.a) return DemoStep::kWaiting;
        *message = "window '" + line.name + "' took no input after " + std::to_string(line.a) +
                   " frames";
        return DemoStep::kFailed;
    }
    if (c == "until-task" || c == "until-gone" || c == "until-idle" || c == "until-window") {
        const bool met = c == "until-task"     ? TaskAlive(line.name.c_str())
                         : c == "until-gone"   ? !TaskAlive(line.name.c_str())
                         : c == "until-window" ? WindowOpen(line.name.c_str())
                                               : !fsoIsAnyLoadPending();
        if (met) return DemoStep::kDone;
        if (frame < line.a) return DemoStep::kWaiting;
        *message = (c == "until-task"     ? "no task '" + line.name + "'"
                    : c == "until-gone"   ? "task '" + line.name + "' still alive"
                    : c == "until-window" ? "no window '" + line.name + "'"
                                          : std::string("loads still pending")) +
                   " after " + std::to_string(line.a) + " frames";
        return DemoStep::kFailed;
    }
    if (c == "until-window-size") {
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(GameWindow(), &width, &height);
        if (width == line.a && height == line.b) return DemoStep::kDone;
        if (frame < line.c) return DemoStep::kWaiting;
        *message = "the window is " + std::to_string(width) + "x" + std::to_string(height) +
                   ", not " + std::to_string(line.a) + "x" + std::to_string(line.b) + ", after " +
                   std::to_string(line.c) + " frames";
        return DemoStep::kFailed;
    }
    // Presses: down at the line's first frame, up after the held frames, and one frame
    // more so the game sees the release before the next press.
    if (c == "key" || c == "pad" || c == "click") {
        const int held = static_cast<int>(c == "click" ? line.c : line.a);
        const bool down = frame == 0, up = frame == held;
        if (down || up) {
            if (c == "key") {
                Key(static_cast<SDL_Scancode>(line.b), down);
            } else if (c == "pad") {
                PadButton(static_cast<int>(line.b), down);
            } else {
                if (down) {
                    Focus();
                    PointAt(static_cast<int>(line.a), static_cast<int>(line.b));
                }
                Button(down);
            }
        }
        return frame > held ? DemoStep::kDone : DemoStep::kWaiting;
    }
    // The pointer moves there, and the game sees it there in the next frame.
    if (c == "point") {
        if (frame == 0) {
            Focus();
            PointAt(static_cast<int>(line.a), static_cast<int>(line.b));
        }
        return frame > 0 ? DemoStep::kDone : DemoStep::kWaiting;
    }
    // The X server's own pointer: a jump there, as a tablet or a remote desktop moves
    // it, seen by the game in the next frame.
    if (c == "x-point") {
        if (frame == 0 && !XPointerAt(static_cast<int>(line.a), static_cast<int>(line.b), message))
            return DemoStep::kFailed;
        return frame > 0 ? DemoStep::kDone : DemoStep::kWaiting;
    }
    // A drag through the X server: the pointer to the start, the left button down in
    // the next frame, a jump a frame to the points on the way to the end, the button up
    // in the frame after the last, and one frame more so the game sees the release.
    if (c == "x-drag") {
        const int steps = std::stoi(line.name);
        const int x0 = static_cast<int>(line.a), y0 = static_cast<int>(line.b);
        const int x1 = static_cast<int>(line.c), y1 = static_cast<int>(line.d);
        bool sent = true;
        if (frame == 0) {
            sent = XPointerAt(x0, y0, message);
        } else if (frame == 1 || frame == steps + 2) {
            sent = XPointerLeftButton(frame == 1);
            if (!sent) *message = "the X server takes no button presses (no XTest extension)";
        } else if (frame <= steps + 1) {
            const int k = frame - 1;
            sent = XPointerAt(x0 + (x1 - x0) * k / steps, y0 + (y1 - y0) * k / steps, message);
        }
        if (!sent) return DemoStep::kFailed;
        return frame > steps + 2 ? DemoStep::kDone : DemoStep::kWaiting;
    }
    if (c == "text") {
        Text(line.rest);
        return DemoStep::kDone;
    }
    if (c == "wheel") {
        Wheel(static_cast<int>(line.a));
        return DemoStep::kDone;
    }
    if (c == "shot" || c == "probe") {
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(GameWindow(), &width, &height);
        if (c == "shot") {
            std::error_code ignored;
            std::filesystem::create_directories(shotFolder_, ignored);
            const std::string path =
                (std::filesystem::path(shotFolder_) / (line.name + ".png")).string();
            std::vector<uint8_t> pixels;
            if (width > 0 && height > 0) pixels = ReadBackBufferRgba(0, 0, width, height);
            if (pixels.empty() || !WritePng(path, pixels, width, height)) {
                *message = "cannot write " + path;
                return DemoStep::kFailed;
            }
            const uint64_t digest = PixelDigest(pixels);
            if (!shots_.empty() && digest == lastShot_) {
                *message = "shot " + line.name + " is the picture of shot " +
                           std::filesystem::path(shots_.back()).stem().string() +
                           ": the screen did not change";
                return DemoStep::kFailed;
            }
            shots_.push_back(path);
            lastShot_ = digest;
            return DemoStep::kDone;
        }
        const int x = static_cast<int>(line.a), y = static_cast<int>(line.b);
        if (x >= width || y >= height) {
            *message = "probe " + std::to_string(x) + " " + std::to_string(y) +
                       " lies outside the " + std::to_string(width) + "x" + std::to_string(height) +
                       " frame";
            return DemoStep::kFailed;
        }
        const std::vector<uint8_t> pixel = ReadBackBufferRgba(x, y, 1, 1);
        const auto want = static_cast<uint32_t>(line.c);
        const uint32_t found = (uint32_t{pixel[0]} << 16) | (uint32_t{pixel[1]} << 8) | pixel[2];
        for (int channel = 0; channel < 3; ++channel) {
            const int wanted = static_cast<int>((want >> (16 - 8 * channel)) & 0xFF);
            if (std::abs(pixel[channel] - wanted) > line.d) {
                *message = "probe " + std::to_string(x) + " " + std::to_string(y) + " wants " +
                           Hex(want) + " within " + std::to_string(line.d) + ", the frame has " +
                           Hex(found);
                return DemoStep::kFailed;
            }
        }
        return DemoStep::kDone;
    }
    if (c == "quit") {
        End(static_cast<int>(line.a));
        return DemoStep::kDone;
    }
    if (c == "clock") {
        gClockMs = gfxReadFrameClock();
        gClockStep = static_cast<uint32_t>(line.a);
        gfxSetFrameClock(FixedFrameClock);
        AudioOutputFollowClock(FixedFrameClock);
        return DemoStep::kDone;
    }
    if (c == "movie-clock") {
        gMovieBaseMicros = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                     std::chrono::steady_clock::now().time_since_epoch())
                                                     .count());
        gMovieBaseMs = gClockMs;
        BinkSetClock(FixedMovieClock);
        return DemoStep::kDone;
    }
    // The language was set before the game started.
    if (c == "language") return DemoStep::kDone;
    if (c == "heard") {
        const double amplitude = HeardAmplitude(static_cast<double>(line.a));
        if (amplitude >= kHeardLevel) return DemoStep::kDone;
        if (frame < line.b) return DemoStep::kWaiting;
        *message = "no " + std::to_string(line.a) + " Hz tone heard after " + std::to_string(line.b) +
                   " frames (amplitude " + std::to_string(amplitude) + ")";
        return DemoStep::kFailed;
    }
    return custom_.at(c).run(line.words, frame, message);
}

void DemoScript::Fail(const DemoScriptLine& line, const std::string& message) {
    failure_ = name_ + ":" + std::to_string(line.number) + ": " + message;
    std::fprintf(stderr, "%s\n", failure_.c_str());
    End(kDemoScriptFailStatus);
}

void DemoScript::End(int code) {
    finished_ = true;
    // Nothing listens any more; a child process may end without running atexit.
    RemoveHeardFile();
    AppRequestExit(code);
}

void DemoScript::Frame() {
    ++frames_;
    gClockMs += gClockStep;
    if (finished_) return;
    if (!started_) {
        started_ = true;
        for (const DemoScriptLine& line : lines_)
            if (line.command == "pad" && !AttachPad()) {
                Fail(line, std::string("no virtual controller: ") + SDL_GetError());
                return;
            }
    }
    while (next_ < lines_.size()) {
        const DemoScriptLine& line = lines_[next_];
        // A text the screens ask for and the demo lacks draws as nothing: it fails the
        // line it showed up in.
        if (!gMissingText.empty()) {
            Fail(line, gMissingText);
            return;
        }
        std::string message;
        const DemoStep step = Run(line, frame_, &message);
        if (step == DemoStep::kWaiting) {
            ++frame_;
            return;
        }
        if (step == DemoStep::kFailed) {
            Fail(line, message);
            return;
        }
        ++next_;
        frame_ = 0;
        if (finished_) return;
    }
    End(0);
}

void DemoScriptInstall(DemoScript* script) {
    gInstalled = script;
    gMissingText.clear();
    strListSetMissingHook(script != nullptr ? NoteMissingText : nullptr);
    // The controller comes before the game starts, as a pad plugged in before the game,
    // so that the game's first list of devices holds it.
    if (script != nullptr)
        for (const DemoScriptLine& line : script->Lines())
            if (line.command == "pad") {
                AttachPad();
                break;
            }
    // So does the sound: the game opens its audio device once, at start-up. The file
    // grows by 384 KB a second of play, so it goes when the script ends, when it is
    // taken away or when the process ends (the driver writes on into the unlinked file
    // until the game closes it).
    if (script == nullptr) {
        RemoveHeardFile();
        return;
    }
    for (const DemoScriptLine& line : script->Lines())
        if (line.command == "language")
            setenv("VELMORA_LANGUAGE", std::to_string(line.a).c_str(), 1);
    for (const DemoScriptLine& line : script->Lines())
        if (line.command == "heard") {
            RemoveHeardFile();
            gHeardFile = (std::filesystem::temp_directory_path() /
                          ("velmora-heard-" + std::to_string(getpid()) + ".f32"))
                             .string();
            static const bool removedAtExit = std::atexit(RemoveHeardFile) == 0;
            (void)removedAtExit;
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", gHeardFile.c_str(), 1);
            break;
        }
}

void DemoScriptFrameEnd() {
    if (gInstalled != nullptr) gInstalled->Frame();
}

}  // namespace velmora::test
