// Watches the screenshot folder and reports each picture file that appears in it
// after the watch starts, once the file is complete.
//
// Linux keeps no "this is a screen capture" mark on files, so the folder is what
// makes a screenshot: every new, visible image file in it counts. Files present
// when the watch starts are never reported; hidden files and partial downloads
// (".part", ".crdownload", ".tmp", "~") are skipped. A new file counts once its size
// has held still for kSettleMilliseconds; one that keeps changing is given up after
// kGiveUpMilliseconds. Every file of a burst is reported, each by its full path. A folder
// that does not exist yet is made, so the watch can start.
//
// The watch runs while the detector lives. GUI thread only.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <utility>

namespace plimo::app {

class ScreenshotDetector : public QObject {
    Q_OBJECT

public:
    static constexpr int kSettleMilliseconds = 500;
    static constexpr int kGiveUpMilliseconds = 10'000;
    static constexpr int kPollMilliseconds = 100;

    using Callback = std::function<void(const std::filesystem::path&)>;

    explicit ScreenshotDetector(const QString& folder, QObject* parent = nullptr);

    // Called with the full path of each new screenshot; none at creation.
    Callback newFileCallback;

    const QString& folder() const { return folder_; }
    // Whether the folder is being watched (false when it could not be made or watched).
    bool isWatching() const;

    // How long a new file's size must hold still; kSettleMilliseconds unless set.
    void setSettleMilliseconds(int milliseconds) { settleMilliseconds_ = milliseconds; }
    // The time in milliseconds that settling and giving up go by: the monotonic clock
    // unless set (a test moves its own by hand).
    void setClock(std::function<qint64()> now) { now_ = std::move(now); }

    // Whether a file of this name is left alone whatever its contents.
    static bool isIgnoredName(const QString& name);

signals:
    // After each look at the new files that have not settled yet.
    void pendingChecked();

private:
    struct Pending {
        qint64 size = -1;
        qint64 sizeSince = 0;  // ms on the monotonic clock when `size` was first seen
        qint64 firstSeen = 0;
    };

    void folderChanged();
    void checkPending();
    void report(const QString& name);

    QString folder_;
    int settleMilliseconds_ = kSettleMilliseconds;
    std::function<qint64()> now_;
    QFileSystemWatcher watcher_;
    QTimer poll_;
    std::set<QString> known_;  // names seen so far, reported or not
    std::map<QString, Pending> pending_;
};

}  // namespace plimo::app
