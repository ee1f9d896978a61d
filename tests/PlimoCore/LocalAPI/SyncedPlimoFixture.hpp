// The stand-in service's user's Plimo, its first sync over, answering the plug-in
// on a port of its own, with its token file in the test's folder.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "Platform/Defaults/UserDefaults.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/LocalAPI/LocalAPI.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "tests/support/ClosedPort.hpp"
#include "tests/support/SyncFixture.hpp"

namespace plimo::test {

class SyncedPlimoFixture : public SyncFixture {
protected:
    void SetUp() override {
        session->uploadQueue()->setDelegate(session);
        session->downloadQueue()->setDelegate(session);
        ASSERT_TRUE(run(PullTask::make(session)).isCompleted());
        ASSERT_NO_FATAL_FAILURE(prepareStore());
        ::setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
        std::filesystem::create_directories(folder / "runtime");
        Config::settings()->set("localapi-port", closedPort());
        LocalAPI::shared().start();
    }
    void TearDown() override {
        LocalAPI::shared().stop();
        LocalAPI::shared().setHandlerWaitLimit(std::chrono::seconds(50));
        Config::settings()->remove("localapi-port");
    }
    // Runs after the first sync, before Plimo answers.
    virtual void prepareStore() {}
};

}  // namespace plimo::test
