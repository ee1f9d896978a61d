// The plug-in's one process-wide object inside the host: decides whether the
// plug-in may work (the plug-in status), keeps one toolbar per document, listens
// to the application's notifications on the session bus, hands actions to the
// script half and sends every request to the application's local HTTP API.
//
// Main thread: notifications, timers, the script's calls and request completions
// all run there, and only the main thread writes the status; other threads read it
// through pluginStatus() (an atomic) and may call makeDataRequest().
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "SKPlimoPlugin/Core/PlimoEndpoint.hpp"
#include "SKPlimoPlugin/Core/SKPAction.hpp"
#include "SKPlimoPlugin/Core/SKPDownloads.hpp"
#include "SKPlimoPlugin/Core/SKPError.hpp"

class QDBusMessage;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace sk {
class Document;
class HostAPI;
}  // namespace sk

namespace skp {

class SKPToolbar;

// The design tool support versions this plug-in works with, and the latest
// document migration.
inline constexpr int MinSketchVersion = 52;
inline constexpr int MaxSketchVersion = 53;
inline constexpr int LastMigration = 84;
inline constexpr double SKPlimoPluginVersionNumber = 1.0;
inline constexpr const char* SKPlimoPluginVersionString = "1.0";

enum PluginStatus : int {
    needsRestart = 0,
    plimoUpdateRequired = 1,
    sketchUpdateRequired = 2,
    pluginNotSupported = 3,
    plimoUnreachable = 4,
    ready = 5,
};
const char* pluginStatusName(int status);

class SKPManager : public QObject {
    Q_OBJECT
public:
    // Given the result to keep: a completion may move out of it.
    using Completion = std::function<void(std::optional<nlohmann::json> result, const std::optional<SKPError>& error)>;
    // Makes a toolbar for a document (the toolbar window comes with its own code);
    // none leaves documents without toolbars.
    using ToolbarFactory = std::function<std::unique_ptr<SKPToolbar>(sk::Document&)>;

    // Starts up for `host`: status from the support version, the bus observers,
    // then the first status check. `tokenFile` overrides where the token file lies.
    explicit SKPManager(sk::HostAPI& host, std::optional<std::filesystem::path> tokenFile = std::nullopt);
    ~SKPManager() override;

    // The manager made by start(), none before.
    static SKPManager* shared();
    // Creates the shared manager once (later calls return it).
    static SKPManager& start(sk::HostAPI& host);
    // Ends the shared manager (the module unloads).
    static void stop();

    sk::HostAPI& host() { return host_; }
    int pluginStatus() const { return pluginStatus_.load(); }
    int pluginVersion() const { return pluginVersion_; }
    int sketchVersion() const { return sketchVersion_; }
    bool debugMode() const { return debugMode_.load(); }
    const std::string& plimoBundleID() const { return plimoBundleID_; }

    void setActionHandler(ActionHandler* handler) { actionHandler_ = handler; }
    void setDebugMode(bool on);
    void setCurrentDocument(sk::Document* document) { currentDocument_ = document; }
    void setToolbarFactory(ToolbarFactory factory) { toolbarFactory_ = std::move(factory); }

    // Reads "version" in `folder`; a change after the first read means the plug-in
    // was replaced (status 0).
    void checkManifestVersion(const std::filesystem::path& folder);
    // The name the script half gives for the current document ("" when it does
    // not answer at once).
    std::string currentDocument();
    bool sendAction(SKPAction& action) { return callJSTarget(actionHandler_, action); }

    SKPToolbar* toolbarForDocument(sk::Document& document);
    SKPToolbar* existingToolbarForDocument(sk::Document& document);
    void removeToolbar(sk::Document& document);
    void closeAll();

    // Asks "/ping" (unless the status is final) and updates the status.
    void checkPlimoStatus();
    // Calls `done` with the status once the check has an outcome.
    void checkPlimoStatus(std::function<void(int)> done);
    void pluginDidReload();

    // Sends `method` `path` with `body` to the local API. Any thread; `completion`
    // runs once, on the main thread.
    void makeDataRequest(const std::string& method, const std::string& path, std::optional<nlohmann::json> body,
                         Completion completion) {
        sendRequest(method, path, std::move(body), std::move(completion));
    }

    // Sends each job's GET to the local API from at most `atOnce` worker threads
    // that keep their connections open (SKPDownloads), with makeDataRequest's token
    // check, retry after a refused token and errors; each job's completion, then
    // `finished`, run on the main thread. Main thread. Cancelling or dropping the
    // batch ends it.
    std::shared_ptr<SKPDownloads> download(std::vector<DownloadJob> jobs, std::size_t atOnce,
                                           std::function<void()> finished);
    DownloadStarter downloader() {
        return [this](std::vector<DownloadJob> jobs, std::size_t atOnce, std::function<void()> finished) {
            return download(std::move(jobs), atOnce, std::move(finished));
        };
    }

    void updatePossibleDragToolbar(SKPToolbar* toolbar);
    void updateLastCopyToolbar(SKPToolbar* toolbar) { lastCopiedToolbar_ = toolbar; }

    void openPlimo();
    void updatePlimo();
    void updatePlugin();
    void restartSketch();

signals:
    // The status changed (main thread).
    void statusChanged(int status);

private slots:
    void onNotification(const QDBusMessage& message);

private:
    struct Request;
    // makeDataRequest() that returns the request's number.
    std::uint64_t sendRequest(const std::string& method, const std::string& path, std::optional<nlohmann::json> body,
                              Completion completion);
    void setStatus(int status);
    void didUpdatePlimoStatus();
    void applyStatus(SKPToolbar& toolbar);
    void refreshPluginMenu();
    void plimoDragDidEnd();
    using EndpointUse = std::function<void(const PlimoEndpoint& endpoint)>;
    using EndpointFailure = std::function<void(const SKPError& error)>;
    void send(std::shared_ptr<Request> request);
    // Calls `use` with the token file's endpoint once it proved it is Plimo
    // (challenged unless it already answered); else `failed`, after the status took
    // the failure.
    void withVerifiedEndpoint(std::uint64_t serial, EndpointUse use, EndpointFailure failed);
    void verify(const PlimoEndpoint& endpoint, std::uint64_t serial, EndpointUse use, EndpointFailure failed);
    void transmit(std::shared_ptr<Request> request, const PlimoEndpoint& endpoint);
    void finish(QNetworkReply* reply, std::shared_ptr<Request> request);
    // A download refused its token: once, the endpoint is checked again and the job
    // sent again.
    void retryDownload(const std::shared_ptr<SKPDownloads>& downloads, std::size_t job, const PlimoEndpoint& used,
                       std::uint64_t serial);
    // Plimo could not be reached: the status and the log say so; returns the error
    // to complete with.
    SKPError couldNotConnect(std::uint64_t serial);
    void openPlimoWithBundleID(const std::string& bundleID);

    sk::HostAPI& host_;
    std::optional<std::filesystem::path> tokenFile_;
    std::atomic<int> pluginStatus_{ready};
    int pluginVersion_ = -1;
    int sketchVersion_ = 0;
    std::atomic<bool> debugMode_ = false;  // the script's actions read it on the toolbar's worker
    std::string plimoBundleID_;
    std::filesystem::path manifestFolder_;
    ActionHandler* actionHandler_ = nullptr;
    sk::Document* currentDocument_ = nullptr;
    ToolbarFactory toolbarFactory_;
    std::map<sk::Document*, std::unique_ptr<SKPToolbar>> toolbarWindows_;
    SKPToolbar* possibleDragToolbar_ = nullptr;
    SKPToolbar* lastCopiedToolbar_ = nullptr;
    std::unique_ptr<QTimer> dragTimer_;
    std::unique_ptr<QTimer> dropTimer_;
    int dropAttempt_ = 0;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::optional<PlimoEndpoint> verified_;  // the endpoint that last answered the challenge
    // Requests are numbered as they are made; a "/ping" answer older than the latest
    // refused request no longer tells how Plimo is now.
    std::atomic<std::uint64_t> nextSerial_{1};
    std::uint64_t lastRefusedSerial_ = 0;
    // The newest /ping answer applied: an older one arriving late says nothing new.
    std::uint64_t lastPingSerial_ = 0;
};

}  // namespace skp
