/*
 * Builds the typed reads and the convenience writes on the virtual items(), clearContents() and
 * writeItems(). Reads work on one list obtained from items() and scan it front to back, so item
 * order decides whose content wins. Writes turn their arguments into PasteboardItem objects and
 * pass on the answer of writeItems().
 */
#include "Platform/Pasteboard/Pasteboard.hpp"

#include <algorithm>

namespace plimo {

std::vector<std::string> Pasteboard::types() const {
    std::vector<std::string> types;
    for (const PasteboardItem& item : items()) {
        for (std::string& type : item.types()) {
            if (std::find(types.begin(), types.end(), type) == types.end()) {
                types.push_back(std::move(type));
            }
        }
    }
    return types;
}

std::optional<std::string> Pasteboard::availableType(const std::vector<std::string_view>& preferred) const {
    const std::vector<std::string> offered = types();
    // Offered means declared: a type returned here can still read as none when its promise yields
    // nothing. With preferred {a, b} and offered {b, a} the result is a.
    for (const std::string_view type : preferred) {
        if (std::find(offered.begin(), offered.end(), type) != offered.end()) {
            return std::string(type);
        }
    }
    return std::nullopt;
}

std::optional<std::string> Pasteboard::string(std::string_view type) const {
    // An item that declares the type but yields nothing is passed over, so a later item can
    // answer.
    for (const PasteboardItem& item : items()) {
        if (std::optional<std::string> text = item.string(type)) {
            return text;
        }
    }
    return std::nullopt;
}

std::optional<PasteboardItem::Data> Pasteboard::data(std::string_view type) const {
    for (const PasteboardItem& item : items()) {
        if (std::optional<PasteboardItem::Data> bytes = item.data(type)) {
            return bytes;
        }
    }
    return std::nullopt;
}

std::optional<nlohmann::json> Pasteboard::propertyList(std::string_view type) const {
    for (const PasteboardItem& item : items()) {
        if (std::optional<nlohmann::json> list = item.propertyList(type)) {
            return list;
        }
    }
    return std::nullopt;
}

bool Pasteboard::writeObjects(const std::vector<std::shared_ptr<PasteboardWriter>>& writers) {
    std::vector<PasteboardItem> items;
    items.reserve(writers.size());
    for (const auto& writer : writers) {
        items.push_back(PasteboardItem::promising(writer));
    }
    return writeItems(std::move(items));
}

bool Pasteboard::setString(std::string text) {
    // Clearing comes first and is not undone here when the write is refused.
    clearContents();
    return writeItems({PasteboardItem::withString(std::move(text))});
}

}  // namespace plimo
