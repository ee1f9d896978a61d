/*
 * Turns a space's kits into the flat rows a list view shows. reload() queries the store and passes
 * the result to setKits(), which sorts it, inserts headers and swaps in the new rows within a
 * model reset. The lookups all read those rows, which hold kits weakly, so a row can outlive its
 * kit.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitsListModel.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"

namespace plimo::app {

KitsListModel::KitsListModel(QObject* parent) : QAbstractListModel(parent) {}

QString KitsListModel::section(const ScopeKit& kit) {
    return kit.accessIsFavorite() ? kFavoritesSection : kOtherSection;
}

Predicate KitsListModel::kitsListPredicate(const Scope& scope, const QString& search) {
    const Predicate base = equal("scope", scope.objectID()) && equal("status", Value(std::string("active"))) &&
                           equal("accessStatus", Value(std::string("active")));
    const QString trimmed = search.trimmed();
    if (trimmed.isEmpty()) {
        return base;
    }
    return base.and_(
        contains("name", toStdString(trimmed), StringOptions{.caseInsensitive = true, .diacriticInsensitive = true}));
}

void KitsListModel::reload(const std::shared_ptr<Scope>& scope, const QString& search) {
    std::vector<std::shared_ptr<ScopeKit>> kits;
    if (scope && scope->managedObjectContext() != nullptr) {
        kits = PMObject::_query<ScopeKit>(kitsListPredicate(*scope, search), {}, 0, scope->managedObjectContext());
    }
    setKits(std::move(kits));
}

void KitsListModel::setKits(std::vector<std::shared_ptr<ScopeKit>> kits) {
    struct Keyed {
        bool favorite;
        QString lowered;
        QString name;
        std::shared_ptr<ScopeKit> kit;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(kits.size());
    for (std::shared_ptr<ScopeKit>& kit : kits) {
        const QString name = toQString(kit->name());
        // The braces evaluate left to right, so the favourite flag is read before the move empties
        // `kit`.
        keyed.push_back({kit->accessIsFavorite(), name.toLower(), name, std::move(kit)});
    }
    // Favourites first, then the lower-cased names compared as plain text; the
    // names as given break ties, so the order never depends on the fetch's.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        // The favourite flags are swapped between the sides because false sorts before true: a
        // starred `a` against an unstarred `b` compares false with true, so `a` comes first.
        return std::tie(b.favorite, a.lowered, a.name) < std::tie(a.favorite, b.lowered, b.name);
    });

    std::vector<Row> rows;
    const auto favorites = std::count_if(keyed.begin(), keyed.end(), [](const Keyed& k) { return k.favorite; });
    // With 2 favourites among 5 kits both sections exist; with 0 or 5 only one does, and no header
    // is added.
    const bool both = favorites > 0 && favorites < static_cast<std::ptrdiff_t>(keyed.size());
    bool otherOpened = false;
    if (both) {
        rows.push_back({RowKind::header, kFavoritesSection, {}});
    }
    for (const Keyed& k : keyed) {
        // The sort put favourites first, so the first unstarred kit marks where "Other" begins.
        if (both && !k.favorite && !otherOpened) {
            rows.push_back({RowKind::header, kOtherSection, {}});
            otherOpened = true;
        }
        rows.push_back({RowKind::kit, k.name, k.kit});
    }
    if (rows.empty()) {
        rows.push_back({RowKind::empty, QString(), {}});
    }
    beginResetModel();
    // Views may read the model as soon as the reset ends, so rows and section count must both
    // change inside it.
    rows_ = std::move(rows);
    sectionCount_ = keyed.empty() ? 0 : (both ? 2 : 1);
    endResetModel();
}

KitsListModel::RowKind KitsListModel::rowKind(int row) const {
    // A row out of range, such as the -1 of an invalid index, counts as empty, which lets kit()
    // subscript the rows after this check alone.
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(row)].kind
                                                            : RowKind::empty;
}

std::shared_ptr<ScopeKit> KitsListModel::kit(int row) const {
    return rowKind(row) == RowKind::kit ? rows_[static_cast<std::size_t>(row)].kit.lock() : nullptr;
}

int KitsListModel::row(const ScopeKit& kit) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Kits are matched by object address, so another object for the same stored kit is not
        // found.
        if (rows_[i].kind == RowKind::kit && rows_[i].kit.lock().get() == &kit) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int KitsListModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

Qt::ItemFlags KitsListModel::flags(const QModelIndex& index) const {
    return rowKind(index.row()) == RowKind::kit ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

QVariant KitsListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= static_cast<int>(rows_.size())) {
        return {};
    }
    return rows_[static_cast<std::size_t>(index.row())].title;
}

}  // namespace plimo::app
