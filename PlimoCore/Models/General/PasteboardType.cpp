/*
 * Builds each preference list on its first call and returns a reference to that same static vector
 * from then on; the position in a list is the rank.
 */
#include "PlimoCore/Models/General/PasteboardType.hpp"

namespace plimo {

const std::vector<std::string_view>& PasteboardType::preferred() {
    static const std::vector<std::string_view> types = {plimoItem, dragInsert, svg,      pdf, eps,    png,
                                                        jpg,       gif,        fileName, url, string, tiff};
    return types;
}

const std::vector<std::string_view>& PasteboardType::externalPreferred() {
    // Written out separately, so a kind added to preferred() must be added here too.
    static const std::vector<std::string_view> types = {plimoItem, svg,      pdf, eps,    png, jpg,
                                                        gif,       fileName, url, string, tiff};
    return types;
}

}  // namespace plimo
