/*
 * Keeps one document's toolbar panel sized, placed and faded over the document window. An event
 * filter on both the window and the panel drives it: resize and layout events lead to
 * parentFrameChanged(), activation changes to a fade, and a close to a deferred removal through
 * the manager. The attached_ flag, set by show() and cleared on closing, gates placement and
 * fading from those events. Status calls pass on to the controller, which sits in the panel,
 * itself a child of the document window; the window can go first, so it and the panel are held in
 * QPointers.
 */
#include "SKPlimoPlugin/Toolbar/SKPToolbarWindow.hpp"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMainWindow>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Core/SKPManager.hpp"
#include "SKPlimoPlugin/Core/SKPUtils.hpp"
#include "SKPlimoPlugin/Toolbar/SKPToolbarController.hpp"
#include "SKPlimoPlugin/UIElements/SKPButton.hpp"
#include "SKPlimoPlugin/UIElements/SKPView.hpp"
#include "SketchHost/API/HostAPI.hpp"

namespace skp {
namespace {

// Used only when no canvas is found: in a window 1200 wide, a panel 350 wide goes to x = 1200 -
// 215 - 350 = 635.
constexpr int kToolbarRightInset = 215;
constexpr int kToolbarBottomInset = 8;
constexpr int kToolbarFadeMs = 200;

const std::set<QString> kCanvasAncestors{"MSSplitView"};

}  // namespace

QWidget* subviewWithClassName(QWidget& root, const QString& name, const std::set<QString>& allowedAncestors) {
    for (QObject* child : root.children()) {
        auto* view = qobject_cast<QWidget*>(child);
        // A child dialog is also a QObject child, but it is a window of its own and not part of
        // this window's layout.
        if (view == nullptr || view->isWindow()) {
            continue;
        }
        // The name is tested before the ancestor rule, so a match need not be an allowed ancestor
        // itself. A named widget that is neither is skipped with everything below it.
        if (view->objectName() == name) {
            return view;
        }
        // Unnamed widgets are the plain views between the named ones.
        if (view->objectName().isEmpty() || allowedAncestors.count(view->objectName()) != 0) {
            if (QWidget* found = subviewWithClassName(*view, name, allowedAncestors)) {
                return found;
            }
        }
    }
    return nullptr;
}

SKPToolbarWindow::SKPToolbarWindow(sk::Document& document, sk::PluginCommand& command, SKPManager& manager)
    : document_(document), manager_(manager), documentWindow_(document.documentWindow()) {
    panel_ = new SKPView(documentWindow_);
    panel_->setObjectName("SKPToolbarWindow");
    panel_->setBackgroundColor(panel_->palette().color(QPalette::Window));
    panel_->setBorderColor(borderColor());
    panel_->setBorderWidth(1);
    panel_->setCornerRadius(3);
    panel_->setMovesWhenDragged(true);
    panel_->setFixedSize(width, height);
    // Set before the filter is installed, so the panel's events can be recognised from the first
    // one. They are ignored until show() sets attached_, which matters because controller_ is
    // still null here.
    panelObject_ = panel_;
    panel_->installEventFilter(this);
    // The panel owns the effect. alpha() and fadeTo() cast it back to this type, so replacing it
    // with another kind would turn fades off and make alpha() report 0.
    panel_->setGraphicsEffect(new QGraphicsOpacityEffect(panel_));
    panel_->hide();
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    controller_ = new SKPToolbarController(document, command, manager, panel_);
    layout->addWidget(controller_);
    controller_->setToolbar(this);
    controller_->showToolbar = [this] { show(); };
    controller_->closeToolbar = [this] { actuallyClose(); };
    // documentDidResignActive() does not fade while a popover is open. If the window is still
    // inactive when the popover closes, the skipped fade happens here.
    connect(controller_, &SKPToolbarController::popoverClosed, this, [this] {
        if (documentWindow_ != nullptr && !documentWindow_->isActiveWindow() && !controller_->showingPopover()) {
            fadeTo(0);
        }
    });
    if (documentWindow_ != nullptr) {
        documentWindow_->installEventFilter(this);
    }
}

SKPToolbarWindow::~SKPToolbarWindow() {
    // The controller goes with the panel; its last signals must not reach this window.
    controller_->disconnect(this);
    if (documentWindow_ != nullptr) {
        documentWindow_->removeEventFilter(this);
    }
    // The panel's parent is the document window, which would otherwise keep it until its own end.
    delete panel_.data();
}

double SKPToolbarWindow::alpha() const {
    const auto* effect = panel_ != nullptr ? qobject_cast<QGraphicsOpacityEffect*>(panel_->graphicsEffect()) : nullptr;
    return effect != nullptr ? effect->opacity() : 0.0;
}

void SKPToolbarWindow::fadeTo(double target) {
    auto* effect = panel_ != nullptr ? qobject_cast<QGraphicsOpacityEffect*>(panel_->graphicsEffect()) : nullptr;
    if (effect == nullptr) {
        return;
    }
    // No start value is set, so the fade runs from the current opacity: one that starts at 0.4
    // goes from 0.4 to the target. The effect is the parent, so the animation cannot outlive it.
    auto* animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(kToolbarFadeMs);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SKPToolbarWindow::show() {
    if (documentWindow_ == nullptr || panel_ == nullptr) {
        SKPLog("ERROR: No document window when trying to show toolbar");
        return;
    }
    const bool wasAttached = attached_;
    // Must come before parentFrameChanged(), which returns at once while detached. A repeated
    // show() still places and raises the panel again; wasAttached only decides the log line.
    attached_ = true;
    parentFrameChanged();
    panel_->show();
    panel_->raise();
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(panel_->graphicsEffect())) {
        // An earlier fade may have left the opacity at 0, where panel_->show() alone would display
        // nothing.
        effect->setOpacity(1.0);
    }
    if (wasAttached) {
        SKPLog("Ignoring tasks, was setup");
    }
}

void SKPToolbarWindow::fitToContent() {
    if (panel_ == nullptr || documentWindow_ == nullptr) {
        return;
    }
    // As wide as what it shows: a toolbar kept wider would leave a gap where a
    // hidden button was (Push, on a release). While a sync runs it does not shrink,
    // so the status line does not make it jump.
    const int available = std::max(1, documentWindow_->width() - 2 * sideMargin);
    const int content = controller_->sizeHint().width();
    // With the panel at 400 and content of 360, a running sync keeps 400; the first fit after it
    // gives 360. The available width wins in both cases: a window 300 wide allows 300 - 16 = 284.
    const int wanted = controller_->showingActivity() ? std::max(panel_->width(), content) : content;
    panel_->setFixedSize(std::min(wanted, available), height);
}

void SKPToolbarWindow::parentFrameChanged() {
    if (!attached_ || documentWindow_ == nullptr || panel_ == nullptr) {
        return;
    }
    fitToContent();
    const QRect window = documentWindow_->rect();
    const int panelWidth = panel_->width();
    int x = window.width() - kToolbarRightInset - panelWidth;
    QWidget* central = documentWindow_->centralWidget();
    QWidget* canvas = nullptr;
    if (central != nullptr) {
        // The search starts at the window, so it enters the central widget only if that is unnamed
        // or an allowed ancestor.
        canvas = central->objectName() == "MSContentDrawView"
                     ? central
                     : subviewWithClassName(*documentWindow_, "MSContentDrawView", kCanvasAncestors);
    }
    if (canvas != nullptr) {
        const QRect inWindow(canvas->mapTo(documentWindow_, QPoint(0, 0)), canvas->size());
        // QRect::center() rounds down for even widths, hence the 1. A canvas at 200 and 800 wide
        // has its centre at 599, so a panel 350 wide goes to 600 - 175 = 425, with 225 free on
        // both sides.
        x = inWindow.center().x() + 1 - panelWidth / 2;
    }
    // A panel wider than its place stays inside the window.
    x = std::clamp(x, sideMargin, std::max(sideMargin, window.width() - sideMargin - panelWidth));
    panel_->move(x, window.height() - kToolbarBottomInset - height);
}

bool SKPToolbarWindow::eventFilter(QObject* watched, QEvent* event) {
    // The content's size changed (a kit name, a status line): the panel follows.
    if (watched == panelObject_ && event->type() == QEvent::LayoutRequest && attached_) {
        parentFrameChanged();
    }
    if (watched == documentWindow_ && attached_) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::LayoutRequest: parentFrameChanged(); break;
        case QEvent::WindowActivate: documentDidBecomeActive(); break;
        case QEvent::WindowDeactivate: documentDidResignActive(); break;
        default: break;
        }
    }
    // Not gated by attached_, so a toolbar that was never shown, or was closed before, is released
    // too.
    if (watched == documentWindow_ && event->type() == QEvent::Close) {
        documentDidClose();
    }
    return QObject::eventFilter(watched, event);
}

void SKPToolbarWindow::documentDidBecomeActive() {
    SKPLog("Did become key window");
    if (controller_->showingPopover()) {
        return;
    }
    panel_->raise();
    fadeTo(1);
}

void SKPToolbarWindow::documentDidResignActive() {
    // An open popover keeps its panel visible over an inactive window; the popoverClosed handler
    // from the constructor catches up on the fade.
    if (controller_->showingPopover()) {
        return;
    }
    SKPLog("Hiding window");
    fadeTo(0);
}

void SKPToolbarWindow::documentDidClose() {
    SKPLog("Closing window because the main window will close");
    attached_ = false;
    if (documentWindow_ != nullptr) {
        // With the filter gone, a second close event cannot queue a second removal.
        documentWindow_->removeEventFilter(this);
    }
    // The manager owns this window: it lets go once this event is over.
    QTimer::singleShot(0, &manager_,
                       [manager = &manager_, document = &document_] { manager->removeToolbar(*document); });
}

void SKPToolbarWindow::actuallyClose() {
    // Cleared first, so events that follow from closing the popover no longer move or fade the
    // panel. The panel and controller are kept, and show() can bring them back.
    attached_ = false;
    controller_->closePopover();
    if (panel_ != nullptr) {
        panel_->hide();
    }
}

std::shared_ptr<SKPStorage> SKPToolbarWindow::storage() {
    // The controller lives in the panel, which the document window owns.
    return panel_ != nullptr ? controller_->sharedStorage() : nullptr;
}

void SKPToolbarWindow::enable() {
    // Hands the controller the kit it already has, so setKit() runs again without a change of kit
    // before the status is refreshed.
    controller_->setKit(controller_->kit());
    controller_->refreshKitStatus();
}

// The disableFor calls all end here and differ only in the message and the wording of the action.
void SKPToolbarWindow::disable(const QString& message, const QString& action) {
    controller_->kitButton().hide();
    controller_->disableWithMessage(message, action);
}

void SKPToolbarWindow::disableForRestart() { disable("Plugin updated. Restart Sketch to continue.", "Restart Sketch"); }
void SKPToolbarWindow::disableForPlimoUpdate() { disable("Plimo update required to continue.", "Update Plimo"); }
void SKPToolbarWindow::disableForSketchUpdate() { disable("Sketch update required to continue.", "Update Sketch"); }
void SKPToolbarWindow::disableForInvalidPlugin() { disable("Plugin version not supported by Plimo.", "Update plugin"); }
void SKPToolbarWindow::disableForPlimoLaunch() { disable("Open Plimo to use this plugin.", "Open Plimo"); }

void SKPToolbarWindow::updateStatus(int code) { controller_->updateStatus(code); }

void SKPToolbarWindow::didDetectDragToDocument() { controller_->didDetectDragToDocument(); }

void SKPToolbarWindow::sendPasteboardDataToPlimo() { controller_->sendPasteboardDataToPlimo(); }

}  // namespace skp
