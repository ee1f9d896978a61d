/*
 * Turns folder-change signals into reports of finished picture files. A change puts new names into
 * pending_, and a timer then compares their sizes tick by tick until each has settled, vanished or
 * run out of time. Settled names go to newFileCallback if their type is an image. known_ remembers
 * every name while it stays in the folder, so that a later change signal does not queue it again.
 */
#include "PlimoApp/UI/Dashboard/ScreenshotDetector.hpp"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Files/FileSystem.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"

namespace plimo::app {
namespace {

// Milliseconds on a clock that never jumps: the settling rule must not care about
// the wall clock being set.
qint64 screenshotDetectorNow() { return QDeadlineTimer::current(Qt::PreciseTimer).deadline(); }

QStringList screenshotFolderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

ScreenshotDetector::ScreenshotDetector(const QString& folder, QObject* parent)
    : QObject(parent), folder_(QDir::cleanPath(folder)) {
    // mkpath also succeeds when the folder is already there. After a failure construction goes on,
    // and isWatching() tells the caller.
    if (!QDir().mkpath(folder_)) {
        log::error("Unable to make the screenshot folder " + toStdString(folder_));
    }
    // What is there now is not new.
    for (const QString& name : screenshotFolderEntries(folder_)) {
        known_.insert(name);
    }
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &ScreenshotDetector::folderChanged);
    if (!watcher_.addPath(folder_)) {
        log::error("Unable to watch the screenshot folder " + toStdString(folder_));
    }
    // The timer is only set up here; folderChanged starts it once something is pending.
    poll_.setInterval(kPollMilliseconds);
    connect(&poll_, &QTimer::timeout, this, &ScreenshotDetector::checkPending);
}

// Asks the watcher itself, since Qt drops a directory from its list when that directory is removed
// from disk.
bool ScreenshotDetector::isWatching() const { return watcher_.directories().contains(folder_); }

bool ScreenshotDetector::isIgnoredName(const QString& name) {
    static const QStringList partialSuffixes{QStringLiteral(".part"), QStringLiteral(".crdownload"),
                                             QStringLiteral(".tmp"), QStringLiteral("~")};
    if (name.startsWith(QLatin1Char('.'))) {
        return true;
    }
    for (const QString& suffix : partialSuffixes) {
        if (name.endsWith(suffix, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

void ScreenshotDetector::folderChanged() {
    const QStringList entries = screenshotFolderEntries(folder_);
    const qint64 now = now_ ? now_() : screenshotDetectorNow();
    for (const QString& name : entries) {
        // Ignored names are recorded too, so each name is judged once, when it first appears.
        if (!known_.insert(name).second) {
            continue;
        }
        // A tool that writes "shot.png.part" and renames it: the final name is new
        // here and is taken then.
        if (!isIgnoredName(name)) {
            // No real file has size -1, so the first tick always records a size and the hold
            // starts there. With 500 ms to settle, a size first read at 100 ms and unchanged is
            // accepted at the 600 ms tick.
            pending_[name] = Pending{.size = -1, .sizeSince = now, .firstSeen = now};
        }
    }
    // A name that went away may come back as a new screenshot.
    const QSet<QString> present(entries.begin(), entries.end());
    for (auto known = known_.begin(); known != known_.end();) {
        if (!present.contains(*known)) {
            pending_.erase(*known);
            known = known_.erase(known);
        } else {
            ++known;
        }
    }
    // Starting a running timer again would restart its interval, and folder changes less than 100
    // ms apart could then hold off the check.
    if (!pending_.empty() && !poll_.isActive()) {
        poll_.start();
    }
}

void ScreenshotDetector::checkPending() {
    const qint64 now = now_ ? now_() : screenshotDetectorNow();
    std::vector<QString> settled;
    for (auto entry = pending_.begin(); entry != pending_.end();) {
        const QFileInfo file(QDir(folder_).filePath(entry->first));
        if (!file.exists()) {
            entry = pending_.erase(entry);
            continue;
        }
        Pending& pending = entry->second;
        const qint64 size = file.size();
        if (size != pending.size) {
            pending.size = size;
            // An empty file never settles, however long it stays at 0 bytes: it waits for content
            // until the limit below.
            pending.sizeSince = now;
        } else if (size > 0 && now - pending.sizeSince >= settleMilliseconds_) {
            // Names are only collected here, so that no callback runs while the loop holds an
            // iterator into pending_.
            settled.push_back(entry->first);
            entry = pending_.erase(entry);
            continue;
        }
        // Counted from the first sight, so steady growth cannot extend it. Twice the settling time
        // keeps long settings workable: 500 ms gives max(10000, 1000) = 10000, 8000 ms gives
        // 16000.
        if (now - pending.firstSeen >= std::max(kGiveUpMilliseconds, 2 * settleMilliseconds_)) {
            log::info("The new file " + toStdString(entry->first) + " never settled; not taken as a screenshot");
            entry = pending_.erase(entry);
            continue;
        }
        ++entry;
    }
    if (pending_.empty()) {
        poll_.stop();
    }
    // A report may end the watch and with it this detector (detection turned off).
    const QPointer<ScreenshotDetector> alive(this);
    for (const QString& name : settled) {
        report(name);
        if (!alive) {
            return;
        }
    }
    emit pendingChecked();
}

void ScreenshotDetector::report(const QString& name) {
    const std::filesystem::path path(toStdString(QDir(folder_).filePath(name)));
    // rfind with position 0 matches only at the start, so this is a prefix test.
    if (guessContentType(path).mimeType.rfind("image/", 0) != 0) {
        return;  // not a picture
    }
    if (newFileCallback) {
        newFileCallback(path);
    }
}

}  // namespace plimo::app
