// Play-script commands that follow the game's parts from start-up to the title's
// menu, for the demo checks, demoplay and the demo suites:
//   tap-until-title-menu [max]  taps decide (the Return key, and the controller's A
//                               when the script has one; held 4 frames of every 8)
//                               through the notice, the
//                               stills, the movies, the opening and the prompt, never
//                               once the title shows its menu; done when the menu
//                               takes input
//   until-title-menu [max]      the same wait without a key
//   until-title-prompt [max]    until the title shows its prompt and takes the press
//                               that brings its menu
//   until-logo-still A|B [max]  until that logo still has faded in
//   until-logo-movie N [max]    until the logo part plays its movie N (1 to 3)
//   until-movie-frame N [max]   until the movie playing has shown its frame N (1 the first)
//   title-cursor N              fails unless the title's cursor stands on entry N
//   new-game [max]              decide on the title's menu (new game); on the name
//                               entry, move to its confirm button (Left in layout J,
//                               Right in layout E), decide and answer
//                               "yes" (keeping the name it shows); then, once the
//                               character select shows its cards, decide on the card
//                               under the cursor, and answer its question "yes" (each
//                               press held 4 frames)
// and on the name entry:
//   until-name-entry [max]      until the name entry takes input (faded in, no
//                               question and no keyboard open)
//   until-keyboard open|closed [max]  until the keyboard input screen is open or closed
//   name-entry-name TEXT        fails unless the name entry shows TEXT as the name
//   player-name TEXT            fails unless player name 1 of the system data is TEXT
// and, in a scene, the frames a character's face shows (its blink comes after a random
// wait, so a shot of a blink waits for it):
//   until-blink NAME N [max]    until the character NAME shows blink frame N
//   until-mouth NAME N [max]    until it shows mouth frame N
// and how a scene's picture (0 the background, 1 the event picture) fades:
//   until-picture-alpha P in|out A [max]  until picture P fades in with its incoming
//                               plane at alpha A or more, or is erased with its plane
//                               at A or less
// and the waits on a screen's loads and fades, for a key, a probe or a shot that needs
// the screen to stand still and take input however slowly its loads come in:
//   until-screen NAME [max]     until the screen NAME (a task, or the glossary's detail
//                               window AdvUiDictionaryDetail) has opened: its loads
//                               done, its fades (of the screen, its cards, its panel)
//                               at their ends, and it takes input; the screens it knows
//                               are those of kDemoScreens below
//   until-scene-input [max]     until the scene's page is complete and waits for a click
//                               (the state in which it opens its menu and its backlog),
//                               its line typed to its end, with no menu, backlog or
//                               question over it: a click would turn the line
// with the heap checks of DemoHeap.h (heap-mark, heap-same). Every command's words are
// checked as the script is read: a bound or a number that is none refuses its line.
#pragma once

#include <SDL.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "DeviceLayer/DShow.h"
#include "DeviceLayer/MovieLow.h"
#include "Game/AdvDataBatchRun.h"
#include "Game/AdvDatabase.h"
#include "Game/AdvProc.h"
#include "Game/scene/AdvBlackout.h"
#include "Game/scene/AdvChara.h"
#include "Game/scene/AdvPicture.h"
#include "Game/screens/dictionary/AdvUiDictionary.h"
#include "Game/screens/dictionary/AdvUiDictionaryDetail.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "Game/screens/extras/UiExtraGalleryView.h"
#include "Game/screens/extras/UiExtraMovie.h"
#include "Game/screens/extras/UiExtraMusic.h"
#include "Game/screens/extras/UiExtraRoom.h"
#include "Game/screens/extras/UiExtraTop.h"
#include "Game/screens/extras/UiGalleryChara.h"
#include "Game/screens/extras/UiGalleryThumbnail.h"
#include "Game/screens/menu/AdvCstmUiLog.h"
#include "Game/screens/menu/AdvUiMenu.h"
#include "Game/screens/parts/PartDlcScript.h"
#include "Game/screens/parts/PartLogo.h"
#include "Game/screens/parts/PartTitle.h"
#include "Game/screens/records/AdvUiStatus.h"
#include "Game/screens/records/UiRecord.h"
#include "Game/screens/records/UiRecordFeeling.h"
#include "Game/screens/records/UiRecordPages.h"
#include "Game/screens/ui/UiNameEntryOsk.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/KeyboardSystem.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowRecord.h"
#include "support/DemoHeap.h"
#include "support/DemoScript.h"

namespace velmora::test {

inline int32_t TitleStep() {
    PartTitleView view{};
    return partTitleView(&view) ? view.step : -1;
}

inline bool TitleMenuReady() {
    return TitleStep() == static_cast<int32_t>(kTitleStepMenu);
}

// The character select's cards have opened.
inline bool CharaSelectCardsReady() {
    for (uint32_t n = 0; Task* t = GetChildTask(gTaskSystem.workRoot, n); ++n) {
        if (std::string(GetTaskName(t)) != "PartCharaSelect") continue;
        Task* gallery = uiExtraChildOfKind(t, 0);
        return gallery != nullptr && !UiGalleryCharaIsOpening(gallery);
    }
    return false;
}

// The name entry's work while its window is open, else null.
inline NameEntryOskWork* NameEntryWork() {
    return nameEntryOskGetWork(DemoFindWindow("UiNameEntryOsk"));
}

// The name entry takes input: faded in, no question, no keyboard.
inline bool NameEntryReady() {
    const NameEntryOskWork* work = NameEntryWork();
    return work != nullptr && work->step == kNameStepInput && !(work->fadeValue > 0.0f) &&
           !KeyboardScreenIsOpen();
}

// A fade over a screen has ended with the screen in view (the fade's value 0).
inline bool FadedIn(const EaseCurve& fade, float value) {
    return uiExtraCurveDone(&fade) && !(value > 0.0f);
}

// The character cards have faded in: the screen, its fade and every card's alpha at
// their ends, the cards taking input.
inline bool GalleryCardsShown(Task* cards) {
    const GalleryCharaWork* work = UiGalleryCharaGetWork(cards);
    if (work == nullptr || UiGalleryCharaIsOpening(cards) || !FadedIn(work->fade, work->fadeValue) ||
        !uiExtraCurveDone(&work->screenAlpha))
        return false;
    for (uint32_t i = 0; i < work->count; ++i)
        if (!uiExtraCurveDone(&work->cards[i].alpha)) return false;
    return true;
}

// An extras room is drawn, has faded in and takes input (not while it plays what the
// player chose).
template <class Work>
bool RoomShown(const Work* work) {
    return work != nullptr && (work->state == kExtraRoomShow || work->state == kExtraRoomInput) &&
           (work->flags & kExtraRoomDrawn) != 0 && FadedIn(work->fade, work->fadeValue);
}

// The glossary's word view (a task, or a window over a scene) shows its word: loaded,
// its dimming and its panel at their ends.
inline bool DictDetailShown(const DictDetailWork* work) {
    return work != nullptr && work->state == kDictDetailShown && uiExtraCurveDone(&work->dim) &&
           uiExtraCurveDone(&work->panel);
}

// The menu's step that takes input (after its opening, before a child or its closing).
constexpr uint32_t kDemoMenuStepInput = 3;
// The backlog's phase that takes input.
constexpr uint32_t kDemoBacklogPhaseInput = 1;
// The status screen's step that shows its pictures and takes cancel.
constexpr uint32_t kDemoStatusStepShown = 2;

// The glossary's word list's state that takes input.
constexpr uint32_t kDemoGlossaryStateInput = 3;

// The record's pages take input while the record polls them (its states 5, 7, 9, 12
// and 15) with its panel and its black at their ends.
inline bool RecordPagePolled(uint32_t pollState) {
    Task* root = DemoFindWorkTask("UiRecord");
    const UiRecordWork* work = root != nullptr ? uiRecordGetWork(root) : nullptr;
    return work != nullptr && work->state == pollState && uiExtraCurveDone(&work->panelEase) &&
           FadedIn(work->overlayEase, work->overlayValue);
}

// The downloadable scenarios' step that takes input on their plates.
constexpr uint32_t kDemoDlcStepMenu = 11;

// The feeling page's step that takes input, its pictures placed.
constexpr uint32_t kDemoFeelingStepInput = 3;

// A screen that until-screen knows: its task's name and when it has opened.
struct DemoScreen {
    const char* name;
    bool (*shown)(Task* task);
};

inline constexpr DemoScreen kDemoScreens[] = {
    {"UiExtraTop",
     [](Task* t) {
         const ExtraTopWork* work = UiExtraTopGetWork(t);
         return work != nullptr && (work->flags & 1) != 0 && FadedIn(work->fade, work->fadeValue);
     }},
    {"UiGalleryChara", GalleryCardsShown},
    {"PartCharaSelect",
     [](Task* t) {
         Task* cards = uiExtraChildOfKind(t, 0);
         return cards != nullptr && GalleryCardsShown(cards);
     }},
    {"UiGalleryThumbnail",
     [](Task* t) {
         const GalleryThumbWork* work = UiGalleryThumbnailGetWork(t);
         return work != nullptr && !UiGalleryThumbnailIsOpening(t) && (work->flags & 1) != 0 &&
                FadedIn(work->fade, work->fadeValue);
     }},
    {"UiExtraGalleryView",
     [](Task* t) {
         const GalleryViewWork* work = UiExtraGalleryViewGetWork(t);
         return work != nullptr && !UiExtraGalleryViewIsOpening(t) &&
                FadedIn(work->fade, work->fadeValue);
     }},
    {"UiExtraMovie", [](Task* t) { return RoomShown(UiExtraMovieGetWork(t)); }},
    {"UiExtraMusic", [](Task* t) { return RoomShown(UiExtraMusicGetWork(t)); }},
    {"AdvUiMenu",
     [](Task* t) {
         const AdvUiMenuWork* work = advUiMenuGetWork(t);
         if (work == nullptr || work->step != kDemoMenuStepInput || work->panelDelay > 0.0f ||
             work->listDelay > 0.0f)
             return false;
         // Back from a page the menu takes input while its backdrop still fades.
         for (const AdvUiMenuCurve* curve : {&work->backdropAlpha, &work->dim, &work->panelOffset,
                                             &work->panelAlpha, &work->listAlpha, &work->fade})
             if (!uiExtraCurveDone(&curve->curve)) return false;
         for (uint32_t i = 0; i < work->count; ++i) {
             const AdvUiMenuEntry& entry = work->entries[i];
             for (const AdvUiMenuCurve* curve : {&entry.px, &entry.py, &entry.alpha, &entry.delay})
                 if (!uiExtraCurveDone(&curve->curve)) return false;
         }
         return true;
     }},
    {"AdvUiStatus",
     [](Task* t) {
         const AdvUiStatusWork* work = advUiStatusGetWork(t);
         return work != nullptr && work->step == kDemoStatusStepShown &&
                FadedIn(work->fade, work->fadeValue);
     }},
    {"AdvCstmUiLog",
     [](Task* t) {
         const AdvCstmUiLogWork* work = advCstmUiLogGetWork(t);
         if (work == nullptr || work->phase != kDemoBacklogPhaseInput) return false;
         for (uint32_t i = 0; i < work->count; ++i)
             if (!uiExtraCurveDone(&work->entries[i].x) || !uiExtraCurveDone(&work->entries[i].y))
                 return false;
         return true;
     }},
    {"UiRecordCharaTable",
     [](Task* t) { return !uiRecordCharaTableIsBusy(t) && RecordPagePolled(5); }},
    {"UiRecordTable", [](Task*) { return RecordPagePolled(7); }},
    {"UiRecordSynopsisTable", [](Task*) { return RecordPagePolled(9); }},
    {"UiRecordFeeling",
     [](Task* t) {
         const UiRecordFeelingWork* work = uiRecordFeelingGetWork(t);
         return work != nullptr && work->placed != 0 && work->step == kDemoFeelingStepInput &&
                (RecordPagePolled(12) || RecordPagePolled(15));
     }},
    {"AdvUiDictionaryTable",
     [](Task* t) {
         const DictTableWork* work = advUiDictTableGetWork(t);
         return work != nullptr && work->state == kDemoGlossaryStateInput && (work->flags & 1) != 0 &&
                uiExtraCurveDone(&work->easeA) && FadedIn(work->easeB, work->valueB);
     }},
    {"PartDlcScript",
     [](Task* t) {
         const DlcScriptWork* work = partDlcScriptGetWork(t);
         return work != nullptr && work->step == kDemoDlcStepMenu && FadedIn(work->fade, work->fadeValue);
     }},
    {"AdvUiDictionaryDetail", [](Task* t) { return DictDetailShown(advUiDictDetailGetWork(t)); }},
};

// The screen NAME has opened (false while it is missing or unknown).
inline bool DemoScreenShown(const std::string& name) {
    for (const DemoScreen& screen : kDemoScreens) {
        if (name != screen.name) continue;
        if (Task* task = DemoFindWorkTask(screen.name)) return screen.shown(task);
        // The glossary's word view over a scene is a window of that name.
        if (name == "AdvUiDictionaryDetail") {
            WindowRecord* window = DemoFindWindow(screen.name);
            return window != nullptr && !(window->style & kWndStyleAnimating) &&
                   DictDetailShown(static_cast<const DictDetailWork*>(wndGetWork(window)));
        }
        return false;
    }
    return false;
}

inline bool DemoScreenKnown(const std::string& name) {
    for (const DemoScreen& screen : kDemoScreens)
        if (name == screen.name) return true;
    return false;
}

// The scene's page is complete and waits for a click, nothing over it: a click now
// would turn the line. Its text is shown and typed to its end, no question (the quick
// save's or load's) stands over it, none of the scene's screens is busy, no fade of a
// black-out runs, and the curtain that hides a resumed save has gone.
inline bool SceneTakesInput() {
    const AdvProcState* state = advProcGetState();
    if (state == nullptr || state->phase != kAdvPhasePlay || state->lastResult != kAdvRunWaitClick ||
        (state->mode & (kAdvModeHidden | kAdvModeBacklog | kAdvModeMenu)) ||
        (state->params.restriction & kAdvRestrictAdvance) || advBlackoutIsBusy(false))
        return false;
    if (!advProcIsMessageShown() || !advProcIsTextComplete() || !advProcIsDialogClosed() ||
        DemoFindWindow("uiConfWnd") != nullptr || advProcInterfaceBusy())
        return false;
    const AdvBlackoutLayer* curtain = advBlackoutFindLayer(kAdvBlackoutSystemLayerId);
    return curtain == nullptr || curtain->state[0].phase == kAdvBlackoutOff;
}

constexpr int kSceneInputFrames = 3;

// The frame bound of a wait: its word, else the default.
inline int WaitBound(const std::vector<std::string>& words, size_t at) {
    return words.size() > at ? std::stoi(words[at]) : kDemoScriptDefaultMaxFrames;
}

// A word of a command that is a whole number: its place and range, and what it is.
struct TitleNumber {
    size_t at;
    int64_t low, high;
    const char* what;
};

// The check of a wait's words as the script is read: from `least` to `most` words,
// those of `numbers` whole numbers in their ranges, the word at `most - 1` (when given)
// the frame bound, and then what `more` checks.
inline DemoWordCheck WaitWords(const char* usage, size_t least, size_t most,
                               std::vector<TitleNumber> numbers = {}, DemoWordCheck more = {}) {
    return [=](const std::vector<std::string>& words, std::string* why) {
        if (words.size() < least || words.size() > most) {
            *why = std::string("usage: ") + usage;
            return false;
        }
        for (const TitleNumber& number : numbers)
            if (number.at < words.size() &&
                !DemoNumberWord(words[number.at], number.low, number.high, number.what, why))
                return false;
        if (words.size() == most &&
            !DemoNumberWord(words[most - 1], 1, kDemoScriptMaxFrames, "the frame bound", why))
            return false;
        return !more || more(words, why);
    };
}

// A word that is a fraction from 0 to 1.
inline bool FractionWord(const std::string& word, const char* what, std::string* why) {
    char* end = nullptr;
    const float value = word.empty() ? -1.0f : std::strtof(word.c_str(), &end);
    if (end == word.c_str() + word.size() && value >= 0.0f && value <= 1.0f) return true;
    *why = std::string(what) + " '" + word + "' is not a number from 0 to 1";
    return false;
}

// The frame character NAME's blink (or mouth) shows now, -1 without that character.
inline int CharaFaceFrame(const std::string& name, bool mouth) {
    const AdvCharaRecord* chara = advDataCharaFind(name.c_str());
    if (chara == nullptr) return -1;
    return mouth ? (chara->mouth.count > 0 ? chara->mouth.current : -1)
                 : (chara->blink.count > 0 ? chara->blink.current : -1);
}

inline DemoCommand UntilFaceFrame(bool mouth) {
    return [mouth](const std::vector<std::string>& words, int frame, std::string* message) {
        if (words.size() < 2) {
            *message = "a character's name and a frame are needed";
            return DemoStep::kFailed;
        }
        if (CharaFaceFrame(words[0], mouth) == std::stoi(words[1])) return DemoStep::kDone;
        if (frame < WaitBound(words, 2)) return DemoStep::kWaiting;
        *message = words[0] + " showed no " + (mouth ? "mouth" : "blink") + " frame " + words[1];
        return DemoStep::kFailed;
    };
}

inline void DefineTitleCommands(DemoScript* script) {
    DefineHeapCommands(script);
    script->Define("until-blink", -1, UntilFaceFrame(false));
    script->Define("until-mouth", -1, UntilFaceFrame(true));
    script->Define("tap-until-title-menu", -1,
                   [](const std::vector<std::string>& words, int frame, std::string* message) {
                       if (TitleMenuReady()) {
                           DemoPushKey(SDL_SCANCODE_RETURN, false);
                           DemoPushPadButton(SDL_CONTROLLER_BUTTON_A, false);
                           return DemoStep::kDone;
                       }
                       if (frame >= WaitBound(words, 0)) {
                           *message = "no title menu after " + std::to_string(frame) + " frames";
                           return DemoStep::kFailed;
                       }
                       // Held 4 frames of every 8, as the key command holds it; once the
                       // menu is on its way no press begins, since one would choose an entry.
                       const int32_t step = TitleStep();
                       if (frame % 8 == 0 && step < static_cast<int32_t>(kTitleStepShowMenu)) {
                           DemoPushPadButton(SDL_CONTROLLER_BUTTON_A, true);
                           DemoPushKey(SDL_SCANCODE_RETURN, true);
                       } else if (frame % 8 == 4) {
                           DemoPushKey(SDL_SCANCODE_RETURN, false);
                           DemoPushPadButton(SDL_CONTROLLER_BUTTON_A, false);
                       }
                       return DemoStep::kWaiting;
                   });
    script->DefineUntil("until-title-menu", TitleMenuReady, "no title menu");
    script->DefineUntil(
        "until-title-prompt",
        [] { return TitleStep() == static_cast<int32_t>(kTitleStepPressStart); }, "no title prompt");
    script->Define("until-logo-still", -1,
                   [](const std::vector<std::string>& words, int frame, std::string* message) {
                       const int32_t still = !words.empty() && words[0] == "B" ? 1 : 0;
                       if (partLogoStillFade(still) >= 1.0f) return DemoStep::kDone;
                       if (frame < WaitBound(words, 1)) return DemoStep::kWaiting;
                       *message = "the still not faded in";
                       return DemoStep::kFailed;
                   });
    script->Define("until-logo-movie", -1,
                   [](const std::vector<std::string>& words, int frame, std::string* message) {
                       const int n = words.empty() ? 1 : std::stoi(words[0]);
                       const uint32_t step = n == 1   ? kPartLogoAfterMovie1
                                             : n == 2 ? kPartLogoWaitStillB
                                                      : kPartLogoAfterMovie3;
                       if (partLogoStep() == static_cast<int32_t>(step)) return DemoStep::kDone;
                       if (frame < WaitBound(words, 1)) return DemoStep::kWaiting;
                       *message = "the logo movie did not start";
                       return DemoStep::kFailed;
                   });
    script->Define("until-movie-frame", -1,
                   [](const std::vector<std::string>& words, int frame, std::string* message) {
                       const uint32_t wanted = words.empty() ? 1 : std::stoul(words[0]);
                       const DShow* player = mmLowMovie_GetVideoPlayer();
                       const HBINK video = player != nullptr ? player->GetVideo() : nullptr;
                       if (video != nullptr && video->FrameNum >= wanted) return DemoStep::kDone;
                       if (frame < WaitBound(words, 1)) return DemoStep::kWaiting;
                       *message = "no movie showed frame " + std::to_string(wanted);
                       return DemoStep::kFailed;
                   });
    // until-picture-alpha PICTURE in|out ALPHA [max-frames]: until picture 0 or 1 fades
    // in (its incoming plane at ALPHA or more) or out (its erase at ALPHA or less).
    script->Define(
        "until-picture-alpha", -1,
        [](const std::vector<std::string>& words, int frame, std::string* message) {
            if (words.size() < 3) {
                *message = "a picture, in or out, and an alpha are needed";
                return DemoStep::kFailed;
            }
            const bool in = words[1] == "in";
            const float alpha = std::stof(words[2]);
            AdvPictureRecord* picture = advPictureGet(static_cast<uint32_t>(std::stoi(words[0])));
            if (picture != nullptr) {
                const uint32_t current = picture->currentPlane & 1;
                if (in && picture->state == kAdvPictureFadingIn &&
                    picture->planes[current ^ 1].fade.value >= alpha)
                    return DemoStep::kDone;
                if (!in && picture->state == kAdvPictureFadingOut &&
                    picture->planes[current].fade.value <= alpha)
                    return DemoStep::kDone;
            }
            if (frame < WaitBound(words, 3)) return DemoStep::kWaiting;
            *message = "picture " + words[0] + " did not fade " + words[1] + " to " + words[2];
            return DemoStep::kFailed;
        });
    script->Define("new-game", -1,
                   [](const std::vector<std::string>& words, int frame, std::string* message) {
                       static int phase = 0, at = 0;
                       static ConfYes yes;
                       if (frame == 0) {
                           phase = 0;
                           yes = ConfYes{};
                       }
                       switch (phase) {
                           case 0:  // the title's decide
                               if (frame == 0) DemoPushKey(SDL_SCANCODE_RETURN, true);
                               if (frame == 4) {
                                   DemoPushKey(SDL_SCANCODE_RETURN, false);
                                   phase = 1;
                               }
                               return DemoStep::kWaiting;
                           case 1:
                               if (CharaSelectCardsReady()) {
                                   phase = 2;
                                   at = frame;
                               } else if (NameEntryReady()) {
                                   phase = 10;
                                   at = frame;
                               } else if (frame >= WaitBound(words, 0)) {
                                   *message = "no character cards after " + std::to_string(frame) +
                                              " frames";
                                   return DemoStep::kFailed;
                               }
                               return DemoStep::kWaiting;
                           case 10: {  // the name entry: the way to confirm, then decide
                               // With no cursor, the first step along the buttons puts it
                               // on confirm: Left in layout J, Right in layout E.
                               const int n = frame - at;  // from 1
                               const NameEntryOskWork* work = NameEntryWork();
                               const SDL_Scancode along = work != nullptr && work->layoutE
                                                              ? SDL_SCANCODE_RIGHT
                                                              : SDL_SCANCODE_LEFT;
                               const SDL_Scancode key = n < 9 ? along : SDL_SCANCODE_RETURN;
                               if (n == 9 && (work == nullptr || work->cursor != 1)) {
                                   *message = "the name entry's cursor is not on confirm";
                                   return DemoStep::kFailed;
                               }
                               if (n == 1 || n == 9) DemoPushKey(key, true);
                               if (n == 5 || n == 13) DemoPushKey(key, false);
                               if (n == 13) {
                                   phase = 11;
                                   yes = ConfYes{};
                               }
                               return DemoStep::kWaiting;
                           }
                           case 11:  // its question, "yes"
                               yes.Frame();
                               if (yes.count > 0 && yes.window == nullptr && yes.releaseIn == 0) {
                                   phase = 1;
                                   yes = ConfYes{};
                               } else if (yes.count == 0 && frame - at > WaitBound(words, 0)) {
                                   *message = "no question on the name entry";
                                   return DemoStep::kFailed;
                               }
                               return DemoStep::kWaiting;
                           case 2:  // the card's decide, once the part polls the cards
                               if (frame - at == 2) DemoPushKey(SDL_SCANCODE_RETURN, true);
                               if (frame - at < 6) return DemoStep::kWaiting;
                               DemoPushKey(SDL_SCANCODE_RETURN, false);
                               phase = 3;
                               at = frame;
                               return DemoStep::kWaiting;
                           default:  // the card's question, "yes"
                               yes.Frame();
                               if (yes.count > 0 && yes.window == nullptr) return DemoStep::kDone;
                               if (yes.count == 0 && frame - at > WaitBound(words, 0)) {
                                   *message = "no question on the card";
                                   return DemoStep::kFailed;
                               }
                               return DemoStep::kWaiting;
                       }
                   });
    script->DefineUntil("until-name-entry", NameEntryReady, "the name entry took no input");
    script->Define("until-screen", -1,
                   [](const std::vector<std::string>& words, int frame, std::string* message) {
                       if (words.empty() || !DemoScreenKnown(words[0])) {
                           *message = "until-screen takes one of the screens it knows, not '" +
                                      (words.empty() ? std::string() : words[0]) + "'";
                           return DemoStep::kFailed;
                       }
                       // The screen's own loads are in; a picture it shows may come
                       // from loads of its parent's.
                       if (DemoScreenShown(words[0]) && !fsoIsAnyLoadPending()) return DemoStep::kDone;
                       if (frame < WaitBound(words, 1)) return DemoStep::kWaiting;
                       *message = "the screen " + words[0] + " not shown after " +
                                  std::to_string(frame) + " frames";
                       return DemoStep::kFailed;
                   });
    // The proc's record keeps the runner's last result while a load starts the scene
    // again, until the runner's first frame: the state counts once it has held for
    // kSceneInputFrames frames in a row.
    script->Define("until-scene-input", -1,
                   [](const std::vector<std::string>& words, int frame, std::string* message) {
                       static int held = 0;
                       if (frame == 0) held = 0;
                       held = SceneTakesInput() ? held + 1 : 0;
                       if (held >= kSceneInputFrames) return DemoStep::kDone;
                       if (frame < WaitBound(words, 0)) return DemoStep::kWaiting;
                       *message = "the scene took no input after " + std::to_string(frame) + " frames";
                       return DemoStep::kFailed;
                   });
    script->Define("until-keyboard", -1,
                   [](const std::vector<std::string>& words, int frame, std::string* message) {
                       const bool open = !words.empty() && words[0] == "open";
                       if (KeyboardScreenIsOpen() == open) return DemoStep::kDone;
                       if (frame < WaitBound(words, 1)) return DemoStep::kWaiting;
                       *message = std::string("the keyboard did not ") + (open ? "open" : "close");
                       return DemoStep::kFailed;
                   });
    script->Define("name-entry-name", 1,
                   [](const std::vector<std::string>& words, int, std::string* message) {
                       const NameEntryOskWork* work = NameEntryWork();
                       if (work != nullptr && words[0] == work->name) return DemoStep::kDone;
                       *message = "the name entry shows '" +
                                  std::string(work != nullptr ? work->name : "(no name entry)") +
                                  "', not '" + words[0] + "'";
                       return DemoStep::kFailed;
                   });
    script->Define("player-name", 1,
                   [](const std::vector<std::string>& words, int, std::string* message) {
                       const char* name = getAdvExSystemMyName(1);
                       if (name != nullptr && words[0] == name) return DemoStep::kDone;
                       *message = "player name 1 is '" + std::string(name != nullptr ? name : "") +
                                  "', not '" + words[0] + "'";
                       return DemoStep::kFailed;
                   });
    script->Define("title-cursor", 1,
                   [](const std::vector<std::string>& words, int, std::string* message) {
                       PartTitleView view{};
                       const int wanted = std::stoi(words[0]);
                       if (partTitleView(&view) && view.cursor == wanted) return DemoStep::kDone;
                       *message = "the title's cursor is not on entry " + words[0];
                       return DemoStep::kFailed;
                   });

    // The words of the commands above, checked as the script is read.
    script->CheckWords("until-blink", WaitWords("until-blink NAME N [max-frames]", 2, 3,
                                                {{1, 0, 255, "the frame"}}));
    script->CheckWords("until-mouth", WaitWords("until-mouth NAME N [max-frames]", 2, 3,
                                                {{1, 0, 255, "the frame"}}));
    script->CheckWords("tap-until-title-menu",
                       WaitWords("tap-until-title-menu [max-frames]", 0, 1));
    script->CheckWords("until-logo-still", WaitWords("until-logo-still A|B [max-frames]", 0, 2));
    script->CheckWords("until-logo-movie", WaitWords("until-logo-movie N [max-frames]", 0, 2,
                                                     {{0, 1, 3, "the movie"}}));
    script->CheckWords("until-movie-frame", WaitWords("until-movie-frame N [max-frames]", 0, 2,
                                                      {{0, 1, kDemoScriptMaxFrames, "the frame"}}));
    script->CheckWords(
        "until-picture-alpha",
        WaitWords("until-picture-alpha P in|out A [max-frames]", 3, 4, {{0, 0, 1, "the picture"}},
                  [](const std::vector<std::string>& words, std::string* why) {
                      return FractionWord(words[2], "the alpha", why);
                  }));
    script->CheckWords("new-game", WaitWords("new-game [max-frames]", 0, 1));
    script->CheckWords(
        "until-screen",
        WaitWords("until-screen NAME [max-frames]", 1, 2, {},
                  [](const std::vector<std::string>& words, std::string* why) {
                      if (DemoScreenKnown(words[0])) return true;
                      *why = "until-screen takes one of the screens it knows, not '" + words[0] +
                             "'";
                      return false;
                  }));
    script->CheckWords("until-scene-input", WaitWords("until-scene-input [max-frames]", 0, 1));
    script->CheckWords("until-keyboard",
                       WaitWords("until-keyboard open|closed [max-frames]", 0, 2));
    script->CheckWords("title-cursor", [](const std::vector<std::string>& words, std::string* why) {
        return DemoNumberWord(words[0], 0, 255, "the entry", why);
    });
}

// The opening of a play script that starts the game (answering a first start's
// questions), opens the options from the title's menu (the entry right of new game)
// and waits for the category menu.
inline constexpr char kScriptOpenOptions[] = R"(clock 16
boot
tap-until-title-menu
wait 10
key Right
wait 5
title-cursor 5
key Return
until-window uiOptionTop 300
)";

}  // namespace velmora::test
