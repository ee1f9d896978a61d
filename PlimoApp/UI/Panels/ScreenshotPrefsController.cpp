/*
 * Builds the rows of the pane, fills them from stored values and turns clicks into state, widget
 * changes and stored values. The constructor creates and connects the widgets, while viewDidLoad
 * gives them their state. The handlers share detect_, method_ and the weakly held autoKit_;
 * updateDetectionState, updateMethodState and updateKitLabels derive enabling, dimming and labels
 * from these, so a handler changes the member first and calls them afterwards. The import choices
 * live in the session's preferences, but the folder lives in the user defaults and so needs no
 * session. Choosing a kit runs from a click through the picker's menu and returns by way of the
 * picker's delegate calls.
 */
#include "PlimoApp/UI/Panels/ScreenshotPrefsController.hpp"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <optional>
#include <string>

#include "Platform/Defaults/UserDefaults.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQBorderView.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Panels/PanelStyle.hpp"

namespace plimo::app {
namespace {

// A white veil over a row that dims it to `alpha`: the row shows through as if
// drawn at that opacity on the pane's white, and clicks pass to the row beneath.
class ScreenshotPrefsVeil : public QWidget {
public:
    // The veil is a child outside the row's layout, so nothing resizes it along with the row. The
    // event filter does that, and the geometry set here serves until the first resize.
    explicit ScreenshotPrefsVeil(QWidget& row) : QWidget(&row) {
        setObjectName(QStringLiteral("dimVeil"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        row.installEventFilter(this);
        setGeometry(row.rect());
    }
    double alpha = 1.0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        }
        // The base filter returns false, so the row still handles its own resize after the veil
        // has followed it.
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The white is as opaque as the row should be faint: alpha 0.5 paints half-opaque white,
        // so black text beneath looks mid grey, and alpha 0.25 would paint white at 0.75.
        painter.fillRect(rect(), QColor::fromRgbF(1, 1, 1, static_cast<float>(1.0 - alpha)));
    }
};

// Dims `row` to `alpha` (1: as it is).
void screenshotPrefsSetAlpha(QWidget& row, double alpha) {
    // The veil class has no Q_OBJECT of its own, so the object name is what tells a veil from
    // other child widgets. Only direct children are searched because the kit row sits inside the
    // "auto" row and carries a veil of the same name, which must not be taken for the outer row's.
    auto* veil = row.findChild<ScreenshotPrefsVeil*>(QStringLiteral("dimVeil"), Qt::FindDirectChildrenOnly);
    if (veil == nullptr) {
        veil = new ScreenshotPrefsVeil(row);
    }
    veil->alpha = alpha;
    // The veil class is local to this source, so the value is also left on the row as a dynamic
    // property, where other code can read it.
    row.setProperty("rowAlpha", alpha);
    // At alpha 1 the veil is hidden rather than painted fully transparent. Raising it puts it
    // above children the row gained after the veil was made, and the update repaints a veil that
    // was already showing with another alpha.
    veil->setVisible(alpha < 1.0);
    veil->raise();
    veil->update();
}

}  // namespace

// Makes the widgets in the order they appear from top to bottom and connects them last. Nothing is
// read from the session here; the edit and folder buttons also get their titles and styles later,
// in viewDidLoad. The containers of the ask, auto and delete rows are kept because they are dimmed
// when detection is off. The detect row's container is not kept, since that row has to stay usable
// to turn detection on again.
ScreenshotPrefsController::ScreenshotPrefsController(QWidget* parent) : PreferencesChildController(parent) {
    setObjectName(QStringLiteral("screenshotPrefs"));
    QVBoxLayout& layout = *paneLayout();
    layout.setSpacing(0);
    const CheckRow detect = addCheckRow(layout, QStringLiteral("Detect screenshots"),
                                        QStringLiteral("Offer each new screenshot for import into a kit"));
    detectButton_ = detect.checkBox;
    detectButton_->setObjectName(QStringLiteral("detectButton"));
    const CheckRow ask = addCheckRow(layout, QStringLiteral("Ask where each screenshot goes"), QString());
    askContainer_ = ask.container;
    askButton_ = ask.checkBox;
    askButton_->setObjectName(QStringLiteral("askButton"));
    const CheckRow automatic = addCheckRow(layout, QStringLiteral("Import automatically into this kit"), QString());
    autoContainer_ = automatic.container;
    autoButton_ = automatic.checkBox;
    autoButton_->setObjectName(QStringLiteral("autoButton"));

    autoGroupContainer_ = new VQView(autoContainer_);
    autoGroupContainer_->setObjectName(QStringLiteral("autoKitRow"));
    auto* kitRow = new QHBoxLayout(autoGroupContainer_);
    kitRow->setContentsMargins(0, 4, 0, 0);
    auto* kitTexts = new QVBoxLayout();
    kitTexts->setSpacing(0);
    autoKitTitleLabel_ = new QLabel(QStringLiteral("Choose a Kit"), autoGroupContainer_);
    autoKitTitleLabel_->setObjectName(QStringLiteral("autoKitTitle"));
    autoKitTitleLabel_->setFont(style::defaultBoldFont());
    autoKitDetailLabel_ = new QLabel(autoGroupContainer_);
    autoKitDetailLabel_->setObjectName(QStringLiteral("autoKitDetail"));
    autoKitDetailLabel_->setFont(style::defaultFont());
    autoKitDetailLabel_->setStyleSheet(QStringLiteral("color: %1").arg(style::mediumTextColor().name()));
    kitTexts->addWidget(autoKitTitleLabel_);
    kitTexts->addWidget(autoKitDetailLabel_);
    // The stretch of 1 gives the spare width to the texts, which keeps the fixed 80-pixel button
    // at the right end of the row.
    kitRow->addLayout(kitTexts, 1);
    autoGroupEditButton_ = new VQButton(autoGroupContainer_);
    autoGroupEditButton_->setObjectName(QStringLiteral("autoKitEditButton"));
    autoGroupEditButton_->setFixedSize(80, 26);
    kitRow->addWidget(autoGroupEditButton_);
    // Under the choice's title, beside its checkbox.
    automatic.texts->addWidget(autoGroupContainer_);

    const CheckRow remove = addCheckRow(layout, QStringLiteral("Delete the original files after importing"),
                                        QStringLiteral("They go to the Trash"));
    deleteContainer_ = remove.container;
    deleteOriginalsButton_ = remove.checkBox;
    deleteOriginalsButton_->setObjectName(QStringLiteral("deleteOriginalsButton"));

    layout.addSpacing(14);
    addHeading(layout, QStringLiteral("Screenshot folder"));
    auto* folderRow = new QHBoxLayout();
    folderLabel_ = new QLabel(this);
    folderLabel_->setObjectName(QStringLiteral("screenshotFolderLabel"));
    folderLabel_->setFont(style::defaultFont());
    folderLabel_->setStyleSheet(QStringLiteral("color: %1").arg(style::darkTextColor().name()));
    folderRow->addWidget(folderLabel_, 1);
    folderButton_ = new VQButton(this);
    folderButton_->setObjectName(QStringLiteral("screenshotFolderButton"));
    folderButton_->setFixedSize(90, 26);
    folderRow->addWidget(folderButton_);
    layout.addSpacing(4);
    layout.addLayout(folderRow);

    connect(detectButton_, &QAbstractButton::clicked, this, [this] { detectButtonSelected(); });
    connect(askButton_, &QAbstractButton::clicked, this, [this] { askButtonSelected(); });
    connect(autoButton_, &QAbstractButton::clicked, this, [this] { autoButtonSelected(); });
    connect(autoGroupEditButton_, &QAbstractButton::clicked, this, [this] { autoGroupButtonSelected(); });
    connect(deleteOriginalsButton_, &QAbstractButton::clicked, this, [this] { deleteButtonSelected(); });
    connect(folderButton_, &QAbstractButton::clicked, this, [this] { chooseFolder(); });
}

// An empty stored string counts as no setting. The fallback only joins names, so a pictures folder
// of "/home/u/Pictures" gives "/home/u/Pictures/Screenshots" without checking that it exists or
// creating it.
QString ScreenshotPrefsController::screenshotFolder() {
    if (const std::shared_ptr<UserDefaults> defaults = Config::standardDefaults()) {
        if (const std::optional<std::string> stored = defaults->string(kFolderSetting); stored && !stored->empty()) {
            return toQString(*stored);
        }
    }
    return QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
        .filePath(QStringLiteral("Screenshots"));
}

// Runs in a fixed order: detection, then the method, then the kit, which can still overrule the
// method. The checkmarks for the method are shown only after that, so they match the final value.
void ScreenshotPrefsController::viewDidLoad() {
    PreferencesChildController::viewDidLoad();
    autoGroupEditButton_->setTitle(QStringLiteral("Choose…"));
    autoGroupEditButton_->apply(PMButtonStyle::secondary);
    folderButton_->setTitle(QStringLiteral("Change…"));
    folderButton_->apply(PMButtonStyle::secondary);
    folderLabel_->setText(screenshotFolder());

    const std::shared_ptr<Session> session = Session::current();
    detect_ = storedTrue(PreferenceKey::screenshotDetection);
    updateDetectionState();
    panelstyle::showChecked(*detectButton_, detect_, false);

    const std::optional<std::string> stored =
        session ? session->preference(PreferenceKey::screenshotImportMethod) : std::nullopt;
    // With no session or no stored method the pane starts on "ask", the choice that needs no kit.
    method_ = stored ? toQString(*stored) : QStringLiteral("ask");
    updateMethodState();

    std::shared_ptr<ScopeKit> kit;
    if (session) {
        if (const std::optional<std::string> kitID = session->preference(PreferenceKey::screenshotAutoImportKit)) {
            // The ID is trimmed before the lookup, so one made of blanks is treated like a missing
            // one and no kit is fetched for it.
            const std::string trimmed = toStdString(toQString(*kitID).trimmed());
            if (!trimmed.empty()) {
                kit = ScopeKit::fetchOwner(trimmed);
            }
        }
    }
    // A usable kit leaves the method as it was read: a stored "ask" stays "ask", with the kit's
    // name shown for a later switch. The other branch also covers the case where no kit was ever
    // stored, and leaves autoKit_ empty and the title at "Choose a Kit".
    if (kit && kit->status() == "active" && kit->can(ScopeKit::Permission::editContent)) {
        autoKit_ = kit;
        updateKitLabels();
    } else {
        // The remembered kit cannot take screenshots: asking is the only choice left.
        method_ = QStringLiteral("ask");
        updateMethodState();
        if (session) {
            session->set("ask", PreferenceKey::screenshotImportMethod);
            session->removePreference(PreferenceKey::screenshotAutoImportKit);
        }
    }
    panelstyle::showChecked(*askButton_, method_ == QStringLiteral("ask"), false);
    panelstyle::showChecked(*autoButton_, method_ == QStringLiteral("auto"), false);
    // Showing an icon enables a checkbox; the switched-off choices stay disabled.
    updateDetectionState();

    deleteOriginals_ = storedTrue(PreferenceKey::screenshotDeleteOriginals);
    panelstyle::showChecked(*deleteOriginalsButton_, deleteOriginals_, false);
    // This checkbox was shown after the last call of updateDetectionState, so its enabled state
    // has to be set once more, for the same reason as above.
    deleteOriginalsButton_->setEnabled(detect_);
}

// Applies detect_ to the three dependent rows. The veils add up on the kit row: with detection off
// and method "ask", its own 0.5 lies under the outer row's 0.5, so it shows at 0.5 × 0.5 = 0.25.
// The edit button needs both detection and "auto".
void ScreenshotPrefsController::updateDetectionState() {
    const double alpha = detect_ ? 1.0 : 0.5;
    screenshotPrefsSetAlpha(*askContainer_, alpha);
    screenshotPrefsSetAlpha(*autoContainer_, alpha);
    screenshotPrefsSetAlpha(*deleteContainer_, alpha);
    askButton_->setEnabled(detect_);
    autoButton_->setEnabled(detect_);
    deleteOriginalsButton_->setEnabled(detect_);
    autoGroupEditButton_->setEnabled(detect_ && method_ == QStringLiteral("auto"));
}

// Tests detect_ as well as the method, so that a change of method cannot enable the edit button
// while detection is off. Only the kit row is dimmed here; the rows around it follow detection.
void ScreenshotPrefsController::updateMethodState() {
    const bool asks = method_ == QStringLiteral("ask");
    autoGroupEditButton_->setEnabled(!asks && detect_);
    screenshotPrefsSetAlpha(*autoGroupContainer_, asks ? 0.5 : 1.0);
}

// The pane holds the kit weakly, so it may have gone since it was chosen. The labels then return
// to the wording for no kit.
void ScreenshotPrefsController::updateKitLabels() {
    if (const std::shared_ptr<ScopeKit> kit = autoKit_.lock()) {
        autoKitTitleLabel_->setText(toQString(kit->name()));
        const std::shared_ptr<Scope> scope = kit->scope();
        autoKitDetailLabel_->setText(QStringLiteral("by ") + (scope ? toQString(scope->name()) : QString()));
        return;
    }
    autoKitTitleLabel_->setText(QStringLiteral("Choose a Kit"));
    autoKitDetailLabel_->clear();
}

// Changes the method and its dependent widgets but neither the checkmarks, which the callers set,
// nor the stored kit.
void ScreenshotPrefsController::storeMethod(const char* method) {
    method_ = QString::fromLatin1(method);
    updateMethodState();
    if (const std::shared_ptr<Session> session = Session::current()) {
        session->set(method, PreferenceKey::screenshotImportMethod);
    }
}

void ScreenshotPrefsController::detectButtonSelected() {
    detect_ = !detect_;
    updateDetectionState();
    panelstyle::showChecked(*detectButton_, detect_, true);
    if (const std::shared_ptr<Session> session = Session::current()) {
        session->set(detect_ ? "true" : "false", PreferenceKey::screenshotDetection);
    }
    // Sent after the preference is written, so a listener that reads it back finds the new value.
    // Without a session the signal is still sent.
    emit detectionSwitched(detect_);
}

// The kit is kept, so a later switch to "auto" needs no new choice as long as the kit object is
// still alive.
void ScreenshotPrefsController::askButtonSelected() {
    panelstyle::showChecked(*askButton_, true, true);
    panelstyle::showChecked(*autoButton_, false, true);
    storeMethod("ask");
}

void ScreenshotPrefsController::autoButtonSelected() {
    if (!autoKit_.lock()) {
        // The method switches only once a kit is chosen.
        autoGroupButtonSelected();
        return;
    }
    panelstyle::showChecked(*askButton_, false, true);
    panelstyle::showChecked(*autoButton_, true, true);
    storeMethod("auto");
}

void ScreenshotPrefsController::autoGroupButtonSelected() {
    // The picker starts at the current kit, else at the scope the dashboard shows. With neither,
    // start stays empty and the picker gets no starting place.
    std::optional<CatalogContainer> start;
    if (const std::shared_ptr<ScopeKit> kit = autoKit_.lock()) {
        start = CatalogContainer{kit};
    } else if (DashboardController* dashboard = DashboardController::current()) {
        if (const std::shared_ptr<Scope> scope = dashboard->scope()) {
            start = CatalogContainer{scope};
        }
    }
    auto* picker = new PickerController(start);
    picker->setPickerDelegate(this);
    picker_ = picker;
    auto* menu = new MenuController(picker);
    menu->present(autoGroupEditButton_, this,
                  MenuController::Options(MenuController::Option::below) | MenuController::Option::alignRight);
}

// Scopes may be opened, since the user has to go through them to reach a kit.
bool ScreenshotPrefsController::pickerShouldOpenScope(PickerController&, const std::shared_ptr<Scope>&) { return true; }

// Picking a kit is the final choice here, so it is taken at once and false keeps the picker from
// going on into its sections. That is why the section callback below has nothing to do.
bool ScreenshotPrefsController::pickerShouldOpenKit(PickerController& picker, const std::shared_ptr<ScopeKit>& kit) {
    chooseKit(kit, picker);
    return false;
}

void ScreenshotPrefsController::pickerDidSelectSection(PickerController&, const std::shared_ptr<Section>&) {}

void ScreenshotPrefsController::chooseKit(const std::shared_ptr<ScopeKit>& kit, PickerController& picker) {
    if (MenuController* menu = picker.parentMenuController()) {
        menu->dismiss(true);
    }
    autoKit_ = kit;
    updateKitLabels();
    panelstyle::showChecked(*askButton_, false, true);
    panelstyle::showChecked(*autoButton_, true, true);
    // Set directly instead of through storeMethod, which would write "auto" to the session before
    // the kit's ID.
    method_ = QStringLiteral("auto");
    updateMethodState();
    if (const std::shared_ptr<Session> session = Session::current()) {
        // The kit first: a reader that sees "auto" finds its kit already stored.
        session->set(kit->kitID(), PreferenceKey::screenshotAutoImportKit);
        session->set("auto", PreferenceKey::screenshotImportMethod);
    }
}

void ScreenshotPrefsController::deleteButtonSelected() {
    toggle(deleteOriginals_, *deleteOriginalsButton_, PreferenceKey::screenshotDeleteOriginals);
}

// open() returns at once and the answer arrives through fileSelected, which is not sent on cancel,
// so cancelling changes nothing. The dialog deletes itself on closing.
void ScreenshotPrefsController::chooseFolder() {
    auto* dialog = new QFileDialog(window(), QStringLiteral("Screenshot folder"), screenshotFolder());
    dialog->setObjectName(QStringLiteral("screenshotFolderDialog"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) { setScreenshotFolder(path); });
    dialog->open();
}

void ScreenshotPrefsController::setScreenshotFolder(const QString& path) {
    // A blank path is ignored, but any other is stored exactly as given, with its outer spaces.
    // The label and the signal come after the write, so a listener calling screenshotFolder() gets
    // the stored path.
    if (path.trimmed().isEmpty()) {
        return;
    }
    if (const std::shared_ptr<UserDefaults> defaults = Config::standardDefaults()) {
        defaults->set(kFolderSetting, toStdString(path));
    }
    folderLabel_->setText(path);
    emit screenshotFolderChanged(path);
}

}  // namespace plimo::app
