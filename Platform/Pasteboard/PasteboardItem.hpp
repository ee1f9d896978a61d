// One item on a pasteboard: the same content offered under one or more type
// identifiers ("public.utf8-plain-text", "public.png", "com.plimoapp.item").
//
// An item declares its types up front. Under each it holds either a value given
// at once or a provider that makes the value only when a reader asks for it
// (promised data): possibly several times, possibly never, and every time afresh.
// An item made from a PasteboardWriter also keeps the writer, so a reader in the
// same process can reach the object behind the data.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Pasteboard/PasteboardValue.hpp"

namespace plimo {

class PasteboardWriter;

// Type identifier of plain text in UTF-8.
inline constexpr std::string_view kPasteboardTypeString = "public.utf8-plain-text";

// A value type; copies share their contents (until one of them is changed), their
// providers and their writer, so handing out a pasteboard's items is cheap. Reading calls the
// provider on the reader's thread: a promised item is read where its writer lives.
// Each type appears once; declaring it again replaces its content in place.
class PasteboardItem {
public:
    using Data = std::vector<std::uint8_t>;
    // Makes the value of the type it is asked for; none when there is nothing to give.
    using Provider = std::function<std::optional<PasteboardValue>(std::string_view type)>;

    // An item holding `text` as plain text.
    static PasteboardItem withString(std::string text);
    // An item declaring every writable type of `writer`, whose values the writer
    // makes when a reader asks. Types set on the item afterwards come after the
    // writer's and, for a type the writer also has, take its place.
    static PasteboardItem promising(std::shared_ptr<PasteboardWriter> writer);

    void setData(std::string_view type, Data data);
    void setString(std::string_view type, std::string text);
    void setValue(std::string_view type, PasteboardValue value);
    // Declares `type`, whose value `provider` makes on request.
    void setProvider(std::string_view type, Provider provider);

    // The types offered, in the order they were declared.
    std::vector<std::string> types() const;
    bool hasType(std::string_view type) const;

    // The value under `type` (made now when promised), or none.
    std::optional<PasteboardValue> value(std::string_view type) const;
    // The bytes under `type`, or none: text and file addresses as their UTF-8 bytes,
    // a property list as its JSON text. A colour has no bytes here; the clipboard
    // adapter gives it its toolkit's form.
    std::optional<Data> data(std::string_view type) const;
    // The text under `type`, or none: bytes taken as text (no check of the encoding
    // is made), a file address as its URL text, a property list that is a string.
    std::optional<std::string> string(std::string_view type) const;
    // The property list under `type`, or none: bytes and text are read as JSON, a
    // file address is its URL text; none when they do not read.
    std::optional<nlohmann::json> propertyList(std::string_view type) const;
    std::optional<PasteboardColor> color(std::string_view type) const;

    // The writer the item was made from, or nullptr.
    const std::shared_ptr<PasteboardWriter>& writer() const { return writer_; }

    // Equal when they offer the same types in the same order with equal values, or
    // with the same providers: promised data is not made to compare.
    friend bool operator==(const PasteboardItem& lhs, const PasteboardItem& rhs);

private:
    struct Representation {
        std::string type;
        std::variant<PasteboardValue, std::shared_ptr<const Provider>> content;
    };

    using Content = std::variant<PasteboardValue, std::shared_ptr<const Provider>>;

    void set(std::string type, Content content);
    const Representation* find(std::string_view type) const;
    // Whether `type` is one of the writer's, made by it on request.
    bool isPromisedByWriter(std::string_view type) const;

    // Shared by copies; set() copies it first when another item shares it.
    std::shared_ptr<std::vector<Representation>> representations_;
    std::shared_ptr<PasteboardWriter> writer_;
};

}  // namespace plimo
