#include "Platform/Pasteboard/PasteboardItem.hpp"

#include <utility>

#include "Platform/Pasteboard/PasteboardWriter.hpp"

namespace plimo {
namespace {

template <class... Forms>
struct Overloaded : Forms... {
    using Forms::operator()...;
};

PasteboardItem::Data bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

PasteboardItem PasteboardItem::withString(std::string text) {
    PasteboardItem item;
    item.setString(kPasteboardTypeString, std::move(text));
    return item;
}

PasteboardItem PasteboardItem::promising(std::shared_ptr<PasteboardWriter> writer) {
    PasteboardItem item;
    // One provider serves every type, as the writer answers them all.
    const auto provider = std::make_shared<const Provider>(
        [writer](std::string_view type) -> std::optional<PasteboardValue> { return writer->provide(type); });
    for (const std::string& type : writer->writableTypes()) {
        item.set(type, provider);
    }
    item.writer_ = std::move(writer);
    return item;
}

void PasteboardItem::setData(std::string_view type, Data data) { set(type, PasteboardValue(std::move(data))); }

void PasteboardItem::setString(std::string_view type, std::string text) { set(type, PasteboardValue(std::move(text))); }

void PasteboardItem::setValue(std::string_view type, PasteboardValue value) { set(type, std::move(value)); }

void PasteboardItem::setProvider(std::string_view type, Provider provider) {
    set(type, std::make_shared<const Provider>(std::move(provider)));
}

void PasteboardItem::set(std::string_view type,
                         std::variant<PasteboardValue, std::shared_ptr<const Provider>> content) {
    for (Representation& representation : representations_) {
        if (representation.type == type) {
            representation.content = std::move(content);
            return;
        }
    }
    representations_.push_back({std::string(type), std::move(content)});
}

const PasteboardItem::Representation* PasteboardItem::find(std::string_view type) const {
    for (const Representation& representation : representations_) {
        if (representation.type == type) {
            return &representation;
        }
    }
    return nullptr;
}

std::vector<std::string> PasteboardItem::types() const {
    std::vector<std::string> types;
    types.reserve(representations_.size());
    for (const Representation& representation : representations_) {
        types.push_back(representation.type);
    }
    return types;
}

bool PasteboardItem::hasType(std::string_view type) const { return find(type) != nullptr; }

std::optional<PasteboardValue> PasteboardItem::value(std::string_view type) const {
    const Representation* found = find(type);
    if (found == nullptr) {
        return std::nullopt;
    }
    if (const auto* provider = std::get_if<std::shared_ptr<const Provider>>(&found->content)) {
        return (**provider)(type);
    }
    return std::get<PasteboardValue>(found->content);
}

std::optional<PasteboardItem::Data> PasteboardItem::data(std::string_view type) const {
    std::optional<PasteboardValue> content = value(type);
    if (!content) {
        return std::nullopt;
    }
    return std::visit(
        Overloaded{
            [](Data& bytes) -> std::optional<Data> { return std::move(bytes); },
            [](const std::string& text) -> std::optional<Data> { return bytesOf(text); },
            [](const nlohmann::json& list) -> std::optional<Data> {
                // Replacing bad UTF-8 keeps a foreign string from stopping the dump.
                return bytesOf(list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
            },
            [](const PasteboardFileURL& url) -> std::optional<Data> { return bytesOf(url.absoluteString); },
            [](const PasteboardColor&) -> std::optional<Data> { return std::nullopt; },
        },
        *content);
}

std::optional<std::string> PasteboardItem::string(std::string_view type) const {
    std::optional<PasteboardValue> content = value(type);
    if (!content) {
        return std::nullopt;
    }
    return std::visit(
        Overloaded{
            [](const Data& bytes) -> std::optional<std::string> { return std::string(bytes.begin(), bytes.end()); },
            [](std::string& text) -> std::optional<std::string> { return std::move(text); },
            [](const nlohmann::json& list) -> std::optional<std::string> {
                return list.is_string() ? std::optional(list.get<std::string>()) : std::nullopt;
            },
            [](PasteboardFileURL& url) -> std::optional<std::string> { return std::move(url.absoluteString); },
            [](const PasteboardColor&) -> std::optional<std::string> { return std::nullopt; },
        },
        *content);
}

std::optional<nlohmann::json> PasteboardItem::propertyList(std::string_view type) const {
    std::optional<PasteboardValue> content = value(type);
    if (!content) {
        return std::nullopt;
    }
    const auto parsed = [](const auto& text) -> std::optional<nlohmann::json> {
        nlohmann::json list = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
        if (list.is_discarded()) {
            return std::nullopt;
        }
        return list;
    };
    return std::visit(Overloaded{
                          [&](const Data& bytes) { return parsed(bytes); },
                          [&](const std::string& text) { return parsed(text); },
                          [](nlohmann::json& list) -> std::optional<nlohmann::json> { return std::move(list); },
                          [](const PasteboardFileURL& url) -> std::optional<nlohmann::json> {
                              return nlohmann::json(url.absoluteString);
                          },
                          [](const PasteboardColor&) -> std::optional<nlohmann::json> { return std::nullopt; },
                      },
                      *content);
}

std::optional<PasteboardColor> PasteboardItem::color(std::string_view type) const {
    std::optional<PasteboardValue> content = value(type);
    if (const auto* color = content ? std::get_if<PasteboardColor>(&*content) : nullptr) {
        return *color;
    }
    return std::nullopt;
}

bool operator==(const PasteboardItem& lhs, const PasteboardItem& rhs) {
    if (lhs.writer_ != rhs.writer_ || lhs.representations_.size() != rhs.representations_.size()) {
        return false;
    }
    for (std::size_t index = 0; index < lhs.representations_.size(); ++index) {
        const auto& left = lhs.representations_[index];
        const auto& right = rhs.representations_[index];
        if (left.type != right.type || left.content != right.content) {
            return false;
        }
    }
    return true;
}

}  // namespace plimo
