// The process-wide configuration: which cloud service environment the program
// talks to, what the host program is, its features and its directories, and the
// deployment values (service addresses, OAuth consumer credentials, reporter keys)
// that are read from the settings suite "com.plimoapp.Plimo" rather than built in.
// Those deployment values are taken only from a settings file that no one but the
// user can change (UserDefaults::trustProblem()); otherwise the built-in addresses
// and empty credentials hold, and a warning says why.
//
// The application installs one with Config::setup() at launch; tests install their
// own pointing at a temporary folder. Any thread may read Config::current(); the
// installed value is replaced whole, so readers keep a consistent copy. The only
// parts that change after installation are the app information and the time of its
// last request, which are guarded by a lock of their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Net/URLComponents.hpp"
#include "PlimoCore/Errors/Result.hpp"

namespace plimo {

class UserDefaults;

class Config {
public:
    // A cloud service environment. Only the four statics below exist; their
    // addresses are deployment settings ("service-<name>-api", "service-<name>-www")
    // and fall back to built-in defaults. Plain HTTP is accepted only for loopback
    // addresses, so a setting that points another host at http is ignored.
    struct Service {
        std::string api;          // base address of the JSON API, no trailing "/"
        std::string www;          // base address of the web pages, no trailing "/"
        std::string identifier;   // reverse-DNS identifier; keys the cached app information
        std::string catalogName;  // folder of its data inside the catalog container
        std::string name;         // "production", "staging", "test" or "local"

        static Service production();
        static Service staging();
        static Service test();
        // A developer machine: plain HTTP on 127.0.0.1, API port 9000, web port 8080.
        static Service local();
        // The environment of that `name`, or none.
        static std::optional<Service> named(const std::string& name);
    };

    // The program that hosts the framework.
    struct Host {
        std::string name;
        std::string bundleID;
        std::string version;
        std::int64_t buildNumber = 0;

        // Reads the description that the build writes: "name", "identifier" and
        // "version" (texts, required: a missing one is a packaging error that stops
        // the program) and "build" by its JSON integer reading (0 when absent).
        static Host fromInfo(const nlohmann::json& info);

        // The version as every screen shows it: "2.1 (build 345)".
        std::string versionText() const;
    };

    // Remote app information: the smallest build that the service accepts.
    struct AppInfo {
        std::int64_t minimumBuild = 0;  // 0 when unknown

        // Reads "minimum_osx_build" by its JSON integer reading.
        static AppInfo fromJSON(const nlohmann::json& object);
    };

    // Raw values are stored in feature lists and must not change.
    enum class Feature : int { fonts = 1, textStyles = 2 };

    // The application's build flavours, told apart by bundle identifier.
    enum class Flavour { release, alpha, beta };

    // The name of the settings suite, and the standard suite of the release build.
    static constexpr const char* kSettingsSuite = "com.plimoapp.Plimo";
    static constexpr const char* kFrameworkBundleIdentifier = "com.tollwen.PlimoCore";
    static constexpr int kMaxNameLength = 100;
    // An import bundle must be smaller than this (20 MiB).
    static constexpr std::int64_t kMaxFileSize = 20'971'520;

    // Makes a Config. Reads the cached app information of `service` from the
    // standard settings (key "<identifier>_info") and the error-report and reporter addresses from
    // the settings suite; posts nothing, whatever the cached minimum.
    Config(Service service, Host host, std::string catalogContainer, std::vector<Feature> features = {},
           std::string infoFile = "info");

    // The container, info file name and features of a flavour (release:
    // "com.plimoapp.Plimo", "info", [fonts]; alpha: "com.plimoapp.Plimo.alpha",
    // "info", [fonts, textStyles]; beta: the release container and features, "info-beta").
    static Config make(Flavour flavour, Service service, Host host);
    // ".alpha" and ".beta" bundle identifiers give those flavours, any other release.
    static Flavour flavourForBundleID(const std::string& bundleID);

    // The installed configuration. Stops the program when none is installed.
    static std::shared_ptr<const Config> current();
    // The installed configuration, or nullptr; for code that runs before setup.
    static std::shared_ptr<const Config> currentIfInstalled();
    // Makes `config` the current one; an earlier one is released once its readers are done.
    static void setup(Config config);

    // Process-wide debug mode, false at start. Every assignment re-tunes the log destinations.
    static bool isDebugMode();
    static void setDebugMode(bool enabled);

    // Values of the current configuration. Each requires an installed Config.
    static std::string appName();
    static std::int64_t buildNumber();
    static std::string bundleID();
    // True when the current features hold exactly `feature` (the whole raw value
    // is compared, no bit test).
    static bool has(Feature feature);

    // $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
    static std::filesystem::path applicationSupportURL();

    // The folder of the running program (where /proc/self/exe lies).
    static std::filesystem::path programDirectory();
    // The application's resources (the design-tool plug-in it installs): the setting
    // "resource-directory" when the settings file is trusted and names an absolute
    // folder, else "../share/plimo" from the program's folder.
    static std::filesystem::path resourceDirectory();

    // The settings suite "com.plimoapp.Plimo", and the standard suite of the
    // running application (named after its bundle identifier).
    static std::shared_ptr<UserDefaults> settings();
    static std::shared_ptr<UserDefaults> standardDefaults();

    // The OAuth 1.0 consumer credentials of the cloud API, from the settings
    // ("oauth-consumer-key", "oauth-consumer-secret"); "" when not configured.
    static std::string oauthConsumerKey();
    static std::string oauthConsumerSecret();
    // The reporter's app secret for the running bundle identifier when it is one of
    // the three flavours', from the settings object "reporter-app-secrets" keyed by
    // bundle identifier; "" otherwise.
    static std::string reporterAppSecret();

    // True when an import of `bytes` bytes is allowed (strictly below kMaxFileSize).
    static bool acceptsImportSize(std::int64_t bytes) { return bytes < kMaxFileSize; }

    const Service& service() const { return service_; }
    const Host& host() const { return host_; }
    const std::string& catalogContainer() const { return catalogContainer_; }
    const std::string& infoFileName() const { return infoFileName_; }
    const std::vector<Feature>& features() const { return features_; }

    // The app information last fetched or cached; set by the app-information refresh.
    AppInfo appInfo() const;
    void setAppInfo(AppInfo info) const;
    // When the app information was last requested; none in a new Config.
    std::optional<std::chrono::system_clock::time_point> lastRefresh() const;
    void setLastRefresh(std::chrono::system_clock::time_point when) const;

    // The least spacing of refreshIfNeeded()'s requests.
    static constexpr std::chrono::seconds kAppInfoRefreshInterval{3600};
    // Requests the app information (GET "/v4/app-info", unsigned) unless the last
    // request, failed ones included, lies less than kAppInfoRefreshInterval back.
    // Any thread.
    void refreshIfNeeded() const;
    // Requests it now. A successful answer is stored whole in the standard settings
    // under "<service identifier>_info" and becomes appInfo(), both under one lock
    // so overlapping answers apply whole, the later last; when the running build is
    // below its minimum, the status change with expiredAppVersion is posted on the
    // main queue. A failure changes nothing. The completion, when given, runs on the
    // transport's delivery queue with the new information or the error. Any thread.
    void refresh(std::function<void(Result<AppInfo>)> completion = nullptr) const;

    // Directories, created with their parents when missing on every access. A folder
    // that cannot be created throws std::system_error(ConfigError::catalogInvalid) after
    // logging why: the application shows its error screen rather than crash.
    // Application Support / catalog container / the service's catalog name.
    std::filesystem::path contentDirectory() const;
    std::filesystem::path assetDirectory() const;  // content directory / "assets"
    std::filesystem::path cacheDirectory() const;  // content directory / "caches"
    // $XDG_DATA_HOME / "fonts" / "Plimo": fonts that the application installs.
    std::filesystem::path userFontDirectory() const;

    // The service's web base address. Stops the program when it is not an address.
    std::string wwwURL() const;
    // The service's API base address, parsed. Stops the program when it does not parse.
    URLComponents apiComponents() const;

    // Address of the error-report service ("https://key@host/project"), from the
    // setting "error-report-dsn"; empty: the error-report destination is not installed.
    std::string errorReportDSN;
    // Where the reporter POSTs usage events and crash reports, from the settings
    // "reporter-analytics-url" and "reporter-crash-url"; empty: that service is off.
    std::string reporterAnalyticsURL;
    std::string reporterCrashURL;

private:
    struct Changing;  // app information and last refresh, under their own lock

    // Applies the answer of an app-information request to `changing` and the
    // settings suite `suite` under `cacheKey`.
    static void handleRefreshResult(const std::shared_ptr<Changing>& changing, const std::string& suite,
                                    const std::string& cacheKey, std::int64_t buildNumber,
                                    Result<nlohmann::json> outcome,
                                    const std::function<void(Result<AppInfo>)>& completion);

    Service service_;
    Host host_;
    std::string catalogContainer_;
    std::vector<Feature> features_;
    std::string infoFileName_;
    std::shared_ptr<Changing> changing_;
};

}  // namespace plimo
