// demoplay: plays a play script on the demo game, as the demo checks do.
//   demoplay <script>
// The game runs on the demo's working folder with a fresh cloud folder whose settings
// ask for a 1920x1080 window; shots go into the build's tests/checks/ folder. The
// status is the game's: 0 when the script ran to its end or quit, 3 when a probe
// failed or a wait ran out (the message names the line); 2 when the script is refused
// before the game starts.
#include <cstdio>
#include <string>

#include "support/DemoGame.h"
#include "support/DemoScript.h"
#include "support/DemoTitle.h"

#if !defined(VELMORA_DEMO_FOLDER) || !defined(VELMORA_CHECKS_FOLDER)
#error \
    "VELMORA_DEMO_FOLDER and VELMORA_CHECKS_FOLDER name the demo's working folder and the shots' folder"
#endif

#ifdef VELMORA_CHILD_LEAK_CHECK
// What the game leaves at exit is the business of its modules' suites.
extern "C" int __lsan_is_turned_off() {
    return 1;
}
#endif

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demoplay <script>\n");
        return 2;
    }
    const std::string path = argv[1];
    velmora::test::DemoScript script(path);
    velmora::test::DefineTitleCommands(&script);
    std::string error;
    if (!script.Load(path, &error)) {
        std::fprintf(stderr, "demoplay: %s\n", error.c_str());
        return 2;
    }
    script.SetShotFolder(VELMORA_CHECKS_FOLDER);
    int status = 0;
    {
        testpack::TempFolder sandbox;
        velmora::test::DemoScriptInstall(&script);
        status = velmora::test::RunDemoGame(VELMORA_DEMO_FOLDER, sandbox,
                                            velmora::test::DemoScriptFrameEnd);
        velmora::test::DemoScriptInstall(nullptr);
    }
    if (status == -1) {
        std::fprintf(stderr, "demoplay: no demo folder at %s (build the demo target)\n",
                     VELMORA_DEMO_FOLDER);
        return 2;
    }
    for (const std::string& shot : script.Shots())
        std::printf("demoplay: shot %s\n", shot.c_str());
    if (!script.Finished()) {
        std::fprintf(stderr, "demoplay: %s: the game ended before the script did (status %d)\n",
                     path.c_str(), status);
        return status != 0 ? status : velmora::test::kDemoScriptFailStatus;
    }
    if (status == 0) std::printf("demoplay: %s: passed\n", path.c_str());
    return status;
}
