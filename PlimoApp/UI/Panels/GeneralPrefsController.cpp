/*
 * Builds the pane's widgets in the constructor and fills in their texts once the view loads. A
 * check locks the button and passes a callback to the configuration's refresh; the answer then
 * comes back to showCheckAnswer(), which unlocks the button, writes the status line and reads the
 * time of the last check again. The build number is taken when the request starts and travels with
 * the callback, so the answer is judged against the build that asked. Without a current
 * configuration the version stays blank and no check starts.
 */
#include "PlimoApp/UI/Panels/GeneralPrefsController.hpp"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <chrono>
#include <memory>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoApp/Extensions/DateWording.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"

namespace plimo::app {

GeneralPrefsController::GeneralPrefsController(QWidget* parent) : PreferencesChildController(parent) {
    setObjectName(QStringLiteral("generalPrefs"));
    QVBoxLayout& layout = *paneLayout();
    addHeading(layout, QStringLiteral("Updates"));
    versionLabel_ = addNote(layout, QString());
    versionLabel_->setStyleSheet(QStringLiteral("color: %1").arg(style::darkTextColor().name()));
    addNote(layout, QStringLiteral("Plimo is updated by your system's package manager"));
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    checkNowButton_ = new VQButton(this);
    checkNowButton_->setObjectName(QStringLiteral("checkNowButton"));
    checkNowButton_->setFixedSize(110, 30);
    connect(checkNowButton_, &QAbstractButton::clicked, this, [this] { checkForUpdatesSelected(); });
    row->addWidget(checkNowButton_);
    lastUpdateLabel_ = new QLabel(this);
    lastUpdateLabel_->setObjectName(QStringLiteral("lastCheckLabel"));
    lastUpdateLabel_->setFont(style::defaultFont());
    lastUpdateLabel_->setStyleSheet(QStringLiteral("color: %1").arg(style::mediumTextColor().name()));
    row->addWidget(lastUpdateLabel_, 1);
    layout.addSpacing(6);
    layout.addLayout(row);
    statusLabel_ = addNote(layout, QString());
    statusLabel_->setObjectName(QStringLiteral("supportStatusLabel"));
    // Hidden until the first answer, as there is no status to show before it.
    statusLabel_->hide();
}

void GeneralPrefsController::viewDidLoad() {
    PreferencesChildController::viewDidLoad();
    checkNowButton_->setTitle(QStringLiteral("Check Now"));
    checkNowButton_->apply(PMButtonStyle::primary);
    if (const std::shared_ptr<const Config> config = Config::current()) {
        // As the About window says it.
        versionLabel_->setText(QStringLiteral("Version ") + toQString(config->host().versionText()));
    }
    updateLastCheckLabel();
}

void GeneralPrefsController::updateLastCheckLabel() {
    const std::shared_ptr<const Config> config = Config::current();
    // A missing configuration and one that has never been refreshed both end up as "Never".
    const auto last = config ? config->lastRefresh() : std::nullopt;
    if (!last) {
        lastUpdateLabel_->setText(QStringLiteral("Last check: Never"));
        return;
    }
    // Qt counts from the epoch in milliseconds, so finer parts of the time are cut off: 5.2504
    // seconds after the epoch becomes 5250.
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(last->time_since_epoch()).count();
    lastUpdateLabel_->setText(QStringLiteral("Last check: ") +
                              dates::relativeDateString(QDateTime::fromMSecsSinceEpoch(milliseconds),
                                                        RelativeDateStyle::surroundingDays, true));
}

void GeneralPrefsController::checkForUpdatesSelected() {
    const std::shared_ptr<const Config> config = Config::current();
    // This has to come before the button is disabled: with no request there would be no answer to
    // enable it again.
    if (!config) {
        return;
    }
    checkNowButton_->setEnabled(false);
    checkNowButton_->setTitle(QStringLiteral("Checking..."));
    const std::int64_t build = config->host().buildNumber;
    // The wrapper brings the answer to the main thread, where the widgets may be touched.
    config->refresh(onMainThread<Result<Config::AppInfo>>(
        [self = QPointer<GeneralPrefsController>(this), build](Result<Config::AppInfo> answer) {
            if (self) {  // else the preferences closed while the request ran
                self->showCheckAnswer(answer, build);
            }
        }));
}

// The button is restored first, for success and failure alike, so a failed check can be repeated.
void GeneralPrefsController::showCheckAnswer(const Result<Config::AppInfo>& answer, std::int64_t build) {
    checkNowButton_->setEnabled(true);
    checkNowButton_->setTitle(QStringLiteral("Check Now"));
    if (const SyncError* error = answer.error()) {
        statusLabel_->setText(QStringLiteral("The check failed: ") + toQString(error->message));
    } else {
        // The minimum itself still counts as supported: with a minimum of 120, build 120 passes
        // and build 119 is told to update. value() is read in this branch alone, where there is no
        // error.
        statusLabel_->setText(answer.value()->minimumBuild > build
                                  ? QStringLiteral("This version is no longer supported: update Plimo")
                                  : QStringLiteral("This version is supported"));
    }
    statusLabel_->show();
    updateLastCheckLabel();
    // Emitted last, so that a listener finds the button, status and time already up to date.
    emit checkFinished();
}

}  // namespace plimo::app
