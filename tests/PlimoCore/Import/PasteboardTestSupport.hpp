// Helpers of the pasteboard tests: a writer's answer as comparable text, and an
// asset item of the kit's draft with a stored file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Pasteboard/PasteboardValue.hpp"
#include "Platform/Pasteboard/PasteboardWriter.hpp"

namespace plimo::test {

// "none", "bytes:<text>", "text:<text>", "list:<JSON>", "file:<URL>" or "color:r g b a".
inline std::string answer(const std::optional<PasteboardValue>& value) {
    if (!value) {
        return "none";
    }
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&*value)) {
        return "bytes:" + std::string(bytes->begin(), bytes->end());
    }
    if (const auto* text = std::get_if<std::string>(&*value)) {
        return "text:" + *text;
    }
    if (const auto* list = std::get_if<nlohmann::json>(&*value)) {
        return "list:" + list->dump();
    }
    if (const auto* url = std::get_if<PasteboardFileURL>(&*value)) {
        return "file:" + url->absoluteString;
    }
    const auto& color = std::get<PasteboardColor>(*value);
    return "color:" + std::to_string(color.red) + " " + std::to_string(color.green) + " " + std::to_string(color.blue) +
           " " + std::to_string(color.alpha);
}

inline std::string answer(PasteboardWriter& writer, std::string_view type) { return answer(writer.provide(type)); }

}  // namespace plimo::test
