#include "Platform/Pasteboard/Pasteboard.hpp"

namespace plimo {

std::optional<std::string> Pasteboard::string(std::string_view type) const {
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

bool Pasteboard::setString(std::string text) {
    clearContents();
    return writeItems({PasteboardItem::withString(std::move(text))});
}

}  // namespace plimo
