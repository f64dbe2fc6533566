/*
 * Exercises the sound layer that maps cue sheets and cue ids to cues in the game's sound banks.
 * Each test body runs through RunWithData and returns a string of failures. The usual path is to
 * initialize, load a cue sheet from its image, create a player, select a cue by id and start it. A
 * loaded sheet carries an index that is -1 when its image is not a listed one, and such a sheet
 * can select nothing. Players keep a pointer to the sheet they selected from, so releasing a sheet
 * has to reach them.
 */
#include "DeviceLayer/AtomEx.h"

#include <gtest/gtest.h>

#include "DeviceLayer/SoundTestSupport.h"

namespace {

using testsound::RunWithData;

// Rewrites data/SYSTEM with the given table files.
void WriteTables(const std::vector<pack::Source>& files) {
    testpack::WritePack("data/SYSTEM", files);
}

TEST(AtomExTest, TablesRoundCountsDownAndAMissingTableIsEmpty) {
    RunWithData({}, [] {
        std::string failures;
        std::vector<uint8_t> name(64, 'x');  // no terminator: the name is the whole entry
        // The list sizes pin the record length to 18 bytes: 36 and 37 bytes both hold two whole
        // records and 17 holds none. The three bytes of the index file likewise yield one entry,
        // and a list that is left out counts as empty.
        const struct {
            size_t listBytes, names;
            bool withList;
            size_t records;
        } cases[] = {{36, 1, true, 2}, {37, 1, true, 2}, {17, 1, true, 0}, {0, 1, false, 0}};
        for (const auto& c : cases) {
            std::vector<pack::Source> files = {{"SeHashIndex.dat", {1, 0, 2}}, {"WavNameList.dat", name}};
            if (c.withList) files.push_back({"SeHashList.dat", testpack::Noise(c.listBytes)});
            WriteTables(files);
            MD_tbxAtomEx_LoadTables();
            // The tables are loaded again for each case without a reset between them, so the
            // counts also show that a load replaces the old records and does not append to them.
            CHILD_CHECK(AtomExTables().hashList.size() == c.records);
            CHILD_CHECK(AtomExTables().hashIndex.size() == 1);
            CHILD_CHECK(AtomExTables().names.size() == 1 && AtomExTables().names[0].size() == 64);
        }
        // The previous case left one name loaded. Finding none afterwards shows that a load
        // without an archive clears the tables too.
        std::filesystem::remove_all("data");  // no archive at all
        MD_tbxAtomEx_LoadTables();
        CHILD_CHECK(AtomExTables().hashList.empty() && AtomExTables().names.empty());
        return failures;
    });
}

TEST(AtomExTest, CueSheetsAreKnownByTheDigestOfTheirWholeImage) {
    RunWithData({}, [] {
        std::string failures;
        MD_tbxAtomEx_Initialize();
        const std::vector<uint8_t> listed = testsound::ListedCueSheet();
        std::vector<uint8_t> changed = listed;
        // One flipped bit is enough to make the image unknown. The load still returns a handle,
        // which has to be released like the other.
        changed[5] ^= 1;
        AtomExAcbHandle* known = MD_tbxAtomExAcb_LoadAcbData(listed.data(), listed.size(), nullptr,
                                                             "x_streamfiles.awb", nullptr, 1);
        AtomExAcbHandle* unknown = MD_tbxAtomExAcb_LoadAcbData(changed.data(), changed.size(),
                                                               nullptr, nullptr, nullptr, 1);
        CHILD_CHECK(known->index == 0);
        CHILD_CHECK(unknown->index == -1);
        MD_tbxAtomExAcb_Release(known);
        MD_tbxAtomExAcb_Release(unknown);
        return failures;
    });
}

TEST(AtomExTest, CueIdsSelectThroughTheNameListOrAsSystemSounds) {
    RunWithData({}, [] {
        std::string failures;
        MD_tbxAtomEx_Initialize();
        CHILD_CHECK(testsound::WarmUp(XactCoreInstance()));
        const std::vector<uint8_t> listed = testsound::ListedCueSheet();
        const std::vector<uint8_t> other = testsound::UnlistedCueSheet();
        AtomExAcbHandle* known = MD_tbxAtomExAcb_LoadAcbData(listed.data(), listed.size(), nullptr,
                                                             nullptr, nullptr, 1);
        AtomExAcbHandle* unknown = MD_tbxAtomExAcb_LoadAcbData(other.data(), other.size(), nullptr,
                                                               nullptr, nullptr, 1);
        AtomExPlayerRecord* player = MD_tbxAtomExPlayer_Create(nullptr, nullptr, 0);

        // Instance form: id 3 is "Page" whichever listed cue sheet is given.
        MD_tbxAtomExPlayer_SetCueId(player, known, 3, 1);
        CHILD_CHECK(player->bank == kXactBankSystemSe && player->acb == known);
        // Selecting finds the cue but does not play it. The cue object is checked after the start
        // below.
        CHILD_CHECK(player->XactIndex != kXactNoCue);
        MD_tbxAtomExPlayer_Start(player);
        // Starts as null because the checks below stop at the first failure and may never fill it;
        // SDL_free accepts null. On success the block belongs to the caller, who has to free it.
        FACTCueInstanceProperties* properties = nullptr;
        CHILD_CHECK(player->Cue != nullptr &&
                    FACTCue_GetProperties(player->Cue, &properties) == 0 &&
                    std::string(properties->cueProperties.friendlyName) == "Page");
        SDL_free(properties);
        MD_tbxAtomExPlayer_Stop(player);

        // An unlisted cue sheet selects nothing in either form.
        MD_tbxAtomExPlayer_SetCueId(player, unknown, 3, 1);
        // The player had the known sheet selected just before, so the null also shows that a
        // refused selection drops the old one.
        CHILD_CHECK(player->XactIndex == kXactNoCue && player->acb == nullptr);
        MD_tbxAtomExPlayer_SetCueId(player, unknown, 0);
        CHILD_CHECK(player->XactIndex == kXactNoCue && player->acb == nullptr);

        // Name-list form: entry index + id names a cue of bank 3 ("Page" is none of
        // its cues); ids past the list and below 0 select nothing.
        MD_tbxAtomExPlayer_SetCueId(player, known, 3);
        CHILD_CHECK(player->bank == kXactBankSse && player->acb == known);
        // Bank and sheet are set because the list has an entry for this id, but the bank has no
        // cue by that name. That differs from the ids below, which have no entry and leave the
        // sheet null as well.
        CHILD_CHECK(player->XactIndex == kXactNoCue);
        for (int32_t id : {9, -1}) {
            MD_tbxAtomExPlayer_SetCueId(player, known, id);
            CHILD_CHECK(player->acb == nullptr && player->bank == kXactBankBgm);
        }
        MD_tbxAtomExAcb_Release(known);
        MD_tbxAtomExAcb_Release(unknown);
        return failures;
    });
}

TEST(AtomExTest, ReleaseStopsOnlyItsOwnPlayersAndClearsEveryReference) {
    RunWithData({}, [] {
        std::string failures;
        MD_tbxAtomEx_Initialize();
        CHILD_CHECK(testsound::WarmUp(XactCoreInstance()));
        const std::vector<uint8_t> sheet = testsound::ListedCueSheet();
        // The same image is loaded twice to get two handles. Ownership must go by handle:
        // comparing contents or the index would also stop the player of the second one.
        AtomExAcbHandle* mine = MD_tbxAtomExAcb_LoadAcbData(sheet.data(), sheet.size(), nullptr,
                                                            nullptr, nullptr, 1);
        AtomExAcbHandle* theirs = MD_tbxAtomExAcb_LoadAcbData(sheet.data(), sheet.size(), nullptr,
                                                              nullptr, nullptr, 1);
        AtomExPlayerRecord* playing = MD_tbxAtomExPlayer_Create(nullptr, nullptr, 0);
        AtomExPlayerRecord* idle = MD_tbxAtomExPlayer_Create(nullptr, nullptr, 0);
        AtomExPlayerRecord* other = MD_tbxAtomExPlayer_Create(nullptr, nullptr, 0);
        // "Decision" (0.12 s) is still playing at the release, just after its start.
        MD_tbxAtomExPlayer_SetCueId(playing, mine, 0, 1);
        MD_tbxAtomExPlayer_Start(playing);
        // This player selects a cue but is never started, so it has nothing to stop and still
        // holds a reference that the release must clear.
        MD_tbxAtomExPlayer_SetCueId(idle, mine, 1, 1);
        MD_tbxAtomExPlayer_SetCueId(other, theirs, 0, 1);
        MD_tbxAtomExPlayer_Start(other);
        // The status field is refreshed by this call, so it comes before the fields are read
        // below.
        MD_tbxAtomExPlayer_GetStatus(playing);
        MD_tbxAtomExPlayer_GetStatus(other);
        CHILD_CHECK(playing->status != kAtomExStatusStop && other->status != kAtomExStatusStop);

        MD_tbxAtomExAcb_Release(mine);
        // A sheet pointer kept here would dangle, since the handle is gone after the release.
        CHILD_CHECK(playing->acb == nullptr && playing->Cue == nullptr);
        CHILD_CHECK(idle->acb == nullptr);
        CHILD_CHECK(other->acb == theirs && other->Cue != nullptr);
        CHILD_CHECK(MD_tbxAtomExPlayer_GetStatus(playing) == kAtomExStatusStop);
        MD_tbxAtomExAcb_Release(theirs);
        return failures;
    });
}

TEST(AtomExTest, PlayersAreHandedOutOnceEach) {
    RunWithData({}, [] {
        std::string failures;
        // Players come from a fixed array in order, so this holds as long as nothing in the
        // process has created one before. Once the array is used up, the answer is null.
        for (int i = 0; i < kAtomExPlayerCount; ++i)
            CHILD_CHECK(MD_tbxAtomExPlayer_Create(nullptr, nullptr, 0) == &AtomExPlayers()[i]);
        CHILD_CHECK(MD_tbxAtomExPlayer_Create(nullptr, nullptr, 0) == nullptr);
        // Without a core nothing is selected and the stored status is what reads.
        AtomExPlayerRecord* player = &AtomExPlayers()[0];
        // The status is written by hand because nothing can play here. The file selection must
        // leave it alone, and reading it must return it unchanged.
        player->status = kAtomExStatusPlaying;
        MD_tbxAtomExPlayer_SetFile(player, nullptr, "/bgm/BGM01.hca");
        CHILD_CHECK(MD_tbxAtomExPlayer_GetStatus(player) == kAtomExStatusPlaying);
        CHILD_CHECK(MD_tbxAtomExPlayer_Start(player) == 0 && MD_tbxAtomExPlayer_Start(nullptr) == 0);
        return failures;
    });
}

}  // namespace
