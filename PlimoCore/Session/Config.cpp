/*
 * Holds the process's one configuration behind a mutex and derives its folders and web address on
 * request. setup() swaps in a new shared object, and current() hands out shared ownership, so a
 * reader's object outlives a later setup(). Debug mode sits apart in an atomic and is unaffected
 * by that swap. Unusable settings end in fatal(), not in an error for the caller.
 */
#include "PlimoCore/Session/Config.hpp"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>

#include "Platform/Diagnostics/Fatal.hpp"
#include "PlimoCore/Logging/Logger.hpp"

namespace plimo {
namespace {

std::mutex installedMutex;
std::shared_ptr<const Config> installed;  // guarded by installedMutex
std::atomic<bool> debugMode{false};

// Only an absolute value counts, so an empty or relative one falls through to HOME: "data" with
// HOME "/home/a" gives "/home/a/.local/share", and without an absolute HOME it is
// "/tmp/.local/share".
std::filesystem::path environmentFolder(const char* variable, const char* fallbackUnderHome) {
    if (const char* value = std::getenv(variable); value && value[0] == '/') {
        return value;
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && home[0] == '/' ? home : "/tmp") / fallbackUnderHome;
}

}  // namespace

Config::Config(Service service, Host host, std::string catalogContainer, std::vector<Feature> features,
               std::string infoFile)
    : service_(std::move(service)),
      host_(std::move(host)),
      catalogContainer_(std::move(catalogContainer)),
      features_(std::move(features)),
      infoFileName_(std::move(infoFile)) {}

std::shared_ptr<const Config> Config::current() {
    std::shared_ptr<const Config> config = currentIfInstalled();
    if (!config) {
        fatal("Config.current read before Config.setup");
    }
    return config;
}

std::shared_ptr<const Config> Config::currentIfInstalled() {
    const std::lock_guard lock(installedMutex);
    return installed;
}

void Config::setup(Config config) {
    // Allocated before locking, so readers don't wait for it.
    auto next = std::make_shared<const Config>(std::move(config));
    const std::lock_guard lock(installedMutex);
    installed = std::move(next);
}

bool Config::isDebugMode() {
    return debugMode.load(std::memory_order_acquire);
}

void Config::setDebugMode(bool enabled) {
    // Stored first, so that log code asking isDebugMode() during the re-tuning sees the new value.
    debugMode.store(enabled, std::memory_order_release);
    Logger::applyDebugMode(enabled);
}

std::filesystem::path Config::applicationSupportURL() {
    return environmentFolder("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path Config::contentDirectory() const {
    std::filesystem::path directory = applicationSupportURL() / catalogContainer_ / service_.catalogName;
    // A folder that already exists sets no error, so repeated calls are fine.
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        fatal("Cannot create the content directory " + directory.string() + ": " + error.message());
    }
    return directory;
}

std::string Config::wwwURL() const {
    const std::string& www = service_.www;
    if (!(www.starts_with("https://") || www.starts_with("http://")) || www.find(' ') != std::string::npos) {
        fatal("The service's web address is not an address: " + www);
    }
    return www;
}

bool isDebuggerConnected() {
    static const bool connected = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with("TracerPid:")) {
                // Skips the 10 characters of "TracerPid:"; strtol passes over the blank after
                // them, so "TracerPid: 412" reads as 412, traced, and 0 as untraced.
                return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
            }
        }
        return false;
    }();
    return connected;
}

}  // namespace plimo
