/*
 * Lets the user file a screenshot into a kit, picked from a column of spaces and a searchable list
 * of the chosen space's kits. The constructor builds the views and requests the preview;
 * modalWillPresent() fills the lists and picks the starting row. Choosing a space runs
 * selectScope(), typing runs updateSearch(), and both end up in reloadKits(), which draws what
 * shownKits() returns. addSelected() turns the selected row into a kit and its draft through
 * destination(), saves the import there and dismisses the modal. While code rather than the user
 * changes the list of spaces, reloading_ mutes its selection signal.
 */
#include "PlimoApp/UI/Panels/FileImportPanel.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/General/MetaKey.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/ImageConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/Misc/NavPoint.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQImageStore.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitMessageView.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Panels/PanelListModel.hpp"
#include "PlimoApp/UI/Panels/PanelListView.hpp"
#include "PlimoApp/UI/Panels/PanelRowCell.hpp"
#include "PlimoApp/UI/Panels/PanelStyle.hpp"

namespace plimo::app {
namespace {

constexpr int kImportPanelListHeight = 280;
constexpr int kImportPanelScopeColumnWidth = 200;
const QString kImportPanelNewKitName = QStringLiteral("Screenshots");

// Weak entries keep the panel from prolonging the life of a space or kit that is deleted while it
// is open.
template <typename T>
std::vector<std::weak_ptr<T>> importPanelWeakList(const std::vector<std::shared_ptr<T>>& list) {
    return {list.begin(), list.end()};
}

// Keeps the order and leaves out objects that no longer exist, so the result can be shorter than
// `list`.
template <typename T>
std::vector<std::shared_ptr<T>> importPanelLocked(const std::vector<std::weak_ptr<T>>& list) {
    std::vector<std::shared_ptr<T>> locked;
    for (const std::weak_ptr<T>& entry : list) {
        if (std::shared_ptr<T> object = entry.lock()) {
            locked.push_back(std::move(object));
        }
    }
    return locked;
}

}  // namespace

// A given `kit` wins over the remembered one. When neither is found goTo_ stays empty, and
// modalWillPresent() starts from the dashboard's space instead.
FileImportPanel::FileImportPanel(std::vector<std::shared_ptr<Scope>> scopes, std::shared_ptr<ScopeKit> kit,
                                 std::shared_ptr<AssetImport> anImport, QWidget* parent)
    : ModalContentController(parent), scopes_(importPanelWeakList(scopes)), import_(std::move(anImport)) {
    setObjectName(QStringLiteral("fileImportPanel"));
    goTo_ = kit;
    if (!kit) {
        // The kit screenshots went to last time, while the user may still add to it.
        if (const std::shared_ptr<Session> session = Session::current()) {
            if (const std::optional<std::string> kitID = session->preference(PreferenceKey::screenshotAutoImportKit)) {
                const std::shared_ptr<ScopeKit> remembered = ScopeKit::fetchOwner(*kitID);
                if (remembered && remembered->can(ScopeKit::Permission::editContent)) {
                    goTo_ = remembered;
                }
            }
        }
    }
    // The views come first, because the preview step writes to the label and the picture view they
    // create.
    buildViews();
    showImportPreview();
}

FileImportPanel::~FileImportPanel() {
    // The field may tell of an edit while it is torn down.
    searchField_->setDelegate(nullptr);
}

// Passes no kit, so the constructor looks up the remembered one. The original file is marked for
// deletion only when the preference holds exactly "true"; an unset preference, another text or no
// session keeps it.
bool FileImportPanel::presentScreenshot(DashboardController& dashboard, const std::filesystem::path& path) {
    auto anImport = std::make_shared<AssetImport>(std::vector<std::filesystem::path>{path});
    const std::shared_ptr<Session> session = dashboard.session();
    anImport->deleteOriginals =
        session && session->preference(PreferenceKey::screenshotDeleteOriginals) == std::optional<std::string>("true");
    return dashboard.presentModal(new FileImportPanel(dashboard.scopes(), nullptr, std::move(anImport)));
}

QSize FileImportPanel::sizeHint() const { return QSize(kWidth, kHeight); }

void FileImportPanel::buildViews() {
    setFixedHeight(kHeight);
    auto* title = new QLabel(QStringLiteral("Add Screenshot"), this);
    title->setFont(style::defaultBoldFont());
    // What is being filed: the picture, small, and its file's name.
    preview_ = new VQImageView(this);
    preview_->setObjectName(QStringLiteral("screenshotPreview"));
    preview_->setFixedSize(kPreviewSize);
    preview_->setCornerRadius(4);
    preview_->setBackgroundColor(style::fillColor());
    fileNameLabel_ = new QLabel(this);
    fileNameLabel_->setObjectName(QStringLiteral("screenshotFileName"));
    fileNameLabel_->setFont(style::defaultFont());
    fileNameLabel_->setStyleSheet(QStringLiteral("color: %1").arg(style::mediumTextColor().name()));
    auto* titles = new QVBoxLayout();
    titles->setSpacing(4);
    titles->addStretch(1);
    titles->addWidget(title);
    titles->addWidget(fileNameLabel_);
    titles->addStretch(1);
    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    header->addWidget(preview_);
    header->addLayout(titles, 1);

    scopeModel_ = new PanelListModel(this);
    scopeList_ = new PanelListView(this);
    scopeList_->setObjectName(QStringLiteral("scopeList"));
    scopeList_->setModel(scopeModel_);
    scopeList_->setFixedWidth(kImportPanelScopeColumnWidth);
    // The theme is asked on each call, so a row drawn after a theme change takes the new colours.
    scopeCell_ = new PanelRowCell(
        [](bool selected, bool highlighted, bool) {
            const std::shared_ptr<const PlimoTheme> theme = ThemeManager::shared().current();
            if (selected) {
                return PanelRowLook{theme->primaryColor(), theme->buttonTint(ThemeStyle::primary, ThemeState::normal)};
            }
            return PanelRowLook{highlighted ? style::fillColor() : QColor(Qt::white), style::darkTextColor()};
        },
        scopeList_);
    QFont bold = style::defaultBoldFont();
    scopeCell_->setFont(bold);
    scopeCell_->setImageSize(QSizeF(30, 30));
    // Half of the 30-point side makes the picture a circle.
    scopeCell_->setImageCornerRadius(15);
    scopeCell_->setTintsImage(false);
    scopeCell_->setImageFillsShape(true);
    scopeCell_->setRowHeight(kScopeRowHeight);
    scopeList_->setItemDelegate(scopeCell_);
    // Connected after setModel(), which gives the view a new selection model; a connection made
    // earlier would be to the wrong one.
    connect(scopeList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { scopeRowChosen(index); });

    searchField_ = new InputField(style::defaultFont(), 24, this);
    searchField_->setObjectName(QStringLiteral("kitSearchField"));
    searchField_->setDelegate(this);

    kitModel_ = new PanelListModel(this);
    auto* kitList = new PanelListView(this);
    kitList_ = kitList;
    kitList_->setObjectName(QStringLiteral("kitList"));
    kitList_->setModel(kitModel_);
    kitList_->setSpacing(1);
    kitList->setInsets(3, 3);
    // The viewport paints no background of its own, so the column's fill shows through between and
    // behind the rows.
    kitList_->viewport()->setAutoFillBackground(false);
    kitList_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    kitCell_ = new PanelRowCell(
        [](bool selected, bool highlighted, bool) {
            const std::shared_ptr<const PlimoTheme> theme = ThemeManager::shared().current();
            if (selected) {
                return PanelRowLook{theme->primaryColor(), theme->buttonTint(ThemeStyle::primary, ThemeState::normal)};
            }
            return PanelRowLook{highlighted ? style::fillColor() : QColor(Qt::transparent), panelstyle::darkGray()};
        },
        kitList_);
    kitCell_->setFont(style::defaultFont());
    kitCell_->setImageSize(QSizeF(16, 16));
    kitCell_->setRowHeight(kKitRowHeight);
    // The lone empty row fills the list: a viewport 200 points high gives 198, and one under 2
    // points gives 0 instead of a negative height.
    kitCell_->emptyRowHeight = [this] { return std::max(0, kitList_->viewport()->height() - 2); };
    kitList_->setItemDelegate(kitCell_);
    // The message lies in the viewport, outside the layouts; the event filter installed below lets
    // placeEmptyState() follow each resize.
    emptyState_ = new KitMessageView(kitList_->viewport());
    emptyState_->hide();
    kitList_->viewport()->installEventFilter(this);

    auto* kitColumn = new VQView(this);
    kitColumn->setObjectName(QStringLiteral("kitColumn"));
    kitColumn->setBackgroundColor(style::lightFillColor());
    auto* kitLayout = new QVBoxLayout(kitColumn);
    kitLayout->setContentsMargins(8, 8, 8, 4);
    kitLayout->setSpacing(6);
    kitLayout->addWidget(searchField_);
    kitLayout->addWidget(kitList_, 1);

    auto* lists = new QHBoxLayout();
    lists->setSpacing(12);
    lists->addWidget(scopeList_);
    lists->addWidget(kitColumn, 1);

    checkBox_ = new VQIconButton(this);
    checkBox_->setObjectName(QStringLiteral("rememberKitCheckBox"));
    panelstyle::makeCheckBox(*checkBox_);
    connect(checkBox_, &QAbstractButton::clicked, this, [this] { toggleRememberKit(); });
    auto* checkLabel = new QLabel(QStringLiteral("Always import screenshots into this kit"), this);
    checkLabel->setObjectName(QStringLiteral("rememberKitLabel"));
    checkLabel->setFont(style::defaultFont());
    // In a narrow window the label takes a second line rather than losing its end.
    checkLabel->setWordWrap(true);
    // Wrapping must not squeeze the label below the width of its first two words.
    checkLabel->setMinimumWidth(checkLabel->fontMetrics().horizontalAdvance(QStringLiteral("Always import")));
    checkLabel->setStyleSheet(QStringLiteral("color: %1").arg(style::darkTextColor().name()));

    cancelButton_ = new VQButton(this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    cancelButton_->setTitle(QStringLiteral("Cancel"));
    cancelButton_->apply(PMButtonStyle::cancel);
    cancelButton_->setFixedSize(90, 32);
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelSelected(); });
    addButton_ = new VQButton(this);
    addButton_->setObjectName(QStringLiteral("addButton"));
    addButton_->setTitle(QStringLiteral("Add"));
    addButton_->apply(PMButtonStyle::primary);
    addButton_->setFixedSize(90, 32);
    connect(addButton_, &QAbstractButton::clicked, this, [this] { addSelected(); });

    auto* bottom = new QHBoxLayout();
    bottom->setSpacing(8);
    bottom->addWidget(checkBox_);
    bottom->addWidget(checkLabel, 1);
    bottom->addWidget(cancelButton_);
    bottom->addWidget(addButton_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(14);
    layout->addLayout(header);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);
    scopeList_->setMinimumHeight(kImportPanelListHeight - 60);
    // Tab goes from the search field to the check box, then to Cancel and Add.
    setTabOrder(searchField_->textField(), checkBox_);
    setTabOrder(checkBox_, cancelButton_);
    setTabOrder(cancelButton_, addButton_);
}

// Shows the import's first processed item. Without one, both name and picture are hidden; an item
// without a file still gets its picture.
void FileImportPanel::showImportPreview() {
    std::shared_ptr<ImportItem> item;
    if (import_) {
        const std::vector<std::shared_ptr<ImportItem>> items = import_->processedItems();
        item = items.empty() ? nullptr : items.front();
    }
    const std::optional<std::filesystem::path> file = item ? item->url() : std::nullopt;
    fileNameLabel_->setText(file ? QString::fromStdString(file->filename().string()) : QString());
    fileNameLabel_->setVisible(file.has_value());
    preview_->setVisible(item != nullptr);
    if (!item) {
        return;
    }
    const double ratio = devicePixelRatioF();
    // Asks for enough device pixels for the longer side of the preview. The answer may come after
    // the panel is gone, hence the guarded pointer.
    item->loadPreview(std::max(kPreviewSize.width(), kPreviewSize.height()) * ratio,
                      [self = QPointer<FileImportPanel>(this), ratio](const std::shared_ptr<ImportItem>&,
                                                                      const std::optional<Image>& preview) {
                          if (!self) {
                              return;
                          }
                          QImage picture = preview ? toQImage(*preview) : QImage();
                          if (picture.isNull()) {
                              self->preview_->hide();  // nothing to show: the name says what it is
                              return;
                          }
                          // Scaled to device pixels and then marked with the ratio: at a ratio of
                          // 2 the picture holds twice as many pixels each way and still paints
                          // within the preview's size.
                          const QSize fitted = picture.size().scaled(kPreviewSize * ratio, Qt::KeepAspectRatio);
                          picture = picture.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                          picture.setDevicePixelRatio(ratio);
                          self->preview_->setImage(picture);
                      });
}

void FileImportPanel::viewDidLoad() {
    ModalContentController::viewDidLoad();
    checkBox_->setIcon(VQIconType::none, false);
}

// Starts at the space of goTo_ or, when there is no such kit, at the dashboard's; if that space is
// not listed, at the first one. With no spaces at all the kit list shows its empty state.
void FileImportPanel::modalWillPresent() {
    loadViewIfNeeded();
    if (ModalController* modal = parentModalController()) {
        modal->setMaxWidthConstraint(kWidth);
    }
    reloadScopes();
    const std::vector<std::shared_ptr<Scope>> scopes = importPanelLocked(scopes_);
    std::shared_ptr<Scope> wanted;
    const std::shared_ptr<ScopeKit> goTo = goTo_.lock();
    if (goTo) {
        wanted = goTo->scope();
    } else if (DashboardController* dashboard = DashboardController::current()) {
        wanted = dashboard->scope();
    }
    const auto found = wanted ? std::find(scopes.begin(), scopes.end(), wanted) : scopes.end();
    if (found != scopes.end()) {
        // selectScope() is called directly and the list's own signal is muted, so the choice is
        // handled once. For a newly chosen space it selects the first kit row, which the wanted
        // kit's row then replaces if it is listed.
        selectScope(*found);
        reloading_ = true;
        scopeList_->setCurrentIndex(scopeModel_->index(static_cast<int>(found - scopes.begin())));
        reloading_ = false;
        if (goTo) {
            const std::vector<std::shared_ptr<ScopeKit>> kits = shownKits();
            if (const auto kit = std::find(kits.begin(), kits.end(), goTo); kit != kits.end()) {
                selectKitRow(static_cast<int>(kit - kits.begin()));
            }
        }
        return;
    }
    if (scopes.empty()) {
        reloadKits();
        return;
    }
    selectScope(scopes.front());
    // Muted as above, since selectScope() has already filled the kit list.
    reloading_ = true;
    scopeList_->setCurrentIndex(scopeModel_->index(0));
    reloading_ = false;
}

void FileImportPanel::modalDidPresent() {
    // One kit or none leaves nothing to search for, so the field does not ask for the focus.
    if (shownKits().size() > 1) {
        searchField_->becomeFirstResponder();
    }
}

// Gives each entry a row, even one whose space is gone (with an empty name), because
// scopeRowChosen() uses the row number as an index into scopes_.
void FileImportPanel::reloadScopes() {
    std::vector<PanelRow> rows;
    const QImage avatar = iconImage(toQString(Scope::defaultAvatar), QSize(30, 30), devicePixelRatioF());
    for (const std::weak_ptr<Scope>& entry : scopes_) {
        const std::shared_ptr<Scope> scope = entry.lock();
        const std::optional<std::string> address = scope ? scope->_avatarURL() : std::nullopt;
        rows.push_back({PanelRow::Kind::entry, scope ? toQString(scope->name()) : QString(), avatar, false,
                        address ? toQString(*address) : QString()});
    }
    // Replacing the rows can change the current index, which scopeRowChosen() would otherwise take
    // for a user's choice.
    reloading_ = true;
    scopeModel_->setRows(std::move(rows));
    reloading_ = false;
    // Needs the new rows in place; they start out with the default avatar.
    scopeModel_->loadImages(imageSource_ != nullptr ? *imageSource_ : VQImageStore::shared());
}

void FileImportPanel::scopeRowChosen(const QModelIndex& index) {
    if (reloading_ || !index.isValid() || index.row() >= static_cast<int>(scopes_.size())) {
        return;
    }
    if (const std::shared_ptr<Scope> scope = scopes_[static_cast<std::size_t>(index.row())].lock()) {
        selectScope(scope);
    }
}

// Switches the kit list to `scope` and selects its first row. The space already shown keeps its
// kits: the search is cleared and the rows are rebuilt, but the kits are not fetched again and no
// row is selected here.
void FileImportPanel::selectScope(const std::shared_ptr<Scope>& scope) {
    loadViewIfNeeded();
    searchField_->textField()->clear();
    // Dropped here too, so shownKits() goes back to the full list whether or not clearing the
    // field reported a change.
    searchResults_.reset();
    if (scope && scope == scope_.lock()) {
        reloadKits();
        return;
    }
    // Set before reloadKits(), whose canCreateKit() asks this space.
    scope_ = scope;
    scopeKits_.reset();
    if (scope) {
        scopeKits_ = importPanelWeakList(scope->kitsWithEditContentPermission().second);
    }
    reloadKits();
    selectKitRow(0);
}

// Filters the names without regard to case: "SHOT" finds a kit called "Screenshots". An empty text
// unsets searchResults_, while a search without matches leaves it set but empty; shownKits()
// relies on that difference.
void FileImportPanel::updateSearch() {
    const QString text = searchField_->text();
    if (text.isEmpty() || !scopeKits_) {
        searchResults_.reset();
    } else {
        std::vector<std::weak_ptr<ScopeKit>> matches;
        const QString wanted = text.toLower();
        for (const std::shared_ptr<ScopeKit>& kit : importPanelLocked(*scopeKits_)) {
            if (toQString(kit->name()).toLower().contains(wanted)) {
                matches.push_back(kit);
            }
        }
        searchResults_ = std::move(matches);
    }
    reloadKits();
}

std::vector<std::shared_ptr<ScopeKit>> FileImportPanel::shownKits() const {
    if (searchResults_) {
        return importPanelLocked(*searchResults_);
    }
    return scopeKits_ ? importPanelLocked(*scopeKits_) : std::vector<std::shared_ptr<ScopeKit>>{};
}

// Also false once the space is gone.
bool FileImportPanel::canCreateKit() const {
    const std::shared_ptr<Scope> scope = scope_.lock();
    return scope && scope->can(Scope::Permission::createKit);
}

// Rebuilds the rows from shownKits(). The "New Kit" row must stand after the kits, because
// destination() tells it by its number, which is past the last kit.
void FileImportPanel::reloadKits() {
    const std::vector<std::shared_ptr<ScopeKit>> kits = shownKits();
    std::vector<PanelRow> rows;
    const double ratio = devicePixelRatioF();
    if (kits.empty()) {
        // A list without kits still gets one row, since addSelected() does nothing without a
        // selected row and this is the one that can lead to a new kit.
        rows.push_back({PanelRow::Kind::empty, QString(), QImage(), false, QString()});
        const bool canCreate = canCreateKit();
        emptyState_->configure(KitMessage{QString(), QStringLiteral("No kits"),
                                          canCreate ? QStringLiteral("Just click add assets to create one")
                                                    : QStringLiteral("You don't have permission to edit this space"),
                                          std::nullopt, std::nullopt});
    } else {
        const QImage kitImage = iconImage(QStringLiteral("kit"), QSize(16, 16), ratio);
        for (const std::shared_ptr<ScopeKit>& kit : kits) {
            rows.push_back({PanelRow::Kind::entry, toQString(kit->name()), kitImage, false, QString()});
        }
        if (canCreateKit()) {
            rows.push_back({PanelRow::Kind::newKit, QStringLiteral("New Kit"),
                            iconImage(QStringLiteral("add"), QSize(16, 16), ratio), false, QString()});
        }
    }
    emptyState_->setVisible(kits.empty());
    reloading_ = true;
    kitModel_->setRows(std::move(rows));
    reloading_ = false;
    placeEmptyState();
}

// Ignores a row that the model does not have.
void FileImportPanel::selectKitRow(int row) {
    const QModelIndex index = kitModel_->index(row);
    if (index.isValid()) {
        kitList_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        kitList_->scrollTo(index);
    }
}

void FileImportPanel::placeEmptyState() { emptyState_->setGeometry(kitList_->viewport()->rect()); }

bool FileImportPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == kitList_->viewport() && event->type() == QEvent::Resize) {
        placeEmptyState();
        // The empty row follows the list's height.
        emit kitModel_->layoutChanged();
    }
    return ModalContentController::eventFilter(watched, event);
}

// The tick is only remembered here; addSelected() acts on it.
void FileImportPanel::toggleRememberKit() {
    rememberKit_ = !rememberKit_;
    panelstyle::showChecked(*checkBox_, rememberKit_, true);
}

void FileImportPanel::cancelSelected() {
    if (ModalController* modal = parentModalController()) {
        modal->dismiss();
    }
}

// Finds the kit and draft for a list row. With 3 kits shown, rows 0 to 2 are those kits, and row
// 3, "New Kit", fails the range check and creates one; with none shown, row 0 does the same. No
// value means a kit without a draft, a missing space or permission, or a failed creation.
std::optional<FileImportPanel::Destination> FileImportPanel::destination(int row) {
    const std::vector<std::shared_ptr<ScopeKit>> kits = shownKits();
    if (row >= 0 && row < static_cast<int>(kits.size())) {
        const std::shared_ptr<ScopeKit>& kit = kits[static_cast<std::size_t>(row)];
        std::shared_ptr<KitVersion> draft = kit->draft();
        if (!draft) {
            return std::nullopt;
        }
        return Destination{kit, std::move(draft)};
    }
    // The empty state or the "New Kit" row: a kit of its own, when the space allows.
    const std::shared_ptr<Scope> scope = scope_.lock();
    if (!scope || !scope->can(Scope::Permission::createKit)) {
        return std::nullopt;
    }
    try {
        auto [kit, draft] = ScopeKit::create(*scope, toStdString(kImportPanelNewKitName));
        if (!kit || !draft) {
            return std::nullopt;
        }
        return Destination{std::move(kit), std::move(draft)};
    } catch (const std::exception& failure) {
        // A failed creation is logged and reads as no destination, so the panel stays open and the
        // user can choose another row.
        log::error(std::string("Error creating the screenshots kit [") + failure.what() + "]");
        return std::nullopt;
    }
}

// Resolves the kit, stores the choice, saves the import, then goes to the first new item and
// closes the panel. Each early return leaves the panel open; without a space or a selected row
// nothing happens at all.
void FileImportPanel::addSelected() {
    if (!scope_.lock()) {
        return;
    }
    const QModelIndexList selected = kitList_->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        return;
    }
    const std::optional<Destination> target = destination(selected.front().row());
    if (!target) {
        showToast(QStringLiteral("Select a Kit"));
        return;
    }
    const std::shared_ptr<Session> session = Session::current();
    if (session) {
        // The constructor looks for this kit next time, whether the box was ticked or not. The
        // tick adds the automatic method; leaving it out does not reset a method stored before.
        session->set(target->kit->kitID(), PreferenceKey::screenshotAutoImportKit);
        if (rememberKit_) {
            session->set("auto", PreferenceKey::screenshotImportMethod);
        }
    }
    if (import_) {
        // Saved before the originals go: a screenshot is never trashed for an item
        // that a full disk did not keep.
        const AssetImport::StoredImport stored = import_->autoCreateAndSave(*target->draft);
        if (stored.failure) {
            log::error("Error importing the screenshot [" + *stored.failure + "]");
            showToast(QStringLiteral("Your screenshot could not be added. ") + toQString(*stored.failure));
            return;  // the panel stays for another try
        }
        if (session) {
            // The stored choice and the new items go out with the next push.
            session->push();
        }
        // The list can be empty without a failure, and front() needs an item.
        if (!stored.items.empty()) {
            if (DashboardController* dashboard = DashboardController::current()) {
                dashboard->navigate(NavPoint::kit(target->kit, KitNavPoint::item(stored.items.front())));
            }
        }
    } else if (session) {
        // Without an import the session is saved here but not pushed.
        session->saveMainMOC();
    }
    if (ModalController* modal = parentModalController()) {
        modal->dismiss();
    }
    Metrics::track("Imported Screenshot",
                   {{"method", "manual"}, {"remember", rememberKit_ ? std::string("True") : std::string("False")}});
}

void FileImportPanel::showToast(const QString& message) {
    auto* toast = new Toast(message);
    toast->setObjectName(QStringLiteral("importPanelToast"));
    toast->show(this, kToastSeconds);
}

void FileImportPanel::inputFieldDidChangeText(InputField*, const QString&) { updateSearch(); }

// Submitting the search adds nothing: the kits are already filtered as the text changes.
void FileImportPanel::inputFieldDidSubmit(InputField*) {}

// Reads the field again, so the list matches whatever text the cancel left in it.
void FileImportPanel::inputFieldDidCancel(InputField*) { updateSearch(); }

}  // namespace plimo::app
