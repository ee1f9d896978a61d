// What a pasteboard item holds under one type: bytes, text, a property list (a
// JSON value), the address of a file, or a colour. Readers convert between the
// forms where a conversion is plain (text and file addresses read as bytes, a
// property list as its JSON text); the application's clipboard adapter gives each
// form its toolkit representation.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace plimo {

// An RGBA colour with components in 0...1.
struct PasteboardColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    friend bool operator==(const PasteboardColor&, const PasteboardColor&) = default;
};

// The absolute text of a "file://" URL.
struct PasteboardFileURL {
    std::string absoluteString;

    friend bool operator==(const PasteboardFileURL&, const PasteboardFileURL&) = default;
};

using PasteboardValue =
    std::variant<std::vector<std::uint8_t>, std::string, nlohmann::json, PasteboardFileURL, PasteboardColor>;

}  // namespace plimo
