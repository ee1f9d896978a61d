/*
 * Puts the plug-in carried among the resources into the host's plug-in folder and replaces it when
 * versions differ. Installing and updating share one path: sketchInstallPrecheck() vouches for the
 * source and the host, sketchPluginDestination() makes the folder, existsAt() tells whether a copy
 * is there, and replaceWithCopy() does the disk work. The notification is posted only after that
 * has returned without throwing. Paths are worked out anew on each call, while resource versions
 * are cached behind a mutex.
 */
#include "PlimoCore/Plugins/Plugin.hpp"

#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <unistd.h>

#include "Platform/Crypto/Digest.hpp"
#include "Platform/Crypto/Random.hpp"
#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Files/FileSystem.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/LocalAPI/DistributedNotification.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Utilities/NumberParsing.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;

// Gives each PluginError its enumerator's name as text. The codes start at 1 because a
// std::error_code of value 0 means success.
class PluginErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "plimo.plugin"; }
    std::string message(int value) const override {
        switch (static_cast<Plugin::PluginError>(value)) {
        case Plugin::PluginError::pluginNotFound: return "pluginNotFound";
        case Plugin::PluginError::incompatibleOS: return "incompatibleOS";
        case Plugin::PluginError::applicationNotFound: return "applicationNotFound";
        }
        return "unknown";
    }
};

// Copies the resource plug-in to a hidden sibling of `destination` and puts it in
// place with one rename: an exchange with the installed copy when there is one, a
// plain move otherwise. The old copy, now at the sibling's name, is removed last. A
// failure removes only the sibling, so the installed plug-in stays whole.
void replaceWithCopy(const fs::path& source, const fs::path& destination, bool exists) {
    // The staging copy must share the destination's parent folder, since a rename cannot cross
    // file systems. The random part keeps two runs from using the same name.
    const fs::path staging =
        destination.parent_path() / ("." + destination.filename().string() + "-" + hexString(randomBytes(6)));
    try {
        // Symbolic links inside the bundle are copied as links; without copy_symlinks they would
        // be followed and their targets copied.
        fs::copy(source, staging, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        if (exists) {
            exchangePaths(staging, destination);
        } else {
            fs::rename(staging, destination);
        }
    } catch (...) {
        // The error_code overload keeps a failed cleanup from throwing over the exception that
        // `throw` passes on.
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        throw;
    }
    // After a plain move nothing is left at this name and remove_all() does nothing. After an
    // exchange the old copy lies here; failing to remove it is only a warning, as the new plug-in
    // is already in place.
    std::error_code leftover;
    fs::remove_all(staging, leftover);
    if (leftover) {
        log::warning("Could not remove the replaced plug-in: " + leftover.message());
    }
}

bool existsAt(const fs::path& path) {
    std::error_code ignored;
    // The link itself is examined, not its target, so a dangling link counts as present. So does a
    // path whose status cannot be read, because only a definite "not found" gives false.
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
}

}  // namespace

const std::error_category& pluginErrorCategory() {
    // Error categories are compared by address, so one instance must serve the whole process.
    static const PluginErrorCategory category;
    return category;
}

fs::path Plugin::hostProgram() {
    // A configured path is returned unchecked; isSketchInstalled() does the checking.
    if (const auto configured = Config::settings()->string("sketch-host-path")) {
        return *configured;
    }
    // Installed, the host lies beside this program; in a build folder it is built
    // under tools/, beside the application's own folder.
    const fs::path beside = Config::programDirectory() / "plimo-sketch-host";
    // With the program in /build/app this gives /build/tools/plimo-sketch-host; the ".." is
    // resolved in the text alone.
    const fs::path built = (Config::programDirectory() / ".." / "tools" / "plimo-sketch-host").lexically_normal();
    std::error_code error;
    if (!fs::is_regular_file(beside, error) && fs::is_regular_file(built, error)) {
        return built;
    }
    return beside;
}

fs::path Plugin::resourcePlugin() { return Config::resourceDirectory() / kBundleName; }

bool Plugin::isSketchInstalled() {
    const fs::path program = hostProgram();
    std::error_code error;
    // The file type is tested too because on a directory X_OK means permission to search it.
    return fs::is_regular_file(program, error) && ::access(program.c_str(), X_OK) == 0;
}

bool Plugin::isSketchPluginInstalled() {
    try {
        return existsAt(sketchPluginDestination());
    } catch (const std::exception&) {
        return false;
    }
}

fs::path Plugin::sketchInstallPrecheck() {
    const fs::path source = resourcePlugin();
    std::error_code error;
    // The resource is checked before the host, so pluginNotFound is what a caller sees when both
    // are missing.
    if (!fs::is_directory(source, error)) {
        log::error("Unable to find sketch plugin in bundle");
        throw std::system_error(PluginError::pluginNotFound);
    }
    if (!isSketchInstalled()) {
        throw std::system_error(PluginError::applicationNotFound);
    }
    return source;
}

fs::path Plugin::sketchPluginDestination() {
    const fs::path folder = Config::applicationSupportURL() / "plimo-sketch-host" / "Plugins";
    // A folder that cannot be made throws from here: installing and updating pass the error on,
    // while isSketchPluginInstalled() turns it into false.
    if (!existsAt(folder)) {
        fs::create_directories(folder);
    }
    return folder / kBundleName;
}

int Plugin::versionForPlugin(const fs::path& bundle) {
    const fs::path file = bundle / "Contents" / "Sketch" / "version";
    const std::optional<std::string> text = readFileAsString(file);
    if (!text) {
        log::error("error reading version file [" + file.string() + ": cannot be read]");
        return 0;
    }
    const auto version = parseInteger(trimmingWhitespaceAndNewlines(*text));
    // The range is checked before the narrowing cast, so 2147483648 gives 0 and not a wrapped
    // negative number.
    if (!version || *version < INT32_MIN || *version > INT32_MAX) {
        return 0;
    }
    return static_cast<int>(*version);
}

int Plugin::resourceVersion() {
    // Once per resource folder: the resources do not change while the program runs,
    // but tests point the setting at folders of their own.
    static std::mutex mutex;
    static std::map<fs::path, int> versions;
    const fs::path source = resourcePlugin();
    // Held while the version file is read as well, so threads asking for the same folder at once
    // read it a single time.
    const std::lock_guard lock(mutex);
    const auto found = versions.find(source);
    if (found != versions.end()) {
        return found->second;
    }
    std::error_code error;
    // The directory check keeps a missing resource plug-in from being logged as an unreadable
    // version file. The 0 is cached like any other version.
    const int version = fs::is_directory(source, error) ? versionForPlugin(source) : 0;
    versions.emplace(source, version);
    return version;
}

Plugin::PluginResult Plugin::installSketchPlugin() {
    const fs::path source = sketchInstallPrecheck();
    const fs::path destination = sketchPluginDestination();
    // Looked up before the copy, since afterwards the destination exists either way. It selects
    // exchange or move, and then the result; versions play no part here.
    const bool existed = existsAt(destination);
    replaceWithCopy(source, destination, existed);
    DistributedNotification::post(DistributedNotification::Name::didInstallPlugin);
    return existed ? PluginResult::updated : PluginResult::installed;
}

bool Plugin::updateSketchPluginIfNeeded() {
    const fs::path source = sketchInstallPrecheck();
    const fs::path destination = sketchPluginDestination();
    // Must come before the version check: a missing copy would read as version 0, differ from the
    // resource's and be installed uninvited.
    if (!existsAt(destination)) {
        log::info("Not updating Sketch plugin. Not previously installed.");
        return false;
    }
    const int installed = versionForPlugin(destination);
    const int carried = resourceVersion();
    // An installed copy with an unreadable version counts as 0, so against a carried version 5 it
    // is replaced; if both read as 0 it is left alone.
    if (installed == carried) {
        log::info("Current Sketch plugin already installed (" + std::to_string(installed) + ")");
        return false;
    }
    log::info("Updating Sketch plugin from version " + std::to_string(installed) + " to " + std::to_string(carried));
    replaceWithCopy(source, destination, true);
    DistributedNotification::post(DistributedNotification::Name::didInstallPlugin);
    return true;
}

}  // namespace plimo
