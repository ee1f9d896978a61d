// The session's notices that the dashboard shows as banners: alert notices (objects
// the design-tool plug-in added, with a link to them) and, once per dashboard, the
// plug-in update check, whose "Sketch plugin updated" banner starts the design-tool
// host when clicked.
//
// GUI thread only; held by its dashboard.
#pragma once

#include <QPointer>
#include <QString>
#include <optional>

#include "Platform/Notify/NotificationCenter.hpp"
#include "PlimoCore/AppLink.hpp"

namespace plimo::app {

class DashboardController;
class NotificationController;

class DashboardNotices {
public:
    explicit DashboardNotices(DashboardController& dashboard);

    // A banner of `title` and `message` whose click opens `link` (none: the click
    // only closes it).
    NotificationController* showAlert(const QString& title, const QString& message, std::optional<AppLink> link);
    // Runs the plug-in update check off the GUI thread; an update shows the banner.
    void updateSketchPluginIfNeeded();
    // The banner of an updated plug-in.
    NotificationController* showPluginUpdated();
    // Starts the design-tool host by its absolute path, without a shell; false (logged
    // "Unable to launch sketch") when it could not be started.
    static bool launchSketchHost();

private:
    QPointer<DashboardController> dashboard_;
    std::optional<ObservationToken> alertObserver_;
};

}  // namespace plimo::app
