// The session's sync scheduler: when pushes and pulls are queued, the record of the
// last pull and the last failure, the automatic sync after every pull, the periodic
// clean-up, and whether anything waits to be pushed.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Dispatch/DispatchTimer.hpp"
#include "Platform/Notify/NotificationCenter.hpp"
#include "Platform/Operations/Operation.hpp"
#include "Platform/Store/ManagedObject.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Sync/DelayTask.hpp"
#include "PlimoCore/Sync/KitSyncOperation.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "PlimoCore/Sync/PushTask.hpp"
#include "PlimoCore/Sync/SyncNotification.hpp"

namespace plimo {
namespace {

constexpr std::chrono::seconds kAutoSyncInterval{900};

// Queues `chain` one after the other behind a delay of one second, so that a burst
// of asks makes one run.
void queueBehindSyncDelay(TaskQueue& queue, std::vector<std::shared_ptr<Task>> chain) {
    chain.insert(chain.begin(), std::make_shared<DelayTask>("DelayTask", std::chrono::seconds(1)));
    chainDependencies(chain);
    queue.addOperations(chain);
}

// Seconds in the shortest form that reads back as the same double ("12.5").
std::string shortestSeconds(double seconds) {
    char text[32];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, seconds);
        if (std::strtod(text, nullptr) == seconds) {
            break;
        }
    }
    return text;
}

}  // namespace

void Session::sync(bool pull) {
    if (!valid()) {
        return;
    }
    // The main context belongs to the main thread: from elsewhere its save is posted
    // there, and the tasks queued here start only after a one-second delay anyway.
    if (isMainThread()) {
        saveMainMOC();
    } else {
        DispatchQueue::main().async([weak = weak_from_this()] {
            if (const std::shared_ptr<Session> self = weak.lock()) {
                self->saveMainMOC();
            }
        });
    }
    // Files that failed to upload go again with every sync asked for: their failure
    // shows until they get through.
    releaseErrorPool();
    queueSyncTasks(pull);
}

void Session::queueSyncTasks(bool pull) {
    if (!valid()) {
        return;
    }
    std::shared_ptr<Session> self = shared_from_this();
    bool newPull = false;
    {
        // Held across the check and the add, so two callers never queue two pushes.
        const MutexLock lock(syncMutex_);
        const std::vector<std::shared_ptr<Task>> queued = syncQueue_->operations();
        // A push that has not started yet reads every change made until then. One
        // that runs may already have read past this one: its end queues the next
        // push (two pushes never run side by side). The push whose end is being
        // handled counts as gone. A pull likewise: one that runs may have read the
        // part that changed since.
        struct Queued {
            bool runs = false;
            bool waits = false;
        };
        Queued pushes;
        Queued pulls;
        const std::shared_ptr<Task> endingPush = pushFollowUp_.ended.lock();
        const std::shared_ptr<Task> endingPull = pullFollowUp_.ended.lock();
        for (const std::shared_ptr<Task>& task : queued) {
            Queued* kind = nullptr;
            if (dynamic_cast<const PushTask*>(task.get()) != nullptr) {
                kind = task != endingPush ? &pushes : nullptr;
            } else if (dynamic_cast<const PullTask*>(task.get()) != nullptr) {
                kind = task != endingPull ? &pulls : nullptr;
            }
            if (kind != nullptr) {
                kind->runs = kind->runs || task->isExecuting();
                kind->waits = kind->waits || (!task->isExecuting() && !task->isFinished());
            }
        }
        // Whether a task of the kind is to be queued now; else one that waits reads
        // the change, or the running one's end queues the next.
        const auto queueNow = [](const Queued& kind, SyncFollowUp& followUp) {
            if (kind.runs && !kind.waits) {
                followUp.again = true;
                return false;
            }
            return !kind.waits;
        };
        std::vector<std::shared_ptr<Task>> chain;
        if (queueNow(pushes, pushFollowUp_)) {
            chain.push_back(PushTask::make(self));
        }
        if (pull && queueNow(pulls, pullFollowUp_)) {
            chain.push_back(PullTask::make(self));
            newPull = true;
        }
        if (chain.empty()) {
            return;
        }
        queueBehindSyncDelay(*syncQueue_, std::move(chain));
    }
    if (newPull) {
        refreshAccount();
    }
}

void Session::syncIfNeeded(std::chrono::duration<double> interval) {
    if (syncQueue_->operationCount() > 0) {
        return;
    }
    std::optional<std::chrono::system_clock::time_point> reference;
    {
        const MutexLock lock(syncMutex_);
        reference = lastError_ ? std::optional(lastError_->second) : lastSync_;
    }
    if (reference) {
        const std::chrono::duration<double> elapsed = Clock::current()->wallNow() - *reference;
        if (elapsed < interval) {
            log::verbose([&] {
                return "[SYNC] Not running auto sync. Time since last run - " + shortestSeconds(elapsed.count());
            });
            return;
        }
    }
    sync(true);
}

void Session::autoSyncTimerFired() {
    sync(true);
    std::unique_ptr<DispatchTimer> fired;
    const MutexLock lock(syncMutex_);
    fired = std::move(autoSyncTimer_);
    // `fired` is released outside the lock, after it.
}

void Session::armAutoSyncTimer() {
    std::unique_ptr<DispatchTimer> timer =
        DispatchTimer::once(kAutoSyncInterval, DispatchQueue::main(), [weak = weak_from_this()] {
            if (const std::shared_ptr<Session> self = weak.lock(); self && self->valid()) {
                self->autoSyncTimerFired();
            }
        });
    std::unique_ptr<DispatchTimer> replaced;
    const MutexLock lock(syncMutex_);
    replaced = std::exchange(autoSyncTimer_, std::move(timer));
}

void Session::cancelAutoSyncTimer() {
    std::unique_ptr<DispatchTimer> cancelled;
    const MutexLock lock(syncMutex_);
    cancelled = std::move(autoSyncTimer_);
}

bool Session::hasAutoSyncTimer() const {
    const MutexLock lock(syncMutex_);
    return autoSyncTimer_ != nullptr;
}

std::vector<std::chrono::milliseconds> Session::syncRetryDelays() const {
    const MutexLock lock(syncMutex_);
    return syncRetryDelays_;
}

void Session::setSyncRetryDelays(std::vector<std::chrono::milliseconds> delays) {
    const MutexLock lock(syncMutex_);
    syncRetryDelays_ = std::move(delays);
}

bool Session::hasSyncRetry() const {
    const MutexLock lock(syncMutex_);
    return syncRetryTimer_ != nullptr;
}

void Session::retrySyncLater(const std::optional<SyncError>& error) {
    // Only a service out of reach comes back by itself; a refusal or a broken answer
    // would be refused again, and waits for the user's "Try again".
    if (!error || error->code != SyncError::Code::connectionFailed || !valid()) {
        return;
    }
    std::chrono::milliseconds pause{};
    {
        const MutexLock lock(syncMutex_);
        // The failures of one round (the push, its uploads) arm one try.
        if (syncRetryTimer_ || syncRetryDelays_.empty()) {
            return;
        }
        pause = syncRetryDelays_[std::min(syncRetries_, syncRetryDelays_.size() - 1)];
        ++syncRetries_;
        syncRetryTimer_ = DispatchTimer::once(pause, DispatchQueue::main(), [weak = weak_from_this()] {
            if (const std::shared_ptr<Session> self = weak.lock(); self && self->valid()) {
                self->retrySyncNow();
            }
        });
    }
    log::info("[SYNC] The Plimo cloud could not be reached; syncing again in " +
              shortestSeconds(std::chrono::duration<double>(pause).count()) + " s");
}

void Session::retrySyncNow() {
    std::unique_ptr<DispatchTimer> waiting;
    {
        const MutexLock lock(syncMutex_);
        waiting = std::move(syncRetryTimer_);
    }
    if (waiting && valid()) {
        sync(true);
    }
}

void Session::syncGotThrough() {
    // A try already armed stays: it may stand for a failure that came meanwhile, and
    // a sync too many costs little.
    const MutexLock lock(syncMutex_);
    syncRetries_ = 0;
}

void Session::cancelSyncRetry() {
    std::unique_ptr<DispatchTimer> cancelled;
    const MutexLock lock(syncMutex_);
    cancelled = std::move(syncRetryTimer_);
    syncRetries_ = 0;
    // `cancelled` is released outside the lock, after it.
}

void Session::setSyncEnabled(bool enabled) {
    syncQueue_->setSuspended(!enabled);
    uploadQueue_->setSuspended(!enabled);
}

bool Session::isSyncing() const { return syncQueue_->operationCount() > 0; }

std::optional<SyncError> Session::syncError() const {
    const MutexLock lock(syncMutex_);
    return lastError_ ? std::optional(lastError_->first) : std::nullopt;
}

std::optional<std::chrono::system_clock::time_point> Session::lastSync() const {
    const MutexLock lock(syncMutex_);
    return lastSync_;
}

void Session::updateSyncStatus(const std::optional<SyncError>& error) {
    bool flipped = false;
    {
        const MutexLock lock(syncMutex_);
        const bool before = lastError_.has_value();
        if (error) {
            lastError_.emplace(*error, Clock::current()->wallNow());
        } else {
            lastError_.reset();
        }
        flipped = before != error.has_value();
    }
    if (flipped) {
        NotificationCenter::defaultCenter().post(std::string(SyncNotification::errorStatusName));
    }
}

void Session::debug_setSyncError(SyncError::Code code) { updateSyncStatus(SyncError(code, "An error occured")); }

void Session::taskQueueWillAdd(TaskQueue&, Task& task) {
    if (dynamic_cast<PullTask*>(&task) != nullptr) {
        // The timer is touched on the main queue only; the worker may hold its lock here.
        DispatchQueue::main().async([weak = weak_from_this()] {
            if (const std::shared_ptr<Session> self = weak.lock()) {
                self->cancelAutoSyncTimer();
            }
        });
    }
}

void Session::taskQueueDidStart(TaskQueue&, Task& task) { registerTransfer(task); }

void Session::taskQueueDidFinish(TaskQueue&, Task& task, const Task::Status& status) {
    if (transferDidFinish(task, status)) {
        return;
    }
    if (auto* kitSync = dynamic_cast<KitSyncOperation*>(&task)) {
        {
            const MutexLock lock(versionMutex_);
            const auto found = versionOps_.find({kitSync->versionRef().kitID, kitSync->versionRef().version});
            if (found != versionOps_.end() && found->second.get() == kitSync) {
                versionOps_.erase(found);
            }
        }
        if (status.isCompleted()) {
            retrySyncNow();  // the service answers again: what failed need not wait out its pause
        }
        return;
    }
    if (dynamic_cast<PushTask*>(&task) != nullptr) {
        pushDidFinish(task, status);
        return;
    }
    if (dynamic_cast<PullTask*>(&task) == nullptr) {
        log::debug([&] { return "Unhandled operation starting - " + task.description(); });
        return;
    }
    pullDidFinish(task, status);
}

void Session::pushDidFinish(Task& push, const Task::Status& status) {
    // A change the service refused shows until a later push gets its changes
    // through; a push that had nothing to send leaves that as it was.
    bool learnRights = false;
    if (status.isCompleted()) {
        releaseParentSyncPool();
        if (const auto* sent = dynamic_cast<const PushTask*>(&push); sent != nullptr && sent->hasSent()) {
            const std::optional<SyncError> refused = sent->refusal();
            // Refused for want of a right: the pull that follows brings the rights as
            // they are now, so the kit stops offering what it cannot take.
            learnRights = refused && refused->code == SyncError::Code::permissionDenied;
            const MutexLock lock(syncMutex_);
            pushRefusal_ = refused;
        }
        updateSyncStatus(outstandingFailure());
    } else if (status.isFailed()) {
        updateSyncStatus(status.error());
        retrySyncLater(status.error());
    }
    if (endSyncTask(true, push) || learnRights) {
        queueSyncTasks(learnRights);
    }
    if (status.isCompleted() || status.isFailed()) {
        postSyncEnd(SyncNotification::sendDidFinishName, status);
    }
}

std::optional<SyncError> Session::outstandingFailure() const {
    const MutexLock lock(syncMutex_);
    return uploadFailure_ ? uploadFailure_ : pushRefusal_;
}

void Session::postSyncEnd(std::string_view name, const Task::Status& status) {
    NotificationCenter::defaultCenter().post(
        std::string(name),
        {{std::string(SyncNotification::statusKey), std::string(status.isCompleted() ? "done" : "error")}});
}

bool Session::endSyncTask(bool push, Task& ended) {
    const MutexLock lock(syncMutex_);
    SyncFollowUp& followUp = push ? pushFollowUp_ : pullFollowUp_;
    followUp.ended = std::static_pointer_cast<Task>(ended.shared_from_this());
    return std::exchange(followUp.again, false);
}

void Session::pullDidFinish(Task& pull, const Task::Status& status) {
    bool again = endSyncTask(false, pull);
    if (!status.isCompleted() && !status.isFailed()) {
        return;  // cancelled: no date, no status, no timer
    }
    if (status.isCompleted()) {
        const Clock::WallTime now = Clock::current()->wallNow();
        bool cleanUp = false;
        {
            const MutexLock lock(syncMutex_);
            lastSync_ = now;
            cleanUp = !cleanupLastRun_ || now - *cleanupLastRun_ >= cleanupWaitPeriod();
            if (cleanUp) {
                cleanupLastRun_ = now;
            }
        }
        if (cleanUp) {
            runCacheCleanup();
        }
        // Each sync tries once more what failed for good before.
        forgetFailedDownloads();
        queueMissingFiles();
        bool uploadsFailed = false;
        {
            const MutexLock lock(syncMutex_);
            uploadsFailed = uploadFailure_.has_value();
        }
        if (!uploadsFailed) {
            syncGotThrough();
        }
        updateSyncStatus(outstandingFailure());
    } else {
        updateSyncStatus(status.error());
        retrySyncLater(status.error());  // also answers a pull asked for meanwhile
        again = false;
    }
    if (again) {
        queueSyncTasks(true);
    }
    postSyncEnd(SyncNotification::pullDidFinishName, status);
    DispatchQueue::main().async([weak = weak_from_this()] {
        if (const std::shared_ptr<Session> self = weak.lock(); self && self->valid()) {
            self->armAutoSyncTimer();
        }
    });
}

Session::SyncPushStatus Session::checkSyncStatus(ObjectContext* context) {
    if (isSyncing()) {
        return SyncPushStatus::inProgress;
    }
    return hasPendingChanges(context) ? SyncPushStatus::pending : SyncPushStatus::upToDate;
}

bool Session::hasPendingChanges(ObjectContext* context) {
    std::shared_ptr<ObjectContext> held = context != nullptr ? nullptr : currentMOC();
    ObjectContext* in = context != nullptr ? context : held.get();
    if (in == nullptr) {
        return false;
    }
    bool uploading = false;
    onProcessQueue([&] { uploading = !uploadOps_.empty(); });
    if (uploading) {
        return true;
    }
    const Value zero(std::int64_t{0});
    const Value yes(true);
    if (!updateCount(*in, "KitVersion", equal("versionNumber", zero) && equal("hasUpdates", yes))) {
        return true;
    }
    if (!updateCount(*in, "Section",
                     equal("hasUpdates", yes) && isNotNil("version.lastSync") && equal("syncError", zero))) {
        return true;
    }
    // An item without an asset (a heading, a note) has no asset error to hold it back.
    if (!updateCount(*in, "Item",
                     (isNil("lastSync") || equal("hasUpdates", yes)) && equal("versionNumber", zero) &&
                         equal("version.status", Value("active")) && isNotNil("version.lastSync") &&
                         equal("syncError", zero) && (isNil("asset") || equal("asset.syncError", zero)) &&
                         (isNil("section") || isNotNil("section.lastSync")))) {
        return true;
    }
    return !updateCount(
        *in, "Asset",
        isNil("sourceID") && isNotNil("lastSync") && equal("hasUpdates", yes) && equal("syncError", zero));
}

bool Session::updateCount(ObjectContext& context, const std::string& entity, const Predicate& predicate) {
    std::size_t found = 0;
    try {
        found = context.count(FetchRequest(entity, predicate));
    } catch (const std::exception& error) {
        log::error(std::string("Count error: ") + error.what());
        return true;
    }
    if (found == 0) {
        return true;
    }
    log::info("Found " + std::to_string(found) + " unsaved " + entity + " changes");
    // The rows by their keys: the objects' own fields may hold people's names.
    std::string keys;
    try {
        for (const std::shared_ptr<ManagedObject>& object : context.fetch(FetchRequest(entity, predicate))) {
            keys += (keys.empty() ? "" : ", ") + std::to_string(object->objectID().key());
        }
    } catch (const std::exception&) {
        keys = "?";
    }
    log::info(entity + " [" + keys + "]");
    return false;
}

}  // namespace plimo
