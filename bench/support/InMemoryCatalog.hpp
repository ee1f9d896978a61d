// The configuration of a benchmark program, pointed at its temporary folder, and a
// store stack of the current model in memory, for benchmarks of catalog objects; or
// a whole session over one, for benchmarks of what the application shows.
#pragma once

#include <cstdlib>
#include <memory>
#include <optional>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"
#include "PlimoCore/Session/SessionManager.hpp"
#include "bench/support/BenchFolder.hpp"

namespace plimo::bench {

// Sets XDG_DATA_HOME and XDG_CONFIG_HOME inside benchFolder() and installs a
// configuration of the local service there.
inline void setUpBenchConfig() {
    setenv("XDG_DATA_HOME", (benchFolder() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (benchFolder() / "config").c_str(), 1);
    Config::setup(
        Config(Config::Service::local(), Config::Host{"Plimo", "com.plimoapp.Plimo", "1.0", 1}, "com.plimoapp.Plimo"));
}

// A store stack of an account's model, in memory. Requires: setUpBenchConfig() first.
inline std::shared_ptr<ManagedObjectContext> inMemoryCatalog() {
    const auto config =
        SessionConfig::forAccount("42", {"t", "s"}, SessionManager::sharedManager().persistentStoreCoordinator());
    return ManagedObjectContext::make(config->dbURL(), ManagedObjectContext::StoreType::inMemory,
                                      config->coordinator().model);
}

// Sets up the configuration and makes the current session, signed in as account
// "42" over an in-memory catalog, with sync off: nothing leaves the process.
inline std::shared_ptr<Session> inMemorySession() {
    setUpBenchConfig();
    auto session = std::make_shared<Session>("42", std::nullopt, inMemoryCatalog());
    Session::setCurrent(session);
    session->setSyncEnabled(false);
    return session;
}

}  // namespace plimo::bench
