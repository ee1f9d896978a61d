/*
 * Rates how well a name fits a search text and orders kits by that rating. The comparator looks
 * scores up through a cache shared by its copies, then settles equal scores by last use and name.
 * Callers that already hold the scores can go straight to the comparison and bypass the cache.
 */
#include "PlimoApp/Extensions/SearchScore.hpp"

#include <QList>
#include <cstdlib>

namespace plimo::app {

namespace {

// Code points: a surrogate pair counts once.
qsizetype characterCount(const QString& text) {
    qsizetype count = 0;
    for (const QChar unit : text) {
        count += unit.isLowSurrogate() ? 0 : 1;
    }
    return count;
}

// Whether a word of `name` after a space starts with `query`: the rest from each
// space on, trimmed, is tested; a rest shorter than the query ends the search.
bool wordStartsWith(const QString& name, const QString& query) {
    QString rest = name;
    while (true) {
        const qsizetype space = rest.indexOf(QLatin1Char(' '));
        if (space < 0) {
            return false;
        }
        // The rest starts at the space, so trimming removes at least that one character and the
        // loop must end.
        rest = rest.mid(space).trimmed();
        if (rest.startsWith(query)) {
            return true;
        }
        if (rest.size() < query.size()) {
            return false;
        }
    }
}

}  // namespace

double searchScore(const QString& name, const QString& query) {
    const QString lowerName = name.toLower();
    const QString lowerQuery = query.toLower();
    if (lowerName == lowerQuery) {
        return 4;
    }
    // Example for the query "kit": "Kitchen" has d = 4 and scores 3.25, "Blue Kit" has d = 5 and
    // scores 2.2.
    const auto difference = static_cast<double>(characterCount(lowerName) - characterCount(lowerQuery));
    if (lowerName.contains(lowerQuery)) {
        // Containing a different text makes the name longer, so d is at least 1.
        if (lowerName.startsWith(lowerQuery)) {
            return 3 + 1 / difference;
        }
        return (wordStartsWith(lowerName, lowerQuery) ? 2 : 1) + 1 / difference;
    }
    // Without a match the score is at most 1, below that of any name containing the query; equal
    // lengths are handled apart to avoid dividing by zero.
    return difference == 0 ? 0 : 1 / std::abs(difference);
}

KitSearchOrder::KitSearchOrder(const QString& searchText)
    : query_(searchText.trimmed()), scores_(std::make_shared<QHash<QString, double>>()) {}

// The query never changes after construction, so the name alone is a sufficient key. The method is
// const yet fills the shared cache.
double KitSearchOrder::score(const QString& name) const {
    const auto cached = scores_->constFind(name);
    if (cached != scores_->constEnd()) {
        return *cached;
    }
    const double result = searchScore(name, query_);
    scores_->insert(name, result);
    return result;
}

bool KitSearchOrder::before(const KitSortEntry& a, double scoreA, const KitSortEntry& b, double scoreB) const {
    if (query_.isEmpty()) {
        return a.name < b.name;
    }
    if (scoreA != scoreB) {
        return scoreA > scoreB;
    }
    if (a.lastUsed.has_value() != b.lastUsed.has_value()) {
        return a.lastUsed.has_value();
    }
    // Here both kits have a last use or both lack one, so checking `a` is enough before reading
    // either.
    if (a.lastUsed && *a.lastUsed != *b.lastUsed) {
        return *a.lastUsed > *b.lastUsed;
    }
    return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
}

bool KitSearchOrder::operator()(const KitSortEntry& a, const KitSortEntry& b) const {
    // Returns before any score is computed, as the order by name needs none.
    if (query_.isEmpty()) {
        return a.name < b.name;
    }
    return before(a, score(a.name), b, score(b.name));
}

}  // namespace plimo::app

#include "PlimoCore/Models/Accounts/ScopeKit.hpp"

#include "PlimoApp/Extensions/TextConversion.hpp"

namespace plimo::app {

KitSortEntry kitSortEntry(const ScopeKit& kit) { return {toQString(kit.name()), kit.lastUsed()}; }

}  // namespace plimo::app
