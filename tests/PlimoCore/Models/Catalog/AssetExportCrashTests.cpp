// An export killed at any moment leaves the file it replaces, or the complete new
// one, never a mix. The child is this test program running this same test with a
// variable that sends it into an export loop towards the parent's file.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "tests/support/CatalogFixture.hpp"
#include "tests/support/SpawnSelf.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChildVariable = "PLIMO_EXPORT_CRASH_DESTINATION";
constexpr const char* kTestName = "AssetExportCrash.AKilledExportLeavesTheOldOrTheNewFile";
constexpr std::size_t kLines = 64 * 1024;

// `kLines` lines all naming `round`: a file whose lines disagree, or that is
// short, was torn.
std::string contentsOfRound(const std::string& round) {
    std::string contents;
    for (std::size_t line = 0; line < kLines; ++line) {
        contents += round + "\n";
    }
    return contents;
}

bool isWhole(const std::string& contents) {
    const std::size_t end = contents.find('\n');
    return end != std::string::npos && contents == contentsOfRound(contents.substr(0, end));
}

using AssetExportCrash = CatalogFixture;

TEST_F(AssetExportCrash, AKilledExportLeavesTheOldOrTheNewFile) {
    if (const char* destination = std::getenv(kChildVariable)) {
        auto asset = makeAsset("A1", AssetType::png);
        for (int round = 0;; ++round) {
            storeFile(*asset, contentsOfRound("round " + std::to_string(round)));
            asset->exportFile(FileCutType::png, destination);
        }
    }
    const TempDir chosen;
    const fs::path destination = chosen / "Logo.png";
    std::mt19937 random(std::random_device{}());
    for (int run = 0; run < 6; ++run) {
        writeFile(destination, contentsOfRound("old"));
        const pid_t child = spawnSelf({std::string(kChildVariable) + "=" + destination.string()},
                                      {std::string("--gtest_filter=") + kTestName});
        ASSERT_GT(child, 0);
        ASSERT_TRUE(killWhenReady(
            child, [&] { return readFile(destination) != contentsOfRound("old"); }, std::chrono::seconds(30),
            std::chrono::microseconds(std::uniform_int_distribution(0, 30'000)(random))))
            << "the child ended by itself";
        const std::string contents = readFile(destination);
        EXPECT_TRUE(isWhole(contents)) << "a torn file after run " << run;
        // Only the destination itself: temporary files beside it may stay after a kill.
        for (const auto& entry : fs::directory_iterator(chosen.path())) {
            EXPECT_TRUE(entry.path() == destination || entry.path().filename().string().starts_with("."))
                << entry.path();
        }
    }
}

}  // namespace
}  // namespace plimo::test
