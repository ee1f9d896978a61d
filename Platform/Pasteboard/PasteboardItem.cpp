#include "Platform/Pasteboard/PasteboardItem.hpp"

namespace plimo {

PasteboardItem PasteboardItem::withString(std::string text) {
    PasteboardItem item;
    item.setString(kPasteboardTypeString, std::move(text));
    return item;
}

void PasteboardItem::setData(std::string_view type, Data data) {
    representations_.insert_or_assign(std::string(type), std::move(data));
}

void PasteboardItem::setString(std::string_view type, std::string text) {
    setData(type, Data(text.begin(), text.end()));
}

std::vector<std::string> PasteboardItem::types() const {
    std::vector<std::string> types;
    for (const auto& representation : representations_) {
        types.push_back(representation.first);
    }
    return types;
}

bool PasteboardItem::hasType(std::string_view type) const { return representations_.contains(type); }

std::optional<PasteboardItem::Data> PasteboardItem::data(std::string_view type) const {
    const auto found = representations_.find(type);
    if (found == representations_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> PasteboardItem::string(std::string_view type) const {
    const auto found = representations_.find(type);
    if (found == representations_.end()) {
        return std::nullopt;
    }
    return std::string(found->second.begin(), found->second.end());
}

}  // namespace plimo
