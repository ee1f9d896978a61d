/*
 * Stateless helpers for the tag actions: splitting typed text, wording a title and checking an
 * item.
 */
#include "PlimoCore/ActionCoordinator/TagEdits.hpp"

#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {

std::vector<std::string> parseTags(std::string_view text) {
    std::vector<std::string> tags;
    std::size_t start = 0;
    // For "a, b," the pieces are "a", " b" and an empty one at position 5, which is dropped; the
    // start then becomes 6, past the size, and the loop ends. Empty text yields no tags.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view piece = trimmingWhitespaceAndNewlines(text.substr(start, end - start));
        if (!piece.empty()) {
            tags.emplace_back(piece);
        }
        start = end + 1;
    }
    return tags;
}

std::string tagCountName(std::string_view verb, std::size_t count) {
    return std::string(verb) + " " + std::to_string(count) + (count == 1 ? " tag" : " tags");
}

// Both failures give the same error here, unlike `editableAsset`, which reports a missing edit
// right separately.
std::shared_ptr<Asset> requireEditableAsset(const Item& item) {
    std::shared_ptr<Asset> asset = item.asset();
    if (!item.canEdit() || !asset) {
        throw std::system_error(make_error_code(InternalError::unknown));
    }
    return asset;
}

}  // namespace plimo
