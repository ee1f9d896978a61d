/*
 * Stores content per type in a list that copies of an item share, and converts it when read. A
 * read goes through value(), which takes an explicitly set representation first and asks the
 * writer only when there is none. The typed readers then turn the resulting variant into the form
 * wanted, or none. The setters end in set(), which detaches a shared list before changing it. No
 * made value is kept, so each read of a promised type calls its provider or writer again.
 */
#include "Platform/Pasteboard/PasteboardItem.hpp"

#include <algorithm>
#include <utility>

#include "Platform/Pasteboard/PasteboardWriter.hpp"

namespace plimo {
namespace {

// Merges one lambda per variant alternative into a single visitor. Each alternative needs its
// exact overload: nlohmann::json converts implicitly from strings and byte vectors, so a dropped
// one could still compile and go through the JSON lambda.
template <class... Forms>
struct Overloaded : Forms... {
    using Forms::operator()...;
};
// Spelled out for clang, which does not yet deduce an aggregate's template arguments.
template <class... Forms>
Overloaded(Forms...) -> Overloaded<Forms...>;

PasteboardItem::Data bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

PasteboardItem PasteboardItem::withString(std::string text) {
    PasteboardItem item;
    item.setString(kPasteboardTypeString, std::move(text));
    return item;
}

PasteboardItem PasteboardItem::promising(std::shared_ptr<PasteboardWriter> writer) {
    // The writer's own type list serves as the item's: nothing is copied per type.
    PasteboardItem item;
    item.writer_ = std::move(writer);
    return item;
}

void PasteboardItem::setData(std::string_view type, Data data) {
    set(std::string(type), PasteboardValue(std::move(data)));
}

void PasteboardItem::setString(std::string_view type, std::string text) {
    set(std::string(type), PasteboardValue(std::move(text)));
}

void PasteboardItem::setValue(std::string_view type, PasteboardValue value) {
    set(std::string(type), std::move(value));
}

// The shared_ptr gives the provider an identity that operator== can compare, which std::function
// lacks, and lets copies of the item share one function.
void PasteboardItem::setProvider(std::string_view type, Provider provider) {
    set(std::string(type), std::make_shared<const Provider>(std::move(provider)));
}

void PasteboardItem::set(std::string type, Content content) {
    // Copy on write: after b = a, b.setString() finds a use count of at least 2 and gives b its
    // own list, so a keeps its content. The new list copies the values but still points at the
    // same providers.
    if (!representations_) {
        representations_ = std::make_shared<std::vector<Representation>>();
    } else if (representations_.use_count() > 1) {
        representations_ = std::make_shared<std::vector<Representation>>(*representations_);
    }
    for (Representation& representation : *representations_) {
        if (representation.type == type) {
            representation.content = std::move(content);
            return;
        }
    }
    representations_->push_back({std::move(type), std::move(content)});
}

// The pointer leads into the list and holds only until the next set(), which may replace or grow
// it.
const PasteboardItem::Representation* PasteboardItem::find(std::string_view type) const {
    if (representations_) {
        for (const Representation& representation : *representations_) {
            if (representation.type == type) {
                return &representation;
            }
        }
    }
    return nullptr;
}

std::vector<std::string> PasteboardItem::types() const {
    std::vector<std::string> types = writer_ ? writer_->writableTypes() : std::vector<std::string>();
    if (representations_) {
        for (const Representation& representation : *representations_) {
            // A type set over one of the writer's is already listed and keeps the writer's
            // position: writer types {a, b} with b and c set give {a, b, c}.
            if (std::find(types.begin(), types.end(), representation.type) == types.end()) {
                types.push_back(representation.type);
            }
        }
    }
    return types;
}

bool PasteboardItem::isPromisedByWriter(std::string_view type) const {
    if (!writer_) {
        return false;
    }
    const std::vector<std::string>& types = writer_->writableTypes();
    return std::find(types.begin(), types.end(), type) != types.end();
}

bool PasteboardItem::hasType(std::string_view type) const { return find(type) != nullptr || isPromisedByWriter(type); }

std::optional<PasteboardValue> PasteboardItem::value(std::string_view type) const {
    const Representation* found = find(type);
    if (found == nullptr) {
        return isPromisedByWriter(type) ? writer_->provide(type) : std::nullopt;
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
    // The variant is this call's own copy, so the visitor may move from it without touching the
    // item.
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
                // Gives the bare text, unlike data(): a JSON string holding the letter a is one
                // character here but three bytes there, with its quotes. Objects, arrays and
                // numbers give none.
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
        // With exceptions turned off, bad input comes back as a discarded value instead of a
        // throw. The text 42 reads as a number; abc and empty input read as none.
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

// No other form converts to a colour, so text or bytes under the type give none; a provider still
// runs to find that out.
std::optional<PasteboardColor> PasteboardItem::color(std::string_view type) const {
    std::optional<PasteboardValue> content = value(type);
    if (const auto* color = content ? std::get_if<PasteboardColor>(&*content) : nullptr) {
        return *color;
    }
    return std::nullopt;
}

bool operator==(const PasteboardItem& lhs, const PasteboardItem& rhs) {
    static const std::vector<PasteboardItem::Representation> none;
    const auto& left = lhs.representations_ ? *lhs.representations_ : none;
    const auto& right = rhs.representations_ ? *rhs.representations_ : none;
    // Writers compare by pointer, so two writers with equal content make unequal items. Equal
    // sizes also let the loop index both lists with one counter.
    if (lhs.writer_ != rhs.writer_ || left.size() != right.size()) {
        return false;
    }
    for (std::size_t index = 0; index < left.size(); ++index) {
        // Different alternatives are unequal even when they read alike: the text a does not equal
        // the byte of a. Providers compare by pointer, so one function set separately on two items
        // makes them differ.
        if (left[index].type != right[index].type || left[index].content != right[index].content) {
            return false;
        }
    }
    return true;
}

}  // namespace plimo
