// Play scripts: the one way the demo checks drive the game. A script is a text file
// of one command a line, played from the game's frame-end hook: it waits on frames,
// tasks and idle loads, presses keys, types, clicks and turns the wheel through the
// SDL events a desktop sends, presses the buttons of a virtual SDL controller, and
// shoots and probes the frame the game has drawn. The whole script is checked before
// the game starts, so a bad line is refused with its number; a failed probe or a wait
// that runs out ends the game with status 3 and a message naming the line.
//
//   # a comment; blank lines are skipped
//   wait N                       N frames
//   until-task NAME [max-frames] until a live task has that name
//   until-gone NAME [max-frames] until no live task has that name
//   until-idle                   until no file load is pending
//   yes [max-frames]             waits for a yes/no window and answers it with its
//                                first button as boot does
//   boot [max-frames]            a first start: answers each of the boot's yes/no
//                                questions (the key settings, the movie quality) with
//                                its first button (Left, then Return; the pad's left and
//                                A too); done once both are answered and closed, or
//                                once the logo part runs (a start that asks nothing)
//   until-window NAME [max-frames] until a window of that name is open (not closing)
//   until-window-input NAME [max-frames]
//                                until that window's opening has ended and its owner's
//                                input step has run on it since, so that it takes input
//   until-window-size W H [max-frames]
//                                until the game's window draws W x H pixels
//   key NAME [frames]            an SDL key name ("Return", "Down", "A"), held 4 frames
//   text UTF8                    the rest of the line as typed text
//   click X Y [frames]           the left button at client pixel (X, Y), held 8 frames
//                                (as long as a hand holds a click) or the frames given
//   point X Y                    the pointer moved to client pixel (X, Y), no button
//   x-point X Y                  the X server's own pointer jumps to client pixel (X, Y)
//                                (a warp: the absolute move of a tablet or a remote
//                                desktop), no button
//   x-drag X0 Y0 X1 Y1 [frames]  a drag through the X server: the pointer jumps to
//                                (X0, Y0), the left button goes down (XTest) a frame
//                                later, the pointer jumps a frame along the way to
//                                (X1, Y1) in `frames` steps (3 by default), and the
//                                button goes up the frame after
//   wheel N                      N notches (up is positive)
//   pad BUTTON [frames]          an SDL controller button ("a", "dpdown"), held 4 frames
//   shot NAME                    the frame into <checks folder>/NAME.png; fails when it
//                                is the very picture of the shot before it (the screen
//                                did not change)
//   probe X Y RRGGBB TOL         the frame's pixel (X, Y), every channel within TOL
//   quit [code]                  ends the game with the code (0 by default)
//   clock MS                     from here on the game's clock moves MS milliseconds a
//                                frame, so timers and typing take the same frames at
//                                any pace of the machine
//   movie-clock                  from here on the movie decoder's clock moves with the
//                                game's (after clock), so a movie shows the same frames
//   heard HZ [max-frames]        until the last 100 ms the game mixed hold a tone of HZ
//                                in the left channel (amplitude 0.02 or more)
//   language N                   the game starts in language N (0 to 255: what
//                                VELMORA_LANGUAGE gives), wherever the line stands
//
// Commands that take no frame (text, wheel, shot, probe, quit, clock, movie-clock) run
// in the frame the command before them ended in, so a probe after a shot reads the
// frame shot. Every key, click, wheel, pad press and X pointer move first gives the
// window the focus, since a bare X server does not always give it and the input devices
// read only a focused window. A script that runs to its end ends the game with status 0.
//
// A text that the game asks of its string lists and the demo's lists lack in some
// language (an index past a list, an empty entry) fails the line it showed up in with
// status 3, naming the list and the index.
//
// A script with pad lines has its controller attached when it is installed, before
// the game starts, as a pad plugged in beforehand: the game plays with one controller,
// the one its settings name, and a first run (a fresh cloud folder) takes the first
// in its list, the pad. The keyboard's bindings then rest, as they do with a real pad.
// A script with heard lines has the game's sound written by SDL's disk audio driver
// into a temporary file (velmora-heard-<pid>.f32), set up when it is installed and
// removed when the script ends. A script with a language line sets VELMORA_LANGUAGE
// when it is installed, before the game reads it.
//
// Tests may add commands of their own (a wait on a state of the game, a note of what
// it shows) with Define before the script is parsed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct Task;
struct WindowRecord;

namespace velmora::test {

// The status a failed probe or an expired wait ends the game with.
constexpr int kDemoScriptFailStatus = 3;
// The bound of the waits that give none.
constexpr int kDemoScriptDefaultMaxFrames = 6000;
constexpr int kDemoScriptKeyFrames = 4;
constexpr int kDemoScriptClickFrames = 8;
constexpr int kDemoScriptDragFrames = 3;
// The largest frame count or frame bound a line may give.
constexpr int64_t kDemoScriptMaxFrames = 1000000;

// What a command answers each frame it runs.
enum class DemoStep {
    kDone,     // go on with the next line, in this frame
    kWaiting,  // ask again next frame
    kFailed,   // end the game with status 3; the message says why
};

// A test's own command: `words` are the line's words after the command's name and
// `frame` counts the frames the line has run (0 at its first). A failure fills
// `message`.
using DemoCommand =
    std::function<DemoStep(const std::vector<std::string>& words, int frame, std::string* message)>;
// The check of a test command's words as the script is read: false, with why filled,
// refuses the line.
using DemoWordCheck = std::function<bool(const std::vector<std::string>& words, std::string* why)>;

// A line's word as a whole decimal number within [low, high], into out when given;
// false with why "<what> '<word>' is not a number from <low> to <high>", as the
// built-in commands refuse theirs.
bool DemoNumberWord(const std::string& word, int64_t low, int64_t high, const char* what,
                    std::string* why, int64_t* out = nullptr);

struct DemoScriptLine {
    int number = 0;                  // 1-based, in the file
    std::string command;             // the first word
    std::vector<std::string> words;  // the words after it
    std::string rest;                // the text after the command and one blank (for text)
    // Parsed arguments of the built-in commands.
    int64_t a = 0, b = 0, c = 0, d = 0;
    std::string name;
};

class DemoScript {
public:
    // name is how messages call the script (its file name).
    explicit DemoScript(std::string name = "script") : name_(std::move(name)) {}

    // Adds a command of the test's own; arity is the number of words it takes (-1:
    // any). Call before Parse.
    void Define(const std::string& command, int arity, DemoCommand run);
    // Has the words of a command defined before checked as the script is read, after
    // its arity; a command not defined is left alone.
    void CheckWords(const std::string& command, DemoWordCheck check);
    // A wait of the test's own, `command [max-frames]` like until-task: done once met()
    // holds, failed after max-frames (kDemoScriptDefaultMaxFrames when not given) with
    // "<waitedFor> after N frames".
    void DefineUntil(const std::string& command, std::function<bool()> met, std::string waitedFor);
    // A command of the test's own without words that takes no frame: a note of what
    // the game shows.
    void DefineStep(const std::string& command, std::function<void()> run);

    // Checks and takes the script; false with "<name>:<line>: <why>" in error.
    bool Parse(const std::string& text, std::string* error);
    bool Load(const std::string& path, std::string* error);

    // The folder shots go into (made on the first shot).
    void SetShotFolder(const std::string& folder) { shotFolder_ = folder; }
    const std::string& ShotFolder() const { return shotFolder_; }

    // One frame of play, called at the end of the game's frame while its back buffer
    // holds the frame (AppSetFrameEndHook). Asks the game to end (AppRequestExit) when
    // the script quits, ends or fails.
    void Frame();

    // The frames played so far (Frame calls).
    int FrameCount() const { return frames_; }
    bool Finished() const { return finished_; }
    // Empty unless a line failed: "<name>:<line>: <why>".
    const std::string& Failure() const { return failure_; }
    // The shots written, as paths.
    const std::vector<std::string>& Shots() const { return shots_; }
    const std::vector<DemoScriptLine>& Lines() const { return lines_; }

private:
    struct Custom {
        int arity;
        DemoCommand run;
        bool until = false;  // takes [max-frames]
        DemoWordCheck check;
    };
    bool ParseLine(DemoScriptLine* line, std::string* why) const;
    DemoStep Run(const DemoScriptLine& line, int frame, std::string* message);
    void Fail(const DemoScriptLine& line, const std::string& message);
    void End(int code);

    std::string name_;
    std::string shotFolder_;
    std::map<std::string, Custom> custom_;
    std::vector<DemoScriptLine> lines_;
    size_t next_ = 0;
    int frame_ = 0;  // frames the current line has run
    int frames_ = 0;
    bool started_ = false;
    bool finished_ = false;
    std::string failure_;
    std::vector<std::string> shots_;
    // A digest of the latest shot's pixels: the script's process is measured for its
    // memory, so a screen's worth of pixels is not kept for the comparison.
    uint64_t lastShot_ = 0;
};

// The frame-end hook that plays the installed script (null: none).
void DemoScriptInstall(DemoScript* script);
void DemoScriptFrameEnd();

// The player's input events, for commands of a test's own: a key (an SDL scancode)
// going down (with the focus first) or up, and typed text.
void DemoPushKey(int scancode, bool down);
// A button of the script's virtual controller (an SDL controller button) down or up;
// nothing when the script attached none.
void DemoPushPadButton(int button, bool down);
void DemoPushText(const std::string& utf8);

// The first window of that name in the draw list that is not closing, or null.
WindowRecord* DemoFindWindow(const char* name);
// A live task of that name.
bool DemoTaskAlive(const char* name);
// The first live task of that name in the game's work tree (not a draw task, which
// may go by its screen's name), or null.
Task* DemoFindWorkTask(const char* name);

// Answers the open yes/no windows with their first button, one press a step: Left, then
// decide, each held 4 frames (the keyboard's key and the controller's button).
struct ConfYes {
    WindowRecord* window = nullptr;
    int frames = 0;
    bool answered = false;  // the window has had both presses
    int count = 0;          // windows answered
    int releaseIn = 0;      // frames until the decide is let go

    // One frame; true while a window is being answered.
    bool Frame();
};

// Frame pixels, read from the window's back buffer as the frame-end hook sees it:
// RGBA, top row first, alpha forced opaque (the player sees no alpha).
std::vector<uint8_t> ReadBackBufferRgba(int x, int y, int width, int height);

}  // namespace velmora::test
