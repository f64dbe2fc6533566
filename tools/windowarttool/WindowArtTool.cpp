// windowarttool: writes the demo's window pictures as PNG files for tidtool.
//   windowarttool layout <out.png>   the common layout sheet with the skins' frame
//   windowarttool icons <out.png>    the icon sheet, each cell numbered with the lowest
//                                    icon id that the system styles put on it
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/window/WindowLook.h"
#include "common/PngFile.h"
#include "windowart/WindowArt.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: windowarttool <layout|icons> <out.png>\n");
    return 2;
}

// The lowest icon id of each 32 x 32 cell of the sheet, read from the icon table that
// the window system's styles install on a sheet of the icon texture's size.
std::vector<uint32_t> CellIds() {
    static std::vector<uint8_t> work(wndWorkSize(nullptr));
    WindowSystemInit init{};
    init.work = work.data();
    init.size = static_cast<uint32_t>(work.size());
    init.screenWidth = 1920.0f;
    init.screenHeight = 1080.0f;
    std::vector<uint32_t> ids(16 * 16, 0);
    if (!wndInit(&init)) return ids;
    static GptTexture sheet{};
    sheet.descriptor.width = sheet.descriptor.height = windowart::kIconSheetSize;
    wndWork()->resources.textures[1] = &sheet;
    wndSetupSystemStyles();
    for (uint32_t id = kWndIconIdMax; id >= 1; --id) {
        const WindowIcon* icon = wndIconOf(id);
        if (icon->texture == nullptr) continue;
        const auto column = static_cast<uint32_t>(icon->rect.left * 16.0f + 0.5f);
        const auto row = static_cast<uint32_t>(icon->rect.top * 16.0f + 0.5f);
        if (column < 16 && row < 16) ids[row * 16 + column] = id;
    }
    return ids;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    windowart::Picture picture;
    if (std::strcmp(argv[1], "layout") == 0) picture = windowart::CommonLayout();
    else if (std::strcmp(argv[1], "icons") == 0) picture = windowart::IconSheet(CellIds());
    else return Usage();
    if (!WritePngFile(argv[2], picture.width, picture.height, picture.rgba)) {
        std::fprintf(stderr, "windowarttool: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
