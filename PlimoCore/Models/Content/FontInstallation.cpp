#include "PlimoCore/Models/Content/FontInstallation.hpp"

#include <algorithm>
#include <iostream>
#include <string>
#include <system_error>

#include "Platform/Files/FileSystem.hpp"
#include "Platform/Fonts/FontListing.hpp"
#include "Platform/Fonts/FontLookup.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/AssetFileHandling.hpp"

namespace plimo {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxFileNameBytes = 255;
constexpr const char* kNotInstalledByPlimo = "Only fonts installed by Plimo can be removed";

// The application's font folder, made when missing; none (logged by Config) when
// it cannot be made.
std::optional<fs::path> userFontFolder() {
    try {
        return Config::current()->userFontDirectory();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

// The installed-font path of `font` in the user font folder, or the reason there is none.
Result<fs::path> installedFontPath(const FontDescription& font) {
    const std::optional<fs::path> folder = userFontFolder();
    if (!folder) {
        return SyncError(SyncError::Code::unknown, "The font folder cannot be created");
    }
    std::optional<fs::path> path = installedFontPath(font, *folder);
    if (!path) {
        return SyncError(SyncError::Code::unknown, "The font's name or file type cannot name a font file");
    }
    return std::move(*path);
}

// Lets fontconfig see the change in this process; other programs see it at their
// own next rescan of the user font folder.
void rescanFonts() {
    if (!refreshInstalledFonts()) {
        log::warning("fontconfig could not reload its configuration; fonts change at its next rescan");
    }
}

// Prints `line` and `reason` on standard output, where people who start the
// application from a terminal look, logs them, and returns the failure.
Result<void> failed(std::string_view line, const SyncError& reason) {
    std::cout << line << reason.message << std::endl;
    log::error(std::string(line) + reason.message);
    return reason;
}

SyncError failure(const std::error_code& error, const char* what) {
    return SyncError(SyncError::Code::unknown, std::string(what) + ": " + error.message());
}

}  // namespace

std::optional<fs::path> installedFontPath(const FontDescription& font, const fs::path& folder) {
    const std::string_view extension = assetContentType(AssetType::textStyle, font).fileExtension();
    if (extension.empty()) {
        return std::nullopt;
    }
    std::string name = font.fontName();
    std::replace(name.begin(), name.end(), ' ', '-');
    const std::optional<std::string> component = safeFileComponent(name, kMaxFileNameBytes - 1 - extension.size());
    if (!component) {
        return std::nullopt;
    }
    fs::path path = folder / (*component + "." + std::string(extension));
    // The component holds no separator and is never "." or "..", so this always
    // holds; the check keeps it so whatever the rule becomes.
    if (path.parent_path() != folder) {
        return std::nullopt;
    }
    return path;
}

bool FontDescription::isInstalled() const { return findFontByPostScriptName(fontName_).has_value(); }

bool FontDescription::installedByPlimo() const {
    const Result<fs::path> path = installedFontPath(*this);
    std::error_code error;
    return path.ok() && fs::exists(fs::symlink_status(*path.value(), error));
}

Result<void> installFontFile(const FontDescription& font, const fs::path& file) {
    constexpr std::string_view kLine = "Failed to install font: ";
    if (font.isInstalled()) {
        return {};  // known already, from wherever: a second copy would only shadow it
    }
    const Result<fs::path> path = installedFontPath(font);
    if (const SyncError* error = path.error()) {
        return failed(kLine, *error);
    }
    try {
        copyFileWithoutReplacing(file, *path.value());
    } catch (const fs::filesystem_error& error) {
        return failed(kLine, SyncError(SyncError::Code::unknown, error.what()));
    }
    rescanFonts();
    log::debug([&] { return "Installed font: " + font.debugDescription(); });
    return {};
}

Result<void> uninstallFontFile(const FontDescription& font) {
    constexpr std::string_view kLine = "Failed to uninstall font: ";
    const Result<fs::path> path = installedFontPath(font);
    if (const SyncError* error = path.error()) {
        return failed(kLine, *error);
    }
    std::error_code error;
    if (!fs::exists(fs::symlink_status(*path.value(), error))) {
        const SyncError notOurs(SyncError::Code::unknown, kNotInstalledByPlimo);
        // A font nobody installed is no failure worth a line; one installed from
        // elsewhere is what people try to remove here by mistake.
        return font.isInstalled() ? failed(kLine, notOurs) : Result<void>(notOurs);
    }
    if (!fs::remove(*path.value(), error) && error) {
        return failed(kLine, failure(error, "cannot remove the font file"));
    }
    rescanFonts();
    log::debug([&] { return "Uninstalled font: " + font.debugDescription(); });
    return {};
}

}  // namespace plimo
