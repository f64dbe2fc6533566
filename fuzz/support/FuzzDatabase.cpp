/*
 * Turns fuzz input into database tables and installs them in the shared database core.
 * FuzzDatabaseParseTables cuts raw bytes into one image per table, and FuzzDatabaseInstall opens a
 * heap copy of each and fills the core's slot from its footer. Seeds run the other way:
 * FuzzDatabaseGameTables builds images from text descriptions, and FuzzDatabaseJoinTables packs
 * them into the chunk form the parser reads. FuzzDatabaseStart has to succeed before an install,
 * which otherwise finds no core and does nothing.
 */
#include "FuzzDatabase.h"

#include <cstdlib>
#include <cstring>

#include "SystemLayer/highend/loader/GbnTable.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "gbn/GbnWriter.h"

bool FuzzDatabaseStart() {
    // The static runs the set-up on the first call only, and a failure is remembered too: later
    // calls return the same false without trying again.
    static const bool made = [] {
        if (MemoryAreas::Initialize() < 0) return false;
        // Without a file service no table loads: every slot stays empty for Install.
        return dbCoreCreate() && dbCoreGetWork() != nullptr;
    }();
    return made;
}

// Frees with std::free because Install allocates with std::malloc. Resetting each slot drops the
// freed pointer, so a second Clear, or the one at the head of the next Install, frees null and
// does no harm.
void FuzzDatabaseClear() {
    memDataBaseCore* core = dbCoreGetWork();
    if (core == nullptr) return;
    for (DbTableSlot& slot : core->tables) {
        std::free(slot.buffer);
        slot = DbTableSlot{};
    }
}

void FuzzDatabaseInstall(const FuzzTableImages& images) {
    FuzzDatabaseClear();
    memDataBaseCore* core = dbCoreGetWork();
    if (core == nullptr) return;
    for (uint32_t table = 0; table < kDbTableCount && table < images.size(); ++table) {
        const std::vector<uint8_t>& image = images[table];
        // Skipping leaves the slot as Clear reset it, which is how a table comes to be absent.
        if (image.empty()) continue;
        void* buffer = std::malloc(image.size());
        if (buffer == nullptr) continue;
        std::memcpy(buffer, image.data(), image.size());
        GbnFooter footer = {};
        // The copy is opened, not the caller's image, since the slot outlives the images vector. A
        // refused copy is freed here because no slot owns it yet.
        if (GbnOpen(buffer, image.size(), &footer) != kGbnOk) {
            std::free(buffer);
            continue;
        }
        DbTableSlot& slot = core->tables[table];
        // From here the slot owns the buffer, until FuzzDatabaseClear.
        slot.buffer = buffer;
        slot.size = image.size();
        slot.recordCount = GbnGetRecordCount(&footer);
        slot.firstRecord = footer.firstRecord;
        slot.recordSize = footer.recordSize;
        slot.volume = kDbSystemVolume;
        slot.opened = 1;
    }
}

FuzzTableImages FuzzDatabaseParseTables(const uint8_t* data, size_t size) {
    FuzzTableImages images(kDbTableCount);
    size_t at = 0;
    // A chunk needs its three header bytes; one or two bytes left at the end are ignored.
    while (at + 3 <= size) {
        const uint32_t table = data[at] % kDbTableCount;
        // Low byte first: 0x2C 0x01 gives 0x012C, 300 bytes.
        const size_t length = data[at + 1] | size_t{data[at + 2]} << 8;
        at += 3;
        // The loop condition keeps at within size, so the subtraction cannot wrap. With a length
        // of 300 and 120 bytes left, take is 120 and the loop then ends.
        const size_t take = length < size - at ? length : size - at;
        images[table].assign(data + at, data + at + take);
        at += take;
    }
    return images;
}

std::vector<uint8_t> FuzzDatabaseJoinTables(const FuzzTableImages& images) {
    std::vector<uint8_t> joined;
    for (size_t table = 0; table < images.size(); ++table) {
        const std::vector<uint8_t>& image = images[table];
        // An image over 65535 bytes would not fit the two length bytes and would throw off every
        // chunk after it, so it is left out whole.
        if (image.empty() || image.size() > 0xFFFF) continue;
        joined.push_back(static_cast<uint8_t>(table));
        joined.push_back(static_cast<uint8_t>(image.size()));
        joined.push_back(static_cast<uint8_t>(image.size() >> 8));
        joined.insert(joined.end(), image.begin(), image.end());
    }
    return joined;
}

namespace {

// The table number indexes the image list directly, so it must stay below kDbTableCount.
struct Description {
    uint32_t table;
    const char* text;
};

// Each row lists its values in the order of the field lines, and a field line gives type and byte
// offset. In kDbDlcScript the first field sits at offset 4, so "row 0 30" puts 0 at offset 4 and
// 30 at offset 8.
const Description kGameTables[] = {
    {kDbEntryScript,
     "record 12\nfield u32 0\nfield text 4\nfield text 8\n"
     "row 1 \"/system/startup.cl3\" \"main\"\nrow 2 \"/script/extra.scs\" -\n"},
    {kDbEntryEffect, "record 8\nfield u32 0\nfield u32 4\nrow 4 40\nrow 9 90\n"},
    {kDbEntryMovie,
     "record 8\nfield text 0\nfield text 4\n"
     "row \"op\" \"/op.usm\"\nrow \"bare\" -\nrow \"\" \"/empty.usm\"\n"},
    {kDbOptionVoice,
     "record 12\nfield u16 0\nfield text 4\nfield u32 8\n"
     "row 1 \"Aoi\" 10001\nrow 2 \"Ren\" 20001\nrow 3 - 30001\n"},
    {kDbReferFlag,
     "record 8\nfield u16 0\nfield text 4\nrow 1 \"flag_title\"\nrow 2 \"play_chara\"\nrow 3 -\n"},
    {kDbDictionary,
     "record 20\nfield u16 0\nfield u8 2\nfield u16 6\nfield text 8\nfield text 12\n"
     "field text 16\n"
     "row 5 1 3 \"Lantern\" - \"A light.\"\nrow 6 2 0 \"Bell\" \"bell\" -\n"
     "row 7 1 0 \"Gate\" - -\n"},
    {kDbLibPicture,
     "record 32\nfield u8 0\nfield u8 1\nfield u8 2\nfield text 4\nfield u16 16\n"
     "field u16 18\nfield u16 20\nfield text 24\n"
     "row 1 0 0 \"ev100000\" 640 360 10 \"replay_a\"\nrow 1 0 1 \"ev100001\" 0 0 0 -\n"
     "row 2 1 3 \"\" 0 0 0 -\nrow 100 0 0 \"ev_extra\" 0 0 0 -\n"
     "row 3 0 0 \"ev213300\" 0 0 0 -\n"},
    {kDbLibMovie,
     "record 8\nfield u16 0\nfield u8 2\nfield text 4\n"
     "row 0 2 \"op\"\nrow 1 1 \"trailer\"\nrow 4 2 \"ed\"\n"},
    {kDbLibMusic,
     "record 12\nfield u16 0\nfield u16 2\nfield text 4\nfield text 8\n"
     "row 1 1 \"\" \"Ashen\"\nrow 2 2 \"music_two\" \"Rain\"\nrow 3 3 - \"Bells\"\n"},
    {kDbLibMusicTitlePic,
     "record 12\nfield u32 0\nfield u32 4\nfield u16 8\nfield u16 10\nrow 2 1 120 48\n"},
    {kDbAdvCharaBlink,
     "record 44\nfield text 0\nfield u16 4\nfield u16 6\nfield u16 8\nfield u16 10\n"
     "field u16 12\nfield u16 32\nfield u16 34\nfield u16 36\nfield u16 38\nfield u16 40\n"
     "row \"face_a\" 11 12 30 20 4 70 80 90 1000 4000\n"},
    {kDbAdvCharaMouth,
     "record 24\nfield text 0\nfield u16 8\nfield u16 10\nfield u16 16\nfield u16 18\n"
     "row \"face_a\" 40 16 0xFFFF 7\n"},
    {kDbAdvLipsync,
     "record 16\nfield text 0\nfield u16 4\nfield u32 8\nfield u32 12\n"
     "row \"Aoi\" 0 10005 10009\nrow \"Ren\" 2 0 0\n"},
    {kDbExFeeling,
     "record 40\nfield u16 0\nfield text 4\nfield text 8\nfield text 12\nfield text 16\n"
     "field u16 20\nfield u16 22\nfield u16 24\nfield u16 26\nfield u16 28\nfield u16 30\n"
     "field u16 32\nfield u16 34\nfield u16 36\nfield u16 38\n"
     "row 11 \"Aoi\" \"gauge_a\" \"trust_a\" - 0 10 20 30 40 50 0 0 0 0\n"
     "row 3 \"Ren\" \"gauge_r\" \"trust_r\" \"show_r\" 5 6 7 8 9 60000 1 2 4 8\n"},
    {kDbExRecord,
     "record 36\nfield u32 0\nfield u16 4\nfield text 8\nfield u32 12\nfield u16 16\n"
     "field text 20\nfield u16 24\nfield text 28\nfield text 32\n"
     "row 100 1 \"One\" 7 1 \"open_100\" 10 \"lbl_a\" \"Syn a\"\n"
     "row 200 1 \"Two\" 8 2 - 11 - -\nrow 101 2 \"Three\" 9 1 \"open_101\" 12 \"lbl_c\" -\n"},
    {kDbExChapter, "record 8\nfield u16 0\nfield text 4\nrow 1 \"Spring\"\nrow 2 -\n"},
    {kDbStartScript,
     "record 12\nfield u32 0\nfield u32 4\nfield text 8\n"
     "row 0 10 \"start_aoi\"\nrow 1 10 \"start_ren\"\n"},
    {kDbRecordCharaInfo, "record 8\nfield u32 0\nfield u8 4\nrow 0 5\nrow 1 2\n"},
    {kDbDlcScript,
     "record 16\nfield u32 4\nfield u32 8\nfield text 12\n"
     "row 0 30 \"dlc_start\"\nrow 1 0 \"ev100000\"\n"},
};

}  // namespace

FuzzTableImages FuzzDatabaseGameTables(bool bigEndian) {
    FuzzTableImages images(kDbTableCount);
    for (const Description& description : kGameTables) {
        gbn::Table table;
        // The descriptions are constants of this file, so a failure is a mistake in them and stops
        // the program rather than yielding a seed with a table short.
        if (!gbn::ParseDescription(description.text, &table, nullptr)) std::abort();
        // Set between parsing and building, so one description serves both byte orders.
        table.bigEndian = bigEndian;
        if (!gbn::BuildTable(table, &images[description.table], nullptr)) std::abort();
    }
    return images;
}
