// A signed-in session over a fresh store in a temporary folder, against the
// stand-in cloud service with the demo content seeded for its user: what the sync
// tests run their tasks in. The session is current for the test.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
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

    CloudFixture cloudFixture;
    std::string email;
    std::int64_t userID = 0;
    DemoContent demo;
    TempDir folder;
    std::shared_ptr<ManagedObjectContext> stack;
    std::shared_ptr<Session> session;
};

}  // namespace plimo::test
