// Writer of the novel engine's two save images, for tests and for the advsave tool:
// a fresh game image or system image with given counts, field edits (header words,
// configuration bytes, variables, read-text entries, the snapshot's script position
// and page) and a text dump. Edits find their areas through the image's own header,
// read with bounds, so they also work on damaged images and never write outside one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using AdvSaveBytes = std::vector<uint8_t>;

// The counts of the game image (this game's values by default).
struct AdvGameImageCounts {
    uint32_t extraSize = 1536;
    uint32_t gameSwitches = 256;
    uint32_t gameParams = 400;
    uint32_t systemSwitches = 64;
    uint32_t systemParams = 1024;
};

struct AdvSystemImageCounts {
    uint32_t extraSize = 71952;
    uint32_t tailSize = 1024;
    uint32_t systemSwitches = 64;
    uint32_t systemParams = 1024;
    uint32_t readEntries = 10000;
};

enum class AdvSaveKind { Unknown, Game, System };

AdvSaveBytes AdvSaveWriteGame(const AdvGameImageCounts& counts = {});
AdvSaveBytes AdvSaveWriteSystem(const AdvSystemImageCounts& counts = {});

// Which image the header describes.
AdvSaveKind AdvSaveKindOf(const AdvSaveBytes& image);

// Each edit answers false (changing nothing) when its field lies outside the image or
// the image is of the other kind.
bool AdvSaveSetHeaderWord(AdvSaveBytes& image, uint32_t offset, uint32_t value);
bool AdvSaveSetConfigByte(AdvSaveBytes& image, uint32_t offset, uint8_t value);
// Kinds 0 and 1 live in the system image, 2 and 3 in the game image's state area.
bool AdvSaveSetVariable(AdvSaveBytes& image, uint32_t kind, uint32_t index, int32_t value);
bool AdvSaveSetReadEntry(AdvSaveBytes& image, uint32_t entry, uint32_t scriptId,
                         const std::string& label, uint8_t keyByte, uint16_t page,
                         uint16_t choices);
bool AdvSaveSetPosition(AdvSaveBytes& image, uint32_t scriptId, const std::string& label);
bool AdvSaveSetPage(AdvSaveBytes& image, uint16_t page);

// The header words, then per kind the configuration, the variables that are not 0 and
// the read-text entries in use, or the snapshot's script position and page.
std::string AdvSaveDump(const AdvSaveBytes& image);
