// Feeds arbitrary JSON to the reader of the web font catalogue's answer and, read
// as a "font" meta entry, to the installed-font path, checking that every path it
// gives is one file directly inside the font folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "PlimoCore/JSON/JSONError.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/Models/Catalog/WebFontProvider.hpp"
#include "PlimoCore/Models/Content/FontInstallation.hpp"

namespace {

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "FontCatalogFuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    nlohmann::json value;
    try {
        value = plimo::readJSON(text);
    } catch (const plimo::JSONError&) {
        return 0;
    }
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
