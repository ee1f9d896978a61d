// Our local API for benchmarks: a signed-in session in the benchmark's folder (its
// store, its XDG folders) and the server started on a free loopback port.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "Platform/Defaults/UserDefaults.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/LocalAPI/LocalAPI.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"

#include "bench/support/BenchFolder.hpp"
#include "tests/support/ClosedPort.hpp"

namespace plimo::bench {

// The user's runtime folder for the benchmark: in memory, as a session's runtime
// folder is (the plug-in's batch folders live there), when /dev/shm is there;
// removed when the program exits.
inline const std::filesystem::path& benchRuntimeFolder() {
    struct Folder {
        Folder() {
            std::string pattern = "/dev/shm/plimo-bench-run-XXXXXX";
            path = mkdtemp(pattern.data()) != nullptr ? std::filesystem::path(pattern) : benchFolder() / "run";
            std::filesystem::create_directories(path);
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::filesystem::path path;
    };
    static const Folder folder;
    return folder.path;
}

// Points the XDG folders into the benchmark's folders, sets the configuration up
// and makes user 42's session over a store there the current one.
inline std::shared_ptr<Session> openBenchSession() {
    setenv("XDG_DATA_HOME", (benchFolder() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (benchFolder() / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", benchRuntimeFolder().c_str(), 1);
    Config::setup(Config(Config::Service::local(), Config::Host{"Plimo", "com.plimoapp.Plimo", "1.0", 321},
                         "com.plimoapp.Plimo"));
    auto stack = ManagedObjectContext::make(benchFolder() / "user_42.sqlite", ManagedObjectContext::StoreType::sqlite,
                                            currentModel());
    auto session = std::make_shared<Session>("42", std::nullopt, stack);
    Session::setCurrent(session);
    return session;
}

// A port that was free a moment ago may be taken by another program on the
// machine before our bind; then another one is tried.
inline void startLocalAPIOnFreePort() {
    for (int attempt = 1;; ++attempt) {
        Config::settings()->set("localapi-port", test::closedPort());
        try {
            LocalAPI::shared().start();
            return;
        } catch (const std::system_error& error) {
            if (error.code() != std::errc::address_in_use || attempt == 5) {
                throw;
            }
        }
    }
}

}  // namespace plimo::bench
