/*
 * Cuts a request path into pieces and reads numbers from text for the routes.
 */
#include "PlimoCore/LocalAPI/RoutePath.hpp"

#include "PlimoCore/Utilities/NumberParsing.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {

std::vector<std::string> pathParts(std::string_view path) {
    const auto first = path.find_first_not_of("/ ");
    // An empty path, or one of slashes and spaces alone, has no pieces.
    if (first == std::string_view::npos) {
        return {};
    }
    // For "/kit/12/", `first` is 1 and the last kept index 6.
    path = path.substr(first, path.find_last_not_of("/ ") - first + 1);
    std::vector<std::string> parts;
    for (const std::string_view part : split(path, '/')) {
        parts.emplace_back(part);
    }
    return parts;
}

std::optional<double> numberFromText(std::string_view text) { return parseDouble(trimmingWhitespaceAndNewlines(text)); }

}  // namespace plimo
