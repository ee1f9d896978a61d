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

// The file keys of every asset of `context`: fileID, else id. Throws StoreError.
std::set<std::string> fileKeys(ObjectContext& context) {
    FetchRequest request{std::string(Asset::entityName)};
    request.propertiesToFetch = {makeExpressionDescription("id", "id", AttributeType::text),
                                 makeExpressionDescription("fileID", "fileID", AttributeType::text)};
    std::set<std::string> keys;
    for (const Dictionary& row : context.fetchDictionaries(request)) {
        const auto fileID = row.find("fileID");
        const auto id = row.find("id");
        if (fileID != row.end() && fileID->second.text() != nullptr) {
            keys.insert(*fileID->second.text());
        } else if (id != row.end() && id->second.text() != nullptr) {
            keys.insert(*id->second.text());
        }
    }
    return keys;
}

// Whether an asset of `context` keeps its file under the name `name`. Names whose
// key is no asset's are answered from `keys`; the others ask the assets of that key,
// whose extension depends on their content.
bool isAssetFile(ObjectContext& context, const std::set<std::string>& keys, const std::string& name) {
    for (std::size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1)) {
        const std::string key = name.substr(0, dot);
        if (!keys.contains(key)) {
            continue;
        }
        for (const auto& asset :
             Asset::query(equal("fileID", key) || (isNil("fileID") && equal("id", key)), {}, 0, &context)) {
            if (asset->filePath() == name) {
                return true;
            }
        }
    }
    return false;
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
    std::set<std::string> keys;
    try {
        keys = fileKeys(context);
    } catch (const std::exception& failure) {
        log::error(std::string("Fetch err: keeping every asset file: ") + failure.what());
        return;  // without the keys every file would look stray
    }
    const auto oldest = fs::file_time_type::clock::now() - kStrayAge;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code statError;
        if (!entry->is_regular_file(statError) || entry->last_write_time(statError) > oldest || statError) {
            continue;
        }
        const std::string name = entry->path().filename().string();
        if (!isAssetFile(context, keys, name)) {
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
        // Skips assets without a file id and files other assets share (also when
        // that cannot be counted); then removes the file and its caches.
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
