#include "PlimoCore/Session/MigrationDriver.hpp"

#include <array>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "Platform/Files/FileSystem.hpp"
#include "Platform/Store/GraphMigrationStep.hpp"
#include "Platform/Store/GraphStoreFile.hpp"
#include "Platform/Store/MigrationManager.hpp"
#include "Platform/Store/MigrationStepRegistry.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "Platform/Store/StoreError.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"
#include "PlimoCore/Session/SessionManager.hpp"
#include "PlimoCore/Utilities/FileKey.hpp"
#include "PlimoCore/Utilities/NumberParsing.hpp"
#include "PlimoCore/Utilities/UUID.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                     "May",       "June",     "July",     "August",
                                                     "September", "October",  "November", "December"};

// True when `name` has the form of newUUIDString()'s texts.
bool looksLikeUUID(const std::string& name) {
    if (name.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

fs::path withSuffix(const fs::path& path, std::string_view suffix) {
    return fs::path(path.string() + std::string(suffix));
}

// Makes the step's result at `destination` stand alone and reach the disk: every
// commit in the file, no journal beside it, the version the step promised.
void finishDestination(const fs::path& destination, int version) {
    std::error_code error;
    if (!fs::exists(destination, error)) {
        throw std::runtime_error("The migration step wrote no store");
    }
    PersistentStore::checkpointStoreFile(destination);
    const std::optional<int> written = PersistentStore::modelVersionOfFile(destination);
    if (written != version) {
        throw std::runtime_error("The migration step wrote model version " + std::to_string(written.value_or(0)) +
                                 ", not " + std::to_string(version));
    }
    if (fs::exists(withSuffix(destination, "-journal"), error)) {
        throw std::runtime_error("The migration step left a journal beside its store");
    }
    flushToDisk(destination);
    flushToDisk(destination.parent_path());
}

}  // namespace

std::string monthDayString(std::chrono::system_clock::time_point date) {
    const std::time_t time = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    localtime_r(&time, &local);
    return std::string(kMonthNames.at(static_cast<std::size_t>(local.tm_mon))) + " " + std::to_string(local.tm_mday);
}

MigrationDriver::MigrationDriver()
    : MigrationDriver(SessionManager::sharedManager().modelVersions(),
                      SessionManager::sharedManager().migrationSteps()) {}

MigrationDriver::MigrationDriver(std::vector<ModelVersion> versions, const MigrationStepRegistry& steps)
    : versions_(std::move(versions)), steps_(steps) {}

fs::path MigrationDriver::backupFolder(const std::string& accountID, std::string_view versionDigits,
                                       std::chrono::system_clock::time_point date) {
    // Checked again here: the id becomes a folder name.
    if (!isSafeFileKey(accountID)) {
        throw std::invalid_argument("The account id cannot name a backup folder");
    }
    return Config::current()->contentDirectory() / "Backups" /
           ("user_" + accountID + " - DM " + std::string(versionDigits) + " - " + monthDayString(date));
}

std::optional<ConfigError> MigrationDriver::migrate(SessionConfig& config) const {
    try {
        const fs::path& store = config.dbURL();
        const std::optional<int> version = PersistentStore::modelVersionOfFile(store);
        if (version) {
            // A run killed after its last rename leaves an empty working folder beside
            // a store that needs no more migrating.
            removeStaleWorkingFolders(store);
        }
        // No file is a new store; an empty one (version 0) is made into one on open.
        if (!version || *version == 0 || *version == config.coordinator().modelVersion) {
            config.setNeedsMigration(false);
            return std::nullopt;
        }

        std::vector<ModelVersion> chain;
        for (auto known = versions_.rbegin(); known != versions_.rend(); ++known) {
            chain.insert(chain.begin(), *known);
            if (known->version == *version) {
                break;
            }
        }
        if (chain.empty() || chain.front().version != *version) {
            std::string names;
            for (auto known = versions_.rbegin(); known != versions_.rend(); ++known) {
                names += (names.empty() ? "" : ", ") + known->name;
            }
            log::info("Model versions: " + names);
            log::info("Store model version: " + std::to_string(*version));
            log::error("Failed to find compatible migration models");
            throw std::system_error(make_error_code(ConfigError::backwardMigration));
        }

        const std::string digits = modelVersionDigits(chain.front().name);
        const std::optional<std::int64_t> from = parseInteger(digits);
        config.setMigratedFrom(from ? std::optional<int>(static_cast<int>(*from)) : std::nullopt);

        // The backup and every step read the file alone: no commit may stay in its log.
        PersistentStore::checkpointStoreFile(store);
        saveBackup(store, config.accountID(), digits);
        migrateStore(store, chain, config.accountID());
        config.setNeedsMigration(false);
        return std::nullopt;
    } catch (const std::exception& error) {
        log::error(std::string("Migration error: ") + error.what());
        return ConfigError::migrationFailed;
    }
}

std::shared_ptr<const MigrationStep> MigrationDriver::findMapping(const ModelVersion& from,
                                                                  const ModelVersion& to) const {
    if (auto step = steps_.step(from.version, to.version)) {
        return step;
    }
    log::info("Using inferred mapping model...");
    const MigrationStepRegistry::Inferrer inferrer = steps_.inferrer();
    std::shared_ptr<const MigrationStep> inferred = inferrer ? inferrer(from.version, to.version) : nullptr;
    if (!inferred) {
        throw std::runtime_error("No mapping model from " + from.name + " to " + to.name);
    }
    return inferred;
}

void MigrationDriver::migrateStore(const fs::path& store, const ModelVersion& from, const ModelVersion& to,
                                   const std::string& accountID) const {
    runStep(store, *findMapping(from, to), from, to, accountID);
}

void MigrationDriver::migrateStore(const fs::path& store, const std::vector<ModelVersion>& chain,
                                   const std::string& accountID) const {
    const auto writeGraph = [](const ObjectGraph& graph) {
        return [written = &graph](const fs::path& destination) { writeGraphStore(*written, destination); };
    };
    // The graph of chain[reached] when a step made it in memory and it is not written
    // yet: the next step that runs on graphs of its model takes it as it is.
    std::unique_ptr<ObjectGraph> carried;
    std::size_t reached = 0;
    try {
        while (reached + 1 < chain.size()) {
            const ModelVersion& from = chain[reached];
            const ModelVersion& to = chain[reached + 1];
            log::info("Migrating from " + from.name + " to: " + to.name);
            const std::shared_ptr<const MigrationStep> step = findMapping(from, to);
            const auto* graphStep = dynamic_cast<const GraphMigrationStep*>(step.get());
            if (carried && (graphStep == nullptr || graphStep->sourceModel() != carried->sharedModel())) {
                // This step reads the file: the graph goes there first (once, even when that fails).
                const std::unique_ptr<ObjectGraph> written = std::move(carried);
                replaceStore(store, from.version, writeGraph(*written));
            }
            if (graphStep == nullptr) {
                runStep(store, *step, from, to, accountID);
                ++reached;
                continue;
            }
            // A source read from the store is there already; one carried is written
            // if this step fails.
            const bool sourceUnwritten = carried != nullptr;
            std::unique_ptr<ObjectGraph> source = std::move(carried);
            if (!source) {
                source = readGraphStore(graphStep->sourceModel(), store);
            }
            MigrationManager manager(from.version, to.version);
            manager.setUserInfoValue(accountID, "userID");
            std::unique_ptr<ObjectGraph> made;
            try {
                made = graphStep->migrateGraph(*source, manager);
                if (reached + 2 < chain.size() && made->model().storeModel() == nullptr) {
                    // As the next step would read it back from the file this one writes.
                    settleAsStored(*made);
                } else {
                    // The last step, or a graph that only its file can settle: written now.
                    replaceStore(store, to.version, writeGraph(*made));
                    made.reset();
                }
            } catch (...) {
                if (sourceUnwritten) {
                    carried = std::move(source);
                }
                throw;
            }
            carried = std::move(made);
            ++reached;
        }
    } catch (...) {
        // The steps that succeeded stay: the last graph they made is written.
        if (carried) {
            try {
                replaceStore(store, chain[reached].version, writeGraph(*carried));
            } catch (const std::exception& error) {
                log::error("The store stays as it was: its migration to " + chain[reached].name +
                           " cannot be written: " + error.what());
            }
        }
        throw;
    }
}

void MigrationDriver::runStep(const fs::path& store, const MigrationStep& step, const ModelVersion& from,
                              const ModelVersion& to, const std::string& accountID) {
    replaceStore(store, to.version, [&](const fs::path& destination) {
        MigrationManager manager(from.version, to.version);
        manager.setUserInfoValue(accountID, "userID");
        step.migrate(store, destination, manager);
    });
}

void MigrationDriver::replaceStore(const fs::path& store, int version,
                                   const std::function<void(const fs::path&)>& write) {
    const fs::path working = store.parent_path() / newUUIDString();
    const fs::path destination = working / store.filename();
    fs::create_directories(working);
    try {
        write(destination);
        finishDestination(destination, version);
        // A log left beside the store by the step's reads would be replayed into
        // the new file: checkpointing closes it (and fails while it is in use).
        PersistentStore::checkpointStoreFile(store);
        fs::rename(destination, store);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(working, ignored);
        try {
            // A log that the step's reads left beside the store holds no commit; closing it tidies up.
            PersistentStore::checkpointStoreFile(store);
        } catch (const StoreError&) {
            // The store file is as the step found it either way.
        }
        throw;
    }
    std::error_code ignored;
    fs::remove_all(working, ignored);  // empty now; a leftover is removed by the next run
    // The store is replaced; a failed flush only risks the rename on a power loss.
    try {
        flushToDisk(store.parent_path());
    } catch (const fs::filesystem_error& error) {
        log::warning(std::string("Cannot flush the store folder: ") + error.what());
    }
}

void MigrationDriver::removeStaleWorkingFolders(const fs::path& store) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(store.parent_path(), error)) {
        if (!entry.is_directory(error) || !looksLikeUUID(entry.path().filename().string())) {
            continue;
        }
        // Only a folder that holds nothing but this store's files is a working folder.
        bool stale = true;
        for (const fs::directory_entry& inside : fs::directory_iterator(entry.path(), error)) {
            stale = stale && inside.path().filename().string().starts_with(store.filename().string());
        }
        if (stale && !error) {
            fs::remove_all(entry.path(), error);
        }
    }
}

void MigrationDriver::saveBackup(const fs::path& store, const std::string& accountID, std::string_view versionDigits) {
    log::debug("Saving DB backup");
    try {
        const fs::path folder = backupFolder(accountID, versionDigits, std::chrono::system_clock::now());
        fs::create_directories(folder);
        const fs::path copy = folder / store.filename();
        // The copy replaces its destination: a copy made earlier today stays as it is.
        if (!fs::exists(copy)) {
            PersistentStore::copyStoreFile(store, copy);
        }
    } catch (const std::exception& error) {
        log::error(std::string("Failed to save DB backup: ") + error.what());
    }
}

void MigrationDriver::setStoreAside(const fs::path& store, const std::string& accountID,
                                    const std::string& versionDigits) {
    (void)moveStoreAside(store, backupFolder(accountID, versionDigits, std::chrono::system_clock::now()), true);
}

fs::path MigrationDriver::setUnreadableStoreAside(const fs::path& store, const std::string& accountID) {
    // Checked again here: the id becomes a folder name.
    if (!isSafeFileKey(accountID)) {
        throw std::invalid_argument("The account id cannot name a backup folder");
    }
    const fs::path folder =
        Config::current()->contentDirectory() / "Backups" /
        ("user_" + accountID + " - unreadable - " + monthDayString(std::chrono::system_clock::now()));
    // No checkpoint: writing into a damaged file could only lose more of it.
    return moveStoreAside(store, folder, false);
}

fs::path MigrationDriver::moveStoreAside(const fs::path& store, const fs::path& folder, bool checkpointFirst) {
    const fs::path staging = withSuffix(store, ".failed");
    std::error_code error;
    const bool storeInPlace = fs::exists(store, error);
    const bool stagingStarted = fs::exists(staging, error);
    if (!storeInPlace && !stagingStarted) {
        return {};
    }
    fs::create_directories(folder);
    fs::path target = folder / staging.filename();
    for (int n = 2; fs::exists(target); ++n) {
        target = folder / (staging.filename().string() + " " + std::to_string(n));
    }

    bool checkpointed = false;
    if (checkpointFirst && storeInPlace && !stagingStarted) {
        try {
            PersistentStore::checkpointStoreFile(store);
            checkpointed = true;
        } catch (const StoreError& failure) {
            log::warning(std::string("The store moves with its log: ") + failure.what());
        }
    }
    if (checkpointed) {
        fs::rename(store, target);
    } else {
        // The shared memory goes first and the store last: until the store moves,
        // whatever is left in place still opens as it did.
        fs::create_directories(staging);
        for (const char* suffix : {"-shm", "-wal", ""}) {
            const fs::path part = withSuffix(store, suffix);
            if (fs::exists(part, error)) {
                fs::rename(part, staging / part.filename());
            }
        }
        fs::rename(staging, target);
    }
    flushToDisk(folder);
    flushToDisk(store.parent_path());
    log::info("Moved the store aside to " + target.string());
    return target;
}

}  // namespace plimo
