/*
 * Builds the rows of a pop-up kit list, filters and ranks them as text is typed, and acts on the
 * row chosen. A change of text goes through applyFilter(), which queries the store, orders the
 * result with kitSwitcherOrder(), splits it into groups_ and calls rebuildRows() to make list
 * sections of them. Section 0 is the fixed first row, so section n stands for groups_[n - 1], and
 * the height, title and selection code count on this. Covers arrive later, are kept by kit id and
 * cause a repaint. The groups hold kits weakly, so a kit may be gone when its row is used.
 */
#include "PlimoApp/UI/Dashboard/KitSwitcher.hpp"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <numeric>

#include "Platform/Store/Predicate.hpp"
#include "Platform/Store/TextFolding.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ImageTint.hpp"
#include "PlimoApp/PUIKit/InputField.hpp"
#include "PlimoApp/PUIKit/MenuItemCell.hpp"
#include "PlimoApp/PUIKit/PaintRatio.hpp"
#include "PlimoApp/PUIKit/SectionListView.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQImageStore.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"

namespace plimo::app {

const QString KitSwitcher::kFavoritesTitle = QStringLiteral("My Favorites");
const QString KitSwitcher::kOthersTitle = QStringLiteral("Other");

namespace {

const QString kEmptyRowValue = QStringLiteral("empty");
constexpr int kKitImageSize = 36;

// Names and typed text both pass through here before scoring, so that they are compared in the
// same form.
QString foldedForSwitcher(const QString& text) { return toQString(foldText(toStdString(text), true, true)); }

}  // namespace

std::vector<std::size_t> kitSwitcherOrder(const std::vector<KitSortEntry>& kits, const QString& text) {
    std::vector<std::size_t> order(kits.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const QString query = foldedForSwitcher(text.trimmed());
    if (query.isEmpty()) {
        // Equal names keep the order they came in: names b, a, a give the positions 1, 2, 0.
        std::stable_sort(order.begin(), order.end(),
                         [&kits](std::size_t a, std::size_t b) { return kits[a].name < kits[b].name; });
        return order;
    }
    // Each name is folded and scored once here rather than at every comparison of the sort.
    std::vector<double> scores(kits.size());
    for (std::size_t i = 0; i < kits.size(); ++i) {
        scores[i] = searchScore(foldedForSwitcher(kits[i].name), query);
    }
    // Each key counts only when those before it tie. With scores 2, 2 and 3, where only the second
    // kit has been used, the order is 2, 1, 0: the third kit wins on score and the second beats
    // the first on use. The final comparison of positions leaves no two entries equal, so the
    // result is fixed although std::sort is not stable.
    std::sort(order.begin(), order.end(), [&kits, &scores](std::size_t a, std::size_t b) {
        if (scores[a] != scores[b]) {
            return scores[a] > scores[b];
        }
        const std::optional<Date>& usedA = kits[a].lastUsed;
        const std::optional<Date>& usedB = kits[b].lastUsed;
        if (usedA.has_value() != usedB.has_value()) {
            return usedA.has_value();
        }
        if (usedA && *usedA != *usedB) {
            return *usedA > *usedB;
        }
        const int byName = kits[a].name.compare(kits[b].name, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a < b;
    });
    return order;
}

// The switcher's rows: menu rows with 36-point images (kit covers when loaded),
// group headers in small bold grey on the light fill, and the empty-state row.
class KitSwitcherCell : public MenuItemCell {
public:
    explicit KitSwitcherCell(QObject* parent) : MenuItemCell(parent) {
        setImageSize(kKitImageSize);
        setHighlightedBackgroundColor(style::lightFillColor());
        setSelectedBackgroundColor(style::lightFillColor());
        setSeparatorStyle(SeparatorStyle{SeparatorStyle::Kind::full});
        // The last kit row has no line under it.
        separatorStyleFor = [](const QModelIndex& index) {
            // Being last in its section is not enough, since the favourites' last row may be
            // followed by the other group. The row must also be the last of the whole model.
            const bool last = index.data(SectionListModel::lastInSectionRole).toBool() &&
                              index.row() + 1 == index.model()->rowCount();
            return last ? SeparatorStyle{SeparatorStyle::Kind::none} : SeparatorStyle{SeparatorStyle::Kind::full};
        };
    }

    QHash<QString, QImage> covers;  // by kit id

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.data(SectionListModel::gapRole).toBool()) {
            paintHeader(*painter, option.rect, index.data(Qt::DisplayRole).toString());
            return;
        }
        // The value tells the kinds of row apart, as rebuildRows() sets it: an empty string for
        // the "All kits" row, kEmptyRowValue for the empty-state row, and otherwise the kit's id,
        // which is also the key into covers.
        const QString value = index.data(SectionListModel::valueRole).toString();
        if (value == kEmptyRowValue) {
            CellText look = titleText();
            look.color = style::mediumTextColor();
            look.alignment = Qt::AlignCenter;
            drawCellText(*painter, option.rect, index.data(Qt::DisplayRole).toString(), look);
            return;
        }
        const CellLayout parts = layout(option.rect, true, imageSize(), rightInset(), 0);
        paintFrame(*painter, option, index, parts.title.left());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(parts.image), 2, 2);
        // The rounded ground is filled before the cover is looked up, so it also lies behind the
        // icon of a row without a cover.
        painter->fillPath(clip, style::fillColor());
        const QImage cover = covers.value(value);
        if (!cover.isNull()) {
            painter->setClipPath(clip);
            drawCellImage(*painter, parts.image, cover);
        } else {
            const double ratio = paintRatio(*painter);
            const bool allKits = value.isEmpty();
            const QImage icon =
                iconImage(allKits ? QStringLiteral("all_kits_menu") : QStringLiteral("kit"), QSize(20, 20), ratio);
            // Taking 8 from each side of the 36-point image leaves 20, the size the icon was made
            // for.
            drawCellImage(*painter, parts.image.adjusted(8, 8, -8, -8),
                          tinted(icon, allKits ? style::iconColor() : style::lightIconColor()));
        }
        // Ends the clip set for a cover. Without this the title, which lies outside the image,
        // would be clipped away.
        painter->restore();
        drawCellText(*painter, parts.title, index.data(Qt::DisplayRole).toString(), titleText());
    }

private:
    static void paintHeader(QPainter& painter, const QRect& rect, const QString& title) {
        painter.fillRect(rect, style::lightFillColor());
        painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), style::lineColor());
        CellText look;
        look.font.setPixelSize(11);
        look.font.setBold(true);
        look.color = style::mediumTextColor();
        drawCellText(painter, rect.adjusted(12, 0, -12, 0), title, look);
    }
};

KitSwitcher::KitSwitcher(ImageLoading* images, QWidget* parent)
    : ContainerMenu(parent),
      images_(images != nullptr ? images : &VQImageStore::shared()),
      cell_(new KitSwitcherCell(this)) {
    setObjectName(QStringLiteral("kitSwitcher"));
    setItemDelegate(cell_);
    // The height is worked out from groups_ at the time of the call, so groups_ must already hold
    // the new listing when the model gets its sections. With no groups, section 1 is the tall
    // empty-state row.
    model()->itemHeight = [this](const IndexPath& path) {
        if (path.section == 0) {
            return kAllKitsRowHeight;
        }
        return groups_.empty() ? kEmptyRowHeight : kKitRowHeight;
    };
    // Section 1 takes title 0. The "All kits" section and the empty-state section have no title
    // and fall outside the range.
    model()->headerTitle = [this](int section) {
        return section >= 1 && section <= groupTitles_.size() ? groupTitles_[section - 1] : QString();
    };
}

KitSwitcher::~KitSwitcher() = default;

KitSwitcher* KitSwitcher::present(const std::shared_ptr<Scope>& scope, QWidget* source, QWidget* in,
                                  MenuController::Options options, CreateKitHandler createKit) {
    auto* switcher = new KitSwitcher;
    // The handler has to be set before the content is loaded, because reloadContent() decides from
    // it whether there is a create button.
    switcher->setCreateKitHandler(std::move(createKit));
    switcher->reloadContent(scope);
    auto* menu = new MenuController(switcher);
    menu->present(source, in, options);
    return switcher;
}

void KitSwitcher::reloadContent(const std::shared_ptr<Scope>& scope) {
    scope_ = scope;
    setHasCreateButton(scope && createKit_ && scope->can(Scope::Permission::createKit));
    updateCreateButton();
    createButton()->setTitle(QStringLiteral("Create Kit"));
    applyFilter(QString());
    // Counted right after the unfiltered listing, so the total is that of all the kits listed for
    // the scope and not of a search result.
    std::size_t kits = 0;
    for (const auto& group : groups_) {
        kits += group.size();
    }
    setSearchEnabled(kits > 1);
    reload();
}

// Replaces the whole listing. The old groups are cleared first, so when the scope is gone or has
// no context the list falls back to the "All kits" row and the "No kits yet" row.
void KitSwitcher::applyFilter(const QString& trimmed) {
    groups_.clear();
    groupTitles_.clear();
    isFiltered_ = false;
    const std::shared_ptr<Scope> scope = scope_.lock();
    if (!scope || scope->managedObjectContext() == nullptr) {
        rebuildRows();
        return;
    }
    Predicate predicate = equal("scope", scope->objectID()) && equal("status", Value(std::string("active"))) &&
                          equal("accessStatus", Value(std::string("active")));
    if (!trimmed.isEmpty()) {
        isFiltered_ = true;
        // The typed text reaches the store only as a value of the predicate.
        predicate = predicate && contains("name", toStdString(trimmed), StringOptions{true, true});
    }
    const std::vector<std::shared_ptr<ScopeKit>> kits =
        PMObject::_query<ScopeKit>(predicate, {SortDescriptor{"name", true}}, 0, scope->managedObjectContext());
    // Entries run parallel to kits, so a position returned by kitSwitcherOrder() is valid in both.
    std::vector<KitSortEntry> entries;
    entries.reserve(kits.size());
    for (const std::shared_ptr<ScopeKit>& kit : kits) {
        entries.push_back(kitSortEntry(*kit));
    }
    std::vector<std::weak_ptr<ScopeKit>> favorites;
    std::vector<std::weak_ptr<ScopeKit>> others;
    // One pass over the ranked positions fills both groups, and each keeps the ranking. If the
    // order is 2, 0, 1 and only kit 0 is a favourite, the favourites are 0 and the others 2, 1.
    for (const std::size_t position : kitSwitcherOrder(entries, trimmed)) {
        (kits[position]->accessIsFavorite() ? favorites : others).push_back(kits[position]);
    }
    // Only a group with kits is added, together with its title, so groups_ and groupTitles_ stay
    // the same length and their indexes match.
    if (!favorites.empty()) {
        groups_.push_back(std::move(favorites));
        groupTitles_ << kFavoritesTitle;
    }
    if (!others.empty()) {
        groups_.push_back(std::move(others));
        groupTitles_ << kOthersTitle;
    }
    rebuildRows();
}

void KitSwitcher::rebuildRows() {
    ++generation_;
    std::vector<ListSection> sections;
    sections.push_back(ListSection{{ListItem{QStringLiteral("All kits"), {}, {}, QVariant(QString())}}, 0});
    const bool bothGroups = groups_.size() == 2;
    std::vector<std::shared_ptr<ScopeKit>> covers;
    for (std::size_t group = 0; group < groups_.size(); ++group) {
        ListSection section;
        section.headerHeight = bothGroups ? kGroupHeaderHeight : 0;
        for (const std::weak_ptr<ScopeKit>& weak : groups_[group]) {
            // A kit that is gone still gets a row, with an empty name and id. Skipping it would
            // shift the rows after it away from their positions in groups_, which selectItem()
            // uses.
            const std::shared_ptr<ScopeKit> kit = weak.lock();
            ListItem item{
                kit ? toQString(kit->name()) : QString(), {}, {}, QVariant(kit ? toQString(kit->kitID()) : QString())};
            if (kit && kit->coverURL()) {
                covers.push_back(kit);
            }
            section.items.push_back(std::move(item));
        }
        sections.push_back(std::move(section));
    }
    if (groups_.empty()) {
        ListItem empty{
            isFiltered_ ? QStringLiteral("No results for \"%1\"").arg(typed_) : QStringLiteral("No kits yet"),
            {},
            {},
            QVariant(kEmptyRowValue)};
        sections.push_back(ListSection{{empty}, 0});
    }
    model()->setSections(std::move(sections));
    // Covers are requested only once the new rows are in the model, so a result that came at once
    // would repaint the new listing.
    for (const std::shared_ptr<ScopeKit>& kit : covers) {
        loadCover(kit);
    }
}

// The kit must have a cover URL, as it is read here without a test; rebuildRows() passes on only
// kits that have one. A cover already loaded is kept across filtering and not requested again.
void KitSwitcher::loadCover(const std::shared_ptr<ScopeKit>& kit) {
    const QString kitID = toQString(kit->kitID());
    if (cell_->covers.contains(kitID)) {
        return;
    }
    // The callback may outlive the menu, so it holds the switcher through a QPointer and the id by
    // value. As covers are stored by id, a late result still reaches the right kit after the rows
    // have been reordered.
    images_->loadImage(toQString(*kit->coverURL()), {},
                       [self = QPointer<KitSwitcher>(this), kitID](const ImageResult& result) {
                           if (!self || !result.ok()) {
                               return;  // the menu closed, or the row keeps its kit icon
                           }
                           self->cell_->covers.insert(kitID, result.image);
                           self->listView()->viewport()->update();
                       });
}

// Starts on the first listed kit, which is a favourite if there is one, or on "All kits" when no
// kit is listed.
std::optional<IndexPath> KitSwitcher::initialIndexPath() const {
    return groups_.empty() ? IndexPath{0, 0} : IndexPath{1, 0};
}

// typed_ must be set before applyFilter(), which builds the empty-state row from it. For " ab "
// the button and the query use "ab", while the empty-state row quotes the text with its blanks.
void KitSwitcher::filterChanged(const QString& text) {
    // The first key that starts a search arrives here before it is in the field.
    typed_ = text;
    const QString trimmed = text.trimmed();
    createButton()->setTitle(trimmed.isEmpty() ? QStringLiteral("Create Kit")
                                               : QStringLiteral("Create Kit \"%1\"").arg(trimmed));
    applyFilter(trimmed);
    reload();
}

void KitSwitcher::cancelMenu() {
    if (!isFiltered_) {
        closeMenu();
        return;
    }
    // Clearing the field is followed by an explicit unfiltered listing, which also turns
    // isFiltered_ off, so the next cancel closes the menu.
    searchBar()->inputField()->textField()->clear();
    createButton()->setTitle(QStringLiteral("Create Kit"));
    applyFilter(QString());
    focusList();
    reload();
}

void KitSwitcher::didMoveToMenu() {
    ContainerMenu::didMoveToMenu();
    listView()->selectIndexPath(IndexPath{0, 0});
    listView()->setIgnoreNextHighlight(true);
}

// Path {2, 0} means the first kit of the second group, groups_[1][0]. Without a current dashboard
// nothing happens and the menu stays open.
void KitSwitcher::selectItem(const IndexPath& path) {
    DashboardController* dashboard = DashboardController::current();
    if (dashboard == nullptr) {
        return;
    }
    if (path.section == 0) {
        if (const std::shared_ptr<Scope> scope = dashboard->scope()) {
            dashboard->navigate(NavPoint::home(scope));
        }
        closeMenu();
        return;
    }
    const auto group = static_cast<std::size_t>(path.section - 1);
    if (group >= groups_.size() || path.item < 0 || static_cast<std::size_t>(path.item) >= groups_[group].size()) {
        return;  // the empty-state row: the menu stays open
    }
    // If the kit has gone since it was listed, there is nowhere to go and the menu stays open.
    if (const std::shared_ptr<ScopeKit> kit = groups_[group][static_cast<std::size_t>(path.item)].lock()) {
        dashboard->navigate(NavPoint::kit(kit));
        closeMenu();
    }
}

void KitSwitcher::createButtonSelected() {
    // The raw text, blanks and all: the creation form trims it itself.
    const QString text = isSearching() ? searchBar()->inputField()->text() : QString();
    // The menu and this switcher are gone when it has closed: the handler goes along.
    closeMenu([text, createKit = createKit_] {
        if (createKit) {
            createKit(text);
        }
    });
}

// Leaves it to the menu to run the completion when dismissed. A switcher that is not in a menu
// runs it at once, so the create handler is still called.
void KitSwitcher::closeMenu(std::function<void()> completion) {
    if (MenuController* menu = parentMenuController()) {
        menu->dismiss(true, std::move(completion));
    } else if (completion) {
        completion();
    }
}

}  // namespace plimo::app
