// What to fetch from a context: the objects of one entity that satisfy a predicate,
// in an order, a page of them, or only their number, or some of their values.
// Intentionally copyable.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Store/Model.hpp"
#include "Platform/Store/Predicate.hpp"

namespace plimo {

// One sort key: an attribute of the fetched entity. Missing values sort lowest
// (first ascending, last descending); texts sort by their bytes.
struct SortDescriptor {
    std::string key;
    bool ascending = true;
};

// One column of a dictionary result: the value at `keyPath`, under `name`.
struct ExpressionDescription {
    std::string name;
    std::string keyPath;
    AttributeType type = AttributeType::text;
};

// Makes the description of one column of a dictionary result.
inline ExpressionDescription makeExpressionDescription(std::string name, std::string keyPath, AttributeType type) {
    return ExpressionDescription{std::move(name), std::move(keyPath), type};
}

using Dictionary = std::map<std::string, Value>;

struct FetchRequest {
    FetchRequest() = default;
    explicit FetchRequest(std::string entityName, std::optional<Predicate> predicate = std::nullopt)
        : entityName(std::move(entityName)), predicate(std::move(predicate)) {}

    std::string entityName;
    std::optional<Predicate> predicate;           // none: every object
    std::vector<SortDescriptor> sortDescriptors;  // none: the store's order
    std::size_t fetchLimit = 0;                   // 0: no limit
    std::size_t fetchOffset = 0;
    // For ObjectContext::fetchDictionaries(): the columns of each result row.
    std::vector<ExpressionDescription> propertiesToFetch;
};

}  // namespace plimo
