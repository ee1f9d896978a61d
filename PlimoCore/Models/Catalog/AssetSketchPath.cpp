// Asset::applySketchPathName: a Sketch layer path turned into a name and tags.
#include <algorithm>
#include <string_view>

#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

// The pieces of `path` between "/", empty ones dropped.
std::vector<std::string> piecesOf(std::string_view path) {
    std::vector<std::string> pieces;
    for (const std::string_view piece : split(path, '/')) {
        if (!piece.empty()) {
            pieces.emplace_back(piece);
        }
    }
    return pieces;
}

// Strips every leading and trailing character found in `characters`. The result is a view into
// `text`, so it must not outlive it. Text made only of those characters gives an empty view.
std::string_view trimmed(std::string_view text, std::string_view characters) {
    const std::size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

}  // namespace

// With "Icons/Home" stored, tags {Icons, Home, red} and the new path "/Icons/Nav/Back", the old
// pieces leave {red}, Icons and Nav are appended, and the name becomes "Back".
std::optional<std::string> Asset::applySketchPathName(const std::optional<std::string>& path) {
    const nlohmann::json old = metaValue(AssetMeta::Key::sketchPathName);
    const std::vector<std::string> newPieces = path ? piecesOf(trimmed(*path, " /")) : std::vector<std::string>();
    const std::optional<std::string> last = newPieces.empty() ? std::nullopt : std::optional(newPieces.back());

    std::vector<std::string> tags = keywordArray();
    // Only a path stored earlier lets this call set the name, to "" when no piece is left. On a
    // first path the last piece is merely returned.
    if (old.is_string()) {
        setName(last.value_or(""));
        const std::vector<std::string> oldPieces = piecesOf(old.get<std::string>());
        std::erase_if(tags, [&](const std::string& tag) {
            return std::find(oldPieces.begin(), oldPieces.end(), tag) != oldPieces.end();
        });
    }
    // Writing `i + 1 < size` leaves out the last piece, the name, and keeps an empty list from
    // wrapping the unsigned size.
    for (std::size_t i = 0; i + 1 < newPieces.size(); ++i) {
        if (std::find(tags.begin(), tags.end(), newPieces[i]) == tags.end()) {
            tags.push_back(newPieces[i]);
        }
    }
    setKeywordArray(tags);
    setMetaValue(path ? nlohmann::json(*path) : nlohmann::json(), AssetMeta::Key::sketchPathName);
    return last;
}

}  // namespace plimo
