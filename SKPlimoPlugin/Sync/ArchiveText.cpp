#include "SKPlimoPlugin/Sync/ArchiveText.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace skp {
namespace {

constexpr auto kReplaceInvalid = nlohmann::json::error_handler_t::replace;

// Objects of up to this many keys sort their entries on the stack.
constexpr std::size_t kInlineKeys = 32;

void appendSorted(std::string& out, const nlohmann::ordered_json& value) {
    using Json = nlohmann::ordered_json;
    switch (value.type()) {
    case Json::value_t::object: {
        using Entry = Json::object_t::value_type;
        const auto& source = value.get_ref<const Json::object_t&>();
        std::array<const Entry*, kInlineKeys> inlineEntries{};
        std::vector<const Entry*> manyEntries;
        const Entry** entries = inlineEntries.data();
        if (source.size() > inlineEntries.size()) {
            manyEntries.resize(source.size());
            entries = manyEntries.data();
        }
        std::size_t count = 0;
        bool inOrder = true;
        for (const Entry& entry : source) {
            inOrder = inOrder && (count == 0 || entries[count - 1]->first < entry.first);
            entries[count++] = &entry;
        }
        // Keys are unique within an object (the ordered map refuses a second one).
        if (!inOrder) {
            std::sort(entries, entries + count, [](const Entry* a, const Entry* b) { return a->first < b->first; });
        }
        out += '{';
        for (std::size_t index = 0; index < count; ++index) {
            if (index > 0) {
                out += ',';
            }
            appendJSONString(out, entries[index]->first);
            out += ':';
            appendSorted(out, entries[index]->second);
        }
        out += '}';
        return;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const Json& element : value) {
            if (!first) {
                out += ',';
            }
            first = false;
            appendSorted(out, element);
        }
        out += ']';
        return;
    }
    case Json::value_t::string: appendJSONString(out, value.get_ref<const std::string&>()); return;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_integer: appendJSONInteger(out, value.get<std::int64_t>()); return;
    case Json::value_t::number_unsigned: appendJSONInteger(out, value.get<std::uint64_t>()); return;
    case Json::value_t::number_float: appendJSONDouble(out, value.get<double>()); return;
    case Json::value_t::null: out += "null"; return;
    default: out += value.dump(-1, ' ', false, kReplaceInvalid); return;  // binary: no document holds any
    }
}

}  // namespace

void appendJSONString(std::string& out, const std::string& text) {
    // Printable ASCII needs no escaping; anything else is written by the library.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
    });
    if (!plain) {
        out += nlohmann::json(text).dump(-1, ' ', false, kReplaceInvalid);
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

void appendJSONDouble(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The library's own shortest round-trip form, as its dump writes doubles.
    std::array<char, 64> text{};
    char* end = nlohmann::detail::to_chars(text.data(), text.data() + text.size(), value);
    out.append(text.data(), static_cast<std::size_t>(end - text.data()));
}

void appendSortedJSON(std::string& out, const nlohmann::ordered_json& value) { appendSorted(out, value); }

std::string sortedJSONText(const nlohmann::ordered_json& value) {
    std::string text;
    appendSorted(text, value);
    return text;
}

SketchArchive::SketchArchive(const nlohmann::json& archive) {
    if (!archive.is_null()) {
        text_ = archive.dump(-1, ' ', false, kReplaceInvalid);
    }
}

nlohmann::json SketchArchive::parsed() const { return text_.empty() ? nlohmann::json() : nlohmann::json::parse(text_); }

}  // namespace skp
