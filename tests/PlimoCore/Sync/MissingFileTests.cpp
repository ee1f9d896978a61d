// Asset files that a sync must bring however the downloads go: a few at a time
// whatever the size of the library, tried again when an answer breaks off, and
// fetched by the next sync or session start when a download failed for good or
// the process died, also for a released version whose records are installed. A
// sync killed while files arrive leaves no file half-written under its name, and
// the next run brings every file whole and leaves no temporary file.
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Platform/Notify/NotificationCenter.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Sync/AssetFileNotification.hpp"
#include "PlimoCore/Sync/KitSyncOperation.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "tests/support/KillableChild.hpp"
#include "tests/support/SyncFixture.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::CloudStandIn;
using test::KillableChild;

constexpr const char* kLimitChildTest = "DescriptorLimitChild.SyncsALibrary";
constexpr rlim_t kOpenFileLimit = 128;

// `size` bytes that no other file of the library shares.
std::string fileBytes(std::size_t index, std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 31 + index * 17 + i / 251) & 0xFF);
    }
    bytes.replace(0, std::min(size, std::to_string(index).size()), std::to_string(index));
    return bytes;
}

// Waits, polling, until `done` holds; false when `timeout` ran out first.
bool waitFor(const std::function<bool()>& done, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// What `plimo sync` does: a pull, then the content sync of the version in use of
// every kit; waits for the downloads that follow, retries included. `pulled` runs
// between the two.
testing::AssertionResult syncLibrary(
    Session& session, const std::function<void()>& pulled = [] {}) {
    const std::shared_ptr<Task> pull = PullTask::make(session.shared_from_this());
    session.syncQueue()->addOperation(pull);
    if (!session.syncQueue()->waitUntilAllOperationsAreFinished(120s) || !pull->state().isCompleted()) {
        return testing::AssertionFailure() << "the pull did not complete";
    }
    pulled();
    ObjectContext& background = *session.backgroundMOC();
    background.performAndWait([&] {
        for (const auto& kit : ScopeKit::query(std::nullopt, {}, 0, &background)) {
            const std::int64_t number = kit->accessUseVersion().value_or(kit->useVersion());
            if (const auto version = KitVersion::fetch(kit->kitID(), number, &background)) {
                session.syncVersion(*version);
            }
        }
    });
    if (!session.syncQueue()->waitUntilAllOperationsAreFinished(120s)) {
        return testing::AssertionFailure() << "the content sync did not end";
    }
    background.performAndWait([] {});
    if (!waitFor([&] { return session.downloadOpsCount() == 0 && session.downloadQueue()->operationCount() == 0; },
                 120s)) {
        return testing::AssertionFailure() << session.downloadOpsCount() << " downloads still queued";
    }
    return testing::AssertionSuccess();
}

// How many of the assets of `files` the SQLite store at `store` counts as downloaded.
std::size_t downloadedInStore(const fs::path& store, const std::map<std::string, std::string>& files) {
    sqlite3* db = nullptr;
    std::size_t downloaded = 0;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT \"isDownloaded\" FROM \"Asset\" WHERE \"id\" = ?", -1, &statement, nullptr) ==
            SQLITE_OK) {
        for (const auto& [assetID, bytes] : files) {
            sqlite3_reset(statement);
            sqlite3_bind_text(statement, 1, assetID.c_str(), -1, SQLITE_TRANSIENT);
            downloaded += sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) == 1 ? 1 : 0;
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return downloaded;
}

// What SQLite's integrity check says of the store at `store`.
std::string storeIntegrity(const fs::path& store) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

// The regular files under `folder` by name with their bytes, and the names of the
// temporary files of downloads apart.
struct FolderFiles {
    std::map<std::string, std::string> files;
    std::vector<std::string> temporary;
};

FolderFiles folderFiles(const fs::path& folder) {
    FolderFiles found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (!entry.is_regular_file()) {
            continue;
        }
        if (entry.path().filename().string().starts_with("download-")) {
            found.temporary.push_back(name);
        } else {
            found.files.emplace(name, test::readFile(entry.path()));
        }
    }
    return found;
}

// How many of the files `files` (by asset) are among `found`, whole.
std::size_t wholeFilesOf(const std::map<std::string, std::string>& files, const FolderFiles& found) {
    std::multiset<std::string> expected;
    for (const auto& [assetID, bytes] : files) {
        expected.insert(bytes);
    }
    std::size_t whole = 0;
    for (const auto& [name, bytes] : found.files) {
        if (const auto match = expected.find(bytes); match != expected.end()) {
            expected.erase(match);
            ++whole;
        }
    }
    return whole;
}

// Counts the announced ends of downloads and the most that ran at once (a try
// that fails and is tried again counts as running until its next try is queued).
class DownloadWatch {
public:
    DownloadWatch()
        : token_(NotificationCenter::defaultCenter().addObserver("", [this](const Notification& notification) {
              const std::optional<AssetFileNotification> file = AssetFileNotification::from(notification);
              if (!file) {
                  return;
              }
              const std::lock_guard lock(mutex_);
              switch (file->action().status()) {
              case AssetFileNotification::Status::pending:  // queued, or queued again for its next try
                  running_.erase(file->fileKey());
                  break;
              case AssetFileNotification::Status::inProgress:
                  running_.insert(file->fileKey());
                  mostAtOnce_ = std::max(mostAtOnce_, running_.size());
                  break;
              case AssetFileNotification::Status::complete:
                  running_.erase(file->fileKey());
                  ++complete_[file->fileKey()];
                  break;
              case AssetFileNotification::Status::failed:
                  running_.erase(file->fileKey());
                  ++failed_[file->fileKey()];
                  break;
              default: break;
              }
          })) {}

    std::size_t completed() const { return total(complete_); }
    std::size_t failed() const { return total(failed_); }
    int failures(const std::string& fileKey) const {
        const std::lock_guard lock(mutex_);
        const auto found = failed_.find(fileKey);
        return found != failed_.end() ? found->second : 0;
    }
    std::size_t mostAtOnce() const {
        const std::lock_guard lock(mutex_);
        return mostAtOnce_;
    }
    void reset() {
        const std::lock_guard lock(mutex_);
        complete_.clear();
        failed_.clear();
    }

private:
    std::size_t total(const std::map<std::string, int>& counts) const {
        const std::lock_guard lock(mutex_);
        std::size_t sum = 0;
        for (const auto& [key, count] : counts) {
            sum += static_cast<std::size_t>(count);
        }
        return sum;
    }

    mutable std::mutex mutex_;
    std::set<std::string> running_;
    std::size_t mostAtOnce_ = 0;
    std::map<std::string, int> complete_;
    std::map<std::string, int> failed_;
    ObservationToken token_;  // last: it may call back at once
};

class MissingFiles : public test::SyncFixture {
protected:
    void SetUp() override {
        // As make() links them.
        stack->setDelegate(session);
        for (const auto& queue : {session->syncQueue(), session->uploadQueue(), session->downloadQueue()}) {
            queue->setDelegate(session);
        }
        session->setDownloadRetryDelays({20ms, 40ms, 80ms});
    }

    // A kit of `count` PNG files of `size` bytes each in the demo space, released as
    // version 1, which the user then uses. The files' bytes by asset id.
    std::map<std::string, std::string> seedLibrary(std::size_t count, std::size_t size) {
        const test::CloudPerson me{.id = userID, .email = email, .name = "Ada"};
        const std::string kit = data().addKit(demo.spaceID, me, "Library");
        const std::string section = data().addSection(kit, 0, "Pictures");
        std::vector<std::pair<std::string, std::string>> items;  // item id, bytes
        for (std::size_t index = 0; index < count; ++index) {
            std::string bytes = fileBytes(index, size);
            const std::string itemID = data().addAssetItem(
                kit, 0, section,
                {.type = "PNG", .name = "Picture " + std::to_string(index), .file = bytes, .dimensions = "8x8"});
            items.emplace_back(itemID, std::move(bytes));
        }
        const std::int64_t version = data().releaseVersion(kit, "All pictures");
        // The release holds its own copies of the assets: those are the user's.
        std::map<std::string, std::string> files;
        for (auto& [itemID, bytes] : items) {
            const std::string assetID = data().itemBody(kit, version, itemID).value("asset_uuid", "");
            files.emplace(assetID.empty() ? itemID : assetID, std::move(bytes));
        }
        libraryKitID_ = kit;
        return files;
    }

    void syncOnce() { ASSERT_TRUE(syncLibrary(*session)); }

    void waitForDownloads() {
        background().performAndWait([] {});
        ASSERT_TRUE(waitFor(
            [&] { return session->downloadOpsCount() == 0 && session->downloadQueue()->operationCount() == 0; }, 120s))
            << session->downloadOpsCount() << " downloads still queued";
    }

    // The asset's file on this machine, none when it is not downloaded.
    std::optional<std::string> localFile(const std::string& assetID) {
        std::optional<std::string> bytes;
        background().performAndWait([&] {
            const auto asset = Asset::fetch(assetID, &background());
            std::error_code ignored;
            if (asset && asset->isDownloaded() && fs::exists(*asset->fileURL(), ignored)) {
                bytes = test::readFile(*asset->fileURL());
            }
        });
        return bytes;
    }

    std::string fileKey(const std::string& assetID) {
        std::string key;
        background().performAndWait([&] { key = Asset::fetch(assetID, &background())->fileKey(); });
        return key;
    }

    // Removes the asset's file as a killed download leaves it: not there, not downloaded.
    void loseFile(const std::string& assetID) {
        background().performAndWait([&] {
            const auto asset = Asset::fetch(assetID, &background());
            std::error_code ignored;
            fs::remove(*asset->fileURL(), ignored);
            asset->setIsDownloaded(false);
            session->saveBackgroundMOC();
        });
    }

    // The files of `files` that are not here whole.
    std::vector<std::string> missingOf(const std::map<std::string, std::string>& files) {
        std::vector<std::string> missing;
        for (const auto& [assetID, bytes] : files) {
            if (localFile(assetID) != bytes) {
                missing.push_back(assetID);
            }
        }
        return missing;
    }

    std::string libraryKitID_;
};

TEST_F(MissingFiles, EveryFileArrivesWholeWithinTwoSyncsWhenATenthOfTheAnswersBreakOff) {
    const std::map<std::string, std::string> files = seedLibrary(120, 48 * 1024);
    cloud().setDroppedDownloads(0.1);
    DownloadWatch watch;

    ASSERT_NO_FATAL_FAILURE(syncOnce());
    // Only last tries are announced as failures, and what failed is what is missing.
    const std::vector<std::string> afterOne = missingOf(files);
    EXPECT_EQ(watch.failed(), afterOne.size());
    EXPECT_GT(cloud().droppedDownloads(), 5) << "the stand-in broke off answers";

    ASSERT_NO_FATAL_FAILURE(syncOnce());
    EXPECT_EQ(missingOf(files), std::vector<std::string>{});
    // No file was put in place half-written, and nothing half-written stays behind.
    const fs::path folder = Config::current()->assetDirectory();
    EXPECT_TRUE(waitFor(
        [&] {
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (entry.path().filename().string().starts_with("download-")) {
                    return false;
                }
            }
            return true;
        },
        30s));
}

TEST_F(MissingFiles, AFileLostFromAnInstalledReleaseComesBackWithTheNextSyncOrStart) {
    const std::map<std::string, std::string> files = seedLibrary(3, 4096);
    ASSERT_NO_FATAL_FAILURE(syncOnce());
    ASSERT_EQ(missingOf(files), std::vector<std::string>{});
    background().performAndWait([&] {
        EXPECT_EQ(KitVersion::fetch(libraryKitID_, 1, &background())->installStatus(),
                  KitVersion::InstallStatus::synced);
    });

    struct Case {
        const char* name;
        std::function<void()> bringBack;
    };
    const Case cases[] = {
        {"the next sync", [&] { syncOnce(); }},
        {"the next session start",
         [&] {
             session->queueMissingFiles();
             waitForDownloads();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string lost = files.begin()->first;
        loseFile(lost);
        cloud().clearRecord();
        ASSERT_NO_FATAL_FAILURE(c.bringBack());
        EXPECT_TRUE(localFile(lost) == files.at(lost)) << "the lost file is back whole";
        EXPECT_EQ(cloud().requests("GET", "/v4/assets/" + lost + "/download").size(), 1U);
        std::size_t downloads = 0;
        for (const auto& request : cloud().requests()) {
            downloads += request.path.ends_with("/download") ? 1 : 0;
        }
        EXPECT_EQ(downloads, 1U) << "the files that are here are not fetched again";
    }
}

TEST_F(MissingFiles, PassingFailuresAreTriedAgainAndOnlyTheLastTryIsAnnounced) {
    struct Case {
        const char* name;
        CloudStandIn::Fault fault;
        int times;
        std::size_t requests;  // the tries this sync makes
        bool arrives;
    };
    const Case cases[] = {
        {"the connection closes twice", CloudStandIn::closeConnection(), 2, 3, true},
        {"the connection closes at every try", CloudStandIn::closeConnection(), 4, 4, false},
        {"the service is overloaded at every try", CloudStandIn::html502(), 4, 4, false},
        {"the file is not found", CloudStandIn::errorEnvelope(404, "Not found", nullptr, 404), 1, 1, false},
    };
    const std::map<std::string, std::string> files = seedLibrary(2, 4096);
    ASSERT_NO_FATAL_FAILURE(syncOnce());
    const std::string assetID = files.begin()->first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loseFile(assetID);
        cloud().clearRecord();
        cloud().injectFault("GET", "/v4/assets/" + assetID + "/download", c.fault, c.times);
        DownloadWatch watch;
        ASSERT_NO_FATAL_FAILURE(syncOnce());
        EXPECT_EQ(cloud().requests("GET", "/v4/assets/" + assetID + "/download").size(), c.requests);
        EXPECT_EQ(watch.failures(fileKey(assetID)), c.arrives ? 0 : 1);
        EXPECT_EQ(localFile(assetID).has_value(), c.arrives);

        // Whatever failed, the next sync fetches it.
        cloud().clearFaults();
        ASSERT_NO_FATAL_FAILURE(syncOnce());
        EXPECT_TRUE(localFile(assetID) == files.at(assetID)) << "the file is here whole";
    }
}

TEST_F(MissingFiles, DownloadsRunAFewAtATime) {
    const std::map<std::string, std::string> files = seedLibrary(30, 256 * 1024);
    cloud().setSlowDownloads(5ms);
    DownloadWatch watch;
    ASSERT_NO_FATAL_FAILURE(syncOnce());
    cloud().setSlowDownloads(std::nullopt);
    EXPECT_EQ(missingOf(files), std::vector<std::string>{});
    EXPECT_GT(watch.mostAtOnce(), 1U) << "several at once";
    EXPECT_LE(watch.mostAtOnce(), Session::kConcurrentDownloads);
}

// --- Under a low limit of open files, in a process of its own.

// Only in the child: lowers its limit of open files, syncs the parent's library
// into a store of its own and waits for every download.
TEST(DescriptorLimitChild, SyncsALibrary) {
    if (!KillableChild::role()) {
        GTEST_SKIP() << "runs only as the child of DescriptorLimit";
    }
    const rlimit limit{kOpenFileLimit, kOpenFileLimit};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    const std::shared_ptr<Session> session = test::SyncFixture::childSession();
    KillableChild::enterParentContainer();
    for (const auto& queue : {session->syncQueue(), session->uploadQueue(), session->downloadQueue()}) {
        queue->setDelegate(session);
    }
    // No second tries: every file must arrive at its first.
    session->setDownloadRetryDelays({});
    KillableChild::markStarted();
    const auto run = [&](const std::shared_ptr<Task>& task) {
        session->syncQueue()->addOperation(task);
        EXPECT_TRUE(session->syncQueue()->waitUntilAllOperationsAreFinished(300s));
        return task->state();
    };
    ASSERT_TRUE(run(PullTask::make(session)).isCompleted());
    ASSERT_TRUE(run(std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{KillableChild::variable("KIT"), 1},
                                                       session))
                    .isCompleted());
    session->backgroundMOC()->performAndWait([] {});
    EXPECT_TRUE(waitFor(
        [&] { return session->downloadOpsCount() == 0 && session->downloadQueue()->operationCount() == 0; }, 300s));
    session->invalidate();
    Session::setCurrent(nullptr);
}

class DescriptorLimit : public MissingFiles {
protected:
    // The child's files land in this test's own asset folder, where the parent looks.
    DescriptorLimit() { child_.useOwnContainer(); }

    KillableChild child_{"descriptor-limit"};
};

TEST_F(DescriptorLimit, AFewHundredFilesArriveWithinALimitOf128OpenFilesPerProcess) {
    const std::map<std::string, std::string> files = seedLibrary(300, 8 * 1024);
    const fs::path store = folder / "child.sqlite";
    std::map<std::string, std::string> variables = childVariables(store);
    variables["KIT"] = libraryKitID_;
    // Slow answers, as from a service far away: without a bound they pile up.
    cloud().setSlowDownloads(50ms);
    const pid_t child = child_.start(kLimitChildTest, "limit", variables);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's checks failed";

    // Every file is in the child's store as downloaded and in the asset folder whole.
    EXPECT_EQ(downloadedInStore(store, files), files.size());
    EXPECT_EQ(wholeFilesOf(files, folderFiles(Config::current()->assetDirectory())), files.size());
}

// --- Killed while files arrive, in a process of its own.

constexpr const char* kKillChildTest = "DownloadKillChild.SyncsTheLibrary";

// Only in the child: starts as the application does (clearing the temporary files
// that killed downloads left, queueing the files missing from the versions in use),
// then syncs the parent's library into a store in the parent's content folder, and
// marks its start once the pull is done.
TEST(DownloadKillChild, SyncsTheLibrary) {
    if (!KillableChild::role()) {
        GTEST_SKIP() << "runs only as the child of DownloadKillTest";
    }
    const std::shared_ptr<Session> session = test::SyncFixture::childSession();
    KillableChild::enterParentContainer();
    for (const auto& queue : {session->syncQueue(), session->uploadQueue(), session->downloadQueue()}) {
        queue->setDelegate(session);
    }
    session->setDownloadRetryDelays({20ms, 40ms, 80ms});
    Session::removeStaleDownloads(Config::current()->assetDirectory());
    session->queueMissingFiles();
    // The kills fall after the pull, which other kill tests cover: among the files.
    EXPECT_TRUE(syncLibrary(*session, [] { KillableChild::markStarted(); }));
    // Ends at once, as a kill after the work would: the store holds what was saved,
    // and the parent's kill moments, spread over this run's time, fall within the
    // work rather than in the sanitizers' checks at a normal exit.
    std::_Exit(testing::Test::HasFailure() ? 1 : 0);
}

// When, after its mark, a whole run of the kill child began and ended changing the
// asset folder: the span in which its files arrive. Read from the folder's entries
// alone (names, not contents) while the child runs; none when it changed nothing.
struct DownloadSpan {
    std::chrono::microseconds first{0};
    std::chrono::microseconds last{0};
    bool seen = false;
};

std::pair<std::size_t, std::size_t> downloadKillEntryCounts(const fs::path& assets) {
    std::pair<std::size_t, std::size_t> counts;  // files under their own name, temporary files
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(assets, error); !error && entry != fs::end(entry);
         entry.increment(error)) {
        if (entry->is_regular_file(error)) {
            ++(entry->path().filename().string().starts_with("download-") ? counts.second : counts.first);
        }
    }
    return counts;
}

DownloadSpan downloadSpanOfWholeRun(KillableChild& child, const std::string& test,
                                    const std::map<std::string, std::string>& variables, const fs::path& assets) {
    DownloadSpan span;
    auto counts = downloadKillEntryCounts(assets);
    const pid_t running = child.start(test, "sync", variables);
    if (running <= 0) {
        return span;
    }
    const auto begun = std::chrono::steady_clock::now();
    int status = 0;
    while (::waitpid(running, &status, WNOHANG) == 0) {
        const auto now = downloadKillEntryCounts(assets);
        if (now != counts) {
            const auto at =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun);
            span.first = span.seen ? span.first : at;
            span.last = at;
            span.seen = true;
            counts = now;
        }
        std::this_thread::sleep_for(500us);
    }
    return span;
}

class DownloadKillTest : public MissingFiles {
protected:
    // The child's store and files land in this test's own content folder.
    DownloadKillTest() { child_.useOwnContainer(); }

    KillableChild child_{"download-kill"};
};

TEST_F(DownloadKillTest, AKilledSyncLeavesNoHalfFileAndTheNextRunBringsEveryFileWhole) {
    const std::map<std::string, std::string> files = seedLibrary(36, 256 * 1024);
    const fs::path content = Config::current()->contentDirectory();
    const fs::path assets = Config::current()->assetDirectory();
    const fs::path store = content / "child.sqlite";
    const std::map<std::string, std::string> variables = childVariables(store);
    // Slow answers, so that most of the child's run is files arriving.
    cloud().setSlowDownloads(25ms);
    const test::TempDir before;  // the content folder before any run
    KillableChild::restoreFolder(content, before / "content");
    const auto window = child_.timeOfWholeRun(kKillChildTest, "sync", variables);
    ASSERT_EQ(downloadedInStore(store, files), files.size()) << "the child's own run did not finish";
    // Every file of the user's kits (the library and the demo space's) as a whole sync leaves it.
    const FolderFiles synced = folderFiles(assets);
    ASSERT_EQ(wholeFilesOf(files, synced), files.size());

    // The kills fall while the files arrive, in the span a whole run measured (the
    // whole run when none was seen). On a machine whose load changes between runs the
    // span can miss the killed run's downloads: the kills are then tried again, up to
    // three times, every round checked in full.
    int partway = 0;  // kills that left a download under way, or some files and not others
    for (int attempt = 0; attempt < 3 && partway == 0; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        KillableChild::restoreFolder(before / "content", content);
        const DownloadSpan span = downloadSpanOfWholeRun(child_, kKillChildTest, variables, assets);
        KillableChild::restoreFolder(before / "content", content);
        const std::vector<fs::path> left =
            span.seen ? child_.foldersLeftByKills(kKillChildTest, "sync", span.last, 10, content, variables, span.first)
                      : child_.foldersLeftByKills(kKillChildTest, "sync", window, 10, content, variables);
        ASSERT_FALSE(left.empty()) << "the child failed";
        for (std::size_t round = 0; round < left.size(); ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            KillableChild::restoreFolder(left[round], content);
            // What the kill left: no file under its own name half-written, and whatever
            // the store counts as downloaded is here whole.
            const FolderFiles killed = folderFiles(assets);
            for (const auto& [name, bytes] : killed.files) {
                EXPECT_TRUE(synced.files.contains(name) && synced.files.at(name) == bytes) << name << " is not whole";
            }
            const std::size_t stored = fs::exists(store) ? downloadedInStore(store, files) : 0;
            EXPECT_LE(stored, wholeFilesOf(files, killed));
            partway += !killed.temporary.empty() || (stored > 0 && stored < files.size()) ? 1 : 0;

            // The next run brings every file whole, clears what the killed one left and
            // keeps the store whole.
            const pid_t next = child_.start(kKillChildTest, "sync", variables);
            ASSERT_GT(next, 0);
            int status = 0;
            ASSERT_EQ(waitpid(next, &status, 0), next);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the next run's checks failed";
            EXPECT_EQ(storeIntegrity(store), "ok");
            EXPECT_EQ(downloadedInStore(store, files), files.size());
            const FolderFiles after = folderFiles(assets);
            EXPECT_TRUE(after.files == synced.files)
                << wholeFilesOf(files, after) << " of " << files.size() << " library files here whole";
            EXPECT_EQ(after.temporary, std::vector<std::string>{});
        }
    }
    EXPECT_GT(partway, 0) << "no kill fell while the files arrived";
}

}  // namespace
}  // namespace plimo
