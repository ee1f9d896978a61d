// The users' info file: a JSON object in the content directory (file name
// Config::infoFileName(), "info" or "info-beta") that names the remembered user
// under "current_user" and lists under "users" every user made current on this
// machine, each as {"app_version": build number}. Other keys are kept as they are.
//
// The in-memory contents are the truth once read: reload() reads the file (once per
// process, when the session manager is made) and converts the two older forms (a
// "user" key in the file, the standard default "currentUserID"); each change is
// followed by save(). The file is written atomically with mode 0600, so a crash or a
// full disk leaves the old file whole. Any thread; the contents are guarded by a lock.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace plimo {

class InfoFile {
public:
    InfoFile() = delete;

    // A copy of the contents: always an object, empty until reload().
    static nlohmann::json contents();

    // Empties the contents and reads the file into them. A missing file, or one whose
    // top level is not an object, leaves them empty; an unreadable file or invalid
    // JSON also logs "Error opening info file: " and the reason. Then converts the
    // older forms, saving the file when it did.
    static void reload();

    // Writes the contents, pretty-printed, replacing the file as one step (mode
    // 0600). False, with the reason logged and the old file untouched, when that
    // fails; the contents stay as they are. `cause`, when given, then says why in
    // words for the user (kNoSpaceLeft for a full disk).
    static bool save(std::string* cause = nullptr);

    // "current_user" when it is text.
    static std::optional<std::string> currentUser();
    // Sets "current_user" to `accountID` and its entry under "users" (made an object
    // when it is not one) to `data`, replacing an earlier entry whole. Does not save.
    static void setCurrentUser(const std::string& accountID, nlohmann::json data);

    // Removes "current_user"; the users' entries stay. Does not save.
    static void removeCurrentUser();

    // The file: the current Config's content directory / its info file name.
    // Requires: an installed Config.
    static std::filesystem::path path();
};

}  // namespace plimo
