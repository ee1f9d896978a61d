// The "Debug" submenu of the "Plimo" menu, for developers: built only with the
// developer facilities on, and shown only while Shift is held as the menu opens.
// Its commands inspect and provoke states of the running application: detail
// logs, the window's standard size, the welcome and error screens, the store in
// its folder, a kit's sync reset, a test log line, the selection of the content
// page on show (logged at debug level), sync errors (any modifier held:
// a server error, none: a failed connection), test notices and their removal, and
// a test crash. GUI thread only.
#pragma once

#include <QRect>

#include <string>

class QMenu;

namespace plimo::app {

class DashboardController;
class PlimoWindowController;

// The window's frame after "Reset Window Size": 1120 by 720 about the old centre.
QRect debugResetWindowFrame(const QRect& frame);

// What "Print Selection" logs: the selection of the content page the dashboard's
// navigator shows (its description, then each item and its asset), or "No
// selection" when no content page is on show (or no dashboard).
std::string debugSelectionReport(const DashboardController* dashboard);

// Adds the submenu to `plimo`; returns it (hidden until Shift shows it).
QMenu* addDebugMenu(QMenu* plimo, PlimoWindowController& windowController);

}  // namespace plimo::app
