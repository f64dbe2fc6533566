// The process: entry point, single-instance guard, start-up sequence, frame loop and
// shutdown, and the crash path (the counters of active and paused time that the loop
// keeps are the frame limiter's, DeviceLayer/TimeFPS.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AppFramework.h"
#include "platform/win32/Win32Process.h"

// Installs the maker of the game's application object and the object's size; AppMain
// allocates and builds the object after a successful start-up. Without a maker AppMain
// ends after start-up.
void AppSetFrameworkMaker(size_t size, AppFrameworkMaker maker);

// The entry point. Without a debugger attached, fatal signals write a crash note
// through the storefront and end the process with status 255, and anything thrown out
// of AppMain answers -1. SIGINT and SIGTERM request a quit in either case.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
// Guard, start-up, framework, loop, shutdown; 0, or the code of AppRequestExit, or 1
// when a fatal start-up step failed (its message is on standard error).
int AppMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
// The start-up sequence; false at the first fatal step that fails, after writing
// "velmoramiro: cannot start: <what failed>" to standard error.
bool AppStartup(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

// Installs the application's services into the game (Game/AppServices.h): the save
// layer's tasks and the request to end the run. AppStartup calls it first.
void AppRegisterServices();

// Test hook: called once a frame after the frame has been drawn into the window's
// back buffer and before it is presented (null removes it). Suites that check what
// the player sees read the frame there.
using AppFrameEndHook = void (*)();
void AppSetFrameEndHook(AppFrameEndHook hook);

// Benchmark hook: called in each drawn pass before the framework's frame begins
// (kBegin) and once the task walk, the system callbacks and the orders' update have
// recorded the frame, before its replay (kRecorded); the frame-end hook follows the
// replay and the frame end. Null removes it.
enum class AppFrameMark { kBegin, kRecorded };
using AppFrameMarkHook = void (*)(AppFrameMark mark);
void AppSetFrameMarkHook(AppFrameMarkHook hook);

// Hands the fault to the storefront's crash note. Async-signal-safe.
void CrashDumpTranslator(uint32_t code, void* pointers);

// The sample code of the main render targets: the VELMORA_MSAA setting when it is
// given ("0": none, anything else: 2, four samples), otherwise 0 on a software
// rasteriser (the renderer text names llvmpipe, softpipe or swrast), else 2.
uint32_t MainTargetSampleCode(const char* setting, const char* renderer);

// Reads the log switches and creates the process-wide locks; only the first call acts.
void LogInitialize();

// The single-instance mutex, held from the guard to the end of the process (or of
// AppMain's shutdown). Null before the guard and after shutdown.
extern HANDLE gAppInstanceMutex;
