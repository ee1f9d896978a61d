// The rows of a space's kits list: the kits in two sections, "My Favorites" (the
// kits the user starred) before "Other", each by lower-cased name; a header row
// opens each section only while both have kits. With no kit at all the model holds
// one row, the empty state.
//
// The kits are read by kitsListPredicate(): the space's active kits with active
// access, narrowed by a search text that reaches the store only as a bound value.
// GUI thread only.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <memory>
#include <vector>

#include "Platform/Store/Predicate.hpp"

namespace plimo {
class Scope;
class ScopeKit;
}  // namespace plimo

namespace plimo::app {

class KitsListModel : public QAbstractListModel {
    Q_OBJECT

public:
    static inline const QString kFavoritesSection = QStringLiteral("My Favorites");
    static inline const QString kOtherSection = QStringLiteral("Other");

    enum class RowKind { header, kit, empty };

    explicit KitsListModel(QObject* parent = nullptr);

    // The section a kit belongs to: "My Favorites" for a starred kit, else "Other".
    static QString section(const ScopeKit& kit);
    // The store condition of the list: the space's kits whose status and access are
    // both active and, for a search text that is not blank once trimmed, whose name
    // contains it, ignoring case and accents.
    static Predicate kitsListPredicate(const Scope& scope, const QString& search);

    // Fetches the kits of `scope` matching `search` and shows them; no space, or
    // one that is no longer in a context, shows the empty state.
    void reload(const std::shared_ptr<Scope>& scope, const QString& search);
    // Shows `kits` in sections, whatever order they come in.
    void setKits(std::vector<std::shared_ptr<ScopeKit>> kits);

    RowKind rowKind(int row) const;
    // The kit of a kit row; none for headers, the empty state and kits gone since.
    std::shared_ptr<ScopeKit> kit(int row) const;
    // The row of `kit`, or -1.
    int row(const ScopeKit& kit) const;
    // How many sections have kits (0, 1 or 2).
    int sectionCount() const { return sectionCount_; }
    bool isEmptyState() const { return rows_.empty() || rows_.front().kind == RowKind::empty; }

    int rowCount(const QModelIndex& parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Display: a header's section name or a kit's name.
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Row {
        RowKind kind;
        QString title;  // headers
        std::weak_ptr<ScopeKit> kit;
    };

    std::vector<Row> rows_;
    int sectionCount_ = 0;
};

}  // namespace plimo::app
