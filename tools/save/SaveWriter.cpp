#include "save/SaveWriter.h"

#include <cstdio>
#include <filesystem>

#include "ApplicationLayer/Win32/SaveDataUtility.h"
#include "DeviceLayer/Md5.h"
#include "common/ByteWriter.h"
#include "common/ToolFiles.h"

namespace {

// A text in a field of size bytes that always keeps its terminating zero.
void Text(ByteWriter& out, const std::string& text, size_t size) {
    out.fixedString(text.substr(0, size - 1), size);
}

// The 844-byte record.
std::vector<uint8_t> Record(const SaveSlotSpec& spec) {
    ByteWriter out;
    out.u32(0);
    Text(out, spec.recordPrefix + std::to_string(spec.slot), 64);
    Text(out, spec.title, 128);
    Text(out, spec.detail, 512);
    Text(out, spec.third, 64);
    out.fill(8);
    out.u16(spec.year)
        .u16(spec.month)
        .u16(spec.day)
        .u16(spec.hour)
        .u16(spec.minute)
        .u16(spec.second);
    out.u32(spec.milliseconds * 1000);
    out.fill(48);
    return out.take();
}

}  // namespace

std::string SaveDataFileName(const SaveSlotSpec& spec) {
    char number[16];
    std::snprintf(number, sizeof number, "_%04d.sav", static_cast<int>(spec.slot));
    return std::string(SaveFolderForLanguage(spec.language)) + spec.prefix + number;
}

std::string SaveSlotFileName(const SaveSlotSpec& spec) {
    return SaveDataFileName(spec) + "slot";
}

std::vector<uint8_t> BuildSaveSlotFile(const SaveSlotSpec& spec, const std::vector<uint8_t>& data) {
    static constexpr uint8_t kTag[8] = {'V', 'M', 'S', 'L', 'O', 'T', '0', '1'};
    const std::vector<uint8_t> record = Record(spec);
    uint8_t recordDigest[kMd5DigestSize];
    if (spec.version == 0) {
        Md5Digest(record.data(), 40, recordDigest);
    } else {
        std::vector<uint8_t> tagged = record;
        tagged.insert(tagged.end(), kTag, kTag + sizeof kTag);
        Md5Digest(tagged.data(), tagged.size(), recordDigest);
    }
    uint8_t dataDigest[kMd5DigestSize];
    Md5Digest(data.data(), data.size(), dataDigest);

    char version[8];
    std::snprintf(version, sizeof version, "%04d", spec.version % 10000);
    ByteWriter out;
    out.raw("SAVE", 4).raw(version, 4);
    out.raw(recordDigest, sizeof recordDigest).raw(dataDigest, sizeof dataDigest);
    out.raw(record);
    return out.take();
}

bool WriteSaveSlot(const std::string& cloudFolder, const SaveSlotSpec& spec,
                   const std::vector<uint8_t>& data, std::string* error) {
    const std::filesystem::path root(cloudFolder);
    std::error_code failed;
    std::filesystem::create_directories((root / SaveDataFileName(spec)).parent_path(), failed);
    if (failed) {
        *error = "cannot create the folder of " + SaveDataFileName(spec);
        return false;
    }
    // As the game saves: the whole new pair under side names first, then the slot
    // file and the data file over the old pair, each through a flushed temporary
    // renamed into place. A stop at any moment leaves the old pair or the whole new
    // one, which the game's next load commits from the side pair.
    const std::string slotFile = (root / SaveSlotFileName(spec)).string();
    const std::string dataFile = (root / SaveDataFileName(spec)).string();
    const std::vector<uint8_t> header = BuildSaveSlotFile(spec, data);
    return WriteFileReplacing(slotFile + ".new", header, error) &&
           WriteFileReplacing(dataFile + ".new", data, error) &&
           WriteFileReplacing(slotFile, header, error) &&
           WriteFileReplacing(dataFile, data, error) &&
           RemoveFileChecked(slotFile + ".new", error) && RemoveFileChecked(dataFile + ".new", error);
}
