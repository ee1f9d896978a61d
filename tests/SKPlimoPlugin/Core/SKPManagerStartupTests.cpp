/*
 * Covers how an SKPManager arrives at its status: from the host's support version, from the build
 * number that "/ping" reports, from the version file in the plug-in's bundle, and from D-Bus
 * signals. The fixture writes version 1 into the bundle, and a started manager has read it, so a
 * ping answer with build 1 matches and any other does not. Some statuses are final and end all
 * further pings, while others are decided anew by the next check. The two signal tests need a
 * session bus and are skipped without one.
 */
#include <QDBusConnection>
#include <QDBusMessage>

#include <gtest/gtest.h>

#include "SKPlimoPlugin/Core/SKPManager.hpp"
#include "tests/SKPlimoPlugin/Core/PluginTestHost.hpp"

namespace skp {
namespace {

using test::FakePlimo;
using test::PluginTestHost;
using test::waitForPlugin;

class SKPManagerStartupTest : public testing::Test {
protected:
    // Version 1 has to be on disk before startedManager reads it, since later reads are compared
    // with that first one.
    SKPManagerStartupTest() { plimo::test::writeFile(folder / "bundle/version", "1\n"); }

    // A started manager that has read its bundle's version (1) and whose first
    // check has been answered.
    std::unique_ptr<SKPManager> startedManager(PluginTestHost& host) {
        auto manager = std::make_unique<SKPManager>(host, plimo.tokenFile());
        // Comes before the awaited check, so that the build in Plimo's answer has a version to be
        // compared with.
        manager->checkManifestVersion(folder / "bundle");
        bool checked = false;
        manager->checkPlimoStatus([&](int) { checked = true; });
        EXPECT_TRUE(waitForPlugin([&] { return checked; }));
        return manager;
    }
    // The path and the object are parameters because the manager looks at both, and a test can get
    // either one wrong on its own. The interface is the same for every signal.
    static void sendSignal(const char* path, const char* name, const char* object) {
        QDBusMessage signal = QDBusMessage::createSignal(path, "com.plimoapp.Plimo.Notification", name);
        signal << QString(object);
        QDBusConnection::sessionBus().send(signal);
    }

    plimo::test::TempDir folder;
    FakePlimo plimo{folder / "run"};
};

// A host's support version and the status that the manager must start with under it.
struct SupportCase {
    int supportVersion;
    int status;
};

class SKPManagerSupportTest : public SKPManagerStartupTest, public testing::WithParamInterface<SupportCase> {};

TEST_P(SKPManagerSupportTest, SupportVersionDecidesTheStartingStatus) {
    // Build 1 equals the bundle's version, so only the support version can keep the status from
    // being ready.
    plimo.answer("/ping", {200, R"({"result": {"current_sketch_build": 1, "bundle_id": "com.plimoapp.Plimo"}})"});
    PluginTestHost host(GetParam().supportVersion);
    const auto manager = startedManager(host);
    EXPECT_EQ(manager->pluginStatus(), GetParam().status);
    // Final statuses send no "/ping" at all.
    EXPECT_EQ(plimo.hits("/ping") > 0, GetParam().status == ready);
}

// The supported range is 52 to 53, tested at both ends and one step outside. At 51 the host is too
// old and Sketch must be updated; at 54 it is Plimo that must be.
INSTANTIATE_TEST_SUITE_P(Versions, SKPManagerSupportTest,
                         testing::Values(SupportCase{51, sketchUpdateRequired}, SupportCase{52, ready},
                                         SupportCase{53, ready}, SupportCase{54, plimoUpdateRequired}),
                         [](const testing::TestParamInfo<SupportCase>& info) {
                             return "Support" + std::to_string(info.param.supportVersion);
                         });

TEST_F(SKPManagerStartupTest, OtherBuildInPlimoIsNotSupportedAndMatchingOneIsReady) {
    plimo.answer("/ping", {200, R"({"result": {"current_sketch_build": 7}})"});
    PluginTestHost host;
    const auto manager = startedManager(host);
    // Build 7 is not the bundle's 1. Unlike the final statuses this one can be left again: the
    // next check finds build 1 and the plug-in becomes ready.
    EXPECT_EQ(manager->pluginStatus(), pluginNotSupported);
    plimo.answer("/ping", {200, R"({"result": {"current_sketch_build": 1, "bundle_id": "com.plimoapp.Plimo"}})"});
    bool checked = false;
    manager->checkPlimoStatus([&](int) { checked = true; });
    ASSERT_TRUE(waitForPlugin([&] { return checked; }));
    EXPECT_EQ(manager->pluginStatus(), ready);
    EXPECT_EQ(manager->plimoBundleID(), "com.plimoapp.Plimo");
}

TEST_F(SKPManagerStartupTest, ABuildPastTheIntegerRangeIsAnotherBuild) {
    // Put into the JSON as bare numbers, not strings. The last is 2 to the power of 64, one past
    // the largest unsigned 64-bit value. None of them may wrap around or be clamped to a number
    // that equals build 1.
    for (const char* build : {"1e300", "-1e300", "18446744073709551616"}) {
        SCOPED_TRACE(build);
        plimo.answer("/ping", {200, std::string(R"({"result": {"current_sketch_build": )") + build + "}}"});
        PluginTestHost host;
        const auto manager = startedManager(host);
        EXPECT_EQ(manager->pluginStatus(), pluginNotSupported);
    }
}

TEST_F(SKPManagerStartupTest, ManifestChecks) {
    plimo.answer("/ping", {200, R"({"result": {"current_sketch_build": 1}})"});
    PluginTestHost host;
    const auto manager = startedManager(host);
    // The file still says 1, so reading it again changes nothing.
    manager->checkManifestVersion(folder / "bundle");
    EXPECT_EQ(manager->pluginStatus(), ready);
    plimo::test::writeFile(folder / "bundle/version", "2\n");
    manager->checkManifestVersion(folder / "bundle");
    // A new version on disk means that the running plug-in is the old one, and only a restart of
    // the host loads the new one.
    EXPECT_EQ(manager->pluginStatus(), needsRestart);
    // Final: a check no longer asks Plimo.
    const int pings = plimo.hits("/ping");
    manager->checkPlimoStatus();
    EXPECT_EQ(plimo.hits("/ping"), pings);
}

TEST_F(SKPManagerStartupTest, InstallSignalCountsOnlyFromPlimoAndForANewVersion) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        GTEST_SKIP() << "no session bus";
    }
    plimo.answer("/ping", {200, R"({"result": {"current_sketch_build": 1}})"});
    PluginTestHost host;
    // The manager has to exist before the first signal, as it does not hear those sent earlier.
    const auto manager = startedManager(host);
    // Each "did start" asks "/ping" again: a mark that every signal before it was handled.
    int marks = plimo.hits("/ping");
    const auto handledSoFar = [&] {
        sendSignal("/com/plimoapp/Plimo", "PlimoLocalServerDidStart", "com.plimoapp.Plimo");
        ++marks;
        // Signals from one sender arrive in order, so once this ping is seen the earlier signals
        // have been delivered too. That lets the test state that an ignored signal changed nothing
        // without waiting a fixed time.
        return waitForPlugin([&] { return plimo.hits("/ping") >= marks; });
    };
    ASSERT_TRUE(handledSoFar());

    sendSignal("/com/plimoapp/Plimo", "DidInstallPlugin", "com.plimoapp.Plimo");  // same version
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(manager->pluginStatus(), ready);

    // Written before the two foreign signals, so a manager that wrongly heeded one would find
    // version 2 and ask for a restart.
    plimo::test::writeFile(folder / "bundle/version", "2\n");
    sendSignal("/com/plimoapp/Plimo", "DidInstallPlugin", "org.example.Other");  // foreign object
    sendSignal("/org/example", "DidInstallPlugin", "com.plimoapp.Plimo");        // foreign path
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(manager->pluginStatus(), ready);

    // The same signal as the first, now with both path and object right and a newer version on
    // disk, so this time it counts.
    sendSignal("/com/plimoapp/Plimo", "DidInstallPlugin", "com.plimoapp.Plimo");
    EXPECT_TRUE(waitForPlugin([&] { return manager->pluginStatus() == needsRestart; }));
}

TEST_F(SKPManagerStartupTest, ServerStopAndStartFollowPlimo) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        GTEST_SKIP() << "no session bus";
    }
    plimo.answer("/ping", {200, R"({"result": {"current_sketch_build": 1}})"});
    PluginTestHost host;
    const auto manager = startedManager(host);
    // The file changes before each signal is sent, so a check set off by the signal already finds
    // the new port.
    plimo.writeTokenFile(1, "00aa11bb22cc33dd");  // Plimo stopped; its port now refuses
    sendSignal("/com/plimoapp/Plimo", "PlimoLocalServerDidStop", "com.plimoapp.Plimo");
    ASSERT_TRUE(waitForPlugin([&] { return manager->pluginStatus() == plimoUnreachable; }));
    plimo.writeTokenFile(plimo.port(), "00aa11bb22cc33dd");
    sendSignal("/com/plimoapp/Plimo", "PlimoLocalServerDidStart", "com.plimoapp.Plimo");
    EXPECT_TRUE(waitForPlugin([&] { return manager->pluginStatus() == ready; }));
}

}  // namespace
}  // namespace skp
