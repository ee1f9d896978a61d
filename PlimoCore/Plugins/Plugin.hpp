// Installing the design-tool plug-in that the application carries among its
// resources ("Plimo.sketchplugin" in Config::resourceDirectory()) into the plug-in
// folder of the design tool's host program on this machine, and replacing an
// installed copy whose version differs.
//
// The host counts as installed when the program that the setting
// "sketch-host-path" names (by default "plimo-sketch-host" beside this program, or
// in the same build folder's tools/) is an executable file. Its plug-in folder is "plimo-sketch-host/Plugins" under
// Config::applicationSupportURL(). A plug-in's version is the decimal integer in its
// "Contents/Sketch/version" file.
//
// A copy never leaves the folder without a whole plug-in: the new copy is made in a
// hidden sibling folder and swapped in with one rename; the old copy is removed last.
// Every successful installation posts "DidInstallPlugin".
//
// Static functions that work synchronously on the caller's thread; errors are
// thrown as std::system_error (PluginError codes, or the file system's).
#pragma once

#include <filesystem>
#include <system_error>

namespace plimo {

struct Plugin {
    enum class PluginError { pluginNotFound = 1, incompatibleOS, applicationNotFound };
    enum class PluginResult { updated, installed };

    static constexpr const char* kBundleName = "Plimo.sketchplugin";

    // Whether the host program is an executable file.
    static bool isSketchInstalled();
    // Whether a plug-in lies in the plug-in folder (which this makes when missing);
    // false when the folder cannot be made.
    static bool isSketchPluginInstalled();

    // Installs the resource plug-in, replacing an installed copy: `updated` when one
    // was there, else `installed`. Throws pluginNotFound (logged) without a
    // resource plug-in, applicationNotFound without the host, or the file system's
    // error; a failed copy keeps the installed plug-in and posts nothing.
    static PluginResult installSketchPlugin();
    // Replaces an installed copy whose version differs from the resource plug-in's
    // (a lower one too); false, changing nothing, when none is installed or the
    // versions are equal. Throws as installSketchPlugin().
    static bool updateSketchPluginIfNeeded();

    // The resource plug-in's version, read once for each resource folder; 0 when
    // there is no resource plug-in.
    static int resourceVersion();
    // The version in `bundle`'s version file; 0, logged, when it cannot be read, and
    // 0 when it holds no integer.
    static int versionForPlugin(const std::filesystem::path& bundle);

    // The host program: the setting "sketch-host-path", else "plimo-sketch-host"
    // beside this program, else the one the same build folder holds in tools/
    // (when it exists).
    static std::filesystem::path hostProgram();
    // The resource plug-in (which may be missing).
    static std::filesystem::path resourcePlugin();
    // The resource plug-in, after checking that it exists and the host is installed.
    static std::filesystem::path sketchInstallPrecheck();
    // Where the installed plug-in lies; makes the plug-in folder first.
    static std::filesystem::path sketchPluginDestination();
};

const std::error_category& pluginErrorCategory();
inline std::error_code make_error_code(Plugin::PluginError error) {
    return {static_cast<int>(error), pluginErrorCategory()};
}

}  // namespace plimo

template <>
struct std::is_error_code_enum<plimo::Plugin::PluginError> : std::true_type {};
