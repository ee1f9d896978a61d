// What the application's tests share: the manual UI clock that the test main()
// installs, a wait that lets its due timers run, rendering a widget into an image at
// a device pixel ratio and checking an icon in it, the configuration that pages
// read, the geometry of a grid's state cell, whether a title bar's items fit, the
// badges of an asset cell, and the alerts shown and their buttons.
#pragma once

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/UI/CollectionViewCells/BadgeStack.hpp"

namespace plimo::app {
class AlertController;
class FlowGridView;
class TitleBar;
}  // namespace plimo::app

namespace plimo::app::testing {

// The clock every test runs on; tests advance it by hand.
ManualClock& testClock();

// Waits up to `milliseconds` for `condition`, handling events as QTest::qWaitFor
// does, and at each turn runs the timers of the test clock that are due (without
// moving it). The program's clock runs a zero-delay timer, such as a grid's
// relayout after rows arrive, on the event loop's next turn; the manual one only
// when told, so a flow that waits on the program's own work lets these run.
bool waitRunningDueTimers(const std::function<bool()>& condition, int milliseconds);

// `widget` (and its children) drawn at `ratio` device pixels per point onto clear.
QImage render(QWidget& widget, double ratio);

// How far `widget`, rendered at `ratio` over `under`, shows the icon `name` in
// `iconRect` (points) off the icon drawn for that ratio, tinted `tint`, over `under`:
// the largest difference of any colour channel of any device pixel in the rect. A
// picture drawn for another ratio and scaled differs by tens of levels.
int iconMismatch(QWidget& widget, const QRectF& iconRect, const QString& name, const std::optional<QColor>& tint,
                 const QColor& under, double ratio);

// The size of a page in the smallest window, beside the dashboard's navigator.
QSize smallestWindowPageSize();

// The toolbar items of `bar` shown not wholly inside it, each as its view's object
// name (else class) with where it lies ("search at -32+184 in 300"); empty when
// every shown item fits.
QStringList toolbarItemsOutside(const TitleBar& bar);

// Installs the production configuration of "Plimo" 1.0 (build 1) without extra
// features, which pages read for web addresses and for the tools they offer.
void setUpProductionConfig();

// The pixel at point (x, y) of an image rendered by render(), scaled by its ratio.
QColor pixelAt(const QImage& image, double x, double y);

// How the one cell of `grid` (its first row: a loading, empty or error state) misses
// filling the grid as a page without results shows it: from the left edge to the
// inspector, from below the title bar to the bottom, with nothing to scroll. Empty
// when it fills it.
std::string stateCellMisfit(const FlowGridView& grid);

// The badges that the asset cell of `index` shows once scrolled into view; none
// when no asset cell shows the row.
std::vector<BadgeStack::Badge> shownBadges(FlowGridView& grid, const QModelIndex& index);

// The visible alert named `objectName`, or null.
AlertController* shownAlert(const QString& objectName);
// Clicks the button of `alert`'s action `title`; a failure when it has none.
void clickAlertAction(AlertController& alert, const QString& title);

}  // namespace plimo::app::testing
