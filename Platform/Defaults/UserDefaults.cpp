#include "Platform/Defaults/UserDefaults.hpp"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <map>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Files/FileSystem.hpp"
#include "Platform/Files/UserFolders.hpp"

namespace plimo {
namespace {

Mutex suitesMutex;
std::map<std::string, std::shared_ptr<UserDefaults>> suites PLIMO_GUARDED_BY(suitesMutex);

// Why values read from a file with `status` are not to be trusted with addresses
// and secrets, or "" when they are: someone else could have written them.
std::string trustProblemOf(const std::filesystem::path& file, const struct stat& status) {
    if (status.st_uid != ::geteuid()) {
        return "the settings file " + file.string() + " belongs to another user";
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "the settings file " + file.string() + " can be changed by other users";
    }
    return "";
}

std::optional<double> readDecimalNumber(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::filesystem::path userConfigDirectory() { return userBaseDirectory("XDG_CONFIG_HOME", ".config"); }

std::shared_ptr<UserDefaults> UserDefaults::suite(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        fatal("A settings suite name must be a plain file name: " + name);
    }
    const MutexLock lock(suitesMutex);
    std::shared_ptr<UserDefaults>& found = suites[name];
    if (!found) {
        found = std::make_shared<UserDefaults>(userConfigDirectory() / (name + ".json"));
    }
    return found;
}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
    const MutexLock lock(mutex_);
    load();
}

void UserDefaults::load() {
    std::error_code error;
    struct stat status {};
    const std::vector<std::uint8_t> bytes = readFile(file_, error, status);
    if (error && error != std::errc::no_such_file_or_directory) {
        return;  // unreadable for now: the values read before stay
    }
    values_ = nlohmann::json::object();
    readProblem_.clear();
    trustProblem_.clear();
    keepBrokenFile_ = false;
    if (error) {
        return;  // no file yet: an empty suite
    }
    trustProblem_ = trustProblemOf(file_, status);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return;  // an empty file (a first write cut short) holds no settings
    }
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) {
        readProblem_ = "the settings file " + file_.string() + " is not valid JSON";
    } else if (!parsed.is_object()) {
        readProblem_ = "the settings file " + file_.string() + " does not hold a JSON object";
    } else {
        values_ = std::move(parsed);
        return;
    }
    keepBrokenFile_ = true;
}

void UserDefaults::reload() {
    const MutexLock lock(mutex_);
    load();
    // After the values: whoever sees the new count reads the new values.
    changes_.fetch_add(1, std::memory_order_release);
}

std::string UserDefaults::readProblem() const {
    const MutexLock lock(mutex_);
    return readProblem_;
}

std::string UserDefaults::trustProblem() const {
    const MutexLock lock(mutex_);
    return trustProblem_;
}

std::optional<nlohmann::json> UserDefaults::object(const std::string& key) const {
    const MutexLock lock(mutex_);
    const auto found = values_.find(key);
    if (found == values_.end()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    const std::optional<nlohmann::json> value = object(key);
    if (!value || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

double UserDefaults::doubleValue(const std::string& key) const {
    const std::optional<nlohmann::json> value = object(key);
    if (!value) {
        return 0;
    }
    if (value->is_number()) {
        return value->get<double>();
    }
    if (value->is_boolean()) {
        return value->get<bool>() ? 1 : 0;
    }
    if (value->is_string()) {
        return readDecimalNumber(value->get<std::string>()).value_or(0);
    }
    return 0;
}

std::optional<nlohmann::json> UserDefaults::dictionary(const std::string& key) const {
    std::optional<nlohmann::json> value = object(key);
    if (!value || !value->is_object()) {
        return std::nullopt;
    }
    return value;
}

void UserDefaults::set(const std::string& key, nlohmann::json value) {
    const MutexLock lock(mutex_);
    load();
    nlohmann::json next = trustProblem_.empty() ? values_ : nlohmann::json::object();
    next[key] = std::move(value);
    write(next);
    values_ = std::move(next);
    changes_.fetch_add(1, std::memory_order_release);
}

void UserDefaults::remove(const std::string& key) {
    const MutexLock lock(mutex_);
    load();
    if (!values_.contains(key)) {
        return;
    }
    nlohmann::json next = trustProblem_.empty() ? values_ : nlohmann::json::object();
    next.erase(key);
    write(next);
    values_ = std::move(next);
    changes_.fetch_add(1, std::memory_order_release);
}

void UserDefaults::write(const nlohmann::json& values) {
    // Made first, so that a value with no JSON form (text that is not UTF-8)
    // changes nothing on disk.
    std::string text;
    try {
        text = values.dump(2) + "\n";
    } catch (const nlohmann::json::exception& error) {
        throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                                std::string("A setting has no JSON form: ") + error.what());
    }
    // Through a link to the file it names, so the link stays where the user put it;
    // but never into a file someone else may change: that link is set aside instead.
    std::error_code linkError;
    const bool throughLink = trustProblem_.empty() && std::filesystem::is_symlink(file_, linkError);
    const std::filesystem::path target = throughLink ? std::filesystem::weakly_canonical(file_) : file_;
    if (keepBrokenFile_ || !trustProblem_.empty()) {
        // Kept, never lost: the user may want what is in it.
        std::filesystem::path aside = target;
        aside += keepBrokenFile_ ? ".corrupt" : ".untrusted";
        std::error_code error;
        std::filesystem::rename(target, aside, error);
        if (error && error != std::errc::no_such_file_or_directory) {
            throw std::filesystem::filesystem_error("keep the settings file aside", target, aside, error);
        }
    }
    std::filesystem::create_directories(target.parent_path());
    // Owner-only, whatever mode the file had: deployments keep service keys here.
    writeFileAtomically(target, text, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    keepBrokenFile_ = false;
    trustProblem_.clear();
}

}  // namespace plimo
