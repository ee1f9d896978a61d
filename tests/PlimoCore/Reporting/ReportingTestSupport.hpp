// What the reporting suites share: a Config of their own and the crash folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "PlimoCore/Config/Config.hpp"

namespace plimo::test {

inline Config::Host reportingHost(std::string bundleID = "com.plimoapp.Plimo") {
    return {.name = "Plimo", .bundleID = std::move(bundleID), .version = "1.0", .buildNumber = 7};
}

// Installs a Config for the local environment in the catalog container `container`.
inline void installReportingConfig(const std::string& container, std::string bundleID = "com.plimoapp.Plimo") {
    Config::setup(Config(Config::Service::local(), reportingHost(std::move(bundleID)), container));
}

inline std::filesystem::path crashFolder() { return Config::current()->contentDirectory() / "crashes"; }
inline std::filesystem::path logFile() { return Config::current()->contentDirectory() / "log"; }

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace plimo::test
