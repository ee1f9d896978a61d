// A signed-in session over a fresh store in a temporary folder, against the
// stand-in cloud service with the demo content seeded for its user: what the sync
// tests run their tasks in. The session is current for the test.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Sync/Task.hpp"
#include "tests/support/CloudFixture.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {

class SyncFixture : public testing::Test {
protected:
    explicit SyncFixture(const std::string& email = "ada@plimo.local");
    ~SyncFixture() override;

    CloudStandIn& cloud() { return cloudFixture.cloud(); }
    CloudSyncData& data() { return cloudFixture.cloud().data(); }
    ObjectContext& background() { return *session->backgroundMOC(); }

    // Runs `task` on the session's sync queue and waits for it (and for the blocks it
    // left on the background context); its outcome.
    Task::Status run(const std::shared_ptr<Task>& task, std::chrono::seconds timeout = std::chrono::seconds(60));
    // The number of objects of `entity` in the store, read on the background context.
    std::size_t count(const std::string& entity);

    // For a child process (KillableChild) that syncs the store at `store` as this
    // test's user, signing with `token` (none: the session's): the variables that
    // childSession() reads.
    std::map<std::string, std::string> childVariables(const std::filesystem::path& store,
                                                      const std::optional<AccessToken>& token = std::nullopt);

public:
    // In such a child: the stand-in's settings and Config installed, and the current
    // session of the parent's user over the store the parent named.
    static std::shared_ptr<Session> childSession();

protected:
    CloudFixture cloudFixture;
    std::string email;
    std::int64_t userID = 0;
    DemoContent demo;
    TempDir folder;
    std::shared_ptr<ManagedObjectContext> stack;
    std::shared_ptr<Session> session;
};

}  // namespace plimo::test
