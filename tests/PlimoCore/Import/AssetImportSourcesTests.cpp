/*
 * Checks how an AssetImport turns its sources into import items, before anything is created from
 * them. Sources are first expanded into single files by resolve(); they become items either in one
 * call with processedItems() or on several threads with resolveInParallel(). Both ways keep the
 * order of the sources, drop what can't be read, and leave the job with items and no open sources.
 * The parallel way reports through a handler, which StatusLog collects under a lock until the
 * finished status arrives.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Image/ImageFileType.hpp"

#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/ImportItem.hpp"

#include "tests/PlimoCore/Import/ImportFixture.hpp"
#include "tests/support/ImageFixtures.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;

// The file names of `sources` relative to `root`; "<kind>" for other sources.
std::vector<std::string> namesOf(const std::vector<ImportSource::Source>& sources, const fs::path& root) {
    std::vector<std::string> names;
    for (const ImportSource::Source& source : sources) {
        // Null when the source holds something other than a path, such as a colour.
        const auto* path = std::get_if<fs::path>(&source);
        // Compares the paths as text without following links, so a link is listed under its own
        // name and not under its target's.
        names.push_back(path != nullptr ? path->lexically_relative(root).string() : "<other>");
    }
    return names;
}

std::vector<std::string> namesOf(const std::vector<std::shared_ptr<ImportItem>>& items) {
    std::vector<std::string> names;
    for (const auto& item : items) {
        names.push_back(item->name.value_or("<none>"));
    }
    return names;
}

// A different side gives different bytes, so the files made with it are not copies of each other.
std::string svg(int side) {
    return "<svg width='" + std::to_string(side) + "' height='" + std::to_string(side) + "'/>";
}

using AssetImportSourcesTest = ImportFixture;

TEST_F(AssetImportSourcesTest, FoldersExpandDeepIntoTheirFilesInPlace) {
    file("in/b.svg", svg(1));
    file("in/.hidden.svg", svg(2));
    file("in/sub/deeper/c.svg", svg(3));
    fs::create_directories(folder / "in/empty");
    fs::create_directory_symlink(folder / "in", folder / "in/sub/loop");  // a loop through a link
    fs::create_symlink(folder / "in/b.svg", folder / "in/sub/link.svg");
    file("alone.svg", svg(4));

    AssetImport import({folder / "alone.svg", folder / "in", folder / "missing.svg"});
    import.addItem(ColorValue(0, 0, 1, 1));
    import.addItems({folder / "alone.svg"});
    // A folder is replaced by its files at its own place, with the entries sorted by name:
    // ".hidden.svg" before "b.svg", and "deeper" before "link.svg". The link to a file is kept,
    // the link back to the folder is not entered, and the empty folder adds nothing. A missing
    // file stays in the list at this stage, and a file added twice is listed twice.
    EXPECT_EQ(namesOf(AssetImport::resolve(import.sources()), folder.path()),
              (std::vector<std::string>{"alone.svg", "in/.hidden.svg", "in/b.svg", "in/sub/deeper/c.svg",
                                        "in/sub/link.svg", "missing.svg", "<other>", "alone.svg"}));
}

TEST_F(AssetImportSourcesTest, ProcessedItemsResolveOnceAndKeepEarlierOnes) {
    file("a.svg", svg(1));
    file("b.svg", svg(2));
    AssetImport import({folder / "a.svg", folder / "missing.svg", folder / "a.svg"});
    EXPECT_EQ(import.description(), "Import: 3 sources");

    // The missing file is dropped, while the source given twice yields two items.
    EXPECT_EQ(namesOf(import.processedItems()), (std::vector<std::string>{"a", "a"}));
    EXPECT_EQ(import.description(), "Import: 0 sources");
    // No sources are left by now, so a second call only returns the earlier items and adds none.
    EXPECT_EQ(namesOf(import.processedItems()), (std::vector<std::string>{"a", "a"}));

    import.addItems({folder / "b.svg"});
    import.addItem(bytesOf(svg(7)), ContentType::vector(ContentType::VectorType::svg));
    EXPECT_EQ(namesOf(import.processedItems()), (std::vector<std::string>{"a", "a", "b", "<none>"}));
    EXPECT_EQ(import.importItems().size(), 4U);
}

// Collects the statuses of a parallel resolution until `finished`.
class StatusLog {
public:
    // The handler holds a pointer to this log, so the log must outlive the resolution; waiting for
    // the finish takes care of that.
    AssetImport::StatusHandler handler() {
        return [this](const AssetImport::URLProcessingStatus& status) {
            const std::lock_guard lock(mutex_);
            statuses_.push_back(status);
            // Notified while the lock is held, so a waiter can't return and destroy the log before
            // this call is over.
            changed_.notify_all();
        };
    }
    // Returns a copy of what arrived. After 30 seconds without a finish it returns what there is,
    // and the checks of the caller then fail instead of hanging.
    std::vector<AssetImport::URLProcessingStatus> waitForFinish() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(30), [this] {
            return !statuses_.empty() && statuses_.back().kind == AssetImport::URLProcessingStatus::Kind::finished;
        });
        return statuses_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<AssetImport::URLProcessingStatus> statuses_;
};

using StatusKind = AssetImport::URLProcessingStatus::Kind;

TEST_F(AssetImportSourcesTest, EmptyJobPreparesAndFinishesAtOnce) {
    auto import = std::make_shared<AssetImport>();
    StatusLog log;
    import->resolveInParallel(log.handler());
    const auto statuses = log.waitForFinish();
    // An empty job sends no processing status, not even one for 0 of 0.
    ASSERT_EQ(statuses.size(), 2U);
    EXPECT_EQ(statuses[0].kind, StatusKind::preparing);
    EXPECT_EQ(statuses[1].kind, StatusKind::finished);
    EXPECT_TRUE(statuses[1].items.empty());
}

TEST(AssetImportConcurrency, ParallelResultsKeepSourceOrderWhateverFinishesFirst) {
    TempDir folder;
    // Large images first: they take longest to hash, so the small ones behind them
    // finish earlier.
    std::vector<fs::path> paths;
    for (int i = 0; i < 12; ++i) {
        // True for 0, 4 and 8, so each large image has small ones behind it that can overtake it.
        const bool large = i % 4 == 0;
        const fs::path path = folder / ("f" + std::to_string(10 + i) + ".png");
        writeFile(path, text(encoded(large ? noiseImage(900, 900) : solidImage(4, 4), ImageFileType::png)));
        paths.push_back(path);
        if (i == 5) {
            // Comes right after f15, which makes 13 sources for 12 items.
            paths.push_back(folder / "missing.png");  // fails, leaves no gap
        }
    }
    auto import = std::make_shared<AssetImport>(paths);
    StatusLog log;
    import->resolveInParallel(log.handler());
    const auto statuses = log.waitForFinish();

    // Guards the fixed indexes below and makes sure that the finished status is not also the first
    // processing one.
    ASSERT_GE(statuses.size(), 3U);
    EXPECT_EQ(statuses.front().kind, StatusKind::preparing);
    EXPECT_EQ(statuses[1].kind, StatusKind::processing);
    EXPECT_EQ(statuses[1].completed, 0U);
    const std::size_t total = paths.size();
    std::vector<std::size_t> counts;
    // Covers what lies between the 0 count and the finished status. Writing i + 1 avoids
    // subtracting from an unsigned size.
    for (std::size_t i = 2; i + 1 < statuses.size(); ++i) {
        EXPECT_EQ(statuses[i].kind, StatusKind::processing);
        EXPECT_EQ(statuses[i].total, total);
        counts.push_back(statuses[i].completed);
    }
    // The handler may be called from several threads, so the counts can arrive out of order.
    // Sorted, they must be 1 to 13 without a gap or a repeat; the missing file counts as well.
    std::sort(counts.begin(), counts.end());
    std::vector<std::size_t> expected(total);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(counts, expected);

    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        names.push_back("f" + std::to_string(10 + i));
    }
    // The expected names follow the source order from f10 to f21, not the order in which the
    // images were finished.
    EXPECT_EQ(namesOf(statuses.back().items), names);
    EXPECT_EQ(namesOf(import->importItems()), names);
    EXPECT_EQ(import->description(), "Import: 0 sources");
}

}  // namespace
}  // namespace plimo::test
