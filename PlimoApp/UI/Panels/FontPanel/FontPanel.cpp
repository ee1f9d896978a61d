/*
 * Lets the user browse font families and tick faces of one of them, keeping the list, the toolbar
 * below the sources and the create button in step with a few shared fields. A search or source
 * change asks the current provider for families; the answer refills families_ and resets the list
 * model. Opening a row asks for that family's faces, which fill selectedFamily_ and switch the
 * list to check rows. The model, layout and cell callbacks read these fields directly, so a field
 * must change before the list is reloaded. Ticks live in selectedFonts_ as row numbers tied to
 * their family.
 */
#include "PlimoApp/UI/Panels/FontPanel/FontPanel.hpp"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/InstalledFontProvider.hpp"
#include "PlimoCore/Models/Catalog/WebFontProvider.hpp"
#include "PlimoCore/Models/Content/FontDescription.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/TitleDetailToolbarItem.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/LoadingOverlay.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/PlimoTheme.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/VQBorderedButton.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQLabel.hpp"
#include "PlimoApp/PUIKit/VQProgressLayer.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/CollectionViewCells/EmptyCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/LoadingCell.hpp"
#include "PlimoApp/UI/Panels/FontPanel/FontFamilyCell.hpp"

namespace plimo::app {

namespace {

constexpr int kFontPanelMargin = 24;
constexpr int kFontPanelSourceBarHeight = 32;
constexpr int kFontPanelSearchBarHeight = 44;
constexpr int kFontPanelButtonHeight = 32;
constexpr double kFontPanelSelectedBorder = 3;

// The default factory. An identifier it does not know, such as one read from a stored description,
// falls back to the installed fonts, so provider() gets an object to dereference in each case.
std::unique_ptr<FontProvider> makeFontPanelProvider(const std::string& identifier) {
    if (identifier == FontPanel::kWebSource) {
        return std::make_unique<WebFontProvider>();
    }
    return std::make_unique<InstalledFontProvider>();
}

QColor fontPanelTint() { return ThemeManager::shared().current()->primaryColor(); }

// Going through QString lowers letters beyond ASCII too, so "ÉTUDE" and "étude" compare equal;
// lowering byte by byte would miss them.
std::string lowerCasedFontName(std::string_view name) { return QString::fromUtf8(name).toLower().toStdString(); }

// The list's loading row: a small ring with a thin line.
class FontPanelLoadingCell : public LoadingCell {
public:
    FontPanelLoadingCell() { setLoaderSize(QSizeF(24, 24)); }

    void didDisplay() override {
        LoadingCell::didDisplay();  // makes the ring
        loader().setLineWidth(3);
    }
};

}  // namespace

// The rows of the list: a shown family's faces, else the families, else one
// placeholder row. The panel resets it whenever what it shows changes.
class FontPanel::ListModel : public QAbstractListModel {
public:
    // Only the reference may be kept here. The model is built while the panel is still
    // initialising, before families_ and selectedFamily_ exist, so reading them in this
    // constructor would be undefined.
    explicit ListModel(const FontPanel& panel) : panel_(panel) {}

    // The order of the checks decides what the list shows. An open family with no faces gives 0
    // rows, while an empty family list gives max(1, 0) = 1, the placeholder; 5 families give 5
    // rows. Valid parents have no children because the list is flat.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        if (parent.isValid()) {
            return 0;
        }
        if (panel_.selectedFamily_) {
            return static_cast<int>(panel_.selectedFamily_->second.size());
        }
        return std::max(1, static_cast<int>(panel_.families_.size()));
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) {
            return {};
        }
        const auto row = static_cast<std::size_t>(index.row());
        if (panel_.selectedFamily_) {
            return row < panel_.selectedFamily_->second.size()
                       ? QString::fromStdString(panel_.selectedFamily_->second[row].name)
                       : QVariant();
        }
        // The placeholder row has no family behind it: with no families, row 0 fails 0 < 0 and
        // yields an empty value instead of reading past the end.
        return row < panel_.families_.size() ? QString::fromStdString(panel_.families_[row].name) : QVariant();
    }

    // Views drop their indexes and ask for the rows again. The callers have already changed the
    // panel's fields by this point, so the reset only announces a new state.
    void reload() {
        beginResetModel();
        endResetModel();
    }

private:
    const FontPanel& panel_;
};

// Rows 32 points high across the whole list; the placeholder fills the list.
class FontPanel::ListLayout : public FlowGridLayoutSource {
public:
    explicit ListLayout(const FontPanel& panel) : panel_(panel) {}

    Kind kind(const QModelIndex&) const override { return Kind::fullWidth; }

    QSize itemSize(const QModelIndex&, int lineWidth) const override {
        // The same condition under which the model reports its placeholder row; the two have to
        // stay in agreement. With a viewport 320 high the placeholder is 320 high, and a viewport
        // not yet laid out still gives it kRowHeight.
        if (!panel_.selectedFamily_ && panel_.families_.empty()) {
            const QWidget* viewport = panel_.collectionView_->viewport();
            return {lineWidth, std::max(kRowHeight, viewport->height())};
        }
        return {lineWidth, kRowHeight};
    }

private:
    const FontPanel& panel_;
};

// The initialisers run in the order the members are declared, and cells_ is built from
// collectionView_, so that declaration order matters. An empty providerFactory is replaced by the
// default one, which leaves providerFactory_ callable.
FontPanel::FontPanel(Action action, ProviderFactory providerFactory, QWidget* parent)
    : ModalContentController(parent),
      action_(std::move(action)),
      titleLabel_(new QLabel(this)),
      sourceToolbar_(new Toolbar(this)),
      searchToolbar_(new Toolbar(this)),
      collectionView_(new FlowGridView(this)),
      cells_(new CellDelegate(collectionView_)),
      createButton_(new VQButton(this)),
      cancelButton_(new VQButton(this)),
      model_(std::make_unique<ListModel>(*this)),
      layout_(std::make_unique<ListLayout>(*this)),
      providerFactory_(providerFactory ? std::move(providerFactory) : ProviderFactory(makeFontPanelProvider)) {
    setObjectName(QStringLiteral("fontPanel"));
    setFocusPolicy(Qt::ClickFocus);
    styleText(*titleLabel_, 16, true, style::darkTextColor());

    sourceToolbar_->itemSpacing = 0;
    sourceToolbar_->endPadding = Toolbar::Padding::custom(kFontPanelMargin, kFontPanelMargin);
    sourceToolbar_->setFixedHeight(kFontPanelSourceBarHeight);
    // The two font sources go through selectSource(), which changes providerID_ and reloads the
    // list. "Choose File" calls chooseFile() directly, so pressing it does not go through that
    // switch.
    sourceToolbar_->items = {
        makeSourceItem(QStringLiteral("Installed Font"), QString::fromLatin1(kInstalledSource),
                       [this](Toolbar::Item& item) { selectSource(item); }),
        makeSourceItem(QStringLiteral("Choose File"), QString::fromLatin1(kChooseSource),
                       [this](Toolbar::Item&) { chooseFile(); }),
        makeSourceItem(QStringLiteral("Google Font"), QString::fromLatin1(kWebSource),
                       [this](Toolbar::Item& item) { selectSource(item); }),
    };
    sourceToolbar_->reloadItems();
    searchToolbar_->endPadding = Toolbar::Padding::equal(kFontPanelMargin);
    searchToolbar_->setFixedHeight(kFontPanelSearchBarHeight);

    collectionView_->setObjectName(QStringLiteral("fontList"));
    collectionView_->setFixedHeight(kListHeight);
    collectionView_->setFrameShape(QFrame::NoFrame);
    collectionView_->setSelectionMode(QAbstractItemView::SingleSelection);
    collectionView_->setLayoutSource(layout_.get());
    collectionView_->setModel(model_.get());
    // Whatever cellIdentifier() can return must be registered here. The panel's own loading cell
    // takes the identifier of LoadingCell, so the thinner ring is used without a separate
    // identifier.
    cells_->registerClass<CheckboxCell>(QString::fromLatin1(CheckboxCell::kReuseIdentifier));
    cells_->registerClass<FontFamilyCell>(QString::fromLatin1(FontFamilyCell::kReuseIdentifier));
    cells_->registerClass<FontPanelLoadingCell>(QString::fromLatin1(LoadingCell::kReuseIdentifier));
    EmptyCell::registerIn(*cells_);
    cells_->setIdentifierForIndex([this](const QModelIndex& index) { return cellIdentifier(index); });
    cells_->setConfigure([this](CollectionCell& cell, const QModelIndex& index) { configureCell(cell, index); });

    cancelButton_->setObjectName(QStringLiteral("fontPanelCancel"));
    cancelButton_->setTitle(QStringLiteral("Cancel"));
    cancelButton_->apply(PMButtonStyle::subtle);
    cancelButton_->setFixedHeight(kFontPanelButtonHeight);
    connect(cancelButton_, &QAbstractButton::clicked, this, &FontPanel::cancelSelected);
    createButton_->setObjectName(QStringLiteral("fontPanelCreate"));
    createButton_->apply(PMButtonStyle::primary);
    createButton_->setFixedHeight(kFontPanelButtonHeight);
    createButton_->setTitlePadding(16);
    connect(createButton_, &QAbstractButton::clicked, this, &FontPanel::createSelected);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(kFontPanelMargin, 0, kFontPanelMargin, 0);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addSpacing(8);
    buttons->addWidget(createButton_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, kFontPanelMargin, 0, kFontPanelMargin);
    column->setSpacing(8);
    auto* title = new QHBoxLayout();
    title->setContentsMargins(kFontPanelMargin, 0, kFontPanelMargin, 0);
    title->addWidget(titleLabel_);
    column->addLayout(title);
    column->addWidget(sourceToolbar_);
    column->addWidget(searchToolbar_);
    column->addWidget(collectionView_);
    column->addLayout(buttons);

    // Comes last because it fills the search toolbar, sets the button state and starts the first
    // family request, all of which need the widgets, the model and the cell callbacks in place.
    setSelectedFamily(std::nullopt);
}

FontPanel::~FontPanel() {
    // The list reads the model and the layout, which go before the panel's children.
    delete collectionView_;
}

// The identifier serves three purposes: it names the button for lookup ("file" gives
// "source-file"), selectSource() stores it as providerID_, and updateSourceToolbar() compares it
// with the current source.
std::shared_ptr<Toolbar::Item> FontPanel::makeSourceItem(const QString& title, const QString& identifier,
                                                         Toolbar::Item::Handler handler) {
    auto* button = new VQBorderedButton();
    button->setObjectName(QStringLiteral("source-") + identifier);
    button->applyThemeStyle(ThemeStyle::plain);
    button->setBackgroundColor(std::nullopt);
    button->setTitle(title);
    button->setFont(systemFont(14));
    button->setTitlePadding(12);
    button->setFixedHeight(kFontPanelSourceBarHeight);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return std::make_shared<Toolbar::Item>(button, identifier, std::move(handler));
}

// Looking up an unused identifier inserts a null entry, which is then filled in place. Providers
// stay in the map, so switching sources back and forth reuses them and returned references stay
// valid until the panel goes. A custom factory must not return null, since the result is
// dereferenced.
FontProvider& FontPanel::provider() {
    std::unique_ptr<FontProvider>& made = providers_[providerID_];
    if (!made) {
        made = providerFactory_(providerID_);
    }
    return *made;
}

// Made on first use and then held by the panel itself. The toolbar drops the item when the header
// of an open family replaces it, and this shared pointer is what keeps the field and its text for
// the way back.
SearchItem& FontPanel::searchBar() {
    if (!searchBar_) {
        searchBar_ = std::make_shared<SearchItem>(28);
        searchBar_->setDelegate(this);
        // The field fills the search bar's row.
        searchBar_->view()->setMinimumWidth(0);
        searchBar_->view()->setMaximumWidth(QWIDGETSIZE_MAX);
        searchBar_->view()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (auto* box = qobject_cast<VQView*>(searchBar_->view())) {
            box->setBackgroundColor(Qt::white);
        }
    }
    return *searchBar_;
}

// Follows the same order as the model's rowCount(). The index is not needed because the rows shown
// at one time are all of one kind. isFetching_ matters only without families: rows already present
// stay visible while a new search runs.
QString FontPanel::cellIdentifier(const QModelIndex&) const {
    if (selectedFamily_) {
        return QString::fromLatin1(CheckboxCell::kReuseIdentifier);
    }
    if (families_.empty()) {
        return QString::fromLatin1(isFetching_ ? LoadingCell::kReuseIdentifier : EmptyCell::kReuseIdentifier);
    }
    return QString::fromLatin1(FontFamilyCell::kReuseIdentifier);
}

// Picks the setup by the cell's actual class; the loading cell has no branch because it needs no
// data. Rows outside the current data are left alone, which covers a cell configured for an index
// the list no longer has.
void FontPanel::configureCell(CollectionCell& cell, const QModelIndex& index) {
    const int row = index.row();
    if (auto* box = dynamic_cast<CheckboxCell*>(&cell)) {
        if (!selectedFamily_ || row < 0 || static_cast<std::size_t>(row) >= selectedFamily_->second.size()) {
            return;
        }
        box->setTitle(QString::fromStdString(selectedFamily_->second[static_cast<std::size_t>(row)].name));
        // Row numbers mean something only within their own family. With rows {1, 3} checked in one
        // family, row 1 of another family must show unchecked, hence the comparison of families
        // before the lookup.
        const bool checked =
            selectedFonts_ && selectedFonts_->first == selectedFamily_->first && selectedFonts_->second.contains(row);
        box->setChecked(checked, fontPanelTint(), false);
        box->setDelegate(this);
    } else if (auto* family = dynamic_cast<FontFamilyCell*>(&cell)) {
        if (row < 0 || static_cast<std::size_t>(row) >= families_.size()) {
            return;
        }
        family->setTitle(QString::fromStdString(families_[static_cast<std::size_t>(row)].name));
        // The family is captured by value because families_ can be replaced while the cell still
        // exists; a row number or reference could then point to another family or to nothing.
        family->opened = [this, shown = families_[static_cast<std::size_t>(row)]] { openFamily(shown, {}); };
    } else if (auto* empty = dynamic_cast<EmptyCell*>(&cell)) {
        const auto [title, message] = emptyListTexts();
        empty->configure(QImage(), title, message, std::nullopt);
        empty->setButtonTitle(std::nullopt);
    }
}

// The order of the tests sets the priority: a failed load is reported before the query is looked
// at, and only then does a blank query count as an empty catalogue. A query of two spaces is
// trimmed to nothing and so gives "No Google Fonts", while "xyz" gives "No results".
std::pair<QString, std::optional<QString>> FontPanel::emptyListTexts() const {
    if (providerID_ != kWebSource) {
        return {QStringLiteral("No results"), std::nullopt};
    }
    // "No results" would blame the search when the catalogue itself offers nothing.
    if (familiesError_) {
        if (familiesError_->code == SyncError::Code::connectionFailed) {
            return {QStringLiteral("Google Fonts unavailable"),
                    QStringLiteral("Browsing Google Fonts requires an internet connection")};
        }
        return {QStringLiteral("Google Fonts unavailable"),
                QStringLiteral("The font catalogue could not be loaded. Try again later")};
    }
    if (q_.trimmed().isEmpty()) {
        return {QStringLiteral("No Google Fonts"), QStringLiteral("The font catalogue is empty right now")};
    }
    return {QStringLiteral("No results"), std::nullopt};
}

void FontPanel::reloadList() { model_->reload(); }

void FontPanel::loadFamilies(const QString& query) {
    if (!isFetching_) {
        // Set before the reload, because cellIdentifier() reads the flag to choose between the
        // loading row and the empty row.
        isFetching_ = true;
        reloadList();
    }
    // Must be stored before the provider is asked. A provider may answer within the call, and the
    // callback compares its query with q_; an old value would make it drop its own answer.
    q_ = query;
    QPointer<FontPanel> self(this);
    provider().families(query.toStdString(),
                        [self, query, source = providerID_](Result<std::vector<FontFamily>> answer) {
                            if (!self) {
                                return;  // the panel closed meanwhile
                            }
                            // Only the answer to the latest query of the current source counts.
                            if (query != self->q_ || source != self->providerID_) {
                                // If "r" and then "ro" are typed and "r" answers first, q_ is
                                // already "ro" and the answer ends here. isFetching_ stays set,
                                // since the request for "ro" is still out.
                                emit self->familiesAnswered(false);
                                return;
                            }
                            self->isFetching_ = false;
                            // Noted before the reset, which would erase it. A family answer can
                            // arrive while faces are shown, and the list then goes back to the
                            // families, so the toolbar has to change with it.
                            const bool leftFamily = self->selectedFamily_.has_value();
                            self->selectedFamily_.reset();
                            if (leftFamily) {
                                self->showSearchBar();  // the header follows the list back to the families
                            }
                            // Has to follow the reset of selectedFamily_: when adding fonts, the
                            // button is enabled only while the family with the checked faces is
                            // open.
                            self->updateCreateButton();
                            if (std::vector<FontFamily>* families = answer.value()) {
                                self->families_ = std::move(*families);
                                self->familiesError_.reset();
                            } else {
                                // Old rows are removed on failure so that the placeholder appears,
                                // and the stored error lets emptyListTexts() explain why for the
                                // web source.
                                self->families_.clear();
                                self->familiesError_ = *answer.error();
                                Logger::error("Unable to load font families",
                                              Logger::Extra({{"source", source}, {"error", answer.error()->message}}));
                            }
                            self->reloadList();
                            // Sent after the fields and the list are up to date, so a listener
                            // that reads the panel sees the new state.
                            emit self->familiesAnswered(true);
                        });
}

void FontPanel::showSearchBar() {
    // Called for its side effect: it makes searchBar_ if needed, and the next line puts that
    // pointer into the toolbar.
    searchBar();
    searchToolbar_->items = {searchBar_};
    searchToolbar_->reloadItems();
}

// With a family, the switch to its faces waits for the provider's answer. Without one, the way
// back is immediate and selectedFonts_ is left alone, so reopening the same family shows its
// checks again.
void FontPanel::setSelectedFamily(const std::optional<FontFamily>& family,
                                  const std::optional<std::string>& selectVariant) {
    if (family) {
        openFamily(*family, selectVariant ? std::vector<std::string>{*selectVariant} : std::vector<std::string>{});
        return;
    }
    showSearchBar();
    selectedFamily_.reset();
    updateCreateButton();
    searchBar().textField()->setFocus();
    // Families still in memory are shown again without a request. An empty list, as at
    // construction or after a source change, is loaded with an empty query.
    if (families_.empty()) {
        loadFamilies(QString());
    } else {
        reloadList();
    }
}

void FontPanel::openFamily(const FontFamily& family, const std::vector<std::string>& select) {
    provider().variants(family, [this, &family, &select](Result<std::vector<FontVariant>> answer) {
        showVariants(family, std::move(answer), select);
    });
}

void FontPanel::showVariants(const FontFamily& shownFamily, Result<std::vector<FontVariant>> answer,
                             const std::vector<std::string>& select) {
    // The answer may come from a list row that the reload below recycles.
    const FontFamily family = shownFamily;
    std::vector<FontVariant>* variants = answer.value();
    // Nothing has been changed up to here, so a failure leaves the list, the toolbar and the
    // checked faces as they were and only shows the toast.
    if (variants == nullptr) {
        auto* toast = new Toast(QStringLiteral("Font file not supported"));
        toast->tag = 0;
        toast->show(this, kToastDuration);
        Logger::error("Unable to read the faces of a font family",
                      Logger::Extra({{"family", family.name}, {"error", answer.error()->message}}));
        return;
    }
    auto header = std::make_shared<TitleDetailToolbarItem>(QStringLiteral("Font"), QString::fromStdString(family.name));
    styleText(*header->titleLabel(), 13, true, style::darkTextColor());
    styleText(*header->detailLabel(), 13, false, style::darkTextColor());
    auto* change = new VQButton();
    change->setObjectName(QStringLiteral("fontPanelChange"));
    change->applyThemeStyle(ThemeStyle::secondary);
    change->setTitle(QStringLiteral("Change"));
    change->setTitlePadding(12);
    change->setFixedHeight(26);
    change->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    searchToolbar_->items = {header, Toolbar::makeFlexibleSpace(),
                             std::make_shared<Toolbar::Item>(
                                 change, std::nullopt, [this](Toolbar::Item&) { setSelectedFamily(std::nullopt); })};
    searchToolbar_->reloadItems();
    // Names are tried in order and the first with a matching face wins, ignoring case. If
    // "lato-bold" matches the third face, selectedFonts_ becomes this family with {2}, replacing
    // checks of any other family. Without a match the earlier checks stay.
    for (const std::string& name : select) {
        const std::string wanted = lowerCasedFontName(name);
        const auto found = std::find_if(variants->begin(), variants->end(), [&](const FontVariant& variant) {
            return lowerCasedFontName(variant.fontName) == wanted;
        });
        if (found != variants->end()) {
            selectedFonts_.emplace(family, std::set<int>{static_cast<int>(found - variants->begin())});
            updateCreateButton();
            break;
        }
    }
    // Moves the faces out of the answer, so it must come after the search above, which reads them.
    // From here on the list shows faces instead of families.
    selectedFamily_.emplace(family, std::move(*variants));
    updateCreateButton();
    reloadList();
    setFocus();
}

void FontPanel::selectSource(Toolbar::Item& item) {
    if (!item.identifier) {
        return;
    }
    families_.clear();
    // Set before the load, which uses it both to pick the provider and to mark the request. A late
    // answer from the previous source then no longer matches and is dropped.
    providerID_ = item.identifier->toStdString();
    updateSourceToolbar();
    if (selectedFamily_) {
        searchBar().clear();
    }
    // With the families gone this lists every family of the new source.
    setSelectedFamily(std::nullopt);
}

// Each button gets the current tint and width, but the bottom edge is switched on only where the
// identifier equals providerID_, so the marker moves when the source changes.
void FontPanel::updateSourceToolbar() {
    for (const std::shared_ptr<Toolbar::Item>& item : sourceToolbar_->items) {
        if (auto* button = qobject_cast<VQBorderedButton*>(item->view())) {
            button->setBorderColor(fontPanelTint());
            button->setBorderWidth(kFontPanelSelectedBorder);
            button->setBottomBorder(item->identifier && item->identifier->toStdString() == providerID_);
        }
    }
}

// An update can be confirmed without a new choice. When adding, the checked faces must belong to
// the open family: with faces checked in one family and another one open, the button is disabled,
// and it comes back on return to the first.
void FontPanel::updateCreateButton() {
    if (std::holds_alternative<Update>(action_)) {
        createButton_->setEnabled(true);
        return;
    }
    createButton_->setEnabled(selectedFamily_ && selectedFonts_ && selectedFonts_->first == selectedFamily_->first &&
                              !selectedFonts_->second.empty());
}

void FontPanel::showLoading(const QString& title) {
    // An overlay still up is dismissed before the pointer moves to the new one; otherwise
    // hideLoading() could no longer reach it.
    if (loadingView_) {
        loadingView_->dismiss(false);
    }
    loadingView_ = new LoadingOverlay(title, QString());
    loadingView_->show(this, true, true);
}

void FontPanel::hideLoading() {
    if (loadingView_) {
        loadingView_->dismiss(true);
    }
    // Forgets the overlay at once, whether or not the object still exists, so resizeEvent() stops
    // adjusting it. Calling this with no overlay does nothing.
    loadingView_.clear();
}

void FontPanel::cancelSelected() { buttonSelected(); }

void FontPanel::modalWillPresent() {
    if (const auto* create = std::get_if<Create>(&action_)) {
        // Several faces may be checked only when adding plain fonts; a text style takes one.
        allowsMultipleSelection_ = !create->textStyle;
        titleLabel_->setText(QStringLiteral("Add a Font"));
        createButton_->setTitle(QStringLiteral("Add Font"));
        createButton_->setEnabled(false);
        loadFamilies(QString());
        updateSourceToolbar();
        return;
    }
    const std::shared_ptr<Asset>& asset = std::get<Update>(action_).asset;
    allowsMultipleSelection_ = false;
    titleLabel_->setText(QStringLiteral("Replace Font"));
    createButton_->setTitle(QStringLiteral("Update"));
    createButton_->setEnabled(true);
    const std::optional<FontDescription> description = asset ? asset->fontDescription() : std::nullopt;
    if (!description) {
        loadFamilies(QString());
        updateSourceToolbar();
        return;
    }
    // Set before provider() is called below, so that the request goes to the source the asset's
    // font came from. A description without a source counts as installed.
    providerID_ = description->source().value_or(kInstalledSource);
    showLoading(QStringLiteral("Loading Fonts"));
    searchBar().setText(QString::fromStdString(description->family()));
    QPointer<FontPanel> self(this);
    // Asks the provider directly instead of using loadFamilies(), because the answer leads on to
    // the faces of the stored family and not to the family list.
    provider().families(description->family(), [self, description](Result<std::vector<FontFamily>> answer) {
        if (!self) {
            return;
        }
        self->hideLoading();
        // A failed answer is treated as an empty list. The search below then finds nothing, and
        // the following loadFamilies() call repeats the request and records an error if it fails
        // again.
        self->families_ = answer.value() != nullptr ? std::move(*answer.value()) : std::vector<FontFamily>();
        const std::string wanted = lowerCasedFontName(description->family());
        const auto stored = std::find_if(self->families_.begin(), self->families_.end(), [&](const FontFamily& family) {
            return lowerCasedFontName(family.name) == wanted;
        });
        if (stored == self->families_.end()) {
            // The source no longer lists it under that name: the families the name in
            // the field finds.
            self->loadFamilies(self->searchBar().textField()->text());
            return;
        }
        // The stored variant names the face; a description whose variant is a style
        // name ("Book") still finds its face by the stored font name.
        std::vector<std::string> select;
        if (description->variant()) {
            select.push_back(*description->variant());
        }
        select.push_back(description->fontName());
        self->openFamily(FontFamily(*stored), select);
    });
    updateSourceToolbar();
}

void FontPanel::modalDidPresent() {
    // With a family open the toolbar holds the header instead of the field, so the panel itself
    // takes the focus.
    if (!selectedFamily_ && searchBar().view()->isVisible()) {
        searchBar().textField()->setFocus();
    } else {
        setFocus();
    }
}

void FontPanel::searchItemDidChangeText(SearchItem&, const QString& text) { loadFamilies(text); }

void FontPanel::searchItemDidPressReturn(SearchItem&) { collectionView_->setFocus(); }

void FontPanel::searchItemDidCancel(SearchItem&) {
    // Loads the full list again only while the modal is still shown, so cancelling a search on a
    // closing panel starts no request.
    if (ModalController* modal = parentModalController(); modal != nullptr && modal->shown()) {
        loadFamilies(QString());
    }
}

void FontPanel::searchItemWillCancel(SearchItem& item) {
    // Escape in an empty field closes the panel.
    if (item.textField()->text().isEmpty()) {
        if (ModalController* modal = parentModalController()) {
            modal->dismiss();
        }
    }
}

bool FontPanel::checkboxCellShouldToggle(CheckboxCell&, bool checked) {
    // With one face at a time, the checked face stays checked.
    return !checked || allowsMultipleSelection_;
}

void FontPanel::checkboxCellDidToggle(CheckboxCell& cell, bool checked) {
    const QModelIndex index = cell.index();
    if (!index.isValid() || !selectedFamily_) {
        return;
    }
    const int row = index.row();
    if (!selectedFonts_ || selectedFonts_->first != selectedFamily_->first) {
        // Checks of another family go.
        selectedFonts_.emplace(selectedFamily_->first, std::set<int>());
        updateCreateButton();
    }
    if (checked) {
        if (!allowsMultipleSelection_) {
            selectedFonts_->second.clear();
            // The list is not reset here, so the visible cells must be unchecked by hand. Rows
            // scrolled out of view need nothing: configureCell() reads their state from
            // selectedFonts_ when they are next set up.
            for (CollectionCell* visible : cells_->visibleCells()) {
                if (auto* other = dynamic_cast<CheckboxCell*>(visible); other != nullptr && other != &cell) {
                    other->setChecked(false, fontPanelTint(), true);
                }
            }
        }
        selectedFonts_->second.insert(row);
    } else {
        selectedFonts_->second.erase(row);
    }
    // Emptiness is the only test needed, since the checks belong to the open family by now.
    // Clearing the last of several faces disables the button.
    createButton_->setEnabled(!selectedFonts_->second.empty());
}

void FontPanel::mousePressEvent(QMouseEvent* event) {
    ModalContentController::mousePressEvent(event);
    setFocus();  // a click on the background takes the focus from the search field
}

void FontPanel::resizeEvent(QResizeEvent* event) {
    ModalContentController::resizeEvent(event);
    if (loadingView_) {
        // The overlay is not part of the panel's layout, so it would keep its old size if it were
        // not fitted here.
        loadingView_->setGeometry(rect());
    }
}

}  // namespace plimo::app
