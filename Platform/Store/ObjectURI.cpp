/*
 * Turns an object ID into a text URI and back, for one given store. The text is the scheme, the
 * store's UUID, the entity's name and a key part: `p` and the row key, or `t`, the store's opening
 * token, a dash and the negated temporary key. Parsing takes these off from the front in the same
 * order and gives nullopt at the first mismatch. It doesn't check that the row exists.
 */
#include "Platform/Store/ObjectURI.hpp"

#include <array>
#include <charconv>
#include <cstdint>

#include "Platform/Store/Model.hpp"
#include "Platform/Store/PersistentStore.hpp"

namespace plimo {
namespace {

constexpr std::string_view kScheme = "plimo-object://";

// A positive number of decimal digits only: no sign, no blanks, nothing after it.
std::optional<std::int64_t> positiveNumber(std::string_view text) {
    // from_chars would take a leading minus; this test refuses it, and also zero and leading
    // zeros, so "007" is no second spelling of 7.
    if (text.empty() || text.front() < '1' || text.front() > '9') {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for 64 bits ends here as an error, trailing characters as an early `end`.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string uriRepresentation(const PersistentStore& store, const ObjectID& id) {
    // Written into one buffer: a reader of a pasteboard of many items asks for one each.
    const std::string& entity = store.model().entity(id.entityIndex()).name();
    const std::string_view token = id.isTemporaryID() ? std::string_view(store.openingToken()) : std::string_view();
    std::array<char, 24> digits{};
    const char* const last =
        std::to_chars(digits.data(), digits.data() + digits.size(), id.isTemporaryID() ? -id.key() : id.key()).ptr;
    const std::string_view number(digits.data(), static_cast<std::size_t>(last - digits.data()));
    std::string uri;
    // The 4 covers two slashes, the kind letter and the dash that only temporary IDs have.
    uri.reserve(kScheme.size() + store.uuid().size() + entity.size() + token.size() + number.size() + 4);
    uri.append(kScheme).append(store.uuid()).append(1, '/').append(entity).append(1, '/');
    if (id.isTemporaryID()) {
        uri.append(1, 't').append(token).append(1, '-');
    } else {
        uri.append(1, 'p');
    }
    uri.append(number);
    return uri;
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
    // The order matters: starts_with makes substr(token.size()) valid, and the inner substr(0, 1)
    // is merely empty when nothing follows the token.
    if (kind != 't' || !key.starts_with(token) || key.substr(token.size()).substr(0, 1) != "-") {
        return std::nullopt;
    }
    if (const auto number = positiveNumber(key.substr(token.size() + 1))) {
        // With token "ab", "tab-7" gives key -7.
        return ObjectID(store.identifier(), entity->index(), -*number);
    }
    return std::nullopt;
}

}  // namespace plimo
