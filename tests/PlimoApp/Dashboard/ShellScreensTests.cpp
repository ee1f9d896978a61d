// The screens around the dashboard: the welcome a new account pages through, the
// debug screen's hidden reset and its options, and the about window.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Platform/Defaults/UserDefaults.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Plugins/Plugin.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/PUIKit/VQStepIndicator.hpp"
#include "PlimoApp/UI/Cells/WelcomeCell.hpp"
#include "PlimoApp/UI/DebugInfo/DebugController.hpp"
#include "PlimoApp/UI/DebugInfo/DebugMenuActions.hpp"
#include "PlimoApp/UI/DebugInfo/DebugMenuCell.hpp"
#include "PlimoApp/UI/Panels/GeneralPrefsController.hpp"
#include "PlimoApp/UI/Shell/AboutWindow.hpp"
#include "PlimoApp/UI/Shell/AppDelegate.hpp"
#include "PlimoApp/UI/Welcome/WelcomeController.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

void installScreensConfig() {
    Config::setup(Config::make(
        Config::Flavour::release, Config::Service::local(),
        Config::Host::fromInfo(
            {{"name", "Plimo"}, {"identifier", "com.plimoapp.Plimo"}, {"version", "2.1"}, {"build", "345"}})));
}

std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeWhole(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(WelcomeScreen, ThePluginStepShowsOnlyWithTheHostAndWithoutThePlugin) {
    struct Case {
        bool host;
        bool plugin;
        std::size_t steps;
    };
    for (const Case c : {Case{false, false, 4}, Case{true, false, 5}, Case{true, true, 4}, Case{false, true, 4}}) {
        SCOPED_TRACE(std::to_string(c.host) + std::to_string(c.plugin));
        const std::vector<WelcomeStep> steps = WelcomeController::stepsFor(c.host, c.plugin);
        EXPECT_EQ(steps.size(), c.steps);
        EXPECT_EQ(steps.front(), WelcomeStep::welcome);
        EXPECT_EQ(steps.back() == WelcomeStep::sketch, c.steps == 5);
    }
}

class WelcomeWithHost : public ::testing::Test {
protected:
    void SetUp() override {
        installScreensConfig();
        host = folder / "plimo-sketch-host";
        writeWhole(host, "#!/bin/sh\n");
        std::filesystem::permissions(host, std::filesystem::perms::owner_all);
        Config::settings()->set("sketch-host-path", host.string());
        std::error_code ignored;
        std::filesystem::remove_all(Config::applicationSupportURL() / "plimo-sketch-host", ignored);
    }
    void TearDown() override { Config::settings()->remove("sketch-host-path"); }

    // A welcome shown in a window; its end is recorded.
    WelcomeController& show() {
        screen = std::make_unique<WelcomeController>(
            WelcomeController::Hooks{.showMainContent = [this](const std::shared_ptr<Session>&) { ++mainShown; },
                                     .showLogin = [this] { ++loginShown; }});
        screen->resize(900, 700);
        screen->show();
        return *screen;
    }

    void pressNext(int times) {
        for (int i = 0; i < times; ++i) {
            QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
        }
    }

    test::TempDir folder;
    std::filesystem::path host;
    std::unique_ptr<WelcomeController> screen;
    int mainShown = 0;
    int loginShown = 0;
};

TEST_F(WelcomeWithHost, FiveStepsInstallThePluginOnlyWhenTicked) {
    ASSERT_TRUE(Plugin::isSketchInstalled());
    ASSERT_FALSE(Plugin::isSketchPluginInstalled());
    WelcomeController& welcome = show();
    ASSERT_EQ(welcome.steps().size(), 5U);
    EXPECT_EQ(welcome.stepIndicator()->numberOfSteps(), 5) << "a dot per step, the greeting's too";
    WelcomeCell* last = welcome.cells().back();
    EXPECT_FALSE(last->checkBox()->isHidden());
    EXPECT_TRUE(welcome.cells().front()->checkBox()->isHidden());
    EXPECT_TRUE(welcome.cells().front()->textField()->isHidden()) << "the greeting has no title";

    pressNext(4);
    EXPECT_EQ(welcome.nextButton()->title(), QStringLiteral("Get Started"));
    last->checkBox()->setChecked(false);
    pressNext(1);
    EXPECT_EQ(loginShown, 1) << "no session: the login form";
    EXPECT_EQ(mainShown, 0);

    // Ticked, the plug-in is installed in the background.
    WelcomeController& again = show();
    pressNext(4);
    ASSERT_TRUE(again.cells().back()->checkBox()->isChecked());
    pressNext(1);
    EXPECT_TRUE(QTest::qWaitFor([] { return Plugin::isSketchPluginInstalled(); }, 30'000));
}

TEST(DebugScreen, FiveClicksOnTheLogoRevealTheResetAndAMissStartsAgain) {
    installScreensConfig();
    DebugController screen({});
    screen.resize(800, 700);
    screen.show();
    EXPECT_EQ(screen.options().size(), 2U);
    ASSERT_NE(screen.cell(DebugController::DebugOption::checkForUpdates), nullptr);
    EXPECT_EQ(screen.cell(DebugController::DebugOption::resetDatabase), nullptr);
    const QPoint logo = screen.logoView()->geometry().center();
    for (int i = 0; i < 4; ++i) {
        QTest::mouseClick(&screen, Qt::LeftButton, Qt::NoModifier, logo + QPoint(100, -100));
    }
    QTest::mouseClick(&screen, Qt::LeftButton, Qt::NoModifier, logo + QPoint(111, 0));  // a miss
    EXPECT_EQ(screen.clickCount(), 0);
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(&screen, Qt::LeftButton, Qt::NoModifier, logo);
    }
    ASSERT_EQ(screen.options().size(), 3U);
    ASSERT_NE(screen.cell(DebugController::DebugOption::resetDatabase), nullptr);
    EXPECT_EQ(screen.cell(DebugController::DebugOption::resetDatabase)->text(), QStringLiteral("Reset Plimo"));
    QTest::mouseClick(&screen, Qt::LeftButton, Qt::NoModifier, logo);
    EXPECT_EQ(screen.options().size(), 3U);
}

TEST(DebugScreen, ResetSyncAsksFirstAndAgainCancelsWithoutAsking) {
    installScreensConfig();
    Session::setLoginFlags(SessionConfigOptions());
    DebugController screen({});
    screen.resize(800, 700);
    screen.show();
    DebugMenuCell* row = screen.cell(DebugController::DebugOption::resetSync);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(), QStringLiteral("Reset sync"));
    QTest::mouseClick(row, Qt::LeftButton);
    auto* alert = screen.findChild<AlertController*>(QStringLiteral("debugAlert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->titleLabel()->text(), QStringLiteral("Reset Sync?"));
    QTest::mouseClick(alert->actions().back()->button, Qt::LeftButton);
    EXPECT_TRUE(Session::loginFlags().contains(SessionConfigOptions::resetSync));
    EXPECT_EQ(row->text(), QStringLiteral("Reset Sync - Cancel"));
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_FALSE(Session::loginFlags().contains(SessionConfigOptions::resetSync));
    EXPECT_EQ(row->text(), QStringLiteral("Reset Sync"));
}

TEST(DebugScreen, TheResetTakesOnlyTheCurrentUsersStoreFiles) {
    installScreensConfig();
    test::TempDir folder;
    for (const char* name : {"user_42.sqlite", "user_42.sqlite-wal", "user_42.sqlite-shm", "user_4.sqlite",
                             "user_420.sqlite", "user_42.sqlite.backup", "log"}) {
        writeWhole(folder / name, "x");
    }
    struct Case {
        std::optional<std::string> user;
        std::vector<std::string> trashed;
    };
    const Case cases[] = {
        {"42", {"user_42.sqlite", "user_42.sqlite-wal", "user_42.sqlite-shm"}},
        {"4", {"user_4.sqlite"}},
        {"", {}},
        {"../42", {}},
        {"7", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.user);
        std::vector<std::string> names;
        for (const std::filesystem::path& path : DebugController::resetTargets(folder.path(), c.user)) {
            EXPECT_EQ(path.parent_path(), folder.path());
            names.push_back(path.filename().string());
        }
        EXPECT_EQ(names, c.trashed);
    }
    EXPECT_EQ(DebugController::resetTargets(folder.path(), std::nullopt),
              std::vector<std::filesystem::path>{folder.path()});
}

TEST(DebugScreen, SavingTheLogsReplacesAnExistingFile) {
    installScreensConfig();
    test::TempDir folder;
    const std::filesystem::path log = Config::current()->contentDirectory() / "log";
    const std::string before = std::filesystem::exists(log) ? readWhole(log) : std::string();
    writeWhole(log, before + "the latest lines\n");
    const std::filesystem::path destination = folder / "plimo-logs-26-12-15";
    writeWhole(destination, "an older file");
    DebugController screen({});
    screen.resize(800, 700);
    screen.show();
    screen.saveLogs(destination);
    EXPECT_EQ(readWhole(destination), readWhole(log));
    auto* alert = screen.findChild<AlertController*>(QStringLiteral("debugAlert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->titleLabel()->text(), QStringLiteral("Usage Logs Saved"));
    EXPECT_EQ(DebugController::usageLogsMessage(QStringLiteral("help@example.com")),
              QStringLiteral("Please send the saved file to customer support at help@example.com for further "
                             "assistance."));
}

TEST(DebugMenu, ResetWindowSizeCentresTheStandardSizeOnTheOldFrame) {
    EXPECT_EQ(debugResetWindowFrame(QRect(100, 100, 1400, 900)), QRect(240, 190, 1120, 720));
}

TEST(AboutWindow, ChoosingAboutTwiceShowsOneWindowAndAfterClosingAFreshOne) {
    installScreensConfig();
    EXPECT_EQ(AboutWindow::versionText(Config::Host{.version = "2.1", .buildNumber = 345}),
              QStringLiteral("Version 2.1 (build 345)"));
    AppDelegate delegate(AppDelegate::Options{.useInstanceBus = false});
    delegate.openAboutWindow();
    QPointer<AboutWindow> first = delegate.aboutWindow();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->versionLabel()->text(), QStringLiteral("Version 2.1 (build 345)"));
    GeneralPrefsController preferences;
    preferences.loadViewIfNeeded();
    EXPECT_EQ(preferences.versionLabel()->text(), first->versionLabel()->text()) << "one version, said one way";
    delegate.openAboutWindow();
    EXPECT_EQ(delegate.aboutWindow(), first.data());
    first->close();
    EXPECT_EQ(delegate.aboutWindow(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    delegate.openAboutWindow();
    EXPECT_NE(delegate.aboutWindow(), nullptr);
}

}  // namespace
}  // namespace plimo::app
