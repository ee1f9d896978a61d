/*
 * Turns session events into banners over the dashboard. Alert notifications arrive through an
 * observer registered at construction and end in showAlert, whose click opens the link that came
 * with them. The plug-in check runs on a worker thread and comes back through a future watcher, so
 * its banner is created on the GUI thread. Handlers that need the dashboard hold it through a
 * QPointer, as banners and notifications can outlast it.
 */
#include "PlimoApp/UI/Dashboard/DashboardNotices.hpp"

#include <QProcess>
#include <QtConcurrent>
#include <exception>
#include <string>

#include "PlimoCore/Config/AppStateNotification.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Plugins/Plugin.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/NotificationController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"

namespace plimo::app {

DashboardNotices::DashboardNotices(DashboardController& dashboard) : dashboard_(&dashboard) {
    // The handler captures the dashboard rather than this object and reaches the notices through
    // it, so a notification that comes after the dashboard is gone is dropped.
    alertObserver_.emplace(NotificationCenter::defaultCenter().addObserver(
        AppStateNotification::Name::alertNotification,
        [self = QPointer<DashboardController>(&dashboard)](const Notification& notice) {
            const auto* title = notice.info<std::string>(AppStateNotification::AlertKey::title);
            const auto* message = notice.info<std::string>(AppStateNotification::AlertKey::message);
            // Title and message are both required; a notification lacking either shows nothing.
            // The link below is optional.
            if (!self || title == nullptr || message == nullptr) {
                return;
            }
            const auto* link = notice.info<AppLink>(AppStateNotification::AlertKey::appLink);
            self->notices().showAlert(toQString(*title), toQString(*message),
                                      link != nullptr ? std::optional<AppLink>(*link) : std::nullopt);
        }));
}

NotificationController* DashboardNotices::showAlert(const QString& title, const QString& message,
                                                    std::optional<AppLink> link) {
    auto* banner = new NotificationController(title, message);
    banner->setObjectName(QStringLiteral("alertNoticeBanner"));
    banner->show(true, NotificationController::handlerFromFlag(
                           [dashboard = dashboard_, link = std::move(link)](bool cancelClicked) {
                               // Opening takes three things: a click that was not on cancel, a
                               // link, and a dashboard that still exists. Otherwise the click has
                               // no further effect.
                               if (!cancelClicked && link && dashboard) {
                                   dashboard->openAppLink(*link);
                               }
                           }));
    return banner;
}

void DashboardNotices::updateSketchPluginIfNeeded() {
    auto* watcher = new QFutureWatcher<bool>(dashboard_);
    // Connected before setFuture, so that even a check that finishes at once is reported. The
    // watcher is the context object, which brings the handler to its thread.
    QObject::connect(watcher, &QFutureWatcher<bool>::finished, watcher, [this, watcher] {
        // The deletion waits for the event loop, so the watcher's result can still be read on the
        // next line.
        watcher->deleteLater();
        if (watcher->result()) {
            showPluginUpdated();
        }
    });
    watcher->setFuture(QtConcurrent::run([] {
        try {
            return Plugin::updateSketchPluginIfNeeded();
        } catch (const std::exception& error) {
            // Caught on the worker, because an exception left in the future would be thrown again
            // by result() on the GUI thread. A failed check thus counts as no update.
            log::warning(std::string("Sketch plugin not installed: ") + error.what());
            return false;
        }
    }));
}

NotificationController* DashboardNotices::showPluginUpdated() {
    auto* banner = new NotificationController(QStringLiteral("Sketch plugin updated"),
                                              QStringLiteral("Click here to open Sketch"));
    banner->setObjectName(QStringLiteral("pluginUpdatedBanner"));
    banner->show(true, NotificationController::handlerFromFlag([](bool cancelClicked) {
                     if (!cancelClicked) {
                         launchSketchHost();
                     }
                 }));
    return banner;
}

bool DashboardNotices::launchSketchHost() {
    const std::filesystem::path host = Plugin::hostProgram();
    // A relative path is refused before anything starts, so the program is not looked up through
    // the search path. The process is detached and keeps running after the application quits.
    if (!host.is_absolute() || !QProcess::startDetached(QString::fromStdString(host.string()), {})) {
        log::warning("Unable to launch sketch");
        return false;
    }
    return true;
}

}  // namespace plimo::app
