#include "Platform/Store/ObjectURI.hpp"

#include <charconv>
#include <cstdint>

#include "Platform/Store/Model.hpp"
#include "Platform/Store/PersistentStore.hpp"

namespace plimo {
namespace {

constexpr std::string_view kScheme = "plimo-object://";

// A positive number of decimal digits only: no sign, no blanks, nothing after it.
std::optional<std::int64_t> positiveNumber(std::string_view text) {
    if (text.empty() || text.front() < '1' || text.front() > '9') {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string uriRepresentation(const PersistentStore& store, const ObjectID& id) {
    std::string uri = std::string(kScheme) + store.uuid() + "/" + store.model().entity(id.entityIndex()).name() + "/";
    if (id.isTemporaryID()) {
        return uri + "t" + store.openingToken() + "-" + std::to_string(-id.key());
    }
    return uri + "p" + std::to_string(id.key());
}

std::optional<ObjectID> managedObjectID(const PersistentStore& store, std::string_view uri) {
    if (!uri.starts_with(kScheme)) {
        return std::nullopt;
    }
    uri.remove_prefix(kScheme.size());
    const std::size_t storeEnd = uri.find('/');
    if (storeEnd == std::string_view::npos || uri.substr(0, storeEnd) != store.uuid()) {
        return std::nullopt;
    }
    uri.remove_prefix(storeEnd + 1);
    const std::size_t entityEnd = uri.find('/');
    if (entityEnd == std::string_view::npos) {
        return std::nullopt;
    }
    const EntityDescription* entity = store.model().findEntity(uri.substr(0, entityEnd));
    std::string_view key = uri.substr(entityEnd + 1);
    if (entity == nullptr || key.empty()) {
        return std::nullopt;
    }
    const char kind = key.front();
    key.remove_prefix(1);
    if (kind == 'p') {
        if (const auto number = positiveNumber(key)) {
            return ObjectID(store.identifier(), entity->index(), *number);
        }
        return std::nullopt;
    }
    const std::string_view token = store.openingToken();
    if (kind != 't' || !key.starts_with(token) || key.substr(token.size()).substr(0, 1) != "-") {
        return std::nullopt;
    }
    if (const auto number = positiveNumber(key.substr(token.size() + 1))) {
        return ObjectID(store.identifier(), entity->index(), -*number);
    }
    return std::nullopt;
}

}  // namespace plimo
