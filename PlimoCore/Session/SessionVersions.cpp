// Session::syncVersion() and Session::fetchVersionsFor(): at most one content sync
// per kit version and one version fetch per kit and space on the sync queue.
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Sync/BlockObserver.hpp"
#include "PlimoCore/Sync/KitSyncOperation.hpp"
#include "PlimoCore/Sync/KitVersionFetchTask.hpp"

namespace plimo {

// A queued fetch and the callers waiting for it. The entry leaves the map, under
// the lock, in the same step that takes the completions, so a caller either joins
// before the end and is answered, or finds no entry and queues a new fetch.
struct Session::VersionFetch {
    std::vector<std::function<void(std::optional<SyncError>)>> completions;
};

void Session::syncVersion(const KitVersion& version) {
    if (!valid() || !version.lastSync()) {
        return;
    }
    if (version.versionNumber() != 0 && version.installStatus() == KitVersion::InstallStatus::synced) {
        // A released version's records are installed once and never change; its
        // files may still be missing after a failed or killed download.
        queueDownloads(version);
        return;
    }
    KitSyncOperation::VersionRef ref{version.kitID(), version.versionNumber()};
    auto operation = std::make_shared<KitSyncOperation>(ref, shared_from_this());
    {
        const MutexLock lock(versionMutex_);
        if (!versionOps_.try_emplace({ref.kitID, ref.version}, operation).second) {
            return;
        }
    }
    syncQueue_->addOperation(operation);
}

void Session::fetchVersionsFor(const ScopeKit& kit, std::function<void(std::optional<SyncError>)> completion) {
    if (!valid()) {
        return;
    }
    const std::shared_ptr<Scope> scope = kit.scope();
    const std::pair<std::string, std::string> key{scope ? scope->id() : std::string(), kit.kitID()};
    std::shared_ptr<KitVersionFetchTask> task;
    {
        const MutexLock lock(versionMutex_);
        if (const auto found = versionFetches_.find(key); found != versionFetches_.end()) {
            if (completion) {
                found->second->completions.push_back(std::move(completion));
            }
            return;
        }
        auto fetch = std::make_shared<VersionFetch>();
        if (completion) {
            fetch->completions.push_back(std::move(completion));
        }
        versionFetches_.emplace(key, fetch);
        task = std::make_shared<KitVersionFetchTask>(kit, shared_from_this());
        const std::weak_ptr<Session> weak = weak_from_this();
        task->addObserver(
            std::make_shared<BlockObserver>(nullptr, [weak, key, fetch](Task&, const Task::Status& status) {
                std::vector<std::function<void(std::optional<SyncError>)>> waiting;
                if (const std::shared_ptr<Session> self = weak.lock()) {
                    const MutexLock lock(self->versionMutex_);
                    if (const auto found = self->versionFetches_.find(key);
                        found != self->versionFetches_.end() && found->second == fetch) {
                        self->versionFetches_.erase(found);
                    }
                    waiting.swap(fetch->completions);
                } else {
                    waiting.swap(fetch->completions);
                }
                const std::optional<SyncError> error = status.isFailed() ? status.error() : std::nullopt;
                for (const auto& callback : waiting) {
                    callback(error);
                }
            }));
    }
    syncQueue_->addOperation(task);
}

std::size_t Session::versionOpsCount() const {
    const MutexLock lock(versionMutex_);
    return versionOps_.size();
}

void Session::forgetVersionOps() {
    const MutexLock lock(versionMutex_);
    versionOps_.clear();
}

}  // namespace plimo
