// The periodic clean-up after a completed pull: the removal of asset files that no
// available kit version uses, then the usage statistics.
#include <set>

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/UsageReport.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;

// How far a failed report moves the last clean-up back: the next one comes 900
// seconds early.
constexpr std::chrono::seconds kRetryEarlier{900};
// A file stored moments before its asset was saved (or before a kill) is no stray.
constexpr std::chrono::hours kStrayAge{24};
// Keys per query when asking which files belong to assets: well below SQLite's
// limit on bound values, and few queries for a folder of many thousand files.
constexpr std::size_t kKeysPerQuery = 500;

bool grants(const std::string& permissions, std::string_view permission) {
    std::size_t start = 0;
    while (start <= permissions.size()) {
        const std::size_t end = std::min(permissions.find(',', start), permissions.size());
        if (std::string_view(permissions).substr(start, end - start) == permission) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// The versions of active kits with active access that the user may see; kits
// without "view" get their permission handling on the way, whatever their status.
std::vector<Value> availableVersions(ObjectContext& context) {
    std::vector<Value> available;
    for (const auto& kit : PMObject::_query<ScopeKit>(std::nullopt, {}, 0, &context)) {
        if (kit->status() == "active" && kit->accessStatus() == "active") {
            for (const auto& version : kit->availableVersions()) {
                available.emplace_back(version->objectID());
            }
        }
        if (!grants(kit->permissions(), "view")) {
            kit->resyncForPermissions();
        }
    }
    return available;
}

// The names under which the assets of `context` whose file key (fileID, else id) is
// one of `keys` keep their files; the extension depends on each asset's content, so
// the assets are asked, a batch of keys per query. Throws StoreError.
std::set<std::string> assetFileNames(ObjectContext& context, const std::set<std::string>& keys) {
    std::set<std::string> names;
    std::vector<Value> batch;
    const auto ask = [&] {
        const Predicate hasKey = isIn("fileID", batch) || (isNil("fileID") && isIn("id", batch));
        for (const auto& asset : Asset::query(hasKey, {}, 0, &context)) {
            if (const std::optional<std::string> name = asset->filePath()) {
                names.insert(*name);
            }
        }
        batch.clear();
    };
    for (const std::string& key : keys) {
        batch.emplace_back(key);
        if (batch.size() == kKeysPerQuery) {
            ask();
        }
    }
    if (!batch.empty()) {
        ask();
    }
    return names;
}

// Removes the files of the asset folder that no asset of `context` names and that
// are older than a day: a process that dies between storing a file and saving its
// asset leaves them, and nothing else would ever take them away.
void removeStrayFiles(ObjectContext& context) {
    const fs::path folder = Config::current()->assetDirectory();
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        return;
    }
    const auto oldest = fs::file_time_type::clock::now() - kStrayAge;
    std::vector<std::string> oldFiles;
    std::set<std::string> keys;  // each part of an old file's name before one of its dots
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code statError;
        if (entry->is_regular_file(statError) && entry->last_write_time(statError) <= oldest && !statError) {
            const std::string name = entry->path().filename().string();
            for (std::size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1)) {
                keys.insert(name.substr(0, dot));
            }
            oldFiles.push_back(name);
        }
    }
    if (oldFiles.empty()) {
        return;
    }
    std::set<std::string> named;
    try {
        named = assetFileNames(context, keys);
    } catch (const std::exception& failure) {
        log::error(std::string("Fetch err: keeping every asset file: ") + failure.what());
        return;  // without the names every file would look stray
    }
    for (const std::string& name : oldFiles) {
        if (!named.contains(name)) {
            log::info("Removing stray asset file " + name);
            ImageStore::shared().originals().remove(name);
        }
    }
}

}  // namespace

void Session::runCacheCleanup() {
    const std::shared_ptr<ObjectContext> background = backgroundMOC();
    if (!background) {
        return;
    }
    background->perform([weak = weak_from_this()] {
        if (const std::shared_ptr<Session> self = weak.lock(); self && self->valid()) {
            self->removeOrphanedAssets();
        }
    });
    background->perform([weak = weak_from_this()] {
        if (const std::shared_ptr<Session> self = weak.lock(); self && self->valid()) {
            self->sendUsageStatistics();
        }
    });
}

void Session::removeOrphanedAssets() {
    const std::shared_ptr<ObjectContext> context = currentMOC();
    if (!context) {
        return;
    }
    const std::vector<Value> available = availableVersions(*context);
    const Predicate unreferenced =
        notEqual("type", Value(rawValue(AssetType::color))) && equal("isDownloaded", Value(true)) &&
        isNotNil("lastSync") &&
        !any("items", isIn("version", available) && isIn("status", {Value("active"), Value("trashed")}));
    const auto assets = Asset::query(unreferenced, {}, 0, context.get());
    log::debug("Cleaning up " + std::to_string(assets.size()) + " unreferenced assets");
    for (const auto& asset : assets) {
        // Keeps a file other assets share (also when that cannot be counted), whether
        // it is kept under the file id or, never uploaded, under the asset's own id;
        // otherwise removes the file and its caches.
        asset->removeFileIfOnlyReference();
    }
    removeStrayFiles(*context);
    saveBackgroundMOC();
}

void Session::sendUsageStatistics() {
    const std::shared_ptr<ObjectContext> context = currentMOC();
    if (!context) {
        return;
    }
    nlohmann::json people = UsageReport::people(*this, *context);
    // The window belongs to the main thread; the background queue never waits for it
    // (the main thread may itself be waiting for the background queue).
    DispatchQueue::main().async([weak = weak_from_this(), people = std::move(people)]() mutable {
        const std::shared_ptr<Session> self = weak.lock();
        if (!self || !self->valid()) {
            return;
        }
        addMainWindowSize(people["preferences"]);
        std::optional<HttpRequest> request =
            Request::signedURLRequest(self, HTTPMethod::POST, "/v4/analytics/people", nlohmann::json{{"data", people}});
        if (!request) {
            self->setCleanupLastRun(Clock::current()->wallNow() - kRetryEarlier);
            return;
        }
        Request::send(std::move(*request), [weak](Result<nlohmann::json> result) {
            if (const std::shared_ptr<Session> session = weak.lock(); session && !result.ok()) {
                session->setCleanupLastRun(Clock::current()->wallNow() - kRetryEarlier);
            }
        });
    });
}

}  // namespace plimo
