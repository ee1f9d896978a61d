// Looks for a newer Plimo in the flavour's update feed: every two hours in the
// background, and at once when the user asks. Only the feed is fetched; nothing
// about this machine is sent with it. The package manager installs updates, so an
// available version offers its download page and nothing more.
//
// The feed is fetched off the GUI thread; its answer is read and shown on it. A
// background check speaks up only when a newer version is out; a check the user
// asked for always answers. GUI thread only.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace plimo::app {

// One version an update feed announces.
struct FeedRelease {
    std::int64_t build = 0;   // compared with the running program's build number
    std::string version;      // shown to the user
    std::string downloadURL;  // an http(s) address, or empty when the feed gives none
};

// The newest release of an update feed, or why the feed could not be read.
struct FeedReading {
    std::optional<FeedRelease> newest;
    std::string error;  // set when `newest` is none
};

FeedReading readUpdateFeed(std::string_view xml);

class UpdateChecker : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kInterval{7200};

    // `feedURL` is fetched; `currentBuild` is the running program's build number;
    // `host` gives the widget whose window shows the answers.
    UpdateChecker(std::string feedURL, std::int64_t currentBuild, std::function<QWidget*()> host);
    ~UpdateChecker() override;

    const std::string& feedURL() const { return feedURL_; }
    bool isChecking() const { return transfer_.has_value(); }

    // Checks every kInterval in the background from now on.
    void startAutomaticChecks();
    // Checks once in the background: speaks only of a newer version.
    void checkInBackground();
    // The user's check: always answers, with the version, "up to date" or the failure.
    void checkNow();

signals:
    // A check ended (after its answer, if any, is on screen).
    void checkFinished();

private:
    struct Alive;
    void check(bool interactive);
    void finish(bool interactive, std::optional<std::string> body, std::string failure);

    std::string feedURL_;
    std::int64_t currentBuild_;
    std::function<QWidget*()> host_;
    QTimer timer_;
    std::shared_ptr<Alive> alive_;
    std::optional<std::uint64_t> transfer_;
    bool interactiveWaiting_ = false;  // a user's check rides on the transfer in flight
};

}  // namespace plimo::app
