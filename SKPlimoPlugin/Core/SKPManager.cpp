/*
 * Runs the plug-in's side of its link with Plimo. The constructor derives a status from the host's
 * support version and the token file, subscribes to signals on the session bus and sends a first
 * "/ping". Requests go out through worker threads, and their replies come back to the main thread,
 * where the status, the serial numbers and the toolbar map are kept. Ping answers and connection
 * failures both move the status, and serials decide which ping answers still count. Status changes
 * are then passed on to the toolbars. On shutdown the toolbars must go before the workers, because
 * a toolbar may still submit requests.
 */
#include "SKPlimoPlugin/Core/SKPManager.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>
#include <variant>

#include "SKPlimoPlugin/Core/JSONNumbers.hpp"
#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Core/SKPToolbar.hpp"
#include "SKPlimoPlugin/Core/SKPUtils.hpp"
#include "SketchHost/API/HostAPI.hpp"

#ifndef PLIMO_MAKER_SITE
// A build may define its own site. Paths such as "/download/" are appended directly, so the value
// must not end in a slash.
#define PLIMO_MAKER_SITE "https://plimoapp.com"
#endif

namespace skp {
namespace {

constexpr const char* kNotificationPath = "/com/plimoapp/Plimo";
constexpr const char* kNotificationInterface = "com.plimoapp.Plimo.Notification";
// Compared with the single argument a signal has to carry; it is not used as the sender's bus
// name.
constexpr const char* kNotificationObject = "com.plimoapp.Plimo";
// The constructor subscribes to these five names and onNotification() compares against them, so a
// new signal has to be added in both places.
constexpr const char* kServerDidStart = "PlimoLocalServerDidStart";
constexpr const char* kServerDidStop = "PlimoLocalServerDidStop";
constexpr const char* kDragDidEndOutside = "DragDidEndOutside";
constexpr const char* kDidPasteSketchData = "DidPasteSketchData";
constexpr const char* kDidInstallPlugin = "DidInstallPlugin";
// Requests in flight at once besides the downloads: the status check, the kit
// picker, a sync's comparison and the previews of the resolution sheet.
constexpr std::size_t kRequestWorkers = 4;

// Owned here through a bare pointer: start() creates it, stop() deletes it, and neither takes a
// lock.
SKPManager* sharedManager = nullptr;

// Reads the leading integer of the "version" file. A missing file, text without a number, or a
// number too large for long long all give 0. Other values are clamped to the range of int: -5
// becomes 0 and 3000000000 becomes 2147483647. The result is therefore never negative, which
// leaves -1 free to mean "not read yet" in pluginVersion_.
int manifestVersionIn(const std::filesystem::path& folder) {
    std::ifstream in(folder / "version");
    long long version = 0;
    if (!(in >> version)) {
        return 0;
    }
    return static_cast<int>(std::clamp<long long>(version, 0, std::numeric_limits<int>::max()));
}

// A reply's envelope: its "result" (logged), whatever the HTTP status, else the
// error it holds, with the defaults for what it leaves out. Any thread.
std::variant<nlohmann::json, SKPError> unwrapReply(std::string_view body) {
    // With exceptions turned off, malformed JSON yields a discarded value, which is not an object
    // and so takes the same exit as a reply of the wrong shape.
    nlohmann::json envelope = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (!envelope.is_object()) {
        return latestVersionError();
    }
    // The key's presence decides, not its value: "result": null counts as success and is returned
    // as a JSON null, and a result wins over an "error" beside it.
    if (const auto result = envelope.find("result"); result != envelope.end()) {
        SKPDumpResult(*result);
        return std::move(*result);
    }
    const auto error = envelope.find("error");
    if (error == envelope.end() || !error->is_object()) {
        return latestVersionError();
    }
    const auto code = error->find("code");
    const auto title = error->find("title");
    const auto message = error->find("message");
    // A code past the range (1e300 is valid JSON) saturates; a negative one is no code.
    const std::int64_t number = code != error->end() && code->is_number() ? integerFromJSON(*code) : 0;
    // Each field falls back on its own, so an error holding only a code of 7 keeps the 7 and gets
    // the default title and message. A code of -3 becomes 0, since the field is unsigned.
    return SKPError{number > 0 ? static_cast<std::uint64_t>(number) : 0,
                    title != error->end() && title->is_string() ? title->get<std::string>() : "Error",
                    message != error->end() && message->is_string()
                        ? message->get<std::string>()
                        : "Make sure Plimo is open and you are logged in. If the problem continues, check "
                          "that you have the latest version of Plimo."};
}

// What a request completes with when Plimo cannot be reached: nothing listens on
// its port, its connection file is gone or cannot be trusted, or another program
// holds the port. For the user all of these mean Plimo is not running for them.
SKPError notRunningError() {
    return SKPError::errorWithTitle("Plimo is not running",
                                    "The plugin could not reach Plimo. Open Plimo, then try again.");
}

// What a request completes with when its connection dropped before Plimo answered:
// what it sent may or may not have been taken, so a push or paste says so.
SKPError connectionLostError(const std::string& method, const std::string& path,
                             const std::optional<nlohmann::json>& body) {
    const char* const title = "Plimo stopped answering";
    // Anything but a POST to the assets path gets the plain wording, which does not warn that
    // pushed or pasted content may be missing.
    if (method != "POST" || path != "/sk1/assets") {
        return SKPError::errorWithTitle(title,
                                        "Plimo stopped answering before it replied. Open Plimo, then try again.");
    }
    // The body's type is checked first because contains() and at() need an object here. A body
    // without a "method" of "paste" is reported as a push.
    if (body && body->is_object() && body->contains("method") && body->at("method") == "paste") {
        return SKPError::errorWithTitle(title,
                                        "Plimo stopped answering while it took the pasted objects, so they may not "
                                        "have arrived. Open Plimo and look in the section before you paste again.");
    }
    return SKPError::errorWithTitle(
        title, "Plimo stopped answering during the push, so the push may not have arrived. Open Plimo and push again.");
}

}  // namespace

// Returns string literals, so the caller frees nothing. A number outside the enum gives "unknown".
const char* pluginStatusName(int status) {
    switch (status) {
    case needsRestart: return "needsRestart";
    case plimoUpdateRequired: return "plimoUpdateRequired";
    case sketchUpdateRequired: return "sketchUpdateRequired";
    case pluginNotSupported: return "pluginNotSupported";
    case plimoUnreachable: return "plimoUnreachable";
    case ready: return "ready";
    default: return "unknown";
    }
}

// One request in flight: what to send, whether it was retried after a refusal,
// and the completion that runs once.
struct SKPManager::Request {
    std::string method;
    std::string path;
    // Kept after sending, because a retry serializes it again and connectionLostError() looks into
    // it to tell a paste from a push.
    std::optional<nlohmann::json> body;
    Completion completion;
    // Stays the same across a retry, so a request keeps its place in the order in which requests
    // were made.
    std::uint64_t serial = 0;
    bool retried = false;
};

// Members are initialized in the order of their declaration, and workers_ is declared last for a
// reason: endpointReader() copies tokenFile_, and the workers share refusals_, so both must exist
// before the workers are built.
SKPManager::SKPManager(sk::HostAPI& host, std::optional<std::filesystem::path> tokenFile,
                       PlimoConnection::Limits limits)
    : host_(host),
      tokenFile_(tokenFile ? tokenFile : PlimoEndpoint::tokenFile(std::getenv("XDG_RUNTIME_DIR"))),
      limits_(limits),
      workers_(std::make_unique<SKPRequestWorkers>(kRequestWorkers, endpointReader(), limits, refusals_)) {
    sketchVersion_ = host_.supportVersion();
    SKPLog("Sketch Version: " + std::to_string(sketchVersion_));
    // With the limits 52 and 53, a host at 54 needs a newer Plimo and one at 51 needs a newer
    // host; 52 and 53 leave the status at ready. The status is assigned without a signal, as
    // nobody can be connected to this object yet.
    if (sketchVersion_ > MaxSketchVersion) {
        pluginStatus_ = plimoUpdateRequired;
    } else if (sketchVersion_ < MinSketchVersion) {
        pluginStatus_ = sketchUpdateRequired;
    }
    if (!tokenFile_) {
        SKPLog("No XDG_RUNTIME_DIR: Plimo cannot be found");
        // A version mismatch found above keeps precedence. It is final, whereas plimoUnreachable
        // can be lifted by a later ping.
        if (pluginStatus_ == ready) {
            pluginStatus_ = plimoUnreachable;
        }
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        SKPLog("No session bus: Plimo's notifications will not arrive");
    } else {
        // The empty service name subscribes to these signals from whatever connection sends them,
        // so onNotification() does the filtering by path, interface and argument.
        for (const char* name :
             {kServerDidStart, kServerDidStop, kDragDidEndOutside, kDidPasteSketchData, kDidInstallPlugin}) {
            bus.connect(QString(), kNotificationPath, kNotificationInterface, name, this,
                        SLOT(onNotification(QDBusMessage)));
        }
    }
    checkPlimoStatus();
}

// Unsubscribes first, so that no signal reaches an object being taken apart. Replies already
// queued for the main thread hold a QPointer and are dropped once the manager is gone.
SKPManager::~SKPManager() {
    QDBusConnection::sessionBus().disconnect(QString(), kNotificationPath, kNotificationInterface, QString(), this,
                                             SLOT(onNotification(QDBusMessage)));
    // The toolbars first: a push of theirs may still hand requests to the workers.
    removeAllToolbars();
    workers_.reset();
}

PlimoConnection::Limits SKPManager::connectionLimits() {
    PlimoConnection::Limits limits;
    const char* wait = std::getenv("PLIMO_PLUGIN_CHALLENGE_MS");
    long long milliseconds = 0;
    // Only the error code is checked, not where parsing stopped, so "250ms" is read as 250. Empty,
    // non-numeric, overflowing or negative values leave the default challenge time in place.
    if (wait != nullptr && std::from_chars(wait, wait + std::strlen(wait), milliseconds).ec == std::errc() &&
        milliseconds >= 0) {
        limits.challenge = std::chrono::milliseconds(milliseconds);
    }
    return limits;
}

SKPManager* SKPManager::shared() { return sharedManager; }

// The host passed on the first call is the one kept; later calls ignore their argument until
// stop() has run.
SKPManager& SKPManager::start(sk::HostAPI& host) {
    if (sharedManager == nullptr) {
        sharedManager = new SKPManager(host);
    }
    return *sharedManager;
}

void SKPManager::stop() {
    // Deleting a null pointer does nothing, so stop() may be called without start(). The pointer
    // is cleared afterwards, which means shared() still returns the manager while its destructor
    // runs.
    delete sharedManager;
    sharedManager = nullptr;
}

// Sets the manager's own flag and the logger's together, so the two do not drift apart.
void SKPManager::setDebugMode(bool on) {
    debugMode_ = on;
    setDebugLogging(on);
}

void SKPManager::setStatus(int status) {
    // The exchange returns the old value, so setting the same status twice emits one signal.
    // Toolbars are not touched here: callers follow up with didUpdatePlimoStatus() or, for a
    // restart, disable them directly.
    if (pluginStatus_.exchange(status) != status) {
        emit statusChanged(status);
    }
}

void SKPManager::onNotification(const QDBusMessage& message) {
    // Only the application's own signal counts: its path, interface and object.
    const QList<QVariant> arguments = message.arguments();
    if (message.path() != kNotificationPath || message.interface() != kNotificationInterface || arguments.size() != 1 ||
        arguments.front().toString() != kNotificationObject) {
        return;
    }
    const std::string name = message.member().toStdString();
    // The start and stop signals only prompt a new ping. The status follows from what that ping
    // finds, not from which signal arrived.
    if (name == kServerDidStart) {
        SKPLog("Plimo API did start");
        checkPlimoStatus();
    } else if (name == kServerDidStop) {
        SKPLog("Plimo API did stop");
        checkPlimoStatus();
    } else if (name == kDragDidEndOutside) {
        plimoDragDidEnd();
    } else if (name == kDidPasteSketchData) {
        // Null when nothing has been copied or when the toolbar that copied has since been
        // removed.
        if (lastCopiedToolbar_ != nullptr) {
            lastCopiedToolbar_->sendPasteboardDataToPlimo();
        }
    } else if (name == kDidInstallPlugin) {
        // Anyone on the bus can send this; only a bundle that really changed counts.
        if (!manifestFolder_.empty() && manifestVersionIn(manifestFolder_) != pluginVersion_) {
            pluginDidReload();
        } else {
            SKPLog("Plugin install notification without a new version");
        }
    }
}

// The first call records the version and later calls compare with it. If 12 was read first and the
// file now says 13, the status becomes needsRestart. The recorded 12 is kept, because it describes
// the plug-in that is still loaded.
void SKPManager::checkManifestVersion(const std::filesystem::path& folder) {
    manifestFolder_ = folder;
    const int version = manifestVersionIn(folder);
    refreshPluginMenu();
    if (pluginVersion_ == -1) {
        pluginVersion_ = version;
    } else if (version != pluginVersion_) {
        pluginDidReload();
    }
}

void SKPManager::refreshPluginMenu() {
    // The work is delayed by half a second and bound to this object, so the timer does nothing if
    // the manager is destroyed before it fires.
    QTimer::singleShot(500, this, [this] {
        QMenu* plugins = host_.pluginsMenu();
        if (plugins == nullptr) {
            return;
        }
        for (QAction* item : plugins->actions()) {
            if (item->text() == "Plimo") {
                SKPLog("Setting item img: sk_app_icon");
                item->setIcon(imageNamed("sk_app_icon"));
            }
        }
    });
}

// The callback fills a local variable while sendAction() runs. A result that does not hold a
// std::string leaves the name empty, and an error is not passed on.
std::string SKPManager::currentDocument() {
    std::string name;
    SKPAction action(SKPAction::CurrentDocumentName, std::any(), nullptr,
                     [&name](const std::any& result, const std::optional<SKPError>&) {
                         if (const auto* text = std::any_cast<std::string>(&result)) {
                             name = *text;
                         }
                     });
    sendAction(action);
    return name;
}

// Looks up without creating, and returns a borrowed pointer that is valid until the document's
// toolbar is removed.
SKPToolbar* SKPManager::existingToolbarForDocument(sk::Document& document) {
    const auto found = toolbarWindows_.find(&document);
    return found == toolbarWindows_.end() ? nullptr : found->second.get();
}

// Returns the document's toolbar, creating it on first use. The result is null when no factory is
// set or the factory makes none; nothing is stored then, so the next call tries again.
SKPToolbar* SKPManager::toolbarForDocument(sk::Document& document) {
    SKPToolbar* toolbar = existingToolbarForDocument(document);
    if (toolbar == nullptr && toolbarFactory_) {
        SKPLog("Creating toolbar for document: " + document.documentData().objectID());
        auto created = toolbarFactory_(document);
        toolbar = created.get();
        if (toolbar != nullptr) {
            toolbarWindows_[&document] = std::move(created);
            SKPLog("Created toolbar for doc");
        }
    }
    if (toolbar != nullptr) {
        // Runs for existing toolbars as well as new ones, since a new toolbar has missed the
        // earlier status updates.
        applyStatus(*toolbar);
    }
    return toolbar;
}

// Only disables. For ready the toolbar is left as it is, and enabling happens in
// didUpdatePlimoStatus().
void SKPManager::applyStatus(SKPToolbar& toolbar) {
    switch (pluginStatus_.load()) {
    case needsRestart: toolbar.disableForRestart(); break;
    case plimoUnreachable: toolbar.disableForPlimoLaunch(); break;
    case plimoUpdateRequired: toolbar.disableForPlimoUpdate(); break;
    case pluginNotSupported: toolbar.disableForInvalidPlugin(); break;
    case sketchUpdateRequired: toolbar.disableForSketchUpdate(); break;
    default: break;
    }
}

void SKPManager::removeToolbar(sk::Document& document) {
    const auto found = toolbarWindows_.find(&document);
    if (found == toolbarWindows_.end()) {
        return;
    }
    // The drop timer and the paste notification call through these two borrowed pointers, so they
    // must be cleared before the erase destroys the toolbar.
    if (possibleDragToolbar_ == found->second.get()) {
        possibleDragToolbar_ = nullptr;
    }
    if (lastCopiedToolbar_ == found->second.get()) {
        lastCopiedToolbar_ = nullptr;
    }
    toolbarWindows_.erase(found);
}

void SKPManager::removeAllToolbars() {
    // Cleared before the map for the same reason as in removeToolbar(): both point at toolbars the
    // map owns.
    possibleDragToolbar_ = nullptr;
    lastCopiedToolbar_ = nullptr;
    toolbarWindows_.clear();
}

void SKPManager::closeAll() {
    // The loop walks the map itself, so actuallyClose() must not remove its toolbar from the map
    // before returning.
    for (const auto& [document, toolbar] : toolbarWindows_) {
        toolbar->actuallyClose();
    }
}

void SKPManager::checkPlimoStatus() {
    checkPlimoStatus([](int) {});
}

void SKPManager::checkPlimoStatus(std::function<void(int)> done) {
    const int status = pluginStatus_.load();
    // No ping can lift these three states, so `done` runs at once, before this call returns. In
    // the other states it runs later, from the request's completion.
    if (status == needsRestart || status == plimoUpdateRequired || status == sketchUpdateRequired) {
        SKPLog("Not checking plimo status because the plugin needs restart or plimo needs to update");
        return done(status);
    }
    // The completion needs the request's number, but sendRequest() returns it only after taking
    // the completion, so both share this cell. Call this on the main thread: the completion runs
    // there too and then finds the number already stored.
    auto serial = std::make_shared<std::uint64_t>(0);
    *serial = sendRequest(
        "GET", "/ping", std::nullopt,
        [this, serial, done = std::move(done)](const std::optional<nlohmann::json>& result,
                                               const std::optional<SKPError>&) {
            // An answer counts only if its ping was made after the latest failed connection and
            // after the last ping applied. If ping 7 is answered after request 8 was refused, it
            // is ignored; ping 9 can then restore the status. A failed ping has no result and was
            // already handled by failureOf().
            if (result && result->is_object() && *serial > lastRefusedSerial_ && *serial > lastPingSerial_) {
                lastPingSerial_ = *serial;
                const auto bundle = result->find("bundle_id");
                plimoBundleID_ = bundle != result->end() && bundle->is_string() ? bundle->get<std::string>() : "";
                const auto build = result->find("current_sketch_build");
                const std::int64_t current = build != result->end() ? integerFromJSON(*build) : 0;
                const int now = pluginStatus_.load();
                // The plug-in works only with a Plimo that names exactly this version.
                // pluginVersion_ stays -1 until checkManifestVersion() has run, so the folder
                // should be read before an answer is handled.
                if (current == pluginVersion_) {
                    // The status is read again because it may have become needsRestart while the
                    // ping was under way, and that must not be overwritten.
                    if (now == pluginNotSupported || now == plimoUnreachable) {
                        setStatus(ready);
                    }
                } else if (now != needsRestart && now != plimoUpdateRequired && now != sketchUpdateRequired) {
                    setStatus(pluginNotSupported);
                }
                // Also runs when the status did not change, which brings every toolbar back in
                // line with it.
                didUpdatePlimoStatus();
            }
            // Reached for failed and outdated answers too, so the caller gets the current status
            // in each case.
            done(pluginStatus_.load());
        });
}

void SKPManager::didUpdatePlimoStatus() {
    const int status = pluginStatus_.load();
    if (status == needsRestart || status == plimoUpdateRequired || status == sketchUpdateRequired) {
        SKPLog("Ignoring plimo status update because the plugin needs restart");
        return;
    }
    // Uses the status read above, not the one in force when the block runs, but walks the toolbars
    // that exist at that later moment.
    run_main([this, status] {
        for (const auto& [document, toolbar] : toolbarWindows_) {
            if (status == ready) {
                toolbar->enable();
            } else if (status == plimoUnreachable) {
                toolbar->disableForPlimoLaunch();
            } else if (status == pluginNotSupported) {
                toolbar->disableForInvalidPlugin();
            }
        }
    });
}

// Disables the toolbars itself because didUpdatePlimoStatus() skips needsRestart. No code path
// here leaves that status again, so it holds until the manager is destroyed.
void SKPManager::pluginDidReload() {
    setStatus(needsRestart);
    SKPLog("Plugin did reload");
    for (const auto& [document, toolbar] : toolbarWindows_) {
        toolbar->disableForRestart();
    }
}

std::uint64_t SKPManager::sendRequest(const std::string& method, const std::string& path,
                                      std::optional<nlohmann::json> body, Completion completion) {
    // Takes its number when the request is made, not when it is sent or answered. The counter is
    // atomic, so several threads may make requests at once.
    auto request = std::make_shared<Request>(
        Request{method, path, std::move(body), std::move(completion), nextSerial_.fetch_add(1)});
    submit(request);
    return request->serial;
}

EndpointReader SKPManager::endpointReader() const {
    // Captures a copy of the path instead of `this`, so worker threads can call the reader without
    // touching the manager. The file is read on each call, which is how a changed token gets
    // picked up.
    return [file = tokenFile_]() -> std::variant<PlimoEndpoint, std::string> {
        if (!file) {
            return std::string("no XDG_RUNTIME_DIR");
        }
        return PlimoEndpoint::read(*file);
    };
}

// Serves first attempts and retries alike, so the request keeps its body and only a serialized
// copy is handed over. Strings in the body must be valid UTF-8, or dump() throws.
void SKPManager::submit(const std::shared_ptr<Request>& request) {
    const QPointer<SKPManager> self(this);
    workers_->submit({request->method, request->path,
                      request->body ? std::optional<std::string>(request->body->dump()) : std::nullopt,
                      [self, request](PlimoConnection::Reply reply) {
                          // The status and the completions live on the main thread.
                          run_main([self, request, reply = std::move(reply)]() mutable {
                              if (self != nullptr) {
                                  self->handle(request, std::move(reply));
                              }
                          });
                      }});
}

// Sorts a reply into a transport fault, a first 403 or an answer to unwrap. A second 403 is
// unwrapped like any other answer, so a request is sent at most twice.
void SKPManager::handle(const std::shared_ptr<Request>& request, PlimoConnection::Reply reply) {
    std::optional<nlohmann::json> result;
    std::optional<SKPError> failure;
    if (reply.fault != PlimoConnection::Fault::none) {
        failure = failureOf(reply, request->serial, request->method, request->path, request->body);
    } else if (reply.status == 403 && !request->retried) {
        // The token changed under us (Plimo restarted): the file is read again, once.
        request->retried = true;
        // Returns without running the completion; the second attempt will do that.
        return submit(request);
    } else {
        auto unwrapped = unwrapReply(reply.body);
        if (auto* error = std::get_if<SKPError>(&unwrapped)) {
            failure = std::move(*error);
        } else {
            result = std::move(std::get<nlohmann::json>(unwrapped));
        }
    }
    if (failure) {
        SKPLog("Error " + failure->description());
    }
    if (request->completion) {
        // Exactly one of the two is set. A JSON null result still counts as a result, so test the
        // optional and not the value inside it.
        request->completion(std::move(result), failure);
    }
}

std::shared_ptr<SKPDownloads> SKPManager::download(std::vector<DownloadJob> jobs, std::size_t atOnce,
                                                   std::function<void()> finished) {
    auto downloads = std::make_shared<SKPDownloads>(std::move(jobs), std::move(finished));
    // The whole batch shares one number, taken at the start. If batch 10 loses its connection
    // after ping 11 was sent, the answer to ping 11 still counts as newer.
    const std::uint64_t serial = nextSerial_.fetch_add(1);
    // Runs on the workers: only what ends a job there; failures and refusals touch
    // the status, which lives on the main thread.
    auto handle = [manager = QPointer<SKPManager>(this), serial](SKPDownloads& batch, std::size_t job,
                                                                 const PlimoConnection::Reply& reply) {
        if (reply.fault == PlimoConnection::Fault::cancelled) {
            return;  // the batch is ending: no completion runs
        }
        if (reply.fault != PlimoConnection::Fault::none) {
            // Holds the batch weakly: it may be dropped or cancelled before the main thread gets
            // here, and then the job must not complete.
            return run_main([manager, serial, weak = batch.weak_from_this(), job, reply] {
                const auto downloads = weak.lock();
                if (downloads && !downloads->isCancelled()) {
                    // The batch can outlive the manager. Its jobs then still complete with an
                    // error, but there is no status left to update.
                    const SKPError failure =
                        manager ? manager->failureOf(reply, serial, "GET", downloads->job(job).path, std::nullopt)
                                : notRunningError();
                    SKPLog("Error " + failure.description());
                    downloads->complete(job, std::nullopt, failure);
                }
            });
        }
        if (reply.status == 403 && !batch.wasRetried(job)) {
            return run_main([weak = batch.weak_from_this(), job] {
                const auto downloads = weak.lock();
                if (!downloads || downloads->isCancelled()) {
                    return;
                }
                // The token changed under us (Plimo restarted): the file is read again, once.
                downloads->markRetried(job);
                // The job was marked before being handed back, so a second 403 for it finds
                // wasRetried() set and is unwrapped instead of sent again.
                downloads->retry(job);
            });
        }
        auto unwrapped = unwrapReply(reply.body);
        if (auto* failure = std::get_if<SKPError>(&unwrapped)) {
            SKPLog("Error " + failure->description());
            return batch.complete(job, std::nullopt, *failure);
        }
        const DownloadJob& download = batch.job(job);
        // `read` runs on the worker thread, so it must not touch state that belongs to the main
        // thread. Without a reader the job completes with neither a value nor an error.
        batch.complete(job, download.read ? download.read(std::get<nlohmann::json>(unwrapped)) : std::nullopt,
                       std::nullopt);
    };
    downloads->start(atOnce, endpointReader(), limits_, refusals_, std::move(handle));
    return downloads;
}

void SKPManager::couldNotConnect(std::uint64_t serial) {
    // Failures can arrive out of order, so the larger number is kept: a late failure of request 5
    // after that of request 8 leaves 8.
    lastRefusedSerial_ = std::max(lastRefusedSerial_, serial);
    const int status = pluginStatus_.load();
    SKPLog("Couldn't connect " + std::to_string(status));
    // Only ready turns into plimoUnreachable here; pluginNotSupported and the final states stay as
    // they are.
    if (status == ready) {
        setStatus(plimoUnreachable);
        didUpdatePlimoStatus();
    }
}

// Updates the status before choosing the error, so a completion that reads the status sees the new
// one. Callers deal with Fault::none before coming here.
SKPError SKPManager::failureOf(const PlimoConnection::Reply& reply, std::uint64_t serial, const std::string& method,
                               const std::string& path, const std::optional<nlohmann::json>& body) {
    using Fault = PlimoConnection::Fault;
    const int port = reply.endpoint.port;
    if (reply.fault == Fault::untrusted) {
        SKPLog("Refusing Plimo's token file: " + reply.failure);
    } else {
        SKPLog("Request completed with error: " + reply.failure);
    }
    switch (reply.fault) {
    case Fault::untrusted:
    case Fault::refused: couldNotConnect(serial); return notRunningError();
    case Fault::lost: couldNotConnect(serial); return connectionLostError(method, path, body);
    case Fault::unproven: {
        SKPLog("The listener on port " + std::to_string(port) + " did not prove it is Plimo; no token sent");
        lastRefusedSerial_ = std::max(lastRefusedSerial_, serial);
        const int now = pluginStatus_.load();
        // Unlike couldNotConnect(), this also replaces pluginNotSupported: that verdict came from
        // a Plimo, and whoever listens now has not proved to be one.
        if (now == ready || now == pluginNotSupported) {
            setStatus(plimoUnreachable);
            didUpdatePlimoStatus();
        }
        return notRunningError();
    }
    case Fault::notAnswering:
        // Slow is not old: whoever holds the port may be Plimo under load.
        SKPLog("Plimo is not answering on port " + std::to_string(port));
        // Neither the status nor lastRefusedSerial_ changes, so a ping already under way may still
        // be applied.
        return SKPError::errorWithTitle("Plimo is not answering",
                                        "Plimo did not answer in time. Make sure it is running and try again.");
    case Fault::tooLarge:
        // The shift turns bytes into whole mebibytes, rounding down: 67108864 >> 20 is 64.
        return SKPError::errorWithTitle("Error", "Plimo's answer is larger than the plugin accepts (" +
                                                     std::to_string(limits_.maxAnswerBytes >> 20) + " MB).");
    case Fault::none:
    case Fault::cancelled:
    case Fault::failed: break;
    }
    return latestVersionError();
}

// Remembers the toolbar for one second as a candidate target for a drop. Replacing the timer
// destroys the previous one, so each call starts a full second again and an older timeout cannot
// clear the newer toolbar.
void SKPManager::updatePossibleDragToolbar(SKPToolbar* toolbar) {
    if (pluginStatus_.load() != ready) {
        return;
    }
    SKPLog("Setting possible drag toolbar");
    possibleDragToolbar_ = toolbar;
    dragTimer_ = std::make_unique<QTimer>();
    dragTimer_->setSingleShot(true);
    connect(dragTimer_.get(), &QTimer::timeout, this, [this] {
        SKPLog("Unsetting possible drag toolbar");
        possibleDragToolbar_ = nullptr;
    });
    dragTimer_->start(1000);
}

// Polls every 100 ms because the toolbar may be set only after the notification arrives. With no
// toolbar, five ticks raise the counter from 0 to 5 and the sixth, after about 600 ms, gives up. A
// new notification replaces the timer and starts the count again.
void SKPManager::plimoDragDidEnd() {
    SKPLog("Drag did end notification");
    dropAttempt_ = 0;
    dropTimer_ = std::make_unique<QTimer>();
    connect(dropTimer_.get(), &QTimer::timeout, this, [this] {
        if (possibleDragToolbar_ != nullptr) {
            SKPLog("Drag ended, found document on attemp " + std::to_string(dropAttempt_));
            // Stopped before the call, so no further tick can report the same drop if the toolbar
            // runs an event loop.
            dropTimer_->stop();
            possibleDragToolbar_->didDetectDragToDocument();
        } else if (dropAttempt_ > 4) {
            dropTimer_->stop();
            SKPLog("Drag ended but no document was found after " + std::to_string(dropAttempt_) + " attemps");
        } else {
            ++dropAttempt_;
        }
    });
    dropTimer_->start(100);
}

void SKPManager::openPlimo() {
    // Installed flavours, found by their desktop files, in the order beta, alpha, release.
    const std::vector<std::pair<std::string, QString>> flavours = {{"com.plimoapp.Plimo.beta", "Plimo (Beta)"},
                                                                   {"com.plimoapp.Plimo.alpha", "Plimo (Alpha)"},
                                                                   {"com.plimoapp.Plimo", "Plimo"}};
    std::vector<std::pair<std::string, QString>> installed;
    for (const auto& flavour : flavours) {
        if (!QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                                    QString::fromStdString(flavour.first) + ".desktop")
                 .isEmpty()) {
            installed.push_back(flavour);
        }
    }
    // With one flavour installed there is nothing to ask. With none, the release ID is passed on,
    // and openPlimoWithBundleID() shows its alert when it finds no desktop file.
    if (installed.size() < 2) {
        return openPlimoWithBundleID(installed.empty() ? "com.plimoapp.Plimo" : installed.front().first);
    }
    QMessageBox alert;
    alert.setText("Multiple versions of Plimo installed");
    alert.setInformativeText("Which version do you want to open?");
    // Kept in the same order as `installed`, so a button's index also gives its flavour. Cancel is
    // left out and therefore opens nothing.
    std::vector<QAbstractButton*> buttons;
    for (const auto& flavour : installed) {
        buttons.push_back(alert.addButton(flavour.second, QMessageBox::AcceptRole));
    }
    alert.addButton("Cancel", QMessageBox::RejectRole);
    alert.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (alert.clickedButton() == buttons[i]) {
            openPlimoWithBundleID(installed[i].first);
        }
    }
}

void SKPManager::openPlimoWithBundleID(const std::string& bundleID) {
    bool launched = false;
    const QString desktopFile =
        QStandardPaths::locate(QStandardPaths::ApplicationsLocation, QString::fromStdString(bundleID) + ".desktop");
    if (!bundleID.empty() && !desktopFile.isEmpty()) {
        // Desktop files use the INI layout, so the command is the key Exec in the group "Desktop
        // Entry".
        QSettings entry(desktopFile, QSettings::IniFormat);
        // The Exec line is split into words without a shell; field codes (%u, %f, ...) are dropped.
        QStringList words = QProcess::splitCommand(entry.value("Desktop Entry/Exec").toString());
        // For an Exec line of "plimo --new %U", the program is "plimo" and "--new" its one
        // argument. A line with no words left counts as a failed launch.
        words.removeIf([](const QString& word) { return word.size() == 2 && word.startsWith('%'); });
        if (!words.isEmpty()) {
            const QString program = words.takeFirst();
            launched = QProcess::startDetached(program, words);
        }
    }
    if (launched) {
        return;
    }
    // Shown for a missing desktop file, an empty Exec line and a program that could not be started
    // alike.
    QMessageBox alert;
    alert.setText("Unable to open Plimo");
    alert.setInformativeText("Make sure you have the latest version of Plimo installed and try launching it manually");
    QAbstractButton* get = alert.addButton("Get Plimo", QMessageBox::AcceptRole);
    alert.addButton("Cancel", QMessageBox::RejectRole);
    alert.exec();
    if (alert.clickedButton() == get) {
        QDesktopServices::openUrl(QUrl(QString(PLIMO_MAKER_SITE) + "/download/"));
    }
}

void SKPManager::updatePlimo() { QDesktopServices::openUrl(QUrl(QString(PLIMO_MAKER_SITE) + "/open/update/")); }

// Asks Plimo to install the plug-in. On success the status goes to needsRestart without comparing
// versions; if the install notification arrives as well, statusChanged is not emitted a second
// time.
void SKPManager::updatePlugin() {
    makeDataRequest("POST", "/install_sketch", std::nullopt,
                    [this](const std::optional<nlohmann::json>&, const std::optional<SKPError>& error) {
                        if (!error) {
                            pluginDidReload();
                        }
                    });
}

void SKPManager::restartSketch() {
    // The delay lets the current event finish before the host goes away. The new process is
    // detached, so it outlives this one, and it is started before quit() is called.
    QTimer::singleShot(500, this, [this] {
        QStringList arguments;
        for (const std::string& argument : host_.arguments()) {
            arguments << QString::fromStdString(argument);
        }
        QProcess::startDetached(QString::fromStdString(host_.program()), arguments);
        host_.quit();
    });
}

}  // namespace skp
