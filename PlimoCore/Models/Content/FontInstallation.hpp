// Installing the font of a text style for the user, and removing it again: a copy
// of the font file in the application's own font folder ($XDG_DATA_HOME/fonts/Plimo,
// which fontconfig scans with the rest of the user's fonts), under a name made from
// the font's PostScript name and file type. Those come from outside (the service,
// a teammate), so the name is made safe and the path must lie directly in the
// folder; a name or type that cannot name such a file is refused.
//
// FontDescription::isInstalled() and installedByPlimo() are defined with these.
// Any thread; the application calls them on the main thread.
#pragma once

#include <filesystem>
#include <optional>

#include "PlimoCore/Errors/Result.hpp"
#include "PlimoCore/Models/Content/FontDescription.hpp"

namespace plimo {

// The one file in `folder` that holds the installed font of `font`: its fontName
// with every space turned into a hyphen, made one safe file-name component
// (safeFileComponent), then "." and its type lower-cased ("My Font Bold", "OTF" ->
// "My-Font-Bold.otf"). None when the type is not otf, ttf, ttc, woff or woff2 after
// lower-casing, or when nothing of the name is left.
std::optional<std::filesystem::path> installedFontPath(const FontDescription& font,
                                                       const std::filesystem::path& folder);

// Copies the font file `file` to the installed-font path in the user font folder
// (Config::userFontDirectory) and lets fontconfig rescan, so isInstalled() holds
// in this process at once. Success without copying when the font is installed
// already, from wherever. Never replaces: when a file is at the path the copy
// fails and that file is kept; a failed copy leaves nothing at the path. Failures
// (a folder that cannot be made, a refused name, the copy) print "Failed to install
// font: " and the reason on standard output, log it, and return SyncError unknown
// with the reason as message.
[[nodiscard]] Result<void> installFontFile(const FontDescription& font, const std::filesystem::path& file);

// Removes the file at the installed-font path and lets fontconfig rescan. Done
// whenever that file exists, whether or not fontconfig reports the font; nothing
// else is ever removed, so a font installed from elsewhere stays. Fails with
// SyncError unknown when there is no file there (with the line "Failed to uninstall
// font: " and the reason on standard output and in the log when the font is
// installed from elsewhere), or when the folder, the name or the removal fails
// (with the line).
[[nodiscard]] Result<void> uninstallFontFile(const FontDescription& font);

}  // namespace plimo
