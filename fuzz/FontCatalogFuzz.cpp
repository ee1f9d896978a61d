// Feeds arbitrary JSON to the reader of the web font catalogue's answer and, read
// as a "font" meta entry, to the installed-font path, checking that every path it
// gives is one file directly inside the font folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "PlimoCore/Models/Catalog/WebFontProvider.hpp"
#include "PlimoCore/Models/Content/FontInstallation.hpp"

#include "fuzz/support/JSONInput.hpp"
#include "fuzz/support/Require.hpp"

namespace {

using plimo::fuzz::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<nlohmann::json> input = plimo::fuzz::jsonInput(data, size);
    if (!input) {
        return 0;
    }
    const nlohmann::json& value = *input;
    (void)plimo::WebFontProvider::readFamilies(value);
    if (const std::optional<plimo::FontDescription> font = plimo::fontDescriptionFromMetaValue(value)) {
        const std::filesystem::path folder = "/fonts/Plimo";
        if (const std::optional<std::filesystem::path> path = plimo::installedFontPath(*font, folder)) {
            require(path->parent_path() == folder, "an installed-font path leaves the font folder");
            const std::string name = path->filename().string();
            require(name.size() <= 255, "an installed-font name is longer than a file name may be");
            require(name.find('/') == std::string::npos && name.find('\0') == std::string::npos,
                    "an installed-font name holds a separator");
            require(!name.starts_with("."), "an installed-font name is hidden or a dot folder");
        }
    }
    return 0;
}
