// The dashboard's screenshot detection: it owns the folder watch while detection is
// on and decides what each new screenshot becomes, by the user's preferences:
// - method "auto" with a usable remembered kit (one the user may edit content in,
//   with an active draft): imported at once into that draft, pushed, tracked as
//   "Imported Screenshot" ("method" "auto"), and announced in a notice whose click
//   opens the kit at the new item;
// - otherwise a notice "Import your screenshot to Plimo" whose click opens the
//   import panel for the file. A remembered kit found unusable sets the method back
//   to "ask" and forgets the kit.
// With "screenshot_delete_originals" the imported file goes to the Trash, once its
// item is stored.
//
// A screenshot that cannot be stored (a full disk) is announced once, with why, in
// a notice whose click opens the import panel for the file, and is tried again
// every kRetryMilliseconds until it is imported, its file is gone or screenshots
// are no longer imported at once.
//
// Notices go to the desktop's notification server, or show as banners without
// one. A screenshot that arrives without a session or while no space is shown is
// logged and skipped. GUI thread only; held by its dashboard.
#pragma once

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

class QImage;
class QTimer;

namespace plimo {
class ScopeKit;
class Session;
}  // namespace plimo

namespace plimo::app {

class DashboardController;
class DesktopNotifier;
class ScreenshotDetector;

class DashboardScreenshots {
public:
    static constexpr double kThumbnailSize = 100;
    static constexpr int kRetryMilliseconds = 60'000;

    explicit DashboardScreenshots(DashboardController& dashboard);
    ~DashboardScreenshots();

    DashboardScreenshots(const DashboardScreenshots&) = delete;
    DashboardScreenshots& operator=(const DashboardScreenshots&) = delete;

    // Starts watching the screenshot folder; nothing when already watching.
    void startDetection();
    // Stops watching; nothing when not watching.
    void stopDetection();
    // Watches `folder` from now on when detection is on.
    void folderChanged();
    ScreenshotDetector* detector() const { return detector_.get(); }

    // What a new screenshot at `path` becomes (see above).
    void didDetectScreenshot(const std::filesystem::path& path);
    // A click on one of the notices, by its user info.
    void activate(const QVariantMap& userInfo);

    DesktopNotifier& notifier() const { return *notifier_; }

    // How long a screenshot that could not be stored waits for its next try;
    // kRetryMilliseconds unless set.
    void setRetryMilliseconds(int milliseconds);

private:
    // The remembered kit for method "auto", derived once from the section
    // preference when no kit is remembered; none when there is none.
    std::shared_ptr<ScopeKit> rememberedKit(Session& session) const;
    static bool isUsable(const ScopeKit& kit);
    // Imports into `kit`'s draft and announces the first item made; a screenshot
    // that could not be stored is announced and kept for another try.
    void autoImport(Session& session, ScopeKit& kit, const std::filesystem::path& path, const QImage& thumbnail);
    // Announces, once for each screenshot, that `path` could not be stored in `kit`
    // and why, and keeps it for the next try.
    void notStored(const std::filesystem::path& path, const ScopeKit& kit, const QImage& thumbnail,
                   const std::string& reason);
    // Tries the kept screenshots again, as if each had just arrived.
    void retry();

    QPointer<DashboardController> dashboard_;
    std::unique_ptr<ScreenshotDetector> detector_;
    std::unique_ptr<DesktopNotifier> notifier_;
    std::unique_ptr<QTimer> retryTimer_;
    std::set<std::filesystem::path> toRetry_;    // waiting for their next try
    std::set<std::filesystem::path> announced_;  // told the user of, not stored yet
};

}  // namespace plimo::app
