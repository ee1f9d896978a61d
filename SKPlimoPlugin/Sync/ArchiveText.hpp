// Archives of design objects kept as compact JSON text instead of trees.
//
// A symbol master of 16 KB of text is a tree of about 128 KB of small heap blocks
// in nlohmann::json; a push gathers thousands of them and reads their contents
// only to draw a bundle's pictures. So the gathering writes each
// object's text straight out of the document, and the hashes are taken from that
// text (SKPHashing.hpp).
//
// The text is exactly what nlohmann::json's compact dump of the same value writes
// (invalid UTF-8 replaced by U+FFFD): the keys of every dictionary in byte order,
// integers as integers, doubles in shortest round-trip form, "/" not escaped.
//
// Pure functions and values; any thread.
#pragma once

#include <array>
#include <charconv>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace skp {

// Appends `value`'s text to `out`, its keys put in byte order at every depth.
void appendSortedJSON(std::string& out, const nlohmann::ordered_json& value);
std::string sortedJSONText(const nlohmann::ordered_json& value);

// JSON text of one scalar, as the dump writes it: a string quoted and escaped, a
// double in shortest round-trip form ("null" when not finite).
void appendJSONString(std::string& out, const std::string& text);
void appendJSONDouble(std::string& out, double value);
template <typename Integer>
void appendJSONInteger(std::string& out, Integer value) {
    std::array<char, 24> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value);
    out.append(text.data(), written.ptr);
}

// The archive a push exports for one object ({"layer", "symbols", "styles"},
// {"style"} or {"color"}), as its text. Intentionally copyable.
class SketchArchive {
public:
    // No archive: an object that Plimo alone has.
    SketchArchive() = default;
    // The text of a tree (the empty archive for null). Implicit: callers that
    // build an archive in code hand it over as it is.
    SketchArchive(const nlohmann::json& archive);  // NOLINT(google-explicit-constructor)
    // REQUIRES: `text` is written as above (keys in byte order).
    static SketchArchive fromText(std::string text) {
        SketchArchive archive;
        archive.text_ = std::move(text);
        return archive;
    }

    bool empty() const { return text_.empty(); }
    // The text that goes into a bundle's "archive.json"; empty when there is no archive.
    const std::string& text() const { return text_; }
    // The archive read back into a tree; null when there is none.
    nlohmann::json parsed() const;

private:
    std::string text_;
};

}  // namespace skp
