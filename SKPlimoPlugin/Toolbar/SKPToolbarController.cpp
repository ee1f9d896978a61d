/*
 * Runs the sync toolbar of one document: it shows the connected kit and its version, starts pushes
 * and pulls, and reports how they went. A kit change goes through setKit, which writes it to the
 * storage and then updates the buttons on the main thread; loadKit fetches a kit's data and ends
 * in setKit. Sync actions run one at a time on a worker queue, and the begin, status and end calls
 * swap the buttons for a progress line. The kit picker and the status list share one popover slot,
 * filled by makePopover and placed by showPopover.
 */
#include "SKPlimoPlugin/Toolbar/SKPToolbarController.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Core/SKPManager.hpp"
#include "SKPlimoPlugin/Core/SKPToolbar.hpp"
#include "SKPlimoPlugin/Core/SKPUtils.hpp"
#include "SKPlimoPlugin/Sync/SKPPushSession.hpp"
#include "SKPlimoPlugin/Sync/SKPStorage.hpp"
#include "SKPlimoPlugin/Toolbar/SKPKitPicker.hpp"
#include "SKPlimoPlugin/UIElements/SKPButton.hpp"
#include "SKPlimoPlugin/UIElements/SKPElidingLabel.hpp"
#include "SKPlimoPlugin/UIElements/SKPToolbarButton.hpp"
#include "SketchHost/API/HostAPI.hpp"

namespace skp {
namespace {

const QColor kVersionBlue = QColor::fromRgbF(85 / 255.0f, 134 / 255.0f, 255 / 255.0f, 1.0f);
const QColor kTitleGrey = QColor::fromRgbF(0.6f, 0.6f, 0.6f, 1.0f);
const QColor kTitleDark = QColor::fromRgbF(0.16f, 0.16f, 0.16f, 1.0f);

// Between a popover and its button, inside a popover's frame, and between a
// popover and the edge of the document window.
constexpr int kPopoverGap = 4;
constexpr int kPopoverMargin = 4;
constexpr int kWindowMargin = 8;

// The frame of a popover, which tells its owner when it hides. It lies inside the
// document window, over the canvas by the toolbar: a pop-up window would close as
// soon as another window becomes active, as the document window does when a sheet
// ends, taking a report away before it could be read; and the toolbar sits at the
// window's foot, where a list opened below it would hang out of the window. It
// closes on Escape, when the user presses anywhere else, or on its owner's timer.
class ToolbarPopoverFrame : public QFrame {
public:
    // The frame is a plain child widget rather than a window, so it needs raise() when shown to
    // lie above its siblings. The closed callback runs on each hide, whatever caused it.
    ToolbarPopoverFrame(QWidget* parent, std::function<void()> closed)
        : QFrame(parent, Qt::Widget), closed_(std::move(closed)) {
        setObjectName("SKPPopover");
        setFrameShape(QFrame::StyledPanel);
        setAttribute(Qt::WA_DeleteOnClose, false);
        setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(kPopoverMargin, kPopoverMargin, kPopoverMargin, kPopoverMargin);
    }
    ~ToolbarPopoverFrame() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    void showEvent(QShowEvent* event) override {
        QFrame::showEvent(event);
        raise();
        // The filter sits on the application because the presses that should close the popover go
        // to other widgets. It is installed only while the frame shows, so a hidden popover costs
        // nothing and swallows no Escape.
        QCoreApplication::instance()->installEventFilter(this);
    }
    void hideEvent(QHideEvent* event) override {
        QFrame::hideEvent(event);
        QCoreApplication::instance()->removeEventFilter(this);
        if (closed_) {
            closed_();
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only what reaches a widget: the events that workers post to the main
        // thread's other objects are none of the popover's business.
        if (!watched->isWidgetType()) {
            return false;
        }
        // Escape is consumed, so the key that closes the popover does not also act on the widget
        // that has the focus.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            hide();
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            auto* pressed = qobject_cast<QWidget*>(watched);
            // A press on the frame or on something inside it leaves it open. A press elsewhere
            // hides it but is still passed on, so the widget under the pointer gets its click.
            if (pressed != nullptr && pressed != this && !isAncestorOf(pressed)) {
                hide();
            }
        }
        return false;
    }

private:
    std::function<void()> closed_;
};

// The name serves as both the object name and the style sheet's selector, so a button renamed
// later would lose this style. Without a focus policy, a click leaves the keyboard focus where it
// was.
QPushButton* toolbarTextButton(const QString& title, const char* name) {
    auto* button = new QPushButton(title);
    button->setObjectName(name);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    // Flat text buttons as narrow as their titles.
    button->setStyleSheet(QString("QPushButton#%1 { border: none; padding: 2px 6px; font-size: 11px; }"
                                  "QPushButton#%1:disabled { color: rgba(41, 41, 41, 110); }")
                              .arg(name));
    return button;
}

bool toolbarAltHeld(Qt::KeyboardModifiers modifiers) { return modifiers.testFlag(Qt::AltModifier); }

// A version as the toolbar names it: its identifier, or "Version 1" for a release
// known only by its number, which alone beside the kit's name says nothing.
QString versionTitle(const SKPVersion& version) {
    const QString identifier = QString::fromStdString(version.versionIdentifier()).trimmed();
    // An empty identifier also passes this test, which is how it reaches the fallback to the
    // number. So "2.1" becomes "Version 2.1", an empty identifier of version 3 becomes "Version
    // 3", and "Spring" stays as it is.
    const bool bare =
        std::all_of(identifier.begin(), identifier.end(), [](QChar c) { return c.isDigit() || c == '.'; });
    if (!bare) {
        return identifier;
    }
    return QString("Version %1").arg(identifier.isEmpty() ? QString::number(version.version()) : identifier);
}

// A report closes itself half a second per line after a second, but never before
// a report of four lines would: a single line ("No changes found") comes right
// after the click and would otherwise go before it is read.
constexpr int kShortestReportMs = 3000;

}  // namespace

SKPToolbarController::SKPToolbarController(sk::Document& document, sk::PluginCommand& command, SKPManager& manager,
                                           QWidget* parent)
    : QWidget(parent),
      document_(document),
      command_(command),
      manager_(manager),
      storage_(std::make_shared<SKPStorage>(document, command, manager.pluginVersion())) {
    setObjectName("SKPToolbarController");
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    // Kept as a replaceable function, so a caller can catch the links instead of having the
    // desktop open them.
    openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // One thread makes the queued actions run one after another, in the order they were sent.
    queue_.setMaxThreadCount(1);
    buildViews();
    activityIndicator_->hide();
    pullButton_->setText("↓ Pull All");
    pushButton_->setText("↑ Push All");
    statusLabel_->hide();
    // The kit from the storage is shown first, and the request that follows replaces it with the
    // server's data when the answer comes. buildViews has to run before both, since they reach the
    // buttons.
    setKit(storage_->kit());
    refreshKitStatus();
}

SKPToolbarController::~SKPToolbarController() {
    closePopover();
    // A popover inside the document window is the window's child, not this one's.
    if (popover_ != nullptr && popover_->parentWidget() != this) {
        // The picker or status list inside the frame goes with it. When the toolbar is itself the
        // window, the frame is its child and Qt deletes it as usual.
        delete popover_.data();
    }
    // The document is closing (or the host quitting) while the worker may be waiting
    // for this thread: let it go, then wait for it.
    gate_->close();
    queue_.waitForDone();
    // A push under way ends here: the document cannot record what it sent.
    for (const auto& session : sessions_) {
        if (const auto push = std::dynamic_pointer_cast<SKPPushSession>(session);
            push && push->method() != "clipboard") {
            sayPushStopped(*push);
        }
    }
}

// Lays out one row: the picker area, the status label, the progress bar and the close button. The
// picker area and the status label both stretch; a sync hides the first and shows the second, so
// they take turns in the same space.
void SKPToolbarController::buildViews() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 4, 0);
    row->setSpacing(4);

    kitButton_ = new SKPButton("Choose a Kit");
    kitButton_->setObjectName("kitButton");
    versionButton_ = new SKPButton;
    versionButton_->setObjectName("versionButton");
    versionButton_->setTitlePadding(8);
    pushButton_ = toolbarTextButton("↑ Push All", "pushButton");
    pullButton_ = toolbarTextButton("↓ Pull All", "pullButton");
    // The toolbar's own icon button: a light wash under the pointer.
    auto* close = new SKPToolbarButton("✕");
    close->setObjectName("closeButton");
    close->setCustom(true);
    close->setCursor(Qt::PointingHandCursor);
    closeButton_ = close;
    closeButton_->setToolTip(tr("Close"));
    closeButton_->setFixedSize(22, 22);
    activityIndicator_ = new QProgressBar;
    activityIndicator_->setObjectName("activityIndicator");
    // A range from 0 to 0 turns the bar into Qt's busy indicator, which moves without a known end.
    activityIndicator_->setRange(0, 0);
    activityIndicator_->setTextVisible(false);
    activityIndicator_->setFixedSize(40, 6);

    pickerStackView_ = new QWidget;
    pickerStackView_->setObjectName("pickerStackView");
    auto* picker = new QHBoxLayout(pickerStackView_);
    picker->setContentsMargins(0, 0, 0, 0);
    picker->setSpacing(4);
    picker->addWidget(kitButton_);
    picker->addWidget(versionButton_);
    picker->addStretch(0);
    picker->addWidget(pullButton_);
    picker->addWidget(pushButton_);

    disabledView_ = new QWidget;
    disabledView_->setObjectName("disabledView");
    auto* disabled = new QHBoxLayout(disabledView_);
    disabled->setContentsMargins(0, 0, 0, 0);
    // The no-kit message shares the row with the kit button: it may not fit whole.
    disabledLabel_ = new SKPElidingLabel;
    disabledLabel_->setObjectName("disabledLabel");
    disabledLabel_->setStyleSheet("color: rgb(102, 102, 102); font-size: 11px;");
    // The tiny minimum lets the layout squeeze the label, so a narrow toolbar shortens the message
    // rather than pushing the button out.
    disabledLabel_->setMinimumWidth(1);
    disabledButton_ = toolbarTextButton(QString(), "disabledButton");
    disabledButton_->setStyleSheet(
        "QPushButton#disabledButton { border: none; padding: 2px 5px; font-size: 11px; color: rgb(30, 134, 248); "
        "font-weight: bold; }");
    disabled->setSpacing(2);
    disabled->addWidget(disabledLabel_, 1);
    disabled->addWidget(disabledButton_);
    // Beside the kit button, which shows with it in the no-kit state.
    picker->insertWidget(2, disabledView_, 1);

    statusLabel_ = new QLabel;
    statusLabel_->setObjectName("statusLabel");
    statusLabel_->setStyleSheet("font-size: 11px;");

    row->addWidget(pickerStackView_, 1);
    row->addWidget(statusLabel_, 1);
    row->addWidget(activityIndicator_);
    row->addWidget(closeButton_);

    // The clicked signal does not say which modifier keys are down, so the keyboard is asked at
    // that moment. The version and close buttons do the same.
    connect(kitButton_, &QAbstractButton::clicked, this,
            [this] { kitButtonSelected(QGuiApplication::keyboardModifiers()); });
    kitButton_->setToolTip(tr("Choose the kit to sync with; right-click to open it in Plimo"));
    kitButton_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(kitButton_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { makeKitMenu()->popup(kitButton_->mapToGlobal(at)); });
    connect(versionButton_, &QAbstractButton::clicked, this,
            [this] { versionButtonSelected(QGuiApplication::keyboardModifiers()); });
    connect(closeButton_, &QAbstractButton::clicked, this,
            [this] { closeSelected(QGuiApplication::keyboardModifiers()); });
    connect(disabledButton_, &QAbstractButton::clicked, this, [this] { disableButtonSelected(); });
    connect(pushButton_, &QAbstractButton::clicked, this, [this] { pushSelected(); });
    connect(pullButton_, &QAbstractButton::clicked, this, [this] { pullSelected(); });
}

const std::optional<SKPKit>& SKPToolbarController::kit() const { return storage_->kit(); }

// The storage records the migration level as the minimum version, and judges it
// against this plug-in's own level the same way.
bool SKPToolbarController::isValid() const { return storage_->canWrite(); }

bool SKPToolbarController::shouldAutoShow() const { return manager_.pluginStatus() != ready; }

// The storage is updated before the views, so kit() already answers with the new kit when the
// buttons change. The view update holds a guarded pointer, because the toolbar may be gone by the
// time it runs.
void SKPToolbarController::setKit(std::optional<SKPKit> kit) {
    if (manager_.pluginStatus() != ready) {
        // The change is dropped, not queued: say so, so the loss shows in the log.
        SKPLog("Kit change ignored while the plugin status is " +
               std::string(pluginStatusName(manager_.pluginStatus())));
        return;
    }
    storage_->updateKit(kit);
    run_main([self = QPointer<SKPToolbarController>(this), kit = std::move(kit)] {
        if (self != nullptr) {
            self->applyKitViews(kit);
        }
    });
}

// Shows one of three states. Without a kit, the message and its action stand beside the kit
// button. A kit that is still a pointer shows "Connecting..." with push and pull visible but
// disabled. A loaded kit shows its name, its version and the actions it allows.
void SKPToolbarController::applyKitViews(const std::optional<SKPKit>& kit) {
    if (!kit) {
        kitButton_->setText("Choose a Kit");
        kitButton_->setEnabled(true);
        kitButton_->show();
        kitButton_->setImageName("sk_caret");
        versionButton_->hide();
        disableWithMessage("Connect a Plimo kit to sync with", "Connect Kit");
        return;
    }
    if (kit->isPointer()) {
        kitButton_->setText("Connecting...");
        kitButton_->setEnabled(false);
        kitButton_->show();
        kitButton_->setImageName("");
        versionButton_->hide();
        pushButton_->show();
        pushButton_->setEnabled(false);
        pullButton_->show();
        pullButton_->setEnabled(false);
        disabledView_->hide();
        pickerStackView_->show();
        return;
    }
    kitButton_->setText(QString::fromStdString(kit->name()));
    kitButton_->setEnabled(true);
    kitButton_->show();
    kitButton_->setImageName("sk_caret");
    styleVersionButton(*kit);
    const SKPVersion* active = kit->activeVersion();
    const bool isDraft = active != nullptr && active->version() == 0;
    // Pushing needs both the right to edit and version 0 as the active one, which counts as the
    // draft. With version 3 active, even an editor sees only Pull; a kit without an active version
    // is treated the same way.
    const bool canPush = kit->canEdit() && isDraft;
    pushButton_->setVisible(canPush);
    pushButton_->setEnabled(canPush);
    pullButton_->show();
    pullButton_->setEnabled(true);
    disabledView_->hide();
    pickerStackView_->show();
    SKPLog("Can edit: " + std::to_string(kit->canEdit() ? 1 : 0) + "   is Draft: " + std::to_string(isDraft ? 1 : 0));
}

void SKPToolbarController::styleVersionButton(const SKPKit& kit) {
    const SKPVersion* active = kit.activeVersion();
    // With fewer than two versions there is nothing to choose from, so the button stays away.
    if (kit.versions().size() < 2 || active == nullptr) {
        versionButton_->hide();
        return;
    }
    versionButton_->setText(versionTitle(*active));
    // The version in use is drawn as quiet grey text, and any other active version stands out in
    // white on blue. visibleState reports "highlighted" from this background colour, so the colour
    // must stay unset for the version in use.
    const bool inUse = active->version() == kit.useVersion();
    versionButton_->setBackgroundColor(inUse ? std::nullopt : std::optional<QColor>(kVersionBlue));
    versionButton_->setHoverBackgroundColor(std::nullopt);
    versionButton_->setTitleColor(inUse ? kTitleGrey : QColor(Qt::white));
    versionButton_->setHoverTitleColor(inUse ? std::optional<QColor>(kTitleDark) : std::nullopt);
    versionButton_->setImageName(inUse ? "sk_caret" : "sk_caret_white");
    versionButton_->setAlternateImageName(inUse ? "sk_caret_dark" : "");
    versionButton_->show();
}

// Asks for the kit at its active version number and hands the answer to setKit. The kit is not
// stored here until the answer has arrived, and the callback does nothing if the toolbar has been
// destroyed meanwhile.
void SKPToolbarController::loadKit(SKPKit kit) {
    const std::string path =
        "/v1/kit/" + kit.spaceID() + "/" + kit.kitID() + "?v=" + std::to_string(kit.activeVersionNumber());
    SKPLog("Path: " + path);
    QPointer<SKPToolbarController> self(this);
    manager_.makeDataRequest("GET", path, std::nullopt,
                             [self](const std::optional<nlohmann::json>& result, const std::optional<SKPError>& error) {
                                 if (self == nullptr) {
                                     return;
                                 }
                                 if (error || !result) {
                                     // The user sees the no-kit state; why the kit went is in the log.
                                     if (error) {
                                         SKPLog("Kit request failed: " + error->description());
                                     }
                                     self->setKit(std::nullopt);
                                     return;
                                 }
                                 // The kit may lie under a "kit" key or be the whole answer. find
                                 // also gives end() for JSON that is not an object, so such an
                                 // answer reaches withData whole.
                                 const auto entry = result->find("kit");
                                 std::optional<SKPKit> loaded =
                                     SKPKit::withData(entry != result->end() ? *entry : *result);
                                 const std::optional<SKPKit>& current = self->kit();
                                 // For the same kit, the version chosen in the toolbar is carried
                                 // over to the fresh data. Otherwise a refresh would lose the
                                 // user's choice.
                                 if (loaded && current && current->isEqualToKit(*loaded)) {
                                     loaded->setSelectedVersion(current->selectedVersion());
                                 }
                                 self->setKit(std::move(loaded));
                                 // Applies the last known count again, so the push title and the
                                 // manager match the selection once the kit is in place.
                                 self->setSelectionCount(self->selectionCount_);
                             });
}

// Does nothing for a document that this plug-in may not write to, or for one with no kit.
void SKPToolbarController::refreshKitStatus() {
    if (isValid() && kit()) {
        loadKit(*kit());
    }
}

void SKPToolbarController::openConnectedKit() {
    if (!kit()) {
        return;
    }
    const std::string& bundleID = manager_.plimoBundleID();
    // A bundle ID that is neither the alpha nor the beta one, an empty one included, falls back to
    // the plain scheme.
    const char* scheme = bundleID == "com.plimoapp.Plimo.alpha"  ? "plimo-alpha"
                         : bundleID == "com.plimoapp.Plimo.beta" ? "plimo-beta"
                                                                 : "plimo";
    QUrl url(QString("%1://open").arg(scheme));
    url.setQuery(QString("space=%1&kit=%2&v=%3")
                     .arg(QString::fromStdString(kit()->spaceID()), QString::fromStdString(kit()->kitID()))
                     .arg(kit()->activeVersionNumber()));
    openURL(url);
}

// A click with Alt held opens the kit in the app, provided the app's bundle ID is known and a kit
// is connected. In the other cases the click opens the picker, which is made on first use and then
// kept.
void SKPToolbarController::kitButtonSelected(Qt::KeyboardModifiers modifiers) {
    if (!manager_.plimoBundleID().empty() && kit() && toolbarAltHeld(modifiers)) {
        openConnectedKit();
        return;
    }
    if (kitPicker_ == nullptr) {
        kitPicker_ = new SKPKitPicker(manager_, this);
        kitPicker_->hide();
        kitPicker_->didSelectKit = [this](const SKPKit& chosen) { kitPickerDidSelectKit(chosen); };
        // Its height comes with its rows: it opens upwards from the button again.
        connect(kitPicker_, &SKPKitPicker::resized, this, [this] {
            // The picker can change its size while it is out of sight or no longer in the current
            // frame. Placing it then would show a popover nobody asked for.
            if (showingPopover() && kitPicker_->parentWidget() == popover_) {
                placeKitPicker();
            }
        });
    }
    // Inside the document window, over the canvas above the toolbar, which sits at
    // the window's foot: a list below it would hang out of the window.
    makePopover(kitPicker_);
    kitPicker_->refresh(kit());
    placeKitPicker();
}

void SKPToolbarController::placeKitPicker() {
    const QWidget* area = popover_ != nullptr ? popover_->parentWidget() : nullptr;
    if (area != nullptr) {
        const int buttonTop = kitButton_->mapTo(area, QPoint(0, 0)).y();
        // The room is what lies above the button, less the gap, the frame's own margins at top and
        // bottom, and the margin to the window's edge. A button 600 below the top leaves 600 - 4 -
        // 8 - 8 = 580 for the list.
        kitPicker_->setRoom(buttonTop - kPopoverGap - 2 * kPopoverMargin - kWindowMargin);
    }
    const QRect anchor(kitButton_->mapToGlobal(QPoint(0, 0)), kitButton_->size());
    showPopover(kitPicker_, anchor, false);
}

// The menu is built anew for each request, so its wording and the enabled state of its first entry
// match the kit of that moment.
QMenu* SKPToolbarController::makeKitMenu() {
    delete kitMenu_;
    kitMenu_ = new QMenu(this);
    kitMenu_->setObjectName("kitMenu");
    QAction* open = kitMenu_->addAction(tr("Open Kit in Plimo"), this, [this] { openConnectedKit(); });
    open->setEnabled(kit().has_value());
    kitMenu_->addSeparator();
    // Passing no modifier means that Alt, if held while choosing this entry, does not open the app
    // instead of the picker.
    kitMenu_->addAction(kit() ? tr("Choose Another Kit…") : tr("Choose a Kit…"), this,
                        [this] { kitButtonSelected(Qt::NoModifier); });
    return kitMenu_;
}

// The chosen kit is only requested here. The stored kit and the buttons stay as they are until
// loadKit's answer comes.
void SKPToolbarController::kitPickerDidSelectKit(const SKPKit& chosen) {
    closePopover();
    loadKit(chosen);
}

void SKPToolbarController::versionButtonSelected(Qt::KeyboardModifiers modifiers) {
    if (!kit()) {
        return;
    }
    if (!manager_.plimoBundleID().empty() && toolbarAltHeld(modifiers)) {
        openConnectedKit();
        return;
    }
    SKPLog("Versions " + nlohmann::json(kit()->data().value("versions", nlohmann::json::array())).dump());
    delete versionMenu_;
    versionMenu_ = new QMenu(this);
    versionMenu_->setObjectName("versionMenu");
    const std::vector<SKPVersion>& versions = kit()->versions();
    for (std::size_t index = 0; index < versions.size(); ++index) {
        const SKPVersion& version = versions[index];
        QString title = versionTitle(version);
        // The word "current" and the check mark mean different things. With version 3 in use and
        // version 0 active in the toolbar, the entry for 3 reads "(current)" and the entry for 0
        // is checked.
        if (version.version() == kit()->useVersion()) {
            title = QString("%1 (current)").arg(title);
        }
        auto* item = new SKPMenuItem(title, version.versionIdentifier(), versionMenu_);
        item->setCheckable(true);
        item->setChecked(version.version() == kit()->activeVersionNumber());
        // The entry keeps an index rather than a pointer, since a reload may replace the kit while
        // the menu is open. versionSelected checks the index against the kit it finds then.
        connect(item, &QAction::triggered, this, [this, index] { versionSelected(static_cast<int>(index)); });
        versionMenu_->addAction(item);
    }
    versionMenu_->popup(versionButton_->mapToGlobal(QPoint(0, 0)));
}

void SKPToolbarController::versionSelected(int index) {
    if (!kit() || index < 0 || static_cast<std::size_t>(index) >= kit()->versions().size()) {
        return;
    }
    // Works on a copy, so the stored kit keeps its old selection until setKit replaces it.
    SKPKit chosen = *kit();
    const SKPVersion& version = chosen.versions()[static_cast<std::size_t>(index)];
    SKPLog("Selected version " + version.versionIdentifier());
    chosen.setSelectedVersion(version.version());
    loadKit(chosen);
    // Shows and stores the choice without waiting for the request. It also matters for the answer:
    // loadKit takes the selected version from the stored kit, which would otherwise still name the
    // old one.
    setKit(chosen);
}

// Puts a message and one action where the version, pull and push buttons stand. The kit button is
// left alone, so the caller decides how it looks.
void SKPToolbarController::disableWithMessage(const QString& message, const QString& action) {
    pushButton_->hide();
    pullButton_->hide();
    versionButton_->hide();
    disabledView_->show();
    disabledLabel_->setText(message);
    disabledButton_->setText(action);
}

// What the button does follows from the plug-in's status at the time of the click, not from the
// title it shows. When the status is ready, it opens the kit picker, and only if no kit is
// connected.
void SKPToolbarController::disableButtonSelected() {
    switch (manager_.pluginStatus()) {
    case needsRestart: manager_.restartSketch(); break;
    case plimoUpdateRequired: manager_.updatePlimo(); break;
    case sketchUpdateRequired: {
        // The host's own update command is looked up in the first menu of the menu bar. The
        // mnemonic "&" is removed and case ignored, so "Check for &Updates…" matches as well; the
        // first match is triggered, and without one nothing happens.
        const auto* mainWindow = qobject_cast<QMainWindow*>(window());
        QMenuBar* bar = mainWindow != nullptr ? mainWindow->menuBar() : nullptr;
        if (bar == nullptr || bar->actions().isEmpty() || bar->actions().front()->menu() == nullptr) {
            break;
        }
        for (QAction* item : bar->actions().front()->menu()->actions()) {
            if (item->text().toLower().remove('&').contains("check for updates")) {
                item->trigger();
                break;
            }
        }
        break;
    }
    case pluginNotSupported: manager_.updatePlugin(); break;
    case plimoUnreachable: manager_.openPlimo(); break;
    case ready:
        if (!kit()) {
            kitButtonSelected(Qt::NoModifier);
        }
        break;
    default: break;
    }
}

// Codes 2 and 3 share one text. An unknown code gives an empty text, which updateStatus then
// writes, leaving the progress line blank.
QString SKPToolbarController::statusText(int code) {
    switch (code) {
    case 0: return "Processing";
    case 1: return "Gathering symbols";
    case 2:
    case 3: return "Gathering styles";
    case 4: return "Gathering colors";
    case 5: return "Sending to Plimo";
    case 6: return "Loading assets";
    case 7: return "Comparing";
    case 8: return "Adding to document";
    default: return QString();
    }
}

// Opens the busy state that didEndSyncAction closes. The work is handed to the main thread because
// it touches widgets.
void SKPToolbarController::didBeginSyncAction() {
    run_main([self = QPointer<SKPToolbarController>(this)] {
        if (self == nullptr) {
            return;
        }
        self->statusLabel_->setText("Preparing");
        self->pushButton_->setEnabled(false);
        self->pullButton_->setEnabled(false);
        self->pickerStackView_->hide();
        self->statusLabel_->show();
        self->activityIndicator_->show();
    });
}

// Asks whether the bar was hidden explicitly rather than whether it is on screen, so the answer
// holds even while the toolbar itself is not shown.
bool SKPToolbarController::showingActivity() const { return !activityIndicator_->isHidden(); }

void SKPToolbarController::updateStatus(int code) { updateStatusMessage(statusText(code)); }

void SKPToolbarController::updateStatusMessage(const QString& message) {
    run_main([self = QPointer<SKPToolbarController>(this), message] {
        if (self != nullptr) {
            self->statusLabel_->setText(message);
        }
    });
}

void SKPToolbarController::didEndSyncAction() {
    run_main([self = QPointer<SKPToolbarController>(this)] {
        if (self == nullptr) {
            return;
        }
        self->statusLabel_->hide();
        const bool connected = self->kit().has_value();
        // Only the enabled state is restored. Whether Push is shown at all was settled by
        // applyKitViews, so it stays hidden for a kit that cannot be pushed to.
        self->pushButton_->setEnabled(connected);
        self->pullButton_->setEnabled(connected);
        self->pickerStackView_->show();
        self->activityIndicator_->hide();
        self->storage_->commitChanges();
        // Later: the alert or status items that follow the end are part of its outcome.
        QTimer::singleShot(0, self, [self] {
            if (self != nullptr) {
                emit self->syncActionEnded();
            }
        });
    });
}

// Answers whether the document can be used with this plug-in. If not, a sheet offers the update;
// it is opened without blocking, so false is returned before the user has answered.
bool SKPToolbarController::show() {
    if (isValid()) {
        if (showToolbar) {
            showToolbar();
        }
        return true;
    }
    QMessageBox* sheet =
        makeAlert(QMessageBox::Warning, "This document has been used with a newer version of the Plimo plugin",
                  "Update Plimo to get the latest version of the plugin.", document_.documentWindow());
    sheet->setObjectName("NewerDocumentSheet");
    QPushButton* update = sheet->addButton("Update Plimo", QMessageBox::AcceptRole);
    sheet->addButton("Cancel", QMessageBox::RejectRole);
    // Both buttons and Escape end in finished, so the clicked button is compared to tell the
    // update from a cancel.
    connect(sheet, &QMessageBox::finished, this, [this, sheet, update] {
        if (sheet->clickedButton() == update) {
            manager_.updatePlimo();
        }
    });
    sheet->open();
    return false;
}

void SKPToolbarController::showStatusDetailWithItems(std::vector<SKPStatusItem> items, bool autoClose) {
    // The lines are recorded straight away, before the popover is up. An empty list is recorded as
    // the same "No changes found" line that is shown for it.
    lastItems_ = nlohmann::json::array();
    for (const SKPStatusItem& item : items) {
        lastItems_.push_back({{"message", item.message()}, {"success", item.success()}});
    }
    if (items.empty()) {
        lastItems_.push_back({{"message", SKPStatusItem::upToDate().message()}, {"success", true}});
    }
    run_main([self = QPointer<SKPToolbarController>(this), items = std::move(items), autoClose]() mutable {
        if (self == nullptr) {
            return;
        }
        if (items.empty()) {
            items.push_back(SKPStatusItem::upToDate());
        }
        self->show();
        if (self->statusController_ == nullptr) {
            self->statusController_ = new SKPStatusDetailController(self);
            self->statusController_->hide();
            self->statusController_->didSelectItem = [raw = self.data()](const SKPStatusItem& item) {
                raw->statusDetailControllerDidSelectItem(item);
            };
        }
        // The count is taken before the items are moved into the list, because the closing time
        // below needs it.
        const int count = static_cast<int>(items.size());
        QWidget* popover = self->makePopover(self->statusController_);
        self->statusController_->setStatusItems(std::move(items));
        // The anchor is a strip 20 high at the middle of the toolbar's top edge, so the list opens
        // centred above the toolbar.
        const QPoint middle = self->mapToGlobal(QPoint(self->width() / 2, 0));
        self->showPopover(self->statusController_, QRect(middle, QSize(0, 20)), false);
        if (autoClose) {
            // Four lines give 4 * 500 + 1000 = 3000 ms and ten give 6000; one line would give 1500
            // and is raised to 3000. Each popover has its own frame, so comparing the frames keeps
            // an old timer from closing a newer popover.
            QTimer::singleShot(std::max(count * 500 + 1000, kShortestReportMs), self,
                               [self, popover = QPointer<QWidget>(popover)] {
                                   if (self != nullptr && popover != nullptr && self->popover_ == popover) {
                                       self->closePopover();
                                   }
                               });
        }
    });
}

// Opens the list of failed objects for the line whose Show button was pressed. A line without
// objects is only logged, and the popover stays open.
void SKPToolbarController::statusDetailControllerDidSelectItem(const SKPStatusItem& item) {
    const nlohmann::json objects =
        item.info() ? item.info()->value("objects", nlohmann::json::array()) : nlohmann::json::array();
    if (objects.empty()) {
        SKPLog("NO OBJECTS " + std::to_string(objects.size()));
        return;
    }
    closePopover();
    openErrorList(objects);
}

void SKPToolbarController::showErrorAlert(const SKPError& error) {
    // The alert is recorded at once, before it is shown, so its code and texts can be read without
    // waiting for the main thread.
    lastAlert_ = {{"code", error.code}, {"title", error.title}, {"message", error.message}};
    run_main([self = QPointer<SKPToolbarController>(this), error] {
        if (self == nullptr) {
            return;
        }
        QMessageBox* alert = makeAlert(QMessageBox::Warning, QString::fromStdString(error.title),
                                       QString::fromStdString(error.message), self->document_.documentWindow());
        alert->setObjectName("ErrorAlert");
        alert->setStandardButtons(QMessageBox::Ok);
        alert->open();
    });
}

void SKPToolbarController::closeSelected(Qt::KeyboardModifiers modifiers) {
    // A plain click closes the toolbar and sets the Alt-click count back to zero.
    if (!toolbarAltHeld(modifiers)) {
        debugClickCount_ = 0;
        closePopover();
        if (closeToolbar) {
            closeToolbar();
        }
        return;
    }
    // The first four clicks with Alt only count. The fifth starts the count again and switches
    // debug mode, and the alert then reads the new state back from the manager.
    if (++debugClickCount_ < 5) {
        return;
    }
    debugClickCount_ = 0;
    manager_.setDebugMode(!manager_.debugMode());
    QMessageBox* alert =
        makeAlert(QMessageBox::Information, QString("Debug mode %1").arg(manager_.debugMode() ? "ON" : "OFF"),
                  QString(), document_.documentWindow());
    alert->setObjectName("DebugModeAlert");
    alert->addButton("Okay", QMessageBox::AcceptRole);
    alert->open();
}

void SKPToolbarController::setSelectionCount(int count) {
    if (!isValid()) {
        return;
    }
    selectionCount_ = count;
    manager_.updatePossibleDragToolbar(toolbar_);
    // A count of 3 gives "↑ Push (3)", and 0 means the whole document, "↑ Push All".
    pushButton_->setText(count != 0 ? QString("↑ Push (%1)").arg(count) : QString("↑ Push All"));
}

void SKPToolbarController::didCopy(nlohmann::json copied) {
    // A null keeps what was copied before; the manager is told about this toolbar in either case.
    if (!copied.is_null()) {
        copied_ = std::move(copied);
    }
    manager_.updateLastCopyToolbar(toolbar_);
}

void SKPToolbarController::didVersionMigrations() { storage_->performMigrationsToVersion(manager_.pluginVersion()); }

bool SKPToolbarController::sendAction(SKPAction& action) { return manager_.sendAction(action); }

void SKPToolbarController::sendActionAsync(std::shared_ptr<SKPAction> action) {
    // Capturing the raw this pointer works because the destructor waits for the queue to finish.
    // The gate scope ties the worker to the gate that the destructor closes, so a worker waiting
    // for the main thread is let go. The shared pointer keeps the action alive until it has run.
    queue_.start([this, action = std::move(action)] {
        const MainThreadGateScope gate(gate_);
        // An action no script answers would leave its flow waiting for ever.
        if (!sendAction(*action)) {
            action->errorWithTitle("Error", "This action is not available in this version of the plugin.");
        }
    });
}

// Puts the content into a new, still hidden frame and makes that the current popover; showPopover
// must follow to place and show it. The returned frame lets a caller tell later whether its
// popover is still the current one.
QWidget* SKPToolbarController::makePopover(QWidget* content) {
    closePopover();
    if (popover_ != nullptr) {
        // The picker and the status list are kept for reuse, so they are moved back under the
        // toolbar first. Otherwise they would be deleted along with the old frame.
        for (QWidget* owned : {static_cast<QWidget*>(kitPicker_), static_cast<QWidget*>(statusController_)}) {
            if (owned != nullptr && owned->parentWidget() == popover_) {
                owned->hide();
                owned->setParent(this);
            }
        }
        // Deleted later rather than now, since the call may come from an event handler still
        // running inside the old frame.
        popover_->deleteLater();
    }
    // Being a child of the document window, the frame can outlive the toolbar, hence the guarded
    // pointer in its callback.
    auto* popover = new ToolbarPopoverFrame(window(), [self = QPointer<SKPToolbarController>(this)] {
        if (self != nullptr) {
            emit self->popoverClosed();
        }
    });
    popover->layout()->addWidget(content);
    content->show();
    popover_ = popover;
    return popover;
}

// Works in global coordinates, as the anchor does, and converts to the window's own at the end.
// Content that has moved to another frame, or has none, is ignored.
void SKPToolbarController::showPopover(QWidget* content, const QRect& anchor, bool below) {
    if (popover_ == nullptr || content->parentWidget() != popover_) {
        return;
    }
    // As large as its content now, which may have shrunk since it last showed.
    popover_->adjustSize();
    const QSize size = popover_->sizeHint();
    popover_->resize(size);
    // It turns where the document window ends, and stays inside it.
    const QWidget* area = popover_->parentWidget();
    const QRect available(area->mapToGlobal(QPoint(0, 0)), area->size());
    // With the anchor's top at 600 and a popover 200 high, it starts at 600 - 200 - 4 = 396. If
    // the window began at 450, that would stick out, so the popover would go under the anchor
    // instead.
    int y = below ? anchor.bottom() + kPopoverGap : anchor.top() - size.height() - kPopoverGap;
    if (below && y + size.height() > available.bottom()) {
        y = anchor.top() - size.height() - kPopoverGap;
    } else if (!below && y < available.top()) {
        y = anchor.bottom() + kPopoverGap;
    }
    const QPoint inArea = area->mapFromGlobal(QPoint(anchor.center().x() - size.width() / 2, y));
    // The inner max keeps the upper bound from going below 0, which std::clamp requires. A popover
    // wider or higher than the window therefore starts at the window's edge.
    popover_->move(std::clamp(inArea.x(), 0, std::max(0, area->width() - size.width())),
                   std::clamp(inArea.y(), 0, std::max(0, area->height() - size.height())));
    popover_->show();
}

// The frame is hidden but kept with its content; the next makePopover replaces it. Hiding it is
// also what makes popoverClosed go out.
void SKPToolbarController::closePopover() {
    if (showingPopover()) {
        popover_->hide();
    }
}

// Describes the toolbar as JSON, reading each widget's explicit hidden flag so that the result
// does not depend on the window being on screen. The "highlighted" entry is there only while the
// version button is shown.
nlohmann::json SKPToolbarController::visibleState() const {
    const auto button = [](const QAbstractButton& widget) {
        return nlohmann::json{
            {"title", widget.text().toStdString()}, {"shown", !widget.isHidden()}, {"enabled", widget.isEnabled()}};
    };
    nlohmann::json state{
        {"kit", button(*kitButton_)},
        {"version", button(*versionButton_)},
        {"push", button(*pushButton_)},
        {"pull", button(*pullButton_)},
        {"disabled",
         {{"shown", !disabledView_->isHidden()},
          {"message", disabledLabel_->text().toStdString()},
          {"button", disabledButton_->text().toStdString()}}},
        {"status", {{"shown", !statusLabel_->isHidden()}, {"text", statusLabel_->text().toStdString()}}},
        {"busy", !activityIndicator_->isHidden()},
        {"popover", showingPopover()}};
    if (!versionButton_->isHidden()) {
        state["version"]["highlighted"] = versionButton_->backgroundColor().has_value();
    }
    return state;
}

}  // namespace skp
