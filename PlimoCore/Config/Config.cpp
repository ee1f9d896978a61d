/*
 * Builds the configuration the program runs with, installs it and answers questions about it. A
 * Config is put together from a Service, whose addresses the settings suite may override, and a
 * Host; setup() then swaps it in behind a mutex, and current() hands out shared pointers to it.
 * Accessors such as appName() go through current(), so setup() must come first, while settings()
 * and the trusted lookups work without it. What may still change after that lives in a block of
 * its own, shared with the refresh answers under way. refreshIfNeeded() leads to refresh(), whose
 * answer handleRefreshResult() writes to the cached settings and to that block.
 */
#include "PlimoCore/Config/Config.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Files/UserFolders.hpp"
#include "Platform/Notify/NotificationCenter.hpp"
#include "Platform/Threading/Mutex.hpp"
#include "PlimoCore/Config/AppStateNotification.hpp"
#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Requests/Request.hpp"

namespace plimo {
namespace {

// Covers the pointer only. A reader copies it under the lock and then reads the Config without
// one, because the object behind it is const.
Mutex installedMutex;
std::shared_ptr<const Config> installed PLIMO_GUARDED_BY(installedMutex);
// Kept outside the Config, so it can be read and set before setup() and survives a change of
// configuration.
std::atomic<bool> debugMode{false};

// The value under `key` in the settings suite when its file may be trusted with
// addresses and secrets; none, with a log line saying why, when it may not.
std::optional<nlohmann::json> trustedSetting(const std::string& key) {
    // The suite has a fixed name and needs no installed Config. The constructor and the Service
    // functions depend on that, as they run before setup().
    const std::shared_ptr<UserDefaults> settings = Config::settings();
    std::optional<nlohmann::json> value = settings->object(key);
    if (!value) {
        return std::nullopt;
    }
    // Asked only once the key is known to be there, so a setting nobody made stays silent and the
    // warning names one that is really being dropped.
    if (const std::string problem = settings->trustProblem(); !problem.empty()) {
        log::warning("Ignoring the setting " + key + ": " + problem);
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> trustedText(const std::string& key) {
    // A value of another type, such as a number, counts as not set and is not logged.
    const std::optional<nlohmann::json> value = trustedSetting(key);
    return value && value->is_string() ? std::optional<std::string>(value->get<std::string>()) : std::nullopt;
}

// A base address from the settings when it is usable, else the built-in one. Plain
// HTTP would carry passwords and tokens in the clear, so it is only taken for
// loopback hosts.
std::string serviceAddress(const std::string& serviceName, const char* kind, const std::string& fallback) {
    // For the staging service this gives "service-staging-api" and "service-staging-www".
    const std::string key = "service-" + serviceName + "-" + kind;
    const std::optional<std::string> configured = trustedText(key);
    if (!configured) {
        return fallback;
    }
    std::string value = *configured;
    while (value.ends_with('/')) {
        value.pop_back();
    }
    const std::optional<URLComponents> parsed = URLComponents::parse(value);
    if (!parsed || !(parsed->path.empty() && parsed->query.empty())) {
        log::warning("Ignoring the setting " + key + ": not a base address");
        return fallback;
    }
    if (!parsed->isSecureOrLoopback()) {
        log::warning("Ignoring the setting " + key + ": plain HTTP is only allowed to this machine");
        return fallback;
    }
    return value;
}

// Reads the settings anew on each call, so a Service keeps the addresses that held when it was
// made. The defaults are returned as written, without the trimming and checks above, and must
// therefore be complete addresses with no trailing slash.
Config::Service makeService(const char* name, const char* identifier, const char* catalogName, const char* defaultAPI,
                            const char* defaultWWW) {
    return {.api = serviceAddress(name, "api", defaultAPI),
            .www = serviceAddress(name, "www", defaultWWW),
            .identifier = identifier,
            .catalogName = catalogName,
            .name = name};
}

// Only a missing key or a value that is not a text stops the program; an empty text passes. An
// `info` that is not an object has no keys and ends the same way.
std::string requiredText(const nlohmann::json& info, const char* key) {
    const auto found = info.find(key);
    if (found == info.end() || !found->is_string()) {
        fatal(std::string("The application's info lacks the text ") + key);
    }
    return found->get<std::string>();
}

std::filesystem::path createdDirectory(const std::filesystem::path& directory) {
    // Asked for all the time (every asset's path): a folder that is there costs one
    // look, and only a missing one is made. The library's folders are private to
    // their user (0700): the store and the files in them are the team's, not the
    // machine's. A folder made by an older version with wider rights is tightened.
    struct stat status {};
    if (::stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        // 077 picks out the rights of group and others: a folder with 0755 has 055 there and is
        // set to 0700, while one with 0500 is left alone. A chmod that fails is logged and the
        // folder is still used.
        if ((status.st_mode & 077) != 0 && ::chmod(directory.c_str(), status.st_mode & 0700) != 0) {
            log::warning("Cannot make the folder " + directory.string() + " private: " + std::strerror(errno));
        }
        return directory;
    }
    std::error_code error;
    std::filesystem::create_directories(directory.parent_path(), error);
    // The mode is given at creation, so the folder is not open to others even for a moment. EEXIST
    // is no error here: another thread or process may have made the folder since the look above,
    // and the check below settles whether it is one.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        error = std::error_code(errno, std::generic_category());
    }
    if (error || !std::filesystem::is_directory(directory)) {
        log::error("Cannot create the folder " + directory.string() + ": " +
                   (error ? error.message() : std::string("a file is in the way")));
        throw std::system_error(make_error_code(ConfigError::catalogInvalid));
    }
    return directory;
}

}  // namespace

// Held through a shared pointer, so copies of a Config see the same values and const methods can
// change them. Both fields are read and written under the one mutex.
struct Config::Changing {
    Mutex mutex;
    AppInfo appInfo PLIMO_GUARDED_BY(mutex);
    std::optional<std::chrono::system_clock::time_point> lastRefresh PLIMO_GUARDED_BY(mutex);
};

Config::Service Config::Service::production() {
    return makeService("production", "com.plimoapp.plimo", "Catalog", "https://api.plimoapp.com",
                       "https://plimoapp.com");
}

Config::Service Config::Service::staging() {
    return makeService("staging", "com.plimoapp.plimo.staging", "Staging", "https://api.staging.plimoapp.com",
                       "https://staging.plimoapp.com");
}

Config::Service Config::Service::test() {
    return makeService("test", "com.plimoapp.plimo.test", "Test", "https://api.test.plimoapp.com",
                       "https://test.plimoapp.com");
}

Config::Service Config::Service::local() {
    return makeService("local", "com.plimoapp.plimo.local", "Dev", "http://127.0.0.1:9000", "http://127.0.0.1:8080");
}

// Matches the exact, lower-case name and builds only the environment asked for, so no settings of
// the others are read or warned about.
std::optional<Config::Service> Config::Service::named(const std::string& name) {
    if (name == "production") {
        return production();
    }
    if (name == "staging") {
        return staging();
    }
    if (name == "test") {
        return test();
    }
    if (name == "local") {
        return local();
    }
    return std::nullopt;
}

Config::Host Config::Host::fromInfo(const nlohmann::json& info) {
    return {.name = requiredText(info, "name"),
            .bundleID = requiredText(info, "identifier"),
            .version = requiredText(info, "version"),
            .buildNumber = JSON::field(info, "build").intValue()};
}

std::string Config::Host::versionText() const { return version + " (build " + std::to_string(buildNumber) + ")"; }

Config::AppInfo Config::AppInfo::fromJSON(const nlohmann::json& object) {
    return {.minimumBuild = JSON::field(object, "minimum_osx_build").intValue()};
}

Config::Config(Service service, Host host, std::string catalogContainer, std::vector<Feature> features,
               std::string infoFile)
    : service_(std::move(service)),
      host_(std::move(host)),
      catalogContainer_(std::move(catalogContainer)),
      features_(std::move(features)),
      infoFileName_(std::move(infoFile)),
      changing_(std::make_shared<Changing>()) {
    // These three are public members and can still be replaced on a Config of one's own; once
    // setup() has taken it, readers get it as const.
    errorReportDSN = trustedText("error-report-dsn").value_or("");
    reporterAnalyticsURL = trustedText("reporter-analytics-url").value_or("");
    reporterCrashURL = trustedText("reporter-crash-url").value_or("");
    // Without a bundle identifier there is no standard suite to look in, and the minimum build
    // stays 0, meaning unknown.
    if (!host_.bundleID.empty()) {
        // The key carries the service's identifier, as in "com.plimoapp.plimo.staging_info", so
        // the minimum build of one environment is not applied to another. It must match the key
        // that refresh() passes on.
        const std::optional<nlohmann::json> cached =
            UserDefaults::suite(host_.bundleID)->dictionary(service_.identifier + "_info");
        if (cached) {
            const MutexLock lock(changing_->mutex);
            changing_->appInfo = AppInfo::fromJSON(*cached);
        }
    }
}

Config Config::make(Flavour flavour, Service service, Host host) {
    switch (flavour) {
    case Flavour::release:
        return Config(std::move(service), std::move(host), "com.plimoapp.Plimo", {Feature::fonts}, "info");
    case Flavour::alpha:
        return Config(std::move(service), std::move(host), "com.plimoapp.Plimo.alpha",
                      {Feature::fonts, Feature::textStyles}, "info");
    case Flavour::beta:
        return Config(std::move(service), std::move(host), "com.plimoapp.Plimo", {Feature::fonts}, "info-beta");
    }
    // Reached only by a number cast to Flavour. The switch has no default case, which lets a
    // compiler warn when a new flavour is not handled.
    fatal("Flavour value out of range");
}

// Compares the whole identifier, not its ending: "com.example.alpha" counts as release.
Config::Flavour Config::flavourForBundleID(const std::string& bundleID) {
    if (bundleID == "com.plimoapp.Plimo.alpha") {
        return Flavour::alpha;
    }
    if (bundleID == "com.plimoapp.Plimo.beta") {
        return Flavour::beta;
    }
    return Flavour::release;
}

// The returned pointer keeps its Config alive even if setup() installs another meanwhile. Code
// that needs several values to agree should hold one pointer, as two calls may return different
// configurations.
std::shared_ptr<const Config> Config::current() {
    std::shared_ptr<const Config> config = currentIfInstalled();
    if (!config) {
        fatal("Config.current read before Config.setup");
    }
    return config;
}

std::shared_ptr<const Config> Config::currentIfInstalled() {
    const MutexLock lock(installedMutex);
    return installed;
}

void Config::setup(Config config) {
    // Allocated before the lock is taken, so the lock covers nothing but the swap of the pointers.
    auto next = std::make_shared<const Config>(std::move(config));
    std::shared_ptr<const Config> previous;
    {
        const MutexLock lock(installedMutex);
        previous = std::exchange(installed, std::move(next));
    }
    // `previous` is released here, outside the lock.
}

bool Config::isDebugMode() { return debugMode.load(std::memory_order_acquire); }

void Config::setDebugMode(bool enabled) {
    // Stored before the logger is told, so code that asks isDebugMode() during the re-tuning
    // already gets the new value.
    debugMode.store(enabled, std::memory_order_release);
    Logger::applyDebugMode(enabled);
}

// Returned as a copy, since the pointer from current() is let go at the end of the expression.
std::string Config::appName() { return current()->host().name; }

std::int64_t Config::buildNumber() { return current()->host().buildNumber; }

std::string Config::bundleID() { return current()->host().bundleID; }

bool Config::has(Feature feature) {
    const std::vector<Feature>& features = current()->features();
    return std::find(features.begin(), features.end(), feature) != features.end();
}

std::filesystem::path Config::applicationSupportURL() { return userBaseDirectory("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path Config::programDirectory() {
    // Read once: the program does not move while it runs, and the local API asks on
    // every status request, where two system calls each time would cost more than
    // the rest of the answer.
    static const std::filesystem::path directory = [] {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        // When the link cannot be read, the working directory of the first call stands in and is
        // kept for the whole run. If that fails as well, the path is empty.
        return error ? std::filesystem::current_path(error) : program.parent_path();
    }();
    return directory;
}

std::filesystem::path Config::resourceDirectory() {
    // Trusted only: the plug-in found there is copied into the design tool, which runs it.
    if (const auto configured = trustedText("resource-directory")) {
        // A relative folder would depend on where the program was started.
        if (std::filesystem::path(*configured).is_absolute()) {
            return *configured;
        }
        log::warning("Ignoring the setting resource-directory: not an absolute path");
    }
    // A program in /opt/plimo/bin gets /opt/plimo/share/plimo. The ".." is resolved in the text
    // alone: links are not followed and the folder need not exist.
    return (programDirectory() / ".." / "share" / "plimo").lexically_normal();
}

std::shared_ptr<UserDefaults> Config::settings() { return UserDefaults::suite(kSettingsSuite); }

std::shared_ptr<UserDefaults> Config::standardDefaults() { return UserDefaults::suite(bundleID()); }

std::string Config::oauthConsumerKey() { return trustedText("oauth-consumer-key").value_or(""); }

std::string Config::oauthConsumerSecret() { return trustedText("oauth-consumer-secret").value_or(""); }

std::string Config::reporterAppSecret() {
    const std::string bundle = bundleID();
    // Checked before the setting is read, so under any other bundle identifier no secret is looked
    // up and no trust warning is logged.
    if (bundle != "com.plimoapp.Plimo" && bundle != "com.plimoapp.Plimo.alpha" && bundle != "com.plimoapp.Plimo.beta") {
        return "";
    }
    const std::optional<nlohmann::json> secrets = trustedSetting("reporter-app-secrets");
    if (!secrets || !secrets->is_object()) {
        return "";
    }
    const auto found = secrets->find(bundle);
    return found != secrets->end() && found->is_string() ? found->get<std::string>() : "";
}

Config::AppInfo Config::appInfo() const {
    const MutexLock lock(changing_->mutex);
    return changing_->appInfo;
}

// Changes the running program only; the cached copy in the standard settings is written by
// handleRefreshResult().
void Config::setAppInfo(AppInfo info) const {
    const MutexLock lock(changing_->mutex);
    changing_->appInfo = info;
}

std::optional<std::chrono::system_clock::time_point> Config::lastRefresh() const {
    const MutexLock lock(changing_->mutex);
    return changing_->lastRefresh;
}

void Config::setLastRefresh(std::chrono::system_clock::time_point when) const {
    const MutexLock lock(changing_->mutex);
    changing_->lastRefresh = when;
}

// The release flavour on the staging service gets "com.plimoapp.Plimo/Staging" below the data
// folder, so each environment keeps its data apart.
std::filesystem::path Config::contentDirectory() const {
    return createdDirectory(applicationSupportURL() / catalogContainer_ / service_.catalogName);
}

// Made with the content directory when missing, which is then not looked at twice.
std::filesystem::path Config::assetDirectory() const {
    return createdDirectory(applicationSupportURL() / catalogContainer_ / service_.catalogName / "assets");
}

std::filesystem::path Config::cacheDirectory() const {
    return createdDirectory(applicationSupportURL() / catalogContainer_ / service_.catalogName / "caches");
}

// Lies outside the catalog container, so all flavours and services share one font folder.
std::filesystem::path Config::userFontDirectory() const {
    return createdDirectory(applicationSupportURL() / "fonts" / "Plimo");
}

// Parsing serves only as a check; the text itself is returned unchanged.
std::string Config::wwwURL() const {
    if (!URLComponents::parse(service_.www)) {
        fatal("The service's web address is not an address: " + service_.www);
    }
    return service_.www;
}

URLComponents Config::apiComponents() const {
    std::optional<URLComponents> components = URLComponents::parse(service_.api);
    if (!components) {
        fatal("The service's API address is not an address: " + service_.api);
    }
    return *components;
}

void Config::refreshIfNeeded() const {
    const auto now = std::chrono::system_clock::now();
    {
        // Checked and set in one step, so two callers at once send one request.
        const MutexLock lock(changing_->mutex);
        // With a last request at 10:00:00, a call at 10:59:59 returns here and one at 11:00:00
        // goes on. A new Config has no time yet and goes on at once.
        if (changing_->lastRefresh && now - *changing_->lastRefresh < kAppInfoRefreshInterval) {
            return;
        }
        changing_->lastRefresh = now;
    }
    // Called after the lock is released, because refresh() takes the same mutex through
    // setLastRefresh().
    refresh();
}

void Config::refresh(std::function<void(Result<AppInfo>)> completion) const {
    // Set here too, so a refresh asked for directly also puts off the next one from
    // refreshIfNeeded().
    setLastRefresh(std::chrono::system_clock::now());
    // The answer may outlive this Config (another may be installed meanwhile): it
    // keeps what it writes, not the Config.
    Request::basicRequest(
        HTTPMethod::GET, service_.api, "/v4/app-info", "application/x-www-form-urlencoded", std::nullopt,
        [changing = changing_, suite = host_.bundleID, cacheKey = service_.identifier + "_info",
         buildNumber = host_.buildNumber, completion = std::move(completion)](Result<nlohmann::json> outcome) {
            handleRefreshResult(changing, suite, cacheKey, buildNumber, std::move(outcome), completion);
        });
}

void Config::handleRefreshResult(const std::shared_ptr<Changing>& changing, const std::string& suite,
                                 const std::string& cacheKey, std::int64_t buildNumber, Result<nlohmann::json> outcome,
                                 const std::function<void(Result<AppInfo>)>& completion) {
    if (const SyncError* error = outcome.error()) {
        if (completion) {
            completion(*error);
        }
        return;
    }
    // The whole answer is cached rather than the AppInfo alone. The constructor reads it back with
    // the same fromJSON(), so a restart gives the same minimum.
    const nlohmann::json& result = *outcome.value();
    const AppInfo info = AppInfo::fromJSON(result);
    {
        const MutexLock lock(changing->mutex);
        if (!suite.empty()) {
            try {
                // A cache that cannot be written costs only the next start its value: the failure
                // is logged and the new information still takes effect below.
                UserDefaults::suite(suite)->set(cacheKey, result);
            } catch (const std::exception& failure) {
                log::error(std::string("Could not keep the app information: ") + failure.what());
            }
        }
        changing->appInfo = info;
    }
    // The minimum itself is accepted: with a minimum of 346, build 346 passes and build 345 is
    // reported. An unknown minimum is 0 and reports no build from 0 up.
    if (buildNumber < info.minimumBuild) {
        // Captures nothing, so it does not matter whether the Config that asked still exists when
        // the main queue gets to it.
        DispatchQueue::main().async([] {
            NotificationCenter::defaultCenter().post(
                AppStateNotification::Name::statusDidChange,
                {{AppStateNotification::InfoKey::error, ConfigError::expiredAppVersion}});
        });
    }
    // Called after the lock is released and the value stored, so the completion may itself call
    // appInfo() and finds the new information. It does not wait for the notification queued above.
    if (completion) {
        completion(info);
    }
}

}  // namespace plimo
