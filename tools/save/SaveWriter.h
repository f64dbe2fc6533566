// Writes save slots (the ".sav" data file and its 884-byte ".savslot" file) from
// the format alone, for savetool and for the tests' fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SaveSlotSpec {
    std::string prefix = "SaveData";
    int32_t slot = 0;
    int32_t language = 4;  // picks the folder: 0 JP, 1 NA, 4 CN, else none
    std::string recordPrefix = "TEST";
    std::string title;
    std::string detail;
    std::string third;
    // Local save time.
    uint16_t year = 2026, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    uint32_t milliseconds = 0;
    // 1: the record digest covers the record and the tag; 0: the first 40 bytes.
    int version = 1;
};

// "SaveData/CN/SaveData_0003.sav" and the same followed by "slot".
std::string SaveDataFileName(const SaveSlotSpec& spec);
std::string SaveSlotFileName(const SaveSlotSpec& spec);

// The slot file of the described slot for the data file's bytes. Texts longer than their
// fields are cut one byte short of the field.
std::vector<uint8_t> BuildSaveSlotFile(const SaveSlotSpec& spec, const std::vector<uint8_t>& data);

// Writes both files below the cloud folder the way the game saves them (side names,
// flushed temporaries, renames), creating the language folder; false with a message
// in *error when a file cannot be written, the old slot left whole.
bool WriteSaveSlot(const std::string& cloudFolder, const SaveSlotSpec& spec,
                   const std::vector<uint8_t>& data, std::string* error);
