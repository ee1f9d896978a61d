#include "Platform/Defaults/UserDefaults.hpp"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <fcntl.h>
#include <unistd.h>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Files/FileSystem.hpp"

namespace plimo {
namespace {

Mutex suitesMutex;
std::map<std::string, std::shared_ptr<UserDefaults>> suites PLIMO_GUARDED_BY(suitesMutex);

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

std::filesystem::path userConfigDirectory() {
    if (const char* value = std::getenv("XDG_CONFIG_HOME"); value && value[0] == '/') {
        return value;
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && home[0] == '/' ? home : "/tmp") / ".config";
}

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
    values_ = nlohmann::json::object();
    readProblem_.clear();
    keepBrokenFile_ = false;
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        return;  // no file yet: an empty suite
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (text.str().find_first_not_of(" \t\r\n") == std::string::npos) {
        return;  // an empty file (a first write cut short) holds no settings
    }
    nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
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
    nlohmann::json next = values_;
    next[key] = std::move(value);
    write(next);
    values_ = std::move(next);
    changes_.fetch_add(1, std::memory_order_release);
}

void UserDefaults::remove(const std::string& key) {
    const MutexLock lock(mutex_);
    if (!values_.contains(key)) {
        return;
    }
    nlohmann::json next = values_;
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
    if (keepBrokenFile_) {
        std::filesystem::path aside = file_;
        aside += ".corrupt";
        std::error_code error;
        std::filesystem::rename(file_, aside, error);
        if (error && error != std::errc::no_such_file_or_directory) {
            throw std::filesystem::filesystem_error("keep the broken settings file aside", file_, aside, error);
        }
        keepBrokenFile_ = false;
    }
    std::filesystem::create_directories(file_.parent_path());
    // Owner-only: deployments keep service keys in these files. The atomic write
    // keeps the permissions of the file it replaces, so a new file starts as 0600.
    const int created = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (created >= 0) {
        ::close(created);
    } else if (errno != EEXIST) {
        throw std::filesystem::filesystem_error("create the settings file", file_,
                                                std::error_code(errno, std::generic_category()));
    }
    writeFileAtomically(file_, text);
}

}  // namespace plimo
