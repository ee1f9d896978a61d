// How well a name matches a search text, and the order of kits for a search.
// Pure; any thread.
#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

#include "Platform/Store/Value.hpp"

namespace plimo::app {

// The score of `name` for `query`, both compared lower-cased, lengths L counted in
// characters and d = L(name) - L(query): 4 when equal; 3 + 1/d when the name starts
// with the query; 2 + 1/d when a word of the name (after a space) does; 1 + 1/d
// when the name contains it elsewhere; otherwise 1/|d|, and 0 for a name of the
// query's length.
double searchScore(const QString& name, const QString& query);

// A kit as the search order sees it.
struct KitSortEntry {
    QString name;
    std::optional<Date> lastUsed;
};

// The order of kits for a search text (trimmed): by name (case-sensitive) when it
// is empty; otherwise by score, higher first, then the more recently used (a used
// kit before an unused one), then by name ignoring case. A strict weak order.
// Scores are kept per name, shared by the copies of one order (std::sort copies
// its comparator), so that each name is scored once per sort: one order and its
// copies belong to one thread at a time.
class KitSearchOrder {
public:
    explicit KitSearchOrder(const QString& searchText);

    bool byNameOnly() const { return query_.isEmpty(); }
    // The comparison with both scores already known (for sorting many kits).
    bool before(const KitSortEntry& a, double scoreA, const KitSortEntry& b, double scoreB) const;
    bool operator()(const KitSortEntry& a, const KitSortEntry& b) const;
    double score(const QString& name) const;

private:
    QString query_;
    std::shared_ptr<QHash<QString, double>> scores_;
};

}  // namespace plimo::app

namespace plimo {
class ScopeKit;
}

namespace plimo::app {

// A stored kit's name and last use, read on its context's queue.
KitSortEntry kitSortEntry(const ScopeKit& kit);

}  // namespace plimo::app
