// The members of Asset that install the font of a text style for the user and
// remove it again; the rules of the installed file live in FontInstallation.
#include <filesystem>
#include <optional>

#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Content/FontInstallation.hpp"

namespace plimo {

Result<void> Asset::installFont() const {
    if (!isDownloaded()) {
        return SyncError(SyncError::Code::unknown, "The font file is not downloaded");
    }
    if (assetType() != AssetType::textStyle) {
        return SyncError(SyncError::Code::unknown, "The asset is not a text style");
    }
    const std::optional<FontDescription> font = fontDescription();
    if (!font) {
        return SyncError(SyncError::Code::unknown, "The text style has no font");
    }
    std::optional<std::filesystem::path> file;
    try {
        file = fileURL();
    } catch (const std::system_error&) {
        return SyncError(SyncError::Code::unknown, "The asset folder cannot be created");
    }
    if (!file) {
        return SyncError(SyncError::Code::unknown, "The font file has no safe name");
    }
    return installFontFile(*font, *file);
}

Result<void> Asset::uninstallFont() const {
    const std::optional<FontDescription> font = fontDescription();
    if (!font) {
        return SyncError(SyncError::Code::unknown, "The text style has no font");
    }
    return uninstallFontFile(*font);
}

}  // namespace plimo
