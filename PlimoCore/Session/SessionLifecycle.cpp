// Session::make() and Session::invalidate(): how a session opens and how it ends.
#include <exception>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "Platform/Store/StoreError.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/General/Meta.hpp"
#include "PlimoCore/Session/ContextSaving.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/SessionManager.hpp"

namespace plimo {
namespace {

// Fills `failure` (when given) with `reason`; nullptr for the caller to return.
std::nullptr_t failed(SessionOpenFailure* failure, std::string reason) {
    if (failure != nullptr) {
        failure->outOfSpace = reason == kNoSpaceLeft;
        failure->reason = std::move(reason);
    }
    return nullptr;
}

// The store stack of `config`, or nullptr with the reason logged and set in `failure`.
std::shared_ptr<ManagedObjectContext> openStack(const SessionConfig& config, SessionOpenFailure* failure) {
    try {
        const auto type =
            config.persistent() ? ManagedObjectContext::StoreType::sqlite : ManagedObjectContext::StoreType::inMemory;
        std::shared_ptr<ManagedObjectContext> stack =
            ManagedObjectContext::make(config.dbURL(), type, config.coordinator().model);
        if (const std::size_t merged = stack->store()->mergedDuplicates(); merged > 0) {
            log::warning("Merged " + std::to_string(merged) + " duplicate rows of the store into their originals");
        }
        return stack;
    } catch (const StoreError& error) {
        log::error(error.what());
        return failed(failure, error.isOutOfSpace()
                                   ? std::string(kNoSpaceLeft)
                                   : "The library could not be opened (" + std::string(error.what()) + ").");
    } catch (const std::exception& error) {
        log::error(error.what());
        return failed(failure, "The library could not be opened (" + std::string(error.what()) + ").");
    }
}

// The signed-in user's account in `main`: the configuration's account data applied
// (the login recorded as app progress), else the stored account, else an account
// holding only its id that the next refresh fills in: the store is new (it replaced
// an unreadable one, or the file was deleted or emptied) and the next sync fills it
// again. nullptr when the account data cannot be applied, or when the stored account
// cannot be read (logged where the read failed: a second account row for the same
// user would be inserted otherwise).
std::shared_ptr<Account> findAccount(const SessionConfig& config, ObjectContext& main) {
    try {
        if (!config.accountData()) {
            if (std::shared_ptr<Account> stored = Account::fetch(config.accountID(), &main)) {
                return stored;
            }
            if (!config.recoveryNote()) {
                log::warning(
                    "The local store of this account holds no account (it was deleted, emptied or never "
                    "finished): it starts anew and the next sync downloads everything again");
            }
            return Account::insertOrUpdate({{"id", config.accountID()}, {"is_active", true}}, &main);
        }
        std::shared_ptr<Account> account = Account::insertOrUpdate(*config.accountData(), &main);
        if (account) {
            account->addProgress({AppProgress::AppLogin});
        }
        return account;
    } catch (const StoreError&) {
        return nullptr;
    }
}

// The queue of the asset directory's sweep for downloads left behind.
DispatchQueue& staleDownloadsSweepQueue() {
    static const std::shared_ptr<DispatchQueue> queue = DispatchQueue::make("StaleDownloadsSweep");
    return *queue;
}

// Deletes every stored sync token, so the first pull starts from the beginning.
void deleteSyncTokens(ObjectContext& main) {
    for (const auto& row : Meta::fetchGroup(MetaGroup::SyncToken, &main)) {
        main.deleteObject(*row);
    }
}

}  // namespace

std::shared_ptr<Session> Session::make(const SessionConfig& config, SessionOpenFailure* failure) {
    assertOnQueue(DispatchQueue::main());
    if (config.needsMigration()) {
        log::error("Session initialized with invlid SessionConfig still needing migration");
        return failed(failure, "The library must be upgraded before it opens.");
    }
    const std::shared_ptr<ManagedObjectContext> stack = openStack(config, failure);
    if (!stack) {
        return nullptr;
    }
    ObjectContext& main = *stack->mainContext();
    const std::shared_ptr<Account> account = findAccount(config, main);
    if (!account) {
        return failed(failure, "The account could not be read from the library.");
    }

    auto session = std::make_shared<Session>(config.accountID(), account->email(), stack);
    session->setAccessToken(config.accessToken());
    {
        const MutexLock lock(session->mutex_);
        session->account_ = account;
    }
    stack->setDelegate(session);
    for (const auto& queue : {session->syncQueue_, session->uploadQueue_, session->downloadQueue_}) {
        queue->setDelegate(session);
    }
    // push() saves the main context itself; the worker then only queues.
    session->setPushHandler([](Session& pushing) { pushing.queueSyncTasks(false); });
    session->setUploadHandler(uploadPoolHandler());
    // Off the main thread: the asset directory may hold many files. On one queue kept
    // for the process, whose thread outlives the session: a thread started and joined
    // at every opening cost more than the sweep.
    staleDownloadsSweepQueue().async([folder = Config::current()->assetDirectory()] { removeStaleDownloads(folder); });

    const std::shared_ptr<Meta> versionRow = Meta::fetch(AppUsageKey::AppVersion, MetaGroup::AppUsage, &main);
    session->performMigrations(integerValue(versionRow ? versionRow->value() : "0"), config.migratedFrom());

    // Taken in one step, so flags set meanwhile by another thread are never lost
    // unapplied; they are cleared whether or not they asked for anything.
    if (SessionManager::sharedManager().takeSessionLoginFlags().contains(SessionConfigOptions::resetSync)) {
        deleteSyncTokens(main);
        session->saveCurrentMOC();
    }

    session->loadPreferences();
    (void)Meta::set(std::to_string(Config::current()->host().buildNumber), AppUsageKey::AppVersion, MetaGroup::AppUsage,
                    &main);
    // What a login brought (the account) must be stored before anyone is told the
    // user is signed in: a session that cannot save closes again.
    if (std::optional<std::string> unsaved = stack->saveMainContext()) {
        session->valid_ = false;  // never opened: no hook has seen it
        stack->invalidate();
        return failed(failure, std::move(*unsaved));
    }

    openedHooks().notify(*session);
    return session;
}

void Session::invalidate() {
    assertOnQueue(DispatchQueue::main());
    const bool wasValid = valid_.exchange(false);
    // Cancelled on every call: a task added by a late caller is stopped too.
    downloadQueue_->cancelAllOperations();
    uploadQueue_->cancelAllOperations();
    syncQueue_->cancelAllOperations();
    cancelAutoSyncTimer();
    cancelSyncRetry();
    forgetVersionOps();
    stopTransfers();
    if (!wasValid) {
        return;  // the rest happened once; the hooks would end what another session started
    }
    // Before the store goes: what serves from this session stops while it still can.
    closingHooks().notify(*this);
    {
        const MutexLock lock(mutex_);
        account_.reset();
    }
    if (managedContext_) {
        // The blocks already queued on the background context end before the stack
        // is torn down; later ones find the contexts reset and the session invalid.
        managedContext_->backgroundContext()->queue().waitForQueuedBlocks();
        managedContext_->invalidate();
    }
}

}  // namespace plimo
