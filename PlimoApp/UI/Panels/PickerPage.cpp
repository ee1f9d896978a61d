/*
 * Fills one page of the picker and reports the row chosen on it. restoreState is the way in: it
 * reads the page's description, loads the entries for its kind and applies the stored search text.
 * entries_ holds the full list and search_, when set, the matches; shown() picks between them and
 * reload turns the result into model rows. Row numbers in the view are therefore positions in
 * shown(), and chooseRow relies on that. A change to either list must be followed by reload, or a
 * click could choose the wrong place.
 */
#include "PlimoApp/UI/Panels/PickerPage.hpp"

#include <QEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <algorithm>
#include <utility>

#include "Platform/Store/FetchRequest.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQBorderView.hpp"
#include "PlimoApp/PUIKit/VQImageStore.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitMessageView.hpp"
#include "PlimoApp/UI/Panels/PanelListModel.hpp"
#include "PlimoApp/UI/Panels/PanelListView.hpp"
#include "PlimoApp/UI/Panels/PanelRowCell.hpp"
#include "PlimoApp/UI/Panels/PanelStyle.hpp"

namespace plimo::app {
namespace {

// Two facts give four looks. A marked row has the tint at full strength when lit and at half
// strength when not; an unmarked row turns a faint grey when lit (black at 13 of 255, about 5
// percent) and is white otherwise.
PanelRowLook pickerRowLook(bool selected, bool highlighted, bool marked) {
    // The list's selection is the keyboard's and pointer's highlight here: a row is
    // chosen by a click or Return, never by being selected.
    const bool lit = selected || highlighted;
    QColor background = marked ? panelstyle::rowTint() : QColor(Qt::white);
    if (marked && !lit) {
        background.setAlphaF(0.5F);
    } else if (!marked && lit) {
        background = QColor(0, 0, 0, 13);
    }
    return PanelRowLook{background, style::darkTextColor()};
}

}  // namespace

PickerDescription::PickerDescription(const QString& reuse, std::optional<CatalogContainer> object)
    : PageDescription(ReuseIdentifier{reuse}), object_(std::move(object)) {}

std::shared_ptr<PickerDescription> PickerDescription::make(const QString& reuse,
                                                           std::optional<CatalogContainer> object) {
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<PickerDescription>(new PickerDescription(reuse, std::move(object)));
}

PickerPage::Kind PickerPage::kindFor(const QString& reuse) {
    if (reuse == PickerDescription::kKitReuse) {
        return Kind::kits;
    }
    if (reuse == PickerDescription::kGroupReuse) {
        return Kind::sections;
    }
    return Kind::scopes;
}

PickerPage::PickerPage(Kind kind, QWidget* parent) : CollectionViewPage(new PanelListView, parent), kind_(kind) {
    setObjectName(QStringLiteral("pickerPage"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    auto* list = static_cast<PanelListView*>(listView());
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Starts the rows 36 + 30 = 66 pixels down, below the header bar that lies over the list and
    // the strip left for the search row.
    list->setInsets(kTopInset, 0);
    model_ = new PanelListModel(this);
    list->setModel(model_);
    cell_ = new PanelRowCell(pickerRowLook, list);
    cell_->setFont(style::defaultFont());
    cell_->setRowHeight(kRowHeight);
    cell_->setImageSize(QSizeF(24, 24));
    cell_->setImageCornerRadius(kind_ == Kind::scopes ? 12 : 2);
    cell_->setTintsImage(kind_ != Kind::scopes);
    cell_->setImageFillsShape(kind_ == Kind::scopes);
    // The placeholder row fills the space under the inset but keeps at least 100: a page 260 high
    // gives 194, one 150 high gives 100 and not 84. placeEmptyState uses the same sum, so the
    // message and its row agree.
    cell_->emptyRowHeight = [this] { return std::max(kEmptyRowHeight, height() - kTopInset); };
    list->setItemDelegate(cell_);
    connect(list, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { chooseRow(index.row()); });

    emptyState_ = new KitMessageView(this);
    emptyState_->hide();
    emptyState_->onPrimaryButton = [this] {
        if (delegate_ != nullptr) {
            delegate_->pickerPageCreateSpace(*this);
        }
    };

    headerBar_ = new VQBorderView(this);
    headerBar_->setObjectName(QStringLiteral("pickerPageHeader"));
    headerBar_->setBackgroundColor(style::lightFillColor());
    headerBar_->setBorderColor(style::fillColor());
    headerBar_->setBottomBorder(true);
    titleLabel_ = new QLabel(headerBar_);
    titleLabel_->setObjectName(QStringLiteral("pickerPageTitle"));
    titleLabel_->setFont(style::defaultBoldFont());
    titleLabel_->setStyleSheet(QStringLiteral("color: %1").arg(style::mediumTextColor().name()));
}

PickerPage::~PickerPage() = default;

QListView* PickerPage::listView() const { return static_cast<QListView*>(collectionView()); }

void PickerPage::resizeEvent(QResizeEvent* event) {
    CollectionViewPage::resizeEvent(event);
    layoutHeader();
    placeEmptyState();
}

// The title is cut from headerTitle_ and not from the label's own text, so a page that grows wider
// gets its full title back. At a width of 220 the label has 220 - 32 - 12 = 176 pixels.
void PickerPage::layoutHeader() {
    headerBar_->setGeometry(0, 0, width(), kHeaderHeight);
    headerBar_->raise();
    emptyState_->raise();
    const QString title = headerTitle_.value_or(QString());
    const int labelWidth = std::max(0, width() - 32 - 12);
    titleLabel_->setGeometry(32, 0, labelWidth, kHeaderHeight);
    titleLabel_->setText(titleLabel_->fontMetrics().elidedText(title, Qt::ElideRight, labelWidth));
}

void PickerPage::placeEmptyState() {
    // The whole page below the search row: the button of "No Spaces" needs more than a row.
    emptyState_->setGeometry(0, kTopInset, width(), std::max(kEmptyRowHeight, height() - kTopInset));
    // A hidden view hears of its new size only when shown: its cell follows now.
    emptyState_->cell().view()->setGeometry(emptyState_->rect());
}

// A missing description, or one without the object the kind needs, leaves the list empty, which
// reload shows as the empty state. search_ is not touched and still holds copies of the former
// entries, so the caller must drop it.
void PickerPage::loadEntries() {
    entries_.clear();
    headerTitle_.reset();
    const auto description = std::dynamic_pointer_cast<PickerDescription>(pageDescription());
    const std::optional<CatalogContainer> object = description ? description->object() : std::nullopt;
    switch (kind_) {
    case Kind::scopes:
        headerTitle_ = QStringLiteral("Choose a space");
        for (const std::shared_ptr<Scope>& scope : Scope::all()) {
            entries_.push_back({CatalogContainer{scope}, toQString(scope->name())});
        }
        break;
    case Kind::kits:
        if (const std::shared_ptr<Scope> scope = object ? object->scope() : nullptr) {
            headerTitle_ = toQString(scope->name());
            for (const std::shared_ptr<ScopeKit>& kit :
                 ScopeKit::with(ScopeKit::Permission::editContent, *scope, {SortDescriptor{"name", true}})) {
                entries_.push_back({CatalogContainer{kit}, toQString(kit->name())});
            }
        }
        break;
    case Kind::sections:
        if (const std::shared_ptr<ScopeKit> kit = object ? object->kit() : nullptr) {
            if (const std::shared_ptr<KitVersion> draft = kit->draft()) {
                for (const std::shared_ptr<Section>& section : draft->activeSections()) {
                    entries_.push_back({CatalogContainer{section}, toQString(section->name())});
                }
            }
        }
        break;
    }
}

// The order matters. The old matches go before the first reload, so no row of the former object is
// shown, and the rows are in the model before the base class restores its state. The stored search
// text comes after that; a missing one counts as blank and shows the full list.
void PickerPage::restoreState() {
    loadEntries();
    search_.reset();
    reload();
    layoutHeader();
    CollectionViewPage::restoreState();
    const auto description = pageDescription();
    const std::optional<QVariant> text = description ? description->value(PickerDescription::kSearchKey) : std::nullopt;
    search(text ? text->toString() : QString());
    // search highlights the first row, which suits typing but not a page just opened, so the
    // highlight is taken off again. In Qt this leaves the current index on that row.
    listView()->clearSelection();
}

QString PickerPage::pictureAddress(const Entry& entry) {
    std::optional<std::string> address;
    if (const std::shared_ptr<Scope> scope = entry.place.scope()) {
        address = scope->_avatarURL();
    } else if (const std::shared_ptr<ScopeKit> kit = entry.place.kit()) {
        address = kit->coverURL();
    }
    return address ? toQString(*address) : QString();
}

// Goes up from the current choice to the level of this page. With a kit chosen, the space page
// marks the space the kit belongs to and the kit page the kit itself; with a section chosen, the
// kit page goes through the section's version to its source kit. Pointers are compared, so a match
// needs the same object and not just an equal one.
bool PickerPage::isMarked(const Entry& entry) const {
    if (!selected_) {
        return false;
    }
    switch (kind_) {
    case Kind::scopes: {
        const std::shared_ptr<Scope> scope = entry.place.scope();
        // Without this test a null here would equal a null from the choice, and the row would be
        // marked by mistake.
        if (!scope) {
            return false;
        }
        if (const std::shared_ptr<ScopeKit> kit = selected_->kit()) {
            return kit->scope() == scope;
        }
        return selected_->scope() == scope;
    }
    case Kind::kits: {
        const std::shared_ptr<ScopeKit> kit = entry.place.kit();
        if (!kit) {
            return false;
        }
        if (const std::shared_ptr<Section> section = selected_->section()) {
            const std::shared_ptr<KitVersion> version = section->version();
            return version && version->source() == kit;
        }
        return selected_->kit() == kit;
    }
    case Kind::sections: {
        const std::shared_ptr<Section> section = entry.place.section();
        return section && selected_->section() == section;
    }
    }
    return false;
}

void PickerPage::reload() {
    std::vector<PanelRow> rows;
    const double ratio = devicePixelRatioF();
    // Emptiness is judged by entries_, not by shown(): a page with no entries gets one placeholder
    // row under its message, while a search without matches ends with no rows and no message.
    if (entries_.empty()) {
        rows.push_back({PanelRow::Kind::empty, QString(), QImage(), false, QString()});
        switch (kind_) {
        case Kind::scopes:
            emptyState_->configure(KitMessage{QString(), QStringLiteral("No Spaces"), QString(), std::nullopt,
                                              QStringLiteral("Create Space")});
            break;
        case Kind::kits:
            emptyState_->configure(KitMessage{QString(), QStringLiteral("No Kits"),
                                              QStringLiteral("You don't have permission to add any assets."),
                                              std::nullopt, std::nullopt});
            break;
        case Kind::sections:
            emptyState_->configure(
                KitMessage{QString(), QStringLiteral("No sections"), QString(), std::nullopt, std::nullopt});
            break;
        }
    } else {
        const QString imageName = kind_ == Kind::scopes ? toQString(Scope::defaultAvatar)
                                  : kind_ == Kind::kits ? QStringLiteral("kit")
                                                        : QStringLiteral("group");
        const QImage image = iconImage(imageName, QSize(24, 24), ratio);
        for (const Entry& entry : shown()) {
            rows.push_back({PanelRow::Kind::entry, entry.name, image, isMarked(entry), pictureAddress(entry)});
        }
    }
    emptyState_->setVisible(entries_.empty());
    model_->setRows(std::move(rows));
    model_->loadImages(VQImageStore::shared());
    placeEmptyState();
}

// Matches are taken from entries_ and not from the last result, so deleting a letter widens the
// list again. Case is ignored and the text may sit anywhere in the name: " Ma " becomes "ma",
// which finds "Roadmap".
void PickerPage::search(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        search_.reset();
    } else {
        std::vector<Entry> matches;
        const QString wanted = trimmed.toLower();
        std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(matches),
                     [&](const Entry& entry) { return entry.name.toLower().contains(wanted); });
        search_ = std::move(matches);
    }
    reload();
    const QModelIndex first = model_->index(0);
    // The index is invalid when nothing matches. The placeholder of an empty list is a valid row,
    // though, so entries_ is tested too and the placeholder is not highlighted.
    if (first.isValid() && !entries_.empty()) {
        listView()->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
    }
}

void PickerPage::chooseRow(int row) {
    if (entries_.empty() || row < 0 || row >= static_cast<int>(shown().size()) || delegate_ == nullptr) {
        return;
    }
    // A copy, so the place outlives any reload the delegate's answer sets off.
    const CatalogContainer place = shown()[static_cast<std::size_t>(row)].place;
    if (const std::shared_ptr<Scope> scope = place.scope()) {
        delegate_->pickerPageDidSelectScope(*this, scope);
    } else if (const std::shared_ptr<ScopeKit> kit = place.kit()) {
        delegate_->pickerPageDidSelectKit(*this, kit);
    } else if (const std::shared_ptr<Section> section = place.section()) {
        delegate_->pickerPageDidSelectSection(*this, section);
    }
}

std::vector<QString> PickerPage::shownTitles() const {
    std::vector<QString> titles;
    for (const Entry& entry : shown()) {
        titles.push_back(entry.name);
    }
    return titles;
}

bool PickerPage::isFullListEmpty() const { return entries_.empty(); }

}  // namespace plimo::app
