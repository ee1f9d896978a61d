#include "SKPlimoPlugin/Sync/ArchiveText.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <vector>

namespace skp {
namespace {

constexpr auto kReplaceInvalid = nlohmann::json::error_handler_t::replace;

// Objects of up to this many keys sort their entries on the stack.
constexpr std::size_t kInlineKeys = 32;

// Printable ASCII but for the quote and the backslash is written as it is.
bool isPlainText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
    });
}

// The text of a double as the library's dump writes it (its shortest round-trip
// form); answers the end of what was written into `buffer`.
char* writeJSONDouble(std::array<char, 64>& buffer, double value) {
    if (!std::isfinite(value)) {
        constexpr std::string_view kNull = "null";
        return std::copy(kNull.begin(), kNull.end(), buffer.data());
    }
    return nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
}

// Appends to a string through a cursor, growing it in large steps: a text of many
// small pieces would otherwise pay an out-of-line call per character.
class TextSink {
public:
    TextSink(std::string& out, std::size_t expectedSize) : out_(out), used_(out.size()) { grow(expectedSize); }
    ~TextSink() { out_.resize(static_cast<std::size_t>(cursor_ - out_.data())); }
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;

    void put(char c) {
        if (cursor_ == end_) {
            grow(1);
        }
        *cursor_++ = c;
    }
    void put(const char* text, std::size_t size) {
        if (static_cast<std::size_t>(end_ - cursor_) < size) {
            grow(size);
        }
        cursor_ = std::copy(text, text + size, cursor_);
    }
    void put(std::string_view text) { put(text.data(), text.size()); }
    void putString(const std::string& text) {
        if (!isPlainText(text)) {
            put(nlohmann::json(text).dump(-1, ' ', false, kReplaceInvalid));
            return;
        }
        put('"');
        put(text);
        put('"');
    }
    template <typename Integer>
    void putInteger(Integer value) {
        std::array<char, 24> text{};
        const auto written = std::to_chars(text.data(), text.data() + text.size(), value);
        put(text.data(), static_cast<std::size_t>(written.ptr - text.data()));
    }
    void putDouble(double value) {
        std::array<char, 64> text{};
        put(text.data(), static_cast<std::size_t>(writeJSONDouble(text, value) - text.data()));
    }

private:
    void grow(std::size_t size) {
        if (cursor_ != nullptr) {
            used_ = static_cast<std::size_t>(cursor_ - out_.data());
        }
        out_.resize(std::max(out_.size() * 2, used_ + size + 256));
        cursor_ = out_.data() + used_;
        end_ = out_.data() + out_.size();
    }

    std::string& out_;
    std::size_t used_;
    char* cursor_ = nullptr;
    char* end_ = nullptr;
};

void appendSorted(TextSink& out, const nlohmann::ordered_json& value) {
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
        out.put('{');
        for (std::size_t index = 0; index < count; ++index) {
            if (index > 0) {
                out.put(',');
            }
            out.putString(entries[index]->first);
            out.put(':');
            appendSorted(out, entries[index]->second);
        }
        out.put('}');
        return;
    }
    case Json::value_t::array: {
        out.put('[');
        bool first = true;
        for (const Json& element : value) {
            if (!first) {
                out.put(',');
            }
            first = false;
            appendSorted(out, element);
        }
        out.put(']');
        return;
    }
    case Json::value_t::string: out.putString(value.get_ref<const std::string&>()); return;
    case Json::value_t::boolean: out.put(value.get<bool>() ? "true" : "false"); return;
    case Json::value_t::number_integer: out.putInteger(value.get<std::int64_t>()); return;
    case Json::value_t::number_unsigned: out.putInteger(value.get<std::uint64_t>()); return;
    case Json::value_t::number_float: out.putDouble(value.get<double>()); return;
    case Json::value_t::null: out.put("null"); return;
    default: out.put(value.dump(-1, ' ', false, kReplaceInvalid)); return;  // binary: no document holds any
    }
}

}  // namespace

void appendJSONString(std::string& out, const std::string& text) {
    if (!isPlainText(text)) {
        out += nlohmann::json(text).dump(-1, ' ', false, kReplaceInvalid);
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

void appendJSONDouble(std::string& out, double value) {
    std::array<char, 64> text{};
    out.append(text.data(), static_cast<std::size_t>(writeJSONDouble(text, value) - text.data()));
}

void appendSortedJSON(std::string& out, const nlohmann::ordered_json& value) {
    // The objects of one document written one after another are alike in size:
    // room for the last one's text (and a little more for what goes around it)
    // spares growing and wasting memory.
    thread_local std::size_t lastSize = 0;
    const std::size_t start = out.size();
    {
        TextSink sink(out, lastSize + lastSize / 16);
        appendSorted(sink, value);
    }
    lastSize = out.size() - start;
}

std::string sortedJSONText(const nlohmann::ordered_json& value) {
    std::string text;
    appendSortedJSON(text, value);
    return text;
}

SketchArchive::SketchArchive(const nlohmann::json& archive) {
    if (!archive.is_null()) {
        text_ = archive.dump(-1, ' ', false, kReplaceInvalid);
    }
}

nlohmann::json SketchArchive::parsed() const { return text_.empty() ? nlohmann::json() : nlohmann::json::parse(text_); }

}  // namespace skp
