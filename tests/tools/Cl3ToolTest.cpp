/*
 * Takes a container through the writer library in memory: manifest text is parsed into a
 * Container, built into an image, then listed and extracted from that image. The fixture files sit
 * in a temporary folder against which the manifest's paths are resolved. A second test feeds each
 * stage input it must refuse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cl3/Cl3Writer.h"
#include "support/PackFixtures.h"

namespace {

// A manifest in a folder with its files, packed, listed and extracted again.
TEST(Cl3ToolTest, PackListAndExtractAManifestInEitherOrder) {
    testpack::TempFolder folder;
    testpack::WriteFile(folder / "start.stcm2", testpack::Bytes("STCM2 start-up script"));
    testpack::WriteFile(folder / "pic/bg.tid", testpack::Bytes("TID picture"));
    // The whole round trip runs once per order letter, and the built image must carry that letter
    // as its fourth byte.
    for (const char* order : {"L", "B"}) {
        // The two links join the same pair of files, once by name and once by number in manifest
        // order, so both must list as target 1. The second also shows that a slot of -1 survives.
        const std::string manifest = std::string("version 4\norder ") + order +
                                     "\n# the script and its texture\n"
                                     "file start.stcm2 start.stcm2\n"
                                     "file bg.tid pic/bg.tid\n"
                                     "link start.stcm2 bg.tid 0\n"
                                     "link 0 1 -1\n";
        cl3::Container container;
        std::string error;
        ASSERT_TRUE(cl3::ParseManifest(manifest, folder.path().string(), &container, &error)) << error;
        std::vector<uint8_t> image;
        ASSERT_TRUE(cl3::BuildContainer(container, &image, &error)) << error;
        EXPECT_EQ(image[3], order[0]);

        std::string text;
        ASSERT_TRUE(cl3::ListContainer(image, &text, &error)) << error;
        // The byte counts are the lengths of the fixture texts: 21 for the script and 11 for the
        // picture.
        for (const char* line :
             {"container: order ", "version 4, 2 sections", "section FILE_COLLECTION: 2 entries",
              "section FILE_LINK: 2 entries", "file 0 \"start.stcm2\": 21 bytes",
              "2 links from 0", "file 1 \"bg.tid\": 11 bytes", "link 0.0: target 1, slot 0",
              "link 0.1: target 1, slot -1"})
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

        std::vector<uint8_t> data;
        ASSERT_TRUE(cl3::ExtractFile(image, "bg.tid", &data, &error)) << error;
        EXPECT_EQ(data, testpack::Bytes("TID picture"));
        // A file can also be asked for by its number: "0" is the first one in the manifest.
        ASSERT_TRUE(cl3::ExtractFile(image, "0", &data, &error)) << error;
        EXPECT_EQ(data, testpack::Bytes("STCM2 start-up script"));
        EXPECT_FALSE(cl3::ExtractFile(image, "none", &data, &error));
    }
}

TEST(Cl3ToolTest, RefusesWhatItCannotWrite) {
    cl3::Container container;
    std::string error;
    EXPECT_FALSE(cl3::ParseManifest("file a missing.bin\n", "/nonexistent", &container, &error));
    // No file has been declared, so the numbers 0 and 1 refer to nothing.
    EXPECT_FALSE(cl3::ParseManifest("link 0 1 0\n", ".", &container, &error));
    EXPECT_FALSE(cl3::ParseManifest("colour red\n", ".", &container, &error));
    // The refused parses shared this container, so it is emptied to leave the 512-character name
    // as the only thing under test.
    container = {};
    container.files.push_back({std::string(512, 'n'), {}, {}});
    std::vector<uint8_t> image;
    EXPECT_FALSE(cl3::BuildContainer(container, &image, &error));
    std::string text;
    // The text opens with CL3L but is only 10 bytes long.
    EXPECT_FALSE(cl3::ListContainer(testpack::Bytes("CL3L short"), &text, &error));
}

}  // namespace
