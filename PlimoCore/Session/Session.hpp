// The signed-in user's session: who is signed in, the credentials that sign the
// requests made for them, the store with its two contexts, the three task queues on
// which sync, uploads and downloads run, the cache of the user's preferences and the
// in-app notices.
//
// Session::make() opens a session from a SessionConfig on the main thread; at most
// one session is current (Session::current()), and only Session::setCurrent()
// changes which. invalidate(), on the main thread, ends the session's work: it
// accepts nothing new afterwards, and callbacks that arrive later do nothing.
//
// Any thread may read the accessors; shared state is guarded by mutex_ or atomic.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Net/HttpClient.hpp"
#include "Platform/Store/FetchRequest.hpp"
#include "Platform/Store/Predicate.hpp"
#include "Platform/Threading/Mutex.hpp"
#include "Platform/Threading/ObserverList.hpp"

#include "PlimoCore/Errors/Result.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/General/MetaKey.hpp"
#include "PlimoCore/Requests/AccessToken.hpp"
#include "PlimoCore/Requests/AccessTokenSource.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"
#include "PlimoCore/Session/UploadPool.hpp"
#include "PlimoCore/Sync/TaskQueue.hpp"

namespace plimo {

class DispatchQueue;
class DispatchTimer;
class Item;
class KitSyncOperation;
class KitVersion;
class KitVersionFetchTask;
class ScopeKit;
class Asset;
class DownloadTask;
class FileTransfer;
class ManagedObject;
class UploadTask;
class ManagedObjectContext;
class LocalAPIDelegate;
class Meta;
class ObjectContext;

// What kept a session from opening, or an opened one from being remembered, in
// words for the user.
struct SessionOpenFailure {
    std::string reason;  // "There is no space left on the disk." for a full disk
    // Only the disk's room was missing: nothing is wrong with the library or the
    // account, and the same step succeeds once there is room.
    bool outOfSpace = false;
};

class Session : public std::enable_shared_from_this<Session>,
                public ManagedObjectContextDelegate,
                public TaskQueueDelegate,
                public AccessTokenSource {
public:
    // Opens the session that `config` describes, in these steps: refuses a
    // configuration that still needs migration (logged); opens the store (in memory
    // when the configuration is not persistent; a failure is logged); finds the
    // account (the configuration's account data applied, with the login recorded as
    // app progress, or the stored account, or, when the store holds none, one with
    // only the id that the next refresh fills in); links itself to the store and
    // the task queues; reads the stored application version and runs the data fixes
    // for it; applies and clears the login flags (resetSync deletes the sync
    // tokens); loads the preferences and writes the defaults of those never stored;
    // records the current build number; saves; starts the local HTTP API (a failure
    // is only logged). nullptr where a step refuses or the save fails (the store is
    // then closed), with `failure`, when given, saying why.
    // Requires: the main thread and an installed Config.
    static std::shared_ptr<Session> make(const SessionConfig& config, SessionOpenFailure* failure = nullptr);

    // A session of `accountID` over `managedContext` without the steps of make(), for
    // tests and tools; a session without a store has no contexts (every fetch through
    // it finds nothing).
    Session(std::string accountID, std::optional<std::string> email,
            std::shared_ptr<ManagedObjectContext> managedContext = nullptr);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The one open session, or nullptr. Any thread.
    static std::shared_ptr<Session> current();
    // Makes `session` (nullptr: none) the open one. When that changes which session is
    // open, the current-session observers are told, on the calling thread.
    static void setCurrent(std::shared_ptr<Session> session);
    // Registers `callback` for every change of the open session (to another one or to
    // none, as when a session closes); it receives the new one. Stays registered while
    // the token lives. Callbacks run outside every lock of the session.
    static ObservationToken observeCurrent(std::function<void(const std::shared_ptr<Session>&)> callback);

    // What runs beside every session that make() opens: `opened` as its last step,
    // `closing` once, when invalidate() first ends it (the session already invalid,
    // its store still open). Either may be empty. Both run on the main thread.
    // Usage: `token = Session::addLifecycleHooks({.opened = [](Session&) { startServer(); }});`
    // The hooks stay registered while the token lives.
    struct LifecycleHooks {
        std::function<void(Session&)> opened;
        std::function<void(Session&)> closing;
    };
    static ObservationToken addLifecycleHooks(LifecycleHooks hooks);
    // The current session when `object` lives in a context of that session's store;
    // nullptr otherwise (no session, no context, or another store). An object read
    // from one user's store must never be paired with another user's session (one
    // that was closed and replaced while the object was still held): that would
    // write the new user's data into the old user's store.
    // Requires: runs on the queue of the object's context.
    static std::shared_ptr<Session> ofObject(const ManagedObject& object);

    // Tracks a usage event exactly as Metrics::track() does. Any thread.
    static void trackEvent(std::string_view event, const Metrics::Properties& properties = {}) {
        Metrics::track(event, properties);
    }
    // --- Signing in and out. Requires: the main thread, an installed Config.

    using LoginCompletion = std::function<void(Result<SessionConfig>)>;

    // Signs in with the form fields "email" and "password": first signs out as
    // logOut() does but without posting (whatever then happens, the previous user is
    // no longer remembered and the stored credentials are gone), then sends the
    // login. The completion runs on the main thread with the configuration of the
    // answer (nothing stored yet), the service's error unchanged, or serverError
    // "An error occured completing login." when the answer holds no account, no
    // usable token or an account id that may not name a store; when the request
    // cannot be built, at once with unknown "An unknown error ocurred".
    static void login(const std::string& email, const std::string& password, LoginCompletion completion);
    // Creates an account and signs it in, with the fields "email", "name",
    // "password", "newsletter_emails" and "product_emails" ("true"/"false") and,
    // when something is left after trimming, "company". Keeps the current session:
    // it ends only when the new configuration is made current. Completes as login().
    static void signUp(const std::string& email, const std::string& name, const std::string& password,
                       const std::optional<std::string>& company, Account::EmailPreferences emailPreferences,
                       LoginCompletion completion);

    // Makes the session of `config` current and returns it. For the account already
    // current: that session, and nothing else happens. For another account the
    // current session first ends as removeCurrent() ends it, so none of its work
    // reaches the new store. nullptr when the session cannot be made (then no
    // session is current). The new session queues the uploads waiting and the
    // missing files. A persistent configuration is remembered (the info file names
    // the user; the token goes to the installed AccessTokenKeeper, or into the
    // keychain at once without one); then the status change is posted.
    // `failure`, when given, says why no session opened (see make()), or why the
    // info file could not name the user: the session is then current for this run
    // only, and the next start does not find the user.
    static std::shared_ptr<Session> setCurrent(const SessionConfig& config, SessionOpenFailure* failure = nullptr);
    // Ends the current session without signing out: the user stays remembered and
    // nothing is posted.
    static void removeCurrent();
    // Signs out: ends the current session, forgets the user and the stored
    // credentials, and posts the status change.
    static void logOut();

    // Asks the service who the signed-in user is (GET "/v4/me") and applies the
    // answer while the session is valid, on its background context: the account is
    // updated and saved, a "log-request" feature sends the log as an automated
    // report, and the notices are set. A refused session (unauthorized, also without
    // a token) or a disabled account signs out and posts the status change with
    // sessionExpired or accountDisabled; an application the service no longer
    // accepts posts expiredAppVersion. Refusals are posted on the main queue. Any
    // other failure changes nothing. `finished`, when given, runs on the main queue
    // once all that is done (also when the outcome was dropped), with the request's
    // error or none. Any thread.
    void refreshAccount(std::function<void(std::optional<SyncError>)> finished = nullptr);
    // The refusal that `error`, the failure of an account refresh, stands for:
    // sessionExpired (unauthorized), accountDisabled, or expiredAppVersion when the
    // service no longer accepts this build; none for a passing failure.
    static std::optional<ConfigError> refusalOf(const SyncError& error);

    // The options the next session applies when it opens (the shared manager's).
    static SessionConfigOptions loginFlags();
    static void setLoginFlags(SessionConfigOptions flags);

    const std::string& accountID() const { return accountID_; }
    std::optional<std::string> email() const;
    void setEmail(std::optional<std::string> email);

    // The signed-in user's account in the main context; nullptr for a session made
    // without make(). Reading it after invalidate() is a programming error that stops
    // the program. Requires: the main thread (the account lives in the main context).
    std::shared_ptr<Account> account() const;

    // The credentials issued at login; none until then. Any thread.
    std::optional<AccessToken> accessToken() const override;
    void setAccessToken(std::optional<AccessToken> token);

    // The text of the service's in-app notices. Setting a different value (none and
    // text differ, as do two different texts) posts
    // AppStateNotification::Name::notificationsDidChange on the main thread.
    std::optional<std::string> appNotifications() const;
    void setAppNotifications(std::optional<std::string> notifications);

    // Receives imports from the local HTTP API; held weakly.
    std::shared_ptr<LocalAPIDelegate> apiDelegate() const;
    void setApiDelegate(std::weak_ptr<LocalAPIDelegate> delegate);

    // True until invalidate(); an invalid session saves nothing and accepts no work.
    bool valid() const { return valid_.load(); }

    // Ends the session's work: it becomes invalid, drops its account, cancels the
    // operations of its three queues, lets the blocks already queued on the
    // background context end, runs the lifecycle hooks' `closing` and tears the
    // store stack down. A second call only cancels again. Requires: the main thread, and that no
    // block of the background context waits for the main thread.
    void invalidate();

    // The store stack; nullptr for a session without a store. Any thread.
    const std::shared_ptr<ManagedObjectContext>& managedContext() const { return managedContext_; }
    // The main-queue context, for everything the user sees.
    std::shared_ptr<ObjectContext> mainMOC() const;
    // The background context, for sync, imports and the local HTTP API.
    std::shared_ptr<ObjectContext> backgroundMOC() const;
    // The context of the calling thread: the one whose queue it runs on (the main
    // context on the main thread); elsewhere the background context, which such a
    // caller must only use inside its perform().
    std::shared_ptr<ObjectContext> currentMOC() const;

    // Forward to the stack's saves (no-ops without a store). saveMainMOC() and
    // saveBackgroundMOC() do nothing once the session is invalid.
    void saveMainMOC();
    void saveBackgroundMOC();
    void saveCurrentMOC();

    // The task queues of sync (push, pull, kit versions), file uploads and file
    // downloads; the session is their delegate once make() has linked it.
    const std::shared_ptr<TaskQueue>& syncQueue() const { return syncQueue_; }
    const std::shared_ptr<TaskQueue>& uploadQueue() const { return uploadQueue_; }
    const std::shared_ptr<TaskQueue>& downloadQueue() const { return downloadQueue_; }
    // The serial queue "SyncOperationProcessQueue" of the upload bookkeeping.
    const std::shared_ptr<DispatchQueue>& processQueue() const { return processQueue_; }
    // Uploads held back. Requires: runs on processQueue().
    UploadPool& uploadPool() { return uploadPool_; }

    // When the periodic clean-up last ran (none yet), and its least spacing.
    std::optional<std::chrono::system_clock::time_point> cleanupLastRun() const;
    void setCleanupLastRun(std::chrono::system_clock::time_point when);
    std::chrono::duration<double> cleanupWaitPeriod() const { return std::chrono::duration<double>(7200); }

    // Sends the local changes soon: saves the main context, then hands the request to
    // the push handler, which schedules the push. Returns at once; never fails; does
    // nothing once the session is invalid. Requires: the main thread.
    void push();
    // push() of the open session; nothing without one. Requires: the main thread.
    static void pushCurrent();
    // What push() calls after its save; make() installs the sync worker without
    // pull. Without one, a push only saves. Any thread.
    using PushHandler = std::function<void(Session&)>;
    void setPushHandler(PushHandler handler);

    // --- Sync scheduling and status (SessionSync.cpp). Any thread unless noted.

    // Whether the user's data is up to date, being synced or waiting to be pushed.
    enum class SyncPushStatus { upToDate, inProgress, pending };

    // The sync worker: saves the main context (on the main thread; posted there from
    // elsewhere) and queues, behind a one-second "DelayTask", a push unless one is
    // queued already and, with `pull`, a pull unless one is queued already (a new
    // pull also starts refreshAccount()). Each task depends on the one before it.
    // Two callers never queue two pushes. Does nothing once the session is invalid.
    void sync(bool pull);
    void sync() { sync(true); }
    // sync() unless the sync queue holds any operation, or the last failure (when
    // one is recorded), else the last completed pull, is less than `interval` ago.
    void syncIfNeeded(std::chrono::duration<double> interval);
    // The automatic sync's timer action: sync with pull, then forget the timer.
    // Requires: the main thread.
    void autoSyncTimerFired();
    // false holds every queued and future sync and upload operation; true lets them run.
    void setSyncEnabled(bool enabled);
    // True while the sync queue holds an operation.
    bool isSyncing() const;
    // The recorded sync failure (a failed push, pull or upload, or what the service
    // refused of the last push that sent anything), or none.
    std::optional<SyncError> syncError() const;
    // When the last pull completed; none yet.
    std::optional<std::chrono::system_clock::time_point> lastSync() const;
    // Whether the 900-second automatic sync is armed.
    bool hasAutoSyncTimer() const;
    // A push, pull or upload that failed because the service could not be reached
    // is not left for the user: the whole sync is tried again by itself after a
    // pause, and after a longer one each time it fails again (the last pause
    // repeats), until a sync gets through (a pull completes and no file is left
    // failed) or the session ends.
    // A kit sync that completes meanwhile shows the service answers again: the
    // waiting try runs at once. Pauses of 5, 10, 20, 40, 80 and then 120 seconds
    // unless set (tests shorten them). Any thread.
    std::vector<std::chrono::milliseconds> syncRetryDelays() const;
    void setSyncRetryDelays(std::vector<std::chrono::milliseconds> delays);
    // Whether a try of the sync waits for its pause.
    bool hasSyncRetry() const;
    // Records `error` (now) or clears the record; posts "SyncNotificationStatusDidChange"
    // when that flips between an error and none.
    void updateSyncStatus(const std::optional<SyncError>& error);
    // updateSyncStatus() with `code` and "An error occured".
    void debug_setSyncError(SyncError::Code code);
    // inProgress while the sync queue holds an operation; else pending when
    // hasPendingChanges(), else upToDate. `context` none: the calling thread's.
    SyncPushStatus checkSyncStatus(ObjectContext* context = nullptr);
    // Whether an upload is queued or running (read on processQueue()), or a draft,
    // section, item or asset waits to be pushed. Requires: the
    // queue of `context` (none: the calling thread's context).
    bool hasPendingChanges(ObjectContext* context = nullptr);
    // True when no object of `entity` matches `predicate` in `context`; otherwise
    // logs the count ("Found <n> unsaved <entity> changes") and the objects.
    static bool updateCount(ObjectContext& context, const std::string& entity, const Predicate& predicate);

    // --- Kit versions (SessionVersions.cpp)

    // Queues the content sync of `version` unless it needs none (never synced
    // itself, or a released version already installed: then only its missing files
    // are queued) or one is queued for it. Requires: the queue of the version's context.
    void syncVersion(const KitVersion& version);
    // Queues a fetch of `kit` and its versions, or joins the one queued for the same
    // kit in the same space. `completion` runs once, on the thread that ends the
    // fetch, with the fetch's error (none when it completed or was cancelled); never
    // on an invalid session. Requires: the queue of the kit's context.
    void fetchVersionsFor(const ScopeKit& kit, std::function<void(std::optional<SyncError>)> completion = nullptr);
    // The number of kit version syncs queued or running.
    std::size_t versionOpsCount() const;

    // --- File transfers (SessionTransfers.cpp). One upload per asset id and one
    // download per file key exist at a time. Nothing is accepted once the session is
    // invalid.

    // Asks for the upload of the file of `item`'s asset: hands the item to the upload
    // handler, which make() sets to uploadPoolHandler(). Nothing happens without a
    // handler or once the session is invalid. Requires: runs on the queue of the
    // item's context.
    void queueUpload(const Item& item);
    // What queueUpload() calls; a test may install its own. Any thread.
    using UploadHandler = std::function<void(Session&, const Item&)>;
    void setUploadHandler(UploadHandler handler);
    // The handler that make() installs: holds the upload back while the item's
    // container has never synced (until a push completes), or, on the main thread,
    // while the asset has unsaved changes (until the main context saves); otherwise
    // schedules it.
    static UploadHandler uploadPoolHandler();
    // Queues, on the background context, the upload of every asset whose file waits
    // to be sent (not colours, no error on the item or the asset, the version
    // synced), newest item first. Run when the session becomes current. Any thread.
    void queueAllUploads();
    // The selections of queueAllUploads() (items) and queueDownloads() (assets).
    static FetchRequest pendingUploadsRequest();
    static FetchRequest missingFilesRequest(const std::string& kitID, std::int64_t versionNumber);
    // Submits queueUploadOperation() to processQueue(), asynchronously, while valid.
    // Any thread.
    void scheduleUpload(const std::string& assetID, const std::string& scopeID);
    // Creates and queues the upload of `assetID` unless one is queued or running.
    // Requires: runs on processQueue().
    void queueUploadOperation(const std::string& assetID, const std::string& scopeID);
    // The bookkeeping after an upload ended: it leaves the map; a failed one waits in
    // the error pool; a completed one, when no other is left, releases the error
    // pool. Requires: runs on processQueue().
    void uploadDidFinish(const UploadTask& task, const Task::Status& status);
    // Resubmits every upload held in one pool (in list order, while valid) and
    // empties it. On processQueue() (entered synchronously unless already on it).
    void releaseContextSavePool();
    void releaseParentSyncPool();
    void releaseErrorPool();

    // Queues the downloads of the files of `version`'s assets that are missing (not
    // colours; with an active or trashed item in that version), oldest first, on the
    // background context. The kit sync calls it after a version's last items page,
    // and syncVersion() for a released version already installed. Any thread.
    void queueDownloads(const KitVersion& version);
    // queueDownloads() for the version in use of every kit the user may open (the
    // kit and its access active, the version synced): whatever a failed, refused or
    // killed download left missing is fetched again. Run when the session becomes
    // current and after every completed pull. Any thread.
    //
    // These two leave out a file whose download failed for good (after its last
    // try) until the next completed pull, so one sync asks for it once; only
    // queueDownload() asks again at once.
    void queueMissingFiles();
    // The assets that queueMissingFiles() would fetch: missing files with something
    // to download in the versions in use. Requires: runs on the queue of `context`.
    static std::vector<std::shared_ptr<Asset>> missingFilesInUse(ObjectContext& context);
    // Queues the download of `asset`'s file unless the asset has no context, is
    // deleted or has nothing to download. When that file is already queued, only
    // its priority goes back to normal; once its task has announced its end, a new
    // task announces it again. Requires: the queue of the asset's context.
    void queueDownload(const Asset& asset);

    // At most this many downloads run at once; the others wait in the download
    // queue with no connection, file or buffer of their own. A handful at a time
    // keeps a link to the service busy while thousands of missing files hold a
    // dozen descriptors, not two per file.
    static constexpr std::size_t kConcurrentDownloads = 6;
    // The same for uploads: an import of thousands of files queues an upload each,
    // and a running upload holds its file and a connection.
    static constexpr std::size_t kConcurrentUploads = 6;
    // The pauses before the tries after a download's failure that may pass (its
    // connection broke or timed out, the service answered 408, 429 or 5xx); one try
    // per pause, after the last one the failure is announced. 1, 5 and 25 seconds
    // unless set (tests shorten them). Any thread.
    std::vector<std::chrono::milliseconds> downloadRetryDelays() const;
    void setDownloadRetryDelays(std::vector<std::chrono::milliseconds> delays);

    // Removes from `folder` the temporary files of downloads ("download-…") that a
    // killed process left: at once when the process named in the file's name is no
    // longer running, else (another process's id, or a name without one) once the
    // file's last write is at least `age` old. make() runs it over the asset
    // directory. Failures are ignored. Any thread.
    static void removeStaleDownloads(const std::filesystem::path& folder,
                                     std::chrono::seconds age = std::chrono::hours(1));

    // Takes a download whose file was just moved into place: with every other one
    // that lands before the background context gets to it, its asset is marked
    // downloaded and saved in one save, and then each of them ends (failed when the
    // save failed: the files stay, and the next look for missing files finds them).
    // Until then the download counts in downloadOpsCount(). Any thread.
    void downloadLanded(std::shared_ptr<DownloadTask> task);

    // The queued or running transfers, for status and tests. Any thread.
    std::shared_ptr<UploadTask> uploadOperation(const std::string& assetID) const;
    std::shared_ptr<DownloadTask> downloadOperation(const std::string& fileKey) const;
    std::size_t uploadOpsCount() const;
    std::size_t downloadOpsCount() const;
    // The transfer whose HTTP transfer is `id`, from its start until it ends.
    std::shared_ptr<FileTransfer> taskOperation(HttpClient::TransferID id) const;

    // The session's client for file transfers, made on first use; it delivers every
    // event on one serial queue of the session. invalidate() cancels its transfers
    // and stops it. Any thread.
    HttpClient& transferClient();
    // Sends `request` on transferClient() as the HTTP transfer `id` (reserved from
    // that client) and hands its events to the transfer registered under `id`.
    // Events of an id that is not (or no longer) registered are dropped. Any thread.
    void startTransfer(HttpClient::TransferID id, HttpRequest request);

    // The data fixes for a store last opened by application version `from` (0: never
    // recorded), migrated from model version `modelVersion` (none: not migrated), as
    // DataFixes::select() chooses them: logs "Checking for version migrations from
    // version: <from> model: <model or -->", runs the immediate ones through
    // runAction() on the calling thread, then records the background ones in the
    // store (beside any an earlier opening left unrun) and has the background
    // context run them, removing the record once they ran; so a process that dies
    // first leaves them to the next opening. Lines go to the log at info level.
    // Run by make() on the main thread.
    void performMigrations(int from, std::optional<int> modelVersion);

    // --- Maintenance (SessionMaintenance.cpp, SessionCleanup.cpp, UsageReport.cpp)

    // Runs the maintenance commands of `text` (see MaintenanceCommand::parse()) one by
    // one on the calling thread: an unknown name reports "Command not found - <name>";
    // a known one reports "Running command <name> with params <params>", runs its task
    // and saves the calling thread's context. `logs` receives every line on the
    // calling thread and is not kept. Requires: the main thread, or a block the
    // background context performs.
    void runAction(std::string_view text, const std::function<void(const std::string&)>& logs);

    // The periodic clean-up after a completed pull: has the background context run
    // removeOrphanedAssets() and then sendUsageStatistics(). Any thread.
    void runCacheCleanup();
    // Frees the disk space of downloaded asset files that no item of an available kit
    // version (active or trashed) places: clears their caches, removes the file
    // (never one another asset shares, nor one whose sharing cannot be counted) and
    // marks them not downloaded; records stay. Kits lacking "view" get their
    // permission handling. Files in the asset folder that no asset names and that are
    // older than a day go too. Saves while the session is valid.
    // Requires: runs inside a block the background context performs.
    void removeOrphanedAssets();
    // Counts what the store holds (UsageReport) and sends it with the application's
    // main window size as POST "/v4/analytics/people". The window size is read on the
    // main queue, which the request waits for; this returns at once. Without an
    // access token, or when the request fails, sets cleanupLastRun to 900 seconds ago.
    // Requires: runs inside a block the background context performs.
    void sendUsageStatistics();

    // --- Preferences: one "Preferences" Meta row per key in the user's store, cached
    // here. The cache is read from any thread without waiting for the main thread; a
    // set or removal changes it at once and writes the row in the main context (on
    // the main thread: at once; elsewhere: posted there). Nothing is saved here: the
    // change lasts with the next save of the main context.

    // The cached value, or none.
    std::optional<std::string> preference(PreferenceKey key) const;
    void set(std::string_view preference, PreferenceKey key);
    void removePreference(PreferenceKey key);

    // The grid's column count: 3 without a current session; otherwise the current
    // session's, read from "grid_column_count" on first use (a text that is no
    // integer counts as 0) and kept, clamped to 1...6. Setting it without a session
    // does nothing; otherwise the value is clamped, kept and set as the preference.
    static int preferredDisplayScale();
    // This session's grid column count, as preferredDisplayScale() gives it for the
    // current session.
    int displayScale() const;
    static void setPreferredDisplayScale(int scale);
    // Whether the inspector is hidden: process-wide, false at start, never stored.
    static bool inspectorHidden();
    static void setInspectorHidden(bool hidden);

    // The application registers what reports its main window's size (width, height),
    // none without a main window. Called on the main thread.
    using MainWindowSizeProvider = std::function<std::optional<std::pair<double, double>>()>;
    static void setMainWindowSizeProvider(MainWindowSizeProvider provider);
    // Adds "window_size" ("1440.0x900.0") to the usage statistics' `preferences`
    // when the provider reports a size; leaves it as it is otherwise.
    // Requires: the main thread.
    static void addMainWindowSize(nlohmann::json& preferences);

    // --- Delegate callbacks; the bookkeeping comes with sync and file transfers.
    void mainContextEvent(ObjectContext& context, ContextEventKind kind) override;
    void backgroundContextEvent(ObjectContext& context, ContextEventKind kind) override;
    void taskQueueWillAdd(TaskQueue& queue, Task& task) override;
    void taskQueueDidStart(TaskQueue& queue, Task& task) override;
    void taskQueueDidFinish(TaskQueue& queue, Task& task, const Task::Status& status) override;

private:
    // The registered lifecycle hooks, run by make() and invalidate().
    static ObserverList<Session&>& openedHooks();
    static ObserverList<Session&>& closingHooks();
    // The worker's check-and-add, after the main context's save.
    void queueSyncTasks(bool pull);
    // Arms (replacing) or cancels the automatic sync. Requires: the main thread.
    void armAutoSyncTimer();
    void cancelAutoSyncTimer();
    // Arms the next try of the sync after `error`, the failure of a push, pull or
    // upload, when it is one that passes by itself (the service could not be
    // reached) and no try waits already. Any thread.
    void retrySyncLater(const std::optional<SyncError>& error);
    // The waiting try, now: at its pause's end, or when the service answered
    // meanwhile. Nothing when none waits. Any thread.
    void retrySyncNow();
    // A pull completed with no file left failed, or every failed file went: the
    // next failure waits the first pause again. Any thread.
    void syncGotThrough();
    // Drops the waiting try and starts the pauses over (the session ended). Any thread.
    void cancelSyncRetry();
    // Finished pushes and pulls: status, dates, clean-up and the timer; after a push
    // that was asked for again while it ran, the next push.
    void pushDidFinish(Task& push, const Task::Status& status);
    void pullDidFinish(Task& pull, const Task::Status& status);
    // Records `ended` as the push (or pull) whose end is being handled; true when
    // another was asked for while it ran.
    bool endSyncTask(bool push, Task& ended);
    // Posts the notification `name` with "done" for a completed `status`, "error" for
    // a failed one.
    static void postSyncEnd(std::string_view name, const Task::Status& status);
    // The failure of the last upload that failed while failed files still wait to go
    // again, else the refusal of the last push that sent anything; a completed push
    // or pull records it rather than clearing the status.
    std::optional<SyncError> outstandingFailure() const;
    // Algorithm of uploadPoolHandler().
    void queueUploadInPool(const Item& item);
    // Adds `assetID` to `pool` under `scopeID`, on processQueue().
    void holdUpload(UploadPool::Pool pool, const std::string& assetID, const std::string& scopeID);
    // Has the background context run `block` with this session and that context,
    // unless the session is invalid by then (or has no store).
    void performWhileValid(std::function<void(Session&, ObjectContext&)> block);
    // Runs `block` on processQueue(): directly when already on it, else synchronously.
    void onProcessQueue(const std::function<void()>& block);
    void releaseUploads(UploadPool::Pool pool);
    // Makes the session the delegate of `queue` when it has none (a session made
    // without make()), so that its transfers are registered and end.
    void linkTransferQueue(TaskQueue& queue);
    // Records a starting transfer under its HTTP transfer's id (taskQueueDidStart()).
    void registerTransfer(Task& task);
    // The upload and download branches of taskQueueDidFinish(); false for other tasks.
    bool transferDidFinish(Task& task, const Task::Status& status);
    // Queues the missing files of version `number` of `kitID`, read in `context`.
    // Requires: runs on the queue of `context`.
    void queueMissingFiles(const std::string& kitID, std::int64_t number, ObjectContext& context);
    // queueDownload(); without `evenIfFailed` a file whose download failed for good
    // since the last completed pull is left out.
    void queueDownload(const Asset& asset, bool evenIfFailed);
    // Forgets which downloads failed for good (a pull completed).
    void forgetFailedDownloads();
    // Queues the next try of the download that failed as `failed` after its pause,
    // unless its file was forgotten meanwhile (the session ended).
    void retryDownload(const std::shared_ptr<DownloadTask>& failed);
    // Cancels and stops the transfer client and forgets every transfer (invalidate()).
    void stopTransfers();
    // The save that ends the downloads given to downloadLanded() so far.
    // Requires: the background context.
    void saveLandedDownloads(ObjectContext& context);
    // Hands a client event of transfer `id` to its registered transfer.
    void routeProgress(HttpClient::TransferID id, const HttpClient::Progress& progress);
    void routeCompletion(HttpClient::TransferID id, HttpResponse response);
    // Runs the background data fixes recorded in the store, then removes the record.
    // Requires: runs inside a block the background context performs.
    void runPendingDataFixes();
    // Drops the kit version syncs and fetches (invalidate()).
    void forgetVersionOps();

    // A text read as an integer after trimming white space and line breaks; 0 when
    // it is none, saturated at int's bounds.
    static int integerValue(std::string_view text);

    // Applies the outcome of refreshAccount(). Requires: the background context's
    // queue (or the calling thread for a session without a store), while valid.
    void applyAccountRefresh(const Result<nlohmann::json>& outcome);

    // Fills the cache from the stored rows and stores the defaults of keys that have
    // none. Requires: the main thread, inside make().
    void loadPreferences();
    // Runs applyPreferenceRow(): at once on the main thread, otherwise posted there.
    void writePreferenceRow(PreferenceKey key);
    // Makes the stored row of `key` match the cache. Requires: the main thread.
    void applyPreferenceRow(PreferenceKey key);

    const std::string accountID_;
    const std::shared_ptr<ManagedObjectContext> managedContext_;
    const std::shared_ptr<TaskQueue> syncQueue_;
    const std::shared_ptr<TaskQueue> downloadQueue_;
    const std::shared_ptr<TaskQueue> uploadQueue_;
    const std::shared_ptr<DispatchQueue> processQueue_;

    std::atomic<bool> valid_{true};
    UploadPool uploadPool_;  // only on processQueue_

    // The uploads by asset id; read and changed only on processQueue_.
    std::map<std::string, std::shared_ptr<UploadTask>> uploadOps_;
    mutable Mutex downloadMutex_;
    // The downloads by file key; a failed one stays while it waits for its next try.
    std::map<std::string, std::shared_ptr<DownloadTask>> downloadOps_ PLIMO_GUARDED_BY(downloadMutex_);
    // The downloads whose files are in place, waiting for saveLandedDownloads().
    std::vector<std::shared_ptr<DownloadTask>> landedDownloads_ PLIMO_GUARDED_BY(downloadMutex_);
    // The file keys whose download failed after its last try, since the last pull.
    std::set<std::string> failedDownloads_ PLIMO_GUARDED_BY(downloadMutex_);
    std::vector<std::chrono::milliseconds> downloadRetryDelays_ PLIMO_GUARDED_BY(downloadMutex_) = {
        std::chrono::seconds(1), std::chrono::seconds(5), std::chrono::seconds(25)};
    // The running transfers by HTTP transfer id. A lock rather than a queue of its
    // own: every progress report of every transfer looks its owner up here.
    mutable Mutex taskOperationsMutex_;
    std::map<HttpClient::TransferID, std::shared_ptr<FileTransfer>> taskOperations_
        PLIMO_GUARDED_BY(taskOperationsMutex_);
    // The transfer client and the queue it delivers on; the client is made on first
    // use and dropped by invalidate().
    const std::shared_ptr<DispatchQueue> transferQueue_;
    mutable Mutex transferMutex_;
    std::unique_ptr<HttpClient> transferClient_ PLIMO_GUARDED_BY(transferMutex_);
    bool transfersStopped_ PLIMO_GUARDED_BY(transferMutex_) = false;

    // The stored preference rows, by key: touched on the main thread only.
    std::map<PreferenceKey, std::shared_ptr<Meta>> preferenceRows_;

    mutable Mutex mutex_;
    std::optional<std::string> email_ PLIMO_GUARDED_BY(mutex_);
    std::shared_ptr<Account> account_ PLIMO_GUARDED_BY(mutex_);
    std::optional<AccessToken> accessToken_ PLIMO_GUARDED_BY(mutex_);
    std::optional<std::string> appNotifications_ PLIMO_GUARDED_BY(mutex_);
    std::weak_ptr<LocalAPIDelegate> apiDelegate_ PLIMO_GUARDED_BY(mutex_);
    std::shared_ptr<const PushHandler> pushHandler_ PLIMO_GUARDED_BY(mutex_);
    std::shared_ptr<const UploadHandler> uploadHandler_ PLIMO_GUARDED_BY(mutex_);

    // The sync worker's state; the worker holds it across its check-and-add.
    mutable Mutex syncMutex_;
    std::optional<std::chrono::system_clock::time_point> lastSync_ PLIMO_GUARDED_BY(syncMutex_);
    std::optional<std::pair<SyncError, std::chrono::system_clock::time_point>> lastError_ PLIMO_GUARDED_BY(syncMutex_);
    std::optional<SyncError> uploadFailure_ PLIMO_GUARDED_BY(syncMutex_);
    // What the service refused of the last push that sent anything (kept on the
    // refused objects, which later pushes leave out); none when it took everything.
    std::optional<SyncError> pushRefusal_ PLIMO_GUARDED_BY(syncMutex_);
    std::unique_ptr<DispatchTimer> autoSyncTimer_ PLIMO_GUARDED_BY(syncMutex_);
    // The try of the sync that waits for its pause, and how many tries were armed
    // since a sync last got through (which pause comes next).
    std::unique_ptr<DispatchTimer> syncRetryTimer_ PLIMO_GUARDED_BY(syncMutex_);
    std::size_t syncRetries_ PLIMO_GUARDED_BY(syncMutex_) = 0;
    std::vector<std::chrono::milliseconds> syncRetryDelays_ PLIMO_GUARDED_BY(syncMutex_) = {
        std::chrono::seconds(5),  std::chrono::seconds(10), std::chrono::seconds(20),
        std::chrono::seconds(40), std::chrono::seconds(80), std::chrono::seconds(120)};
    std::optional<std::chrono::system_clock::time_point> cleanupLastRun_ PLIMO_GUARDED_BY(syncMutex_);
    // Of pushes, and of pulls: one asked for while one of its kind ran, which that
    // one's end queues, and the one whose end is being handled (still listed by the
    // queue, but done).
    struct SyncFollowUp {
        bool again = false;
        std::weak_ptr<Task> ended;
    };
    SyncFollowUp pushFollowUp_ PLIMO_GUARDED_BY(syncMutex_);
    SyncFollowUp pullFollowUp_ PLIMO_GUARDED_BY(syncMutex_);

    // Kit version syncs by (kit id, number), and pending version fetches by (space
    // id, kit id) with the completions waiting for them.
    struct VersionFetch;
    mutable Mutex versionMutex_;
    std::map<std::pair<std::string, std::int64_t>, std::shared_ptr<KitSyncOperation>> versionOps_
        PLIMO_GUARDED_BY(versionMutex_);
    std::map<std::pair<std::string, std::string>, std::shared_ptr<VersionFetch>> versionFetches_
        PLIMO_GUARDED_BY(versionMutex_);

    mutable Mutex preferencesMutex_;
    std::map<PreferenceKey, std::string> preferences_ PLIMO_GUARDED_BY(preferencesMutex_);
    mutable std::optional<int> preferredDisplayScale_ PLIMO_GUARDED_BY(preferencesMutex_);
};

}  // namespace plimo
