// The process-wide configuration: which cloud service environment the program
// talks to, what the host program is, its features and its directories.
//
// The application installs one with Config::setup() at launch; tests install their
// own pointing at a temporary folder. Any thread may read Config::current(); the
// installed value is immutable and replaced whole, so readers keep a consistent copy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plimo {

class Config {
public:
    // A cloud service environment.
    struct Service {
        std::string api;          // base address of the JSON API
        std::string www;          // base address of the web pages
        std::string identifier;   // bundle-style identifier of the environment
        std::string catalogName;  // folder of its data inside the catalog container
        std::string name;         // "production", "staging", "test" or "local"
    };

    // The program that hosts the framework.
    struct Host {
        std::string name;
        std::string bundleID;
        std::string version;
        std::int64_t buildNumber = 0;
    };

    // Raw values are stored in feature lists and must not change.
    enum class Feature : int { fonts = 1, textStyles = 2 };

    Config(Service service, Host host, std::string catalogContainer, std::vector<Feature> features = {},
           std::string infoFile = "info");

    // The installed configuration. Stops the program when none is installed.
    static std::shared_ptr<const Config> current();
    // The installed configuration, or nullptr; for code that runs before setup.
    static std::shared_ptr<const Config> currentIfInstalled();
    static void setup(Config config);

    // Process-wide debug mode, false at start. Setting it re-tunes the log destinations.
    static bool isDebugMode();
    static void setDebugMode(bool enabled);

    // $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
    static std::filesystem::path applicationSupportURL();

    const Service& service() const { return service_; }
    const Host& host() const { return host_; }
    const std::string& catalogContainer() const { return catalogContainer_; }
    const std::string& infoFileName() const { return infoFileName_; }
    const std::vector<Feature>& features() const { return features_; }

    // Application Support / catalog container / the service's catalog name, created
    // with its parents when missing. A folder that cannot be created stops the program.
    std::filesystem::path contentDirectory() const;

    // The service's web base address. Stops the program when it is not an address.
    std::string wwwURL() const;

    // Address of the error-report service ("https://key@host/project"); empty: the
    // error-report destination is not installed.
    std::string errorReportDSN;

private:
    Service service_;
    Host host_;
    std::string catalogContainer_;
    std::vector<Feature> features_;
    std::string infoFileName_;
};

// True when a debugger (or another tracer) is attached to this process; computed
// once, on first use.
bool isDebuggerConnected();

}  // namespace plimo
