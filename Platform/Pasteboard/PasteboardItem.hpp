// One item on a pasteboard: the same content offered under one or more type
// identifiers ("public.utf8-plain-text", "public.png", "com.plimoapp.item").
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plimo {

// Type identifier of plain text in UTF-8.
inline constexpr std::string_view kPasteboardTypeString = "public.utf8-plain-text";

// Plain value; any thread. Each type appears once; setting it again replaces it.
class PasteboardItem {
public:
    using Data = std::vector<std::uint8_t>;

    // An item holding `text` as plain text.
    static PasteboardItem withString(std::string text);

    void setData(std::string_view type, Data data);
    void setString(std::string_view type, std::string text);

    // The types offered, sorted.
    std::vector<std::string> types() const;
    bool hasType(std::string_view type) const;

    // The bytes under `type`, or none.
    std::optional<Data> data(std::string_view type) const;
    // The bytes under `type` as text, or none. No check of the encoding is made.
    std::optional<std::string> string(std::string_view type) const;

    friend bool operator==(const PasteboardItem& lhs, const PasteboardItem& rhs) = default;

private:
    std::map<std::string, Data, std::less<>> representations_;
};

}  // namespace plimo
