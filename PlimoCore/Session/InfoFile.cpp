/*
 * Holds the remembered user and the list of users in one JSON object in memory, backed by a file.
 * reload() fills the object from the file and converts older forms; the setters change memory
 * alone, so a change lasts beyond the process once save() has written it. One mutex guards the
 * object, and file reading and writing happen outside it.
 */
#include "PlimoCore/Session/InfoFile.hpp"

#include <cerrno>
#include <mutex>
#include <system_error>

#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Files/FileSystem.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Session/ContextSaving.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms kPrivateFile = fs::perms::owner_read | fs::perms::owner_write;

// Not recursive: code that holds it must not call another InfoFile method that locks it, such as
// save() or contents().
std::mutex contentsMutex;
nlohmann::json& contentsLocked() {  // Requires: contentsMutex held
    static nlohmann::json contents = nlohmann::json::object();
    return contents;
}

// The file's object, or an empty one (logged when the file could not be read).
nlohmann::json readFileContents(const fs::path& file) {
    std::error_code error;
    // A missing file is normal, as on a first start, so it is not logged.
    if (!fs::exists(file, error)) {
        return nlohmann::json::object();
    }
    const std::vector<std::uint8_t> bytes = readFile(file, error);
    if (error) {
        log::error("Error opening info file: " + error.message());
        return nlohmann::json::object();
    }
    try {
        nlohmann::json parsed = nlohmann::json::parse(bytes.begin(), bytes.end());
        return parsed.is_object() ? std::move(parsed) : nlohmann::json::object();
    } catch (const nlohmann::json::exception& failure) {
        log::error(std::string("Error opening info file: ") + failure.what());
        return nlohmann::json::object();
    }
}

// Moves the older forms into "current_user" and "users"; true when anything changed.
bool convertOlderForms(nlohmann::json& contents) {
    bool changed = false;
    const auto defaults = Config::standardDefaults();
    // The default is first put under "user", so both older forms pass through the one conversion
    // below, and the default wins over a "user" key in the file. With "42" stored, the result is
    // "current_user": "42" and a "users" object whose one entry is "42" with this build's number.
    if (const std::optional<std::string> user = defaults->string("currentUserID")) {
        try {
            defaults->remove("currentUserID");
        } catch (const std::system_error& failure) {
            // A default that cannot be removed is logged and the conversion goes on with its
            // value.
            log::error(std::string("Could not remove the default currentUserID: ") + failure.what());
        }
        contents["user"] = *user;
        changed = true;
    }
    const auto user = contents.find("user");
    // A "user" value that is not text is left untouched.
    if (user != contents.end() && user->is_string()) {
        const std::string id = user->get<std::string>();
        contents["current_user"] = id;
        contents["users"] = nlohmann::json{{id, {{"app_version", Config::buildNumber()}}}};
        contents.erase("user");
        changed = true;
    }
    return changed;
}

}  // namespace

fs::path InfoFile::path() { return Config::current()->contentDirectory() / Config::current()->infoFileName(); }

nlohmann::json InfoFile::contents() {
    const std::lock_guard lock(contentsMutex);
    return contentsLocked();
}

void InfoFile::reload() {
    nlohmann::json contents;
    try {
        contents = readFileContents(path());
    } catch (const std::system_error&) {
        contents = nlohmann::json::object();  // no content directory: Config has logged why
    }
    const bool converted = convertOlderForms(contents);
    {
        // The lock covers just the swap and ends with this block, because save() below takes the
        // same mutex and would otherwise deadlock.
        const std::lock_guard lock(contentsMutex);
        contentsLocked() = std::move(contents);
    }
    if (converted) {
        (void)save();
    }
}

bool InfoFile::save(std::string* cause) {
    const auto failed = [cause](const std::string& why) {
        log::error("Error saving info file: " + why);
        if (cause != nullptr) {
            *cause = "The sign-in could not be saved (" + why + ").";
        }
        return false;
    };
    std::string text;
    {
        const std::lock_guard lock(contentsMutex);
        try {
            // Turned into text under the lock, so the file gets one consistent state while the
            // slower write holds nobody up. dump() throws on text that is not valid UTF-8.
            text = contentsLocked().dump(2);
        } catch (const nlohmann::json::exception& failure) {
            return failed(failure.what());
        }
    }
    try {
        // path() is called inside the try so that a missing content directory is caught as well.
        // filesystem_error derives from system_error, so its handler has to stand first.
        writeFileAtomically(path(), text, kPrivateFile);
        return true;
    } catch (const fs::filesystem_error& failure) {
        // A full disk, a file size limit and an exceeded quota all count as no room. std::errc has
        // no quota entry, so EDQUOT is compared by its raw value.
        const bool full = failure.code() == std::errc::no_space_on_device ||
                          failure.code() == std::errc::file_too_large || failure.code().value() == EDQUOT;
        failed(failure.what());
        // Must follow failed(), which sets the general cause that this replaces.
        if (full && cause != nullptr) {
            *cause = std::string(kNoSpaceLeft);
        }
    } catch (const std::system_error&) {
        failed("no content directory");
    }
    return false;
}

std::optional<std::string> InfoFile::currentUser() {
    const std::lock_guard lock(contentsMutex);
    const nlohmann::json& contents = contentsLocked();
    const auto user = contents.find("current_user");
    if (user == contents.end() || !user->is_string()) {
        return std::nullopt;
    }
    return user->get<std::string>();
}

void InfoFile::setCurrentUser(const std::string& accountID, nlohmann::json data) {
    const std::lock_guard lock(contentsMutex);
    nlohmann::json& contents = contentsLocked();
    contents["current_user"] = accountID;
    // Indexing creates a missing "users" as null, which is no object either, so both cases get a
    // fresh one. Indexing text or an array by account would throw.
    if (!contents["users"].is_object()) {
        contents["users"] = nlohmann::json::object();
    }
    contents["users"][accountID] = std::move(data);
}

void InfoFile::removeCurrentUser() {
    const std::lock_guard lock(contentsMutex);
    contentsLocked().erase("current_user");
}

}  // namespace plimo
