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
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "SKPlimoPlugin/Core/PlimoConnection.hpp"
#include "SKPlimoPlugin/Core/PlimoEndpoint.hpp"
#include "SKPlimoPlugin/Core/SKPAction.hpp"
#include "SKPlimoPlugin/Core/SKPDownloads.hpp"
#include "SKPlimoPlugin/Core/SKPError.hpp"
#include "SKPlimoPlugin/Core/SKPRequestWorkers.hpp"

class QDBusMessage;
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
    // then the first status check. `tokenFile` overrides where the token file lies,
    // `limits` how long Plimo may take and how much it may answer.
    explicit SKPManager(sk::HostAPI& host, std::optional<std::filesystem::path> tokenFile = std::nullopt,
                        PlimoConnection::Limits limits = connectionLimits());
    ~SKPManager() override;

    // The limits of the plug-in's connections to Plimo. The environment variable
    // PLIMO_PLUGIN_CHALLENGE_MS sets how long a new connection waits for the proof
    // (0: as long as for any answer), for hosts that run far slower than usual.
    static PlimoConnection::Limits connectionLimits();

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
    // Ends every toolbar, and with them their work in the background (the host quits).
    void removeAllToolbars();

    // Asks "/ping" (unless the status is final) and updates the status.
    void checkPlimoStatus();
    // Calls `done` with the status once the check has an outcome.
    void checkPlimoStatus(std::function<void(int)> done);
    void pluginDidReload();

    // Sends `method` `path` with `body` to the local API, over a connection whose
    // listener proved it is this user's Plimo (see PlimoConnection): the token goes
    // nowhere else. Any thread; `completion` runs once, on the main thread (unless the
    // manager goes first).
    void makeDataRequest(const std::string& method, const std::string& path, std::optional<nlohmann::json> body,
                         Completion completion) {
        sendRequest(method, path, std::move(body), std::move(completion));
    }

    // Sends each job's GET to the local API from at most `atOnce` worker threads
    // that keep their proven connections open (SKPDownloads), with makeDataRequest's
    // retry after a refused token and errors; each job's completion, then `finished`,
    // run on the main thread. Main thread. Cancelling or dropping the batch ends it.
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
    // Hands `request` to the workers. Any thread.
    void submit(const std::shared_ptr<Request>& request);
    // Main thread: what became of `request`; completes it, or sends it again once
    // when its token was refused.
    void handle(const std::shared_ptr<Request>& request, PlimoConnection::Reply reply);
    // Reads the token file's endpoint, or why it cannot be trusted. Any thread.
    EndpointReader endpointReader() const;
    // Plimo could not be reached: the status and the log say so.
    void couldNotConnect(std::uint64_t serial);
    // Main thread: the error for the request `method` `path` (with `body`) that got
    // no answer (`reply`'s fault), after the status and the log took it: what
    // happened and what the user can do. A listener that took the connection but did
    // not answer in time is not taken for an old Plimo: the status stays and the
    // error says Plimo is not answering.
    SKPError failureOf(const PlimoConnection::Reply& reply, std::uint64_t serial, const std::string& method,
                       const std::string& path, const std::optional<nlohmann::json>& body);
    void openPlimoWithBundleID(const std::string& bundleID);

    sk::HostAPI& host_;
    const std::optional<std::filesystem::path> tokenFile_;
    const PlimoConnection::Limits limits_;
    // Shared by every connection to Plimo: a refused token makes each prove itself again.
    const std::shared_ptr<RefusedTokens> refusals_ = std::make_shared<RefusedTokens>();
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
    // Requests are numbered as they are made; a "/ping" answer older than the latest
    // refused request no longer tells how Plimo is now.
    std::atomic<std::uint64_t> nextSerial_{1};
    std::uint64_t lastRefusedSerial_ = 0;
    // The newest /ping answer applied: an older one arriving late says nothing new.
    std::uint64_t lastPingSerial_ = 0;
    // Ended by the destructor, after the toolbars: its workers hold requests that
    // name this manager.
    std::unique_ptr<SKPRequestWorkers> workers_;
};

}  // namespace skp
