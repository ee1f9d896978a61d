// Fetches of items and the predicate of the in-kit search.
#include "PlimoCore/Models/Catalog/Item.hpp"

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Models/General/UpdateRules.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

constexpr StringOptions kIgnoringCase{true, false};

// A word of the search: in the asset's name, its tags or any of its colour names.
Predicate searchWordPredicate(const std::string& word) {
    return contains("asset.name", word, kIgnoringCase) || contains("asset.keywords", word, kIgnoringCase) ||
           any("asset.colors", contains("name", word, kIgnoringCase));
}

// A "-word" of the search: neither in the asset's name nor in its tags.
Predicate excludedWordPredicate(const std::string& word) {
    return !contains("asset.name", word, kIgnoringCase) && !contains("asset.keywords", word, kIgnoringCase);
}

}  // namespace

std::vector<std::shared_ptr<Item>> Item::query(const std::optional<Predicate>& predicate,
                                               const std::vector<SortDescriptor>& sort, int limit, ObjectContext* moc) {
    return _query<Item>(predicate, sort, limit, moc);
}

std::shared_ptr<Item> Item::fetch(const std::string& id, std::int64_t version, ObjectContext* moc) {
    return fetch(versionedID(id, version), moc);
}

std::shared_ptr<Item> Item::fetch(const Predicate& where, ObjectContext* moc) { return findFirst<Item>(where, moc); }

std::shared_ptr<Item> Item::fetch(const ObjectID& objectID, ObjectContext* in) {
    return fetchExisting<Item>(objectID, in);
}

// Looks at the first match alone: none comes back when no item has this id, and also when that
// first item has no version, even if another match has one.
std::optional<std::string> Item::kitIDFor(const std::string& itemID) {
    const auto found = query(equal("id", itemID));
    if (found.empty()) {
        return std::nullopt;
    }
    const auto owner = found.front()->version();
    return owner ? std::optional<std::string>(owner->kitID()) : std::nullopt;
}

// Item::renumberNeighbours() walks lists sorted by this and stops early, so the sort must keep
// display orders ascending.
const std::vector<SortDescriptor>& Item::defaultSortDescriptors() { return defaultDisplaySort(); }

// Blank text gives none, which a caller can tell apart from a search without matches. Otherwise
// the text is matched against active items of this one version, found by its object id.
std::optional<Predicate> Item::searchPredicate(const KitVersion& version, std::string_view text) {
    const std::string_view trimmed = trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    const Predicate scope = equal("version", version.objectID()) && equal("status", "active");
    return scope && textMatchPredicate(trimmed);
}

// Commas separate alternatives, and the words within one must all hold. "red shoe, -blue type:png"
// becomes: type is PNG, and either both "red" and "shoe" match or "blue" does not.
Predicate Item::textMatchPredicate(std::string_view text) {
    std::vector<Predicate> filters;
    std::vector<Predicate> groups;
    for (const std::string_view group : split(text, ',')) {
        const std::string_view trimmedGroup = trimmingWhitespaceAndNewlines(group);
        // A doubled or trailing comma adds no alternative.
        if (trimmedGroup.empty()) {
            continue;
        }
        std::vector<Predicate> words;
        for (const std::string_view piece : split(trimmedGroup, ' ')) {
            const std::string word(trimmingWhitespaceAndNewlines(piece));
            // Filters are tried before the minus sign is looked at. In "-type:png" the key is
            // "-type", which is no filter, so the word excludes the text "type:png" instead.
            if (auto filter = filterPredicate(word)) {
                // A filter holds for the whole search, not for its group alone.
                filters.push_back(std::move(*filter));
            } else if (!word.empty()) {
                words.push_back(word.front() == '-' ? excludedWordPredicate(word.substr(1))
                                                    : searchWordPredicate(word));
            }
        }
        groups.push_back(andAll(std::move(words)));
    }
    Predicate alternatives = orAll(std::move(groups));
    if (filters.empty()) {
        return alternatives;
    }
    // The alternatives become one more condition beside the filters, so an item has to pass the
    // filters whichever group it matches.
    filters.push_back(std::move(alternatives));
    return andAll(std::move(filters));
}

// None means "not a filter", and the caller then searches for the word as plain text. This holds
// for an unknown key, for "a:b:c" with its three parts, and for an orientation value not listed
// below, such as "orientation:round".
std::optional<Predicate> Item::filterPredicate(std::string_view word) {
    const std::vector<std::string_view> parts = split(word, ':');
    if (parts.size() != 2) {
        return std::nullopt;
    }
    const std::string key = lowercased(parts[0]);
    if (key == "type" || key == "kind") {
        // The value is compared in upper case, so "type:png" and "Type:PNG" both look for "PNG".
        return equal("asset.type", uppercased(parts[1]));
    }
    if (key == "orientation") {
        const std::string value = lowercased(parts[1]);
        if (value == "vertical" || value == "portrait") {
            // Compares two attributes of the same asset, so the orientation follows from its size
            // and needs no stored value.
            return compareKeyPaths("asset.width", ComparisonOperator::less, "asset.height");
        }
        if (value == "horizontal" || value == "landscape") {
            return compareKeyPaths("asset.width", ComparisonOperator::greater, "asset.height");
        }
        if (value == "square") {
            return compareKeyPaths("asset.width", ComparisonOperator::equal, "asset.height");
        }
    }
    return std::nullopt;
}

}  // namespace plimo
