// A fixture for the session core: a Config of its own under the test's data folder
// (a fresh catalog container per fixture), the in-memory keychain installed, a
// recording logger, and helpers that open a session in one line.
#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Keychain/MemoryKeychain.hpp"

#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/General/Meta.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"
#include "PlimoCore/Session/SessionManager.hpp"

#include "tests/support/ClosedPort.hpp"
#include "tests/support/RecordingDestination.hpp"

namespace plimo::test {

class SessionCoreFixture : public testing::Test {
protected:
    static constexpr std::int64_t kBuildNumber = 321;

    SessionCoreFixture() {
        static int made = 0;
        const std::string container =
            "com.plimoapp.Plimo.test-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
        Config::setup(Config(
            Config::Service::local(),
            Config::Host{
                .name = "Plimo", .bundleID = "com.plimoapp.Plimo.test", .version = "1.0", .buildNumber = kBuildNumber},
            container));
        Logger::addDestination(recorder);
        Keychain::setShared(keychain);
        // Every session starts the local API: on a port of its own, so that test
        // programs running side by side never meet on the default one.
        Config::settings()->set("localapi-port", closedPort());
    }
    ~SessionCoreFixture() override {
        if (const auto session = Session::current()) {
            session->invalidate();
        }
        Session::setCurrent(nullptr);
        drainMainQueue();
        Keychain::setShared(nullptr);
    }

    static std::filesystem::path content() { return Config::current()->contentDirectory(); }

    // True when a message logged so far contains `text`.
    bool logged(std::string_view text) const {
        const auto messages = recorder->messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& message) { return message.find(text) != std::string::npos; });
    }

    // Stores `rows` (group, key, value) in user 42's store, then closes it.
    static void seedStore(const std::vector<std::tuple<MetaGroup, std::string, std::string>>& rows,
                          bool withAccount = true) {
        const auto config =
            SessionConfig::forAccount("42", {}, SessionManager::sharedManager().persistentStoreCoordinator());
        ASSERT_TRUE(config);
        const auto stack = ManagedObjectContext::make(config->dbURL(), ManagedObjectContext::StoreType::sqlite,
                                                      config->coordinator().model);
        ObjectContext& main = *stack->mainContext();
        if (withAccount) {
            ASSERT_TRUE(Account::insertOrUpdate({{"id", 42}, {"email", "stored@example.com"}}, &main));
        }
        for (const auto& [group, key, value] : rows) {
            auto row = main.insertNewObject<Meta>(Meta::entityName);
            row->setGroup(rawValue(group));
            row->setKey(key);
            row->setValue(value);
        }
        main.save();
    }

    // The configuration after a login answer whose user record is `user`.
    static std::optional<SessionConfig> loginConfig(const nlohmann::json& user, AccessToken token = {"tok", "sec"}) {
        return SessionConfig::fromAccountData(user, std::move(token),
                                              SessionManager::sharedManager().persistentStoreCoordinator());
    }

    // A session for user 42 opened from a login answer.
    static std::shared_ptr<Session> openSession(const nlohmann::json& user = {
                                                    {"id", 42}, {"email", "ann@example.com"}, {"name", "Ann"}}) {
        const auto config = loginConfig(user);
        return config ? Session::make(*config) : nullptr;
    }

    LoggerReset loggerReset;
    std::shared_ptr<RecordingDestination> recorder = std::make_shared<RecordingDestination>();
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
};

}  // namespace plimo::test
