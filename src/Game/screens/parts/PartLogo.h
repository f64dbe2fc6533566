// The logo part: the rating still, two maker movies, the porting firm's still and a
// third movie, each cut short by the player, then the title. It draws the stills and
// the utility movie from its own draw task and owns nothing else.
#pragma once

#include <cstdint>

// The part's files: the two stills of the game archive and the three movies of the
// movie archive, in the order they show.
constexpr char kPartLogoStillA[] = "/CESA.tid";
constexpr char kPartLogoStillB[] = "/TELBRIX.tid";
constexpr char kPartLogoMovie1[] = "logo_vita_kw.usm";
constexpr char kPartLogoMovie2[] = "logo_vita_qz.usm";
constexpr char kPartLogoMovie3[] = "logo_vita_kestrel.usm";

// Timings in seconds.
constexpr float kPartLogoFade = 0.2f;
constexpr float kPartLogoHoldA = 15.0f;
constexpr float kPartLogoHoldB = 4.0f;

// The pad bit that, with decide, cuts a still or a movie short.
constexpr uint32_t kPartLogoSkipButton = 0x10;

// Steps of the part's machine.
enum : uint32_t {
    kPartLogoWaitStartup = 0,  // the start-up scripts, then the stills are requested
    kPartLogoWaitStillA = 1,
    kPartLogoHoldStillA = 2,   // fade-in, then the hold until it runs out or a press
    kPartLogoFadeStillA = 3,
    kPartLogoAfterMovie1 = 4,
    kPartLogoWaitStillB = 5,
    kPartLogoHoldStillB = 6,
    kPartLogoFadeStillB = 7,
    kPartLogoAfterMovie3 = 8,
    kPartLogoEnd = 9,
};

// Creates "PartLogo" under the work root (priority 0); true when the task was made.
bool partLogoStart();

// Tests: still 0 (A) or 1 (B): its fade value while it is visible, else -1; and the
// step of the running part, or -1 when there is none.
float partLogoStillFade(int32_t still);
int32_t partLogoStep();
