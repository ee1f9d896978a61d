#include "tools/plimo/SyncCommand.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Notify/NotificationCenter.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Config/AppStateNotification.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoCore/Logging/BaseDestination.hpp"
#include "PlimoCore/Logging/LogRecord.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"
#include "PlimoCore/Sync/AssetFileNotification.hpp"
#include "PlimoCore/Sync/SyncNotification.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "tools/plimo/StoreMigration.hpp"

namespace plimo::cli {
namespace {

// Longer than any request's own time-out, so the requests' answers decide.
constexpr std::chrono::minutes kLongestSyncWait{10};

int syncFailed(const std::string& message) {
    std::fprintf(stderr, "plimo: %s\n", message.c_str());
    return 1;
}

// Prints the sync's own progress lines ("Pushing 3 items", "No kits to push",
// "Found 12 kits", "Sent 3 items with 0 error(s)") as they are logged.
class ProgressPrinter : public BaseDestination {
public:
    ProgressPrinter() : BaseDestination("plimo-sync-progress") {}

protected:
    void write(const LogRecord& record) override {
        const std::string& line = record.message;
        for (const char* start : {"Pushing ", "No ", "Found ", "Sent "}) {
            if (line.starts_with(start) && line.find(" unsaved ") == std::string::npos) {
                std::printf("%s\n", line.c_str());
                std::fflush(stdout);
                return;
            }
        }
    }
};

// Installs the printer beside the standard destinations for the command's run.
class ProgressScope {
public:
    ProgressScope() : previous_(Logger::destinations()) { Logger::addDestination(std::make_shared<ProgressPrinter>()); }
    ~ProgressScope() {
        Logger::flush(2);
        Logger::removeAllDestinations();
        for (const auto& destination : *previous_) {
            Logger::addDestination(destination);
        }
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    const std::shared_ptr<const Logger::DestinationList> previous_;
};

bool waitUntilIdle(Session& session) {
    return drainMainQueueUntil([&session] { return !session.isSyncing(); }, kLongestSyncWait);
}

std::size_t countOf(ObjectContext& context, const char* entity,
                    const std::optional<Predicate>& predicate = std::nullopt) {
    return context.count(FetchRequest(entity, predicate));
}

// Queues the content sync of the version in use of every kit the user may open,
// and prints each kit's status as it changes. The printed lines come from the
// queues' threads: they are written under `printing`.
struct KitSyncs {
    std::vector<ObservationToken> observing;
    std::mutex printing;
    std::set<std::string> failed;
};

void syncKits(Session& session, KitSyncs& syncs) {
    ObjectContext& main = *session.mainMOC();
    std::size_t queued = 0;
    for (const auto& kit :
         ScopeKit::query(equal("status", Value("active")) && equal("accessStatus", Value("active")), {}, 0, &main)) {
        const std::int64_t number = kit->accessUseVersion().value_or(kit->useVersion());
        const std::shared_ptr<KitVersion> version = KitVersion::fetch(kit->kitID(), number, &main);
        if (!version || !version->lastSync()) {
            std::printf("%s v%lld: not received yet\n", kit->name().c_str(), static_cast<long long>(number));
            continue;
        }
        const std::string label = kit->name() + " v" + std::to_string(number);
        syncs.observing.push_back(NotificationCenter::defaultCenter().addObserver(
            SyncNotification::kitSyncStatus(kit->kitID(), number), [&syncs, label](const Notification& notification) {
                const auto* status = notification.info<std::string>(std::string(SyncNotification::statusKey));
                const auto* error = notification.info<std::string>(std::string(SyncNotification::errorKey));
                const std::lock_guard lock(syncs.printing);
                std::printf("%s: %s%s%s\n", label.c_str(), status != nullptr ? status->c_str() : "?",
                            error != nullptr ? ": " : "", error != nullptr ? error->c_str() : "");
                std::fflush(stdout);
                if (status != nullptr && *status == "error") {
                    syncs.failed.insert(label);
                }
            }));
        session.syncVersion(*version);
        ++queued;
    }
    std::printf("Syncing the content of %zu kit version(s)\n", queued);
}

// The name a user knows a file by: the name of an asset stored with it (and its
// type's extension, as "Logo.png"), else the file's key. Requires: the main thread.
std::string fileDisplayName(const std::string& fileKey) {
    const std::shared_ptr<Session> session = Session::current();
    const std::shared_ptr<Asset> asset =
        session ? Asset::findFirst<Asset>(
                      equal("fileID", Value(fileKey)) || (isNil("fileID") && equal("id", Value(fileKey))),
                      session->mainMOC().get())
                : nullptr;
    if (!asset) {
        return fileKey;
    }
    const std::string name(trimmingWhitespaceAndNewlines(asset->name()));
    return (name.empty() ? std::string("Unnamed") : name) + std::string(displayExtension(asset->assetType()));
}

// Prints each asset file as its download ends, by name, and why a failed one
// failed: the notices come from the transfer threads, which count them under the
// kit syncs' `printing`; the line is
// written from the main queue, where the library is read, which the command
// drains while it waits. A file is counted once, by how its last download ended:
// the session start and the sync may each try a file that keeps failing.
struct FileDownloads {
    explicit FileDownloads(std::mutex& printing)
        : observing(NotificationCenter::defaultCenter().addObserver("", [this, &printing](const Notification& n) {
              const std::optional<AssetFileNotification> file = AssetFileNotification::from(n);
              if (!file) {
                  return;
              }
              const AssetFileNotification::Status status = file->action().status();
              if (status != AssetFileNotification::Status::complete &&
                  status != AssetFileNotification::Status::failed) {
                  return;
              }
              const bool done = status == AssetFileNotification::Status::complete;
              {
                  const std::lock_guard lock(printing);
                  ended[file->fileKey()] = done;
              }
              DispatchQueue::main().async([&printing, running = std::weak_ptr<bool>(alive), key = file->fileKey(), done,
                                           reason = file->reason()] {
                  if (running.expired()) {
                      return;  // the command has ended (and with it `printing`)
                  }
                  const std::string name = fileDisplayName(key);
                  const std::lock_guard lock(printing);
                  if (done) {
                      std::printf("Downloaded %s\n", name.c_str());
                  } else if (reason.empty()) {
                      std::printf("Download failed: %s\n", name.c_str());
                  } else {
                      std::printf("Download failed: %s (%s)\n", name.c_str(), reason.c_str());
                  }
                  std::fflush(stdout);
              });
          })) {}

    // How many files arrived (`arrived`) or failed (not). Requires: the printing lock.
    std::size_t count(bool arrived) const {
        return static_cast<std::size_t>(std::count_if(
            ended.begin(), ended.end(), [arrived](const auto& entry) { return entry.second == arrived; }));
    }

    std::map<std::string, bool> ended;  // by file key: arrived; under the printing lock
    // Lives as long as this object; the printing blocks look at it on the main thread.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ObservationToken observing;  // last: it may call back at once
};

// Waits for the downloads that the session's start and the kit syncs queued
// (they are queued from the background context once a version's items are in),
// retries included: a file waiting for its next try keeps its entry.
bool waitForDownloads(Session& session) {
    session.backgroundMOC()->performAndWait([] {});
    return drainMainQueueUntil(
        [&session] { return session.downloadQueue()->operationCount() == 0 && session.downloadOpsCount() == 0; },
        kLongestSyncWait);
}

// The files of the versions in use that are still not on this machine.
std::size_t missingFiles(Session& session) {
    std::size_t missing = 0;
    ObjectContext& background = *session.backgroundMOC();
    background.performAndWait([&] { missing = Session::missingFilesInUse(background).size(); });
    return missing;
}

void printSummary(Session& session, std::uint64_t refusedBefore) {
    ObjectContext& main = *session.mainMOC();
    if (const std::uint64_t refused = refusedRecordCount() - refusedBefore; refused > 0) {
        std::printf("%llu records from the service were refused; see the log\n",
                    static_cast<unsigned long long>(refused));
    }
    const Value yes(true);
    std::printf(
        "The store holds %zu space(s), %zu kit(s), %zu version(s), %zu section(s), %zu item(s), %zu "
        "asset(s).\n",
        countOf(main, "Scope"), countOf(main, "ScopeKit"), countOf(main, "KitVersion"), countOf(main, "Section"),
        countOf(main, "Item"), countOf(main, "Asset"));
    const std::size_t waiting = countOf(main, "Section", equal("hasUpdates", yes)) +
                                countOf(main, "Item", equal("hasUpdates", yes)) +
                                countOf(main, "Asset", equal("hasUpdates", yes));
    const bool pending = session.hasPendingChanges(&main);
    std::printf("Waiting to be pushed: %s (%zu section(s), item(s) and asset(s) marked changed)\n",
                pending ? "yes" : "nothing", waiting);
}

}  // namespace

int sync() {
    std::optional<SessionConfig> config = SessionConfig::lastUsed();
    if (!config) {
        return syncFailed("not signed in; run \"plimo login\" first");
    }
    // Listening before the session opens: its start already queues the files that
    // earlier runs left missing.
    KitSyncs kits;
    FileDownloads files(kits.printing);
    const std::shared_ptr<Session> session = openSession(*config);
    if (!session) {
        return 1;
    }
    const RefusalWatch watch;
    const ProgressScope progress;
    const std::uint64_t refusedBefore = refusedRecordCount();

    std::printf("Syncing %s with %s\n", session->email().value_or(session->accountID()).c_str(),
                Config::current()->service().name.c_str());
    session->sync();
    if (!waitUntilIdle(*session)) {
        Session::removeCurrent();
        return syncFailed("the sync did not end in time");
    }
    drainMainQueue();
    if (const std::optional<ConfigError>& refusal = watch.refusal()) {
        Session::removeCurrent();
        return syncFailed("the service refused the session (" + std::string(caseName(*refusal)) + ")");
    }
    if (const std::optional<SyncError> error = session->syncError()) {
        std::fprintf(stderr, "plimo: the sync failed: %s\n", error->logDescription().c_str());
        printSummary(*session, refusedBefore);
        Session::removeCurrent();
        return 1;
    }

    syncKits(*session, kits);
    const bool ended = waitUntilIdle(*session) && waitForDownloads(*session);
    drainMainQueue();
    const std::size_t missing = missingFiles(*session);
    std::size_t failedFiles = 0;
    {
        const std::lock_guard lock(kits.printing);
        failedFiles = files.count(false);
        std::printf("Asset files: %zu downloaded, %zu failed\n", files.count(true), failedFiles);
    }
    printSummary(*session, refusedBefore);
    Session::removeCurrent();
    if (!ended) {
        return syncFailed("the kit syncs did not end in time");
    }
    const std::lock_guard lock(kits.printing);
    bool complete = true;
    if (!kits.failed.empty()) {
        (void)syncFailed(std::to_string(kits.failed.size()) + " kit version(s) could not be synced");
        complete = false;
    }
    // Failed downloads are tried again by the next sync; a file can also be missing
    // without a failure here (its version could not be synced).
    if (failedFiles > 0 || missing > 0) {
        (void)syncFailed(std::to_string(std::max(failedFiles, missing)) +
                         " asset file(s) could not be downloaded; the next sync tries them again");
        complete = false;
    }
    if (!complete) {
        return 1;
    }
    std::printf("Sync complete.\n");
    return 0;
}

}  // namespace plimo::cli
