// The preferences reached from the menu bar over a dashboard with a store of its
// own: tab switching, the checkbox toggles with and without a session, the
// Screenshots pane's load and choices, and the Advanced pane's installation of the
// plug-in into a host program the test makes.
#include <QAction>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Defaults/UserDefaults.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/General/MetaKey.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/IconGeometry.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "PlimoApp/UI/Panels/AdvancedPrefsController.hpp"
#include "PlimoApp/UI/Panels/GeneralPrefsController.hpp"
#include "PlimoApp/UI/Panels/PickerController.hpp"
#include "PlimoApp/UI/Panels/PreferencesController.hpp"
#include "PlimoApp/UI/Panels/ScreenshotPrefsController.hpp"
#include "tests/PlimoApp/Panels/PanelsDashboardFixture.hpp"
#include "tests/support/CloudFixture.hpp"

namespace plimo::app {
namespace {

namespace fs = std::filesystem;

// A pane notes how dim a row is in the property "rowAlpha". A row without it was never dimmed and
// counts as fully opaque, 1.0.
double rowAlpha(const QWidget* row) {
    const QVariant alpha = row->property("rowAlpha");
    return alpha.isValid() ? alpha.toDouble() : 1.0;
}

// Tests either open the whole panel through openPreferences() or build a single pane by itself and
// call loadViewIfNeeded(), which is enough where only the pane's state and the stored values
// matter.
class PreferencesFlow : public testing::PanelsDashboardFixture {
protected:
    // Opens the preferences through the menu bar's "Preferences…" (Ctrl+,).
    PreferencesController* openPreferences() {
        // A test may open the dashboard itself beforehand; a second one is not made.
        if (!window_) {
            open();
        }
        auto* item = window_->menuBar()->findChild<QAction*>(QStringLiteral("command_open_prefs"));
        EXPECT_NE(item, nullptr);
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // noted above and null goes back; the callers assert on it.
        if (item == nullptr) {
            return nullptr;
        }
        EXPECT_EQ(item->text(), "Preferences…");
        EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        item->trigger();
        // Long enough for the panel's opening to finish, so tests start from a settled panel.
        testing::advancePanelsClock(3);
        return window_->findChild<PreferencesController*>();
    }
};

TEST_F(PreferencesFlow, TabsSwapOnePaneAndTheShownTabOnlyHighlights) {
    PreferencesController* prefs = openPreferences();
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->currentController(), prefs->generalVC());
    EXPECT_EQ(prefs->tabColor(prefs->generalButton()), style::accentColor());
    EXPECT_EQ(prefs->tabColor(prefs->screenshotsButton()), style::darkTextColor());
    // The store is new, so no check has been recorded yet.
    EXPECT_EQ(prefs->generalVC()->lastUpdateLabel()->text(), "Last check: Never");
    EXPECT_EQ(prefs->generalVC()->versionLabel()->text(), "Version 1.0 (build 1)");

    QTest::mouseClick(prefs->screenshotsButton(), Qt::LeftButton);
    // The tab colors change with the click itself, before any time passes; the pane follows later.
    EXPECT_EQ(prefs->tabColor(prefs->screenshotsButton()), style::accentColor());
    EXPECT_EQ(prefs->tabColor(prefs->generalButton()), style::darkTextColor());
    // A twentieth of a second lands inside the fade, where the old pane is still the one shown.
    // The panes change places only once it has faded out.
    testing::advancePanelsClock(0.05);
    EXPECT_LT(prefs->contentOpacity(), 1.0);  // fading out
    EXPECT_EQ(prefs->shownController(), prefs->generalVC());
    testing::advancePanelsClock(1);
    EXPECT_EQ(prefs->shownController(), prefs->screenshotsVC());
    EXPECT_TRUE(prefs->generalVC()->isHidden());
    EXPECT_FALSE(prefs->screenshotsVC()->isHidden());
    // The new pane is back at full opacity, and the panel's height is the one this pane asks for
    // at the fixed width.
    EXPECT_DOUBLE_EQ(prefs->contentOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(prefs->contentHeight(),
                     prefs->screenshotsVC()->heightForWidth(PreferencesChildController::kWidth));

    // The tab is already shown, so the click must start no fade. The engine is asked for a running
    // animation under the key, since the final state would look the same either way.
    QTest::mouseClick(prefs->screenshotsButton(), Qt::LeftButton);
    EXPECT_FALSE(
        AnimationEngine::shared().has(prefs->contentContainer()->graphicsEffect(), PreferencesController::kAlphaKey));
    EXPECT_EQ(prefs->currentController(), prefs->screenshotsVC());

    // Taken before the click, because closing may delete the modal; the pointer then turns null
    // instead of dangling.
    QPointer<ModalController> modal = dashboard_->modalController();
    QTest::mouseClick(prefs->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(modal.isNull() || modal->isDismissing());
}

TEST_F(PreferencesFlow, AClickBesideThePanelClosesIt) {
    PreferencesController* prefs = openPreferences();
    ASSERT_NE(prefs, nullptr);
    QPointer<ModalController> modal = dashboard_->modalController();
    ASSERT_FALSE(modal.isNull());
    QWidget* host = modal->parentWidget();
    const QRect card = modal->containerView()->geometry();
    // A point 20 pixels left of the card at half its height, in the host's coordinates: outside
    // the card but still inside the host.
    const QPoint beside(card.left() - 20, card.center().y());
    // Asks which widget really lies under the point, as a mouse would find it, so something
    // covering the area beside the card would make the test fail.
    QWidget* target = host->childAt(beside);
    ASSERT_NE(target, nullptr);
    // The click takes a position in the target's own coordinates, so the point is mapped from the
    // host first.
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(host, beside));
    EXPECT_TRUE(modal.isNull() || modal->isDismissing());
}

// Escape closes the preferences wherever the keyboard is in them, as the close
// button and a click beside the panel do; a pane chosen first changes nothing.
TEST_F(PreferencesFlow, EscapeClosesThePanel) {
    PreferencesController* prefs = openPreferences();
    ASSERT_NE(prefs, nullptr);
    window_->activateWindow();
    // Without an active window Qt reports no focus widget, and the key would not go where a user's
    // would.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QTest::mouseClick(prefs->advancedButton(), Qt::LeftButton);
    testing::advancePanelsClock(1);
    QPointer<ModalController> modal = dashboard_->modalController();
    ASSERT_FALSE(modal.isNull());
    QWidget* focused = QApplication::focusWidget();
    // Falls back to the window if nothing holds the focus, since Escape has to work there as well.
    QTest::keyClick(focused != nullptr ? focused : window_.get(), Qt::Key_Escape);
    EXPECT_TRUE(modal.isNull() || modal->isDismissing());
}

TEST_F(PreferencesFlow, TogglesStoreTrueOrFalseOnlyWithASession) {
    // The pane stands alone here, without panel or modal. Loading its view creates the buttons
    // that are clicked below.
    AdvancedPrefsController pane;
    pane.loadViewIfNeeded();
    EXPECT_TRUE(pane.smartDrag());  // unset reads as on, as the drag writer reads it
    EXPECT_EQ(pane.smartDragButton()->icon(), VQIconType::checkmark);
    QTest::mouseClick(pane.smartDragButton(), Qt::LeftButton);
    // Smart drag starts on, so the first click stores "false" and the second "true". Both states
    // are written out; the preference is not removed to mean on.
    EXPECT_EQ(stored(PreferenceKey::smartDrag), "false");
    EXPECT_EQ(pane.smartDragButton()->icon(), VQIconType::none);
    QTest::mouseClick(pane.smartDragButton(), Qt::LeftButton);
    EXPECT_EQ(stored(PreferenceKey::smartDrag), "true");

    ScreenshotPrefsController screenshots;
    screenshots.loadViewIfNeeded();
    screenshots.detectButtonSelected();
    screenshots.deleteButtonSelected();
    // These two start off, so a single toggle each stores "true".
    EXPECT_EQ(stored(PreferenceKey::screenshotDetection), "true");
    EXPECT_EQ(stored(PreferenceKey::screenshotDeleteOriginals), "true");

    // Holds the session while none is current, so that the same one can be put back below.
    const std::shared_ptr<Session> held = Session::current();
    Session::setCurrent(nullptr);
    pane.smartDragSelected();
    screenshots.deleteButtonSelected();
    // Without a session both read as off, although the store says "true".
    EXPECT_FALSE(pane.smartDrag());
    EXPECT_FALSE(screenshots.deleteOriginals());
    Session::setCurrent(held);
    // Read from the fixture's own session: the toggles made without a current one wrote nothing to
    // it.
    EXPECT_EQ(stored(PreferenceKey::smartDrag), "true");
    EXPECT_EQ(stored(PreferenceKey::screenshotDeleteOriginals), "true");
}

TEST_F(PreferencesFlow, ScreenshotsPaneFallsBackToAskForAnUnusableKit) {
    const auto studio = space("s1", "create_kit");
    studio->setName("Studio");
    editableKit(studio, "good", "Brand");
    editableKit(studio, "viewed", "Viewed", "view");
    // Editable by its permission but deleted, so only its status rules it out.
    kit(studio, "gone", "edit_content",
        {{"name", Value(std::string("Gone"))}, {"status", Value(std::string("deleted"))}});
    // One stored kit id and whether the pane may keep it as the target of automatic import.
    struct Case {
        const char* name;
        const char* kitID;
        bool usable;
    };
    const Case cases[] = {
        {"usable", "good", true},
        {"blank id", "  \n ", false},
        {"unknown id", "missing", false},
        {"not active", "gone", false},
        {"no edit permission", "viewed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both preferences are set anew in each round, because a round with an unusable kit
        // rewrites them.
        session->set("auto", PreferenceKey::screenshotImportMethod);
        session->set(c.kitID, PreferenceKey::screenshotAutoImportKit);
        ScreenshotPrefsController pane;
        // The stored kit is checked while the view loads; nothing is clicked in this test.
        pane.loadViewIfNeeded();
        EXPECT_EQ(pane.method(), c.usable ? "auto" : "ask");
        EXPECT_EQ(stored(PreferenceKey::screenshotImportMethod), c.usable ? "auto" : "ask");
        // For an unusable kit the preference is removed, not left blank: a blank id would come
        // back as a string and not as nullopt.
        EXPECT_EQ(stored(PreferenceKey::screenshotAutoImportKit),
                  c.usable ? std::optional<std::string>(c.kitID) : std::nullopt);
        EXPECT_EQ(pane.autoKitTitleLabel()->text(), c.usable ? "Brand" : "Choose a Kit");
        EXPECT_EQ(pane.autoKitDetailLabel()->text(), c.usable ? "by Studio" : "");
        // The two buttons act as a pair, with the checkmark on exactly one of them in every case.
        EXPECT_EQ(pane.autoButton()->icon(), c.usable ? VQIconType::checkmark : VQIconType::none);
        EXPECT_EQ(pane.askButton()->icon(), c.usable ? VQIconType::none : VQIconType::checkmark);
    }
}

TEST_F(PreferencesFlow, DetectionOffDimsTheChoices) {
    ScreenshotPrefsController pane;
    pane.loadViewIfNeeded();
    // Nothing is stored for detection in this test, and an unset value reads as off.
    EXPECT_FALSE(pane.detect());
    for (const QWidget* row : {static_cast<QWidget*>(pane.askContainer()), static_cast<QWidget*>(pane.autoContainer()),
                               static_cast<QWidget*>(pane.deleteContainer())}) {
        // Half opacity marks the row as unavailable, and the buttons checked below are disabled to
        // match.
        EXPECT_DOUBLE_EQ(rowAlpha(row), 0.5);
    }
    EXPECT_FALSE(pane.askButton()->isEnabled());
    EXPECT_FALSE(pane.autoButton()->isEnabled());
    EXPECT_FALSE(pane.deleteOriginalsButton()->isEnabled());
    EXPECT_FALSE(pane.autoGroupEditButton()->isEnabled());

    QTest::mouseClick(pane.detectButton(), Qt::LeftButton);
    EXPECT_TRUE(pane.detect());
    EXPECT_DOUBLE_EQ(rowAlpha(pane.askContainer()), 1.0);
    EXPECT_TRUE(pane.askButton()->isEnabled());
    EXPECT_TRUE(pane.autoButton()->isEnabled());
    EXPECT_TRUE(pane.deleteOriginalsButton()->isEnabled());
    // The edit button needs both detection on and the method "auto", so turning detection on is
    // not enough for it.
    EXPECT_FALSE(pane.autoGroupEditButton()->isEnabled());  // the method is "ask"
}

TEST_F(PreferencesFlow, AutoWithoutAKitOpensThePickerAndTheChosenKitIsStored) {
    const auto studio = space("s1", "create_kit");
    studio->setName("Studio");
    editableKit(studio, "k1", "Brand");
    // Stored before the panel opens, so that the pane loads with detection on; with it off the
    // auto button would be disabled and the click below lost.
    session->set("true", PreferenceKey::screenshotDetection);
    PreferencesController* prefs = openPreferences();
    ASSERT_NE(prefs, nullptr);
    QTest::mouseClick(prefs->screenshotsButton(), Qt::LeftButton);
    testing::advancePanelsClock(1);
    ScreenshotPrefsController* pane = prefs->screenshotsVC();
    ASSERT_TRUE(pane->detect());

    QTest::mouseClick(pane->autoButton(), Qt::LeftButton);
    testing::advancePanelsClock(1);
    // The picker goes away once a kit is chosen, so it is held by a pointer that notices.
    QPointer<PickerController> picker = pane->picker();
    ASSERT_FALSE(picker.isNull());
    // The click alone changes nothing: the method stays "ask" until a kit has been chosen, so
    // "auto" is not stored without a target.
    EXPECT_EQ(pane->method(), "ask");
    EXPECT_EQ(pane->askButton()->icon(), VQIconType::checkmark);
    // The dashboard's space: the picker opens on its kits.
    ASSERT_EQ(picker->currentPage()->kind(), PickerPage::Kind::kits);
    // Fetched while the picker is still alive, because the choice below closes the menu.
    QPointer<MenuController> menu = picker->parentMenuController();
    picker->currentPage()->chooseRow(0);
    testing::advancePanelsClock(1);
    EXPECT_TRUE(menu.isNull() || menu->isTornDown());
    // The one choice sets the method, the kit and the labels together, both in the pane and in the
    // store.
    EXPECT_EQ(pane->method(), "auto");
    EXPECT_EQ(pane->autoKitTitleLabel()->text(), "Brand");
    EXPECT_EQ(pane->autoKitDetailLabel()->text(), "by Studio");
    EXPECT_EQ(stored(PreferenceKey::screenshotAutoImportKit), "k1");
    EXPECT_EQ(stored(PreferenceKey::screenshotImportMethod), "auto");
    EXPECT_TRUE(pane->autoGroupEditButton()->isEnabled());

    // Ask keeps the kit; auto again needs no picker.
    QTest::mouseClick(pane->askButton(), Qt::LeftButton);
    EXPECT_EQ(stored(PreferenceKey::screenshotImportMethod), "ask");
    EXPECT_EQ(stored(PreferenceKey::screenshotAutoImportKit), "k1");
    // The kit is still stored, so the method changes within the click, with no clock to advance
    // and no menu to pass through.
    QTest::mouseClick(pane->autoButton(), Qt::LeftButton);
    EXPECT_EQ(pane->method(), "auto");
    EXPECT_EQ(stored(PreferenceKey::screenshotImportMethod), "auto");
}

TEST_F(PreferencesFlow, FolderChoiceIsStoredForTheDetector) {
    ScreenshotPrefsController pane;
    pane.loadViewIfNeeded();
    // With no choice stored, the label shows a default path that ends in "Screenshots".
    EXPECT_TRUE(pane.folderLabel()->text().endsWith("Screenshots"));
    QString announced;
    // Listens for the signal that a running detector would need to follow the change; it carries
    // the new path.
    QObject::connect(&pane, &ScreenshotPrefsController::screenshotFolderChanged,
                     [&](const QString& path) { announced = path; });
    // The folder is only named, not created, so the choice is stored without its having to exist.
    const QString chosen = QString::fromStdString((folder / "shots").string());
    pane.setScreenshotFolder(chosen);
    EXPECT_EQ(announced, chosen);
    // This setting lives in the app's defaults, not among the session's preferences, and the
    // static reader below gets the same path without a pane.
    EXPECT_EQ(Config::standardDefaults()->string("screenshot-folder"), chosen.toStdString());
    EXPECT_EQ(ScreenshotPrefsController::screenshotFolder(), chosen);
    // The defaults outlive this test's store, so the value is taken out for the tests that follow.
    Config::standardDefaults()->remove("screenshot-folder");
}

TEST(GeneralPrefsCheck, CheckNowAsksTheServiceWhetherThisBuildIsSupported) {
    // The oldest build the service still accepts, and the answer the pane should then give.
    struct Case {
        const char* name;
        int minimumBuild;
        const char* status;
    };
    // This build is 42. A minimum of 42 still includes it, while 43 leaves it one short, so the
    // two cases sit on either side of the limit.
    const Case cases[] = {
        {"supported", 42, "This version is supported"},
        {"too old", 43, "This version is no longer supported: update Plimo"},
    };
    // Sets the app's build number to 42, which the version label repeats. It serves both cases,
    // each with a new pane.
    test::CloudFixture cloud(42);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.cloud().setMinimumBuild(c.minimumBuild);
        GeneralPrefsController pane;
        pane.loadViewIfNeeded();
        EXPECT_EQ(pane.versionLabel()->text(), "Version 1.0 (build 42)");
        QTest::mouseClick(pane.checkNowButton(), Qt::LeftButton);
        // The button changes its title and is disabled within the click, before the answer can
        // arrive, so a second check cannot be started meanwhile.
        EXPECT_EQ(pane.checkNowButton()->title(), "Checking...");
        EXPECT_FALSE(pane.checkNowButton()->isEnabled());
        // The answer comes in real time and not by the test clock, so this waits up to 30 seconds
        // for the button to be enabled again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return pane.checkNowButton()->isEnabled(); }, 30'000));
        EXPECT_EQ(pane.checkNowButton()->title(), "Check Now");
        EXPECT_EQ(pane.statusLabel()->text(), c.status);
        // Only the start is compared, as the time of day follows it.
        EXPECT_TRUE(pane.lastUpdateLabel()->text().startsWith("Last check: Today at "))
            << pane.lastUpdateLabel()->text().toStdString();
    }
}

TEST(GeneralPrefsCheck, TheAnswerGetsALineOfItsOwnBelowCheckNow) {
    test::CloudFixture cloud(42);
    cloud.cloud().setMinimumBuild(42);
    // The panel has no dashboard and no parent here, so the test owns it and shows it as a window
    // of its own.
    const std::unique_ptr<PreferencesController> panel(PreferencesController::instantiate());
    panel->show();
    // The geometry compared below is only settled once the window is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    GeneralPrefsController* pane = panel->generalVC();
    ASSERT_EQ(panel->shownController(), pane);
    QTest::mouseClick(pane->checkNowButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->checkNowButton()->isEnabled(); }, 30'000));
    ASSERT_EQ(pane->statusLabel()->text(), "This version is supported");
    // The panel grows by the answer's line, which sits below the button's row.
    const auto fits = [&] {
        // The label and the button's row are compared within the pane. The answer must start below
        // the lower of the button and the time label, end inside the pane, and the pane itself
        // must fit the height the panel gives it.
        const QRect status = pane->statusLabel()->geometry();
        const int rowBottom =
            std::max(pane->checkNowButton()->geometry().bottom(), pane->lastUpdateLabel()->geometry().bottom());
        return status.top() > rowBottom && status.bottom() < pane->height() && pane->height() <= panel->contentHeight();
    };
    // The panel's growth is animated, so each try moves the test clock by 0.05 seconds and looks
    // again; waiting alone would never finish it.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        testing::advancePanelsClock(0.05);
        return fits();
    }));
}

// Stages both sides of an installation in the test's folder: a host program and, once
// carryPlugin() is called, the plug-in among the app's resources. Each test names the host's path
// before it creates a pane.
class AdvancedInstall : public testing::PanelsDashboardFixture {
protected:
    AdvancedInstall() {
        // The host is a script that does nothing; it only has to exist and be executable.
        test::writeFile(folder / "host", "#!/bin/sh\n");
        fs::permissions(folder / "host", fs::perms::owner_all);
        // The install folder lies outside the test's own folder and may hold the result of an
        // earlier test. A plug-in left there would turn the expected "installed" into "updated".
        fs::remove_all(Config::applicationSupportURL() / "plimo-sketch-host" / "Plugins");
        // Points the app at resources in the test's folder, which hold no plug-in until
        // carryPlugin() puts one there.
        Config::settings()->set("resource-directory", (folder / "resources").string());
    }
    // These settings are shared by the whole process, so both are removed, including the host's
    // path that the tests set themselves.
    ~AdvancedInstall() override {
        Config::settings()->remove("sketch-host-path");
        Config::settings()->remove("resource-directory");
    }
    // Lays out the smallest bundle the installation accepts: the nested folders and a version
    // file. Called after a failed press, it lets the same pane succeed on the next one.
    void carryPlugin() {
        const fs::path bundle = folder / "resources" / "Plimo.sketchplugin" / "Contents" / "Sketch";
        fs::create_directories(bundle);
        test::writeFile(bundle / "version", "3");
    }
    // Presses the button; what the line beside it then says. The line shows on the
    // button's row, right of it, where the user just clicked.
    QString pressInstall(AdvancedPrefsController& pane) {
        QTest::mouseClick(pane.installSketchButton(), Qt::LeftButton);
        QLabel* result = pane.installResult();
        // A hidden line gives an empty string, so text left in a label that nobody can see does
        // not pass for a result.
        if (!result->isVisible()) {
            return QString();
        }
        const QRect button = pane.installSketchButton()->geometry();
        const QRect shown = result->geometry();
        // Both rectangles are in the coordinates of the pane that holds them, so their edges can
        // be compared directly.
        EXPECT_GE(shown.left(), button.right()) << "beside the button";
        // The button's middle must fall between the top and the bottom of the line, which allows
        // the two to differ in height.
        EXPECT_TRUE(shown.top() <= button.center().y() && button.center().y() <= shown.bottom()) << "on its row";
        return result->text();
    }
};

TEST_F(AdvancedInstall, InstallsUpdatesAndReportsFailures) {
    Config::settings()->set("sketch-host-path", (folder / "host").string());
    AdvancedPrefsController pane;
    pane.resize(480, 200);
    // The pane must be shown, because pressInstall() asks whether the result is visible, and a
    // child of a hidden widget never is.
    pane.show();
    pane.loadViewIfNeeded();
    EXPECT_EQ(pane.installSketchButton()->title(), "Install Sketch plugin");
    EXPECT_TRUE(pane.installSketchButton()->isEnabled());
    EXPECT_TRUE(pane.hostNote()->isHidden());

    EXPECT_EQ(pressInstall(pane), "Error installing plugin");  // no plug-in among the resources
    const std::vector<std::string> lines = logMessages();
    // The log also gets a line for the failure. Only its start is matched, since the details in
    // the brackets can vary.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Error installing sketch plugin [") != std::string::npos;
    }));
    carryPlugin();
    EXPECT_EQ(pressInstall(pane), "Sketch plugin installed");
    // The plug-in is now in place from the press before, so the same action reports an update.
    EXPECT_EQ(pressInstall(pane), "Sketch plugin updated");
}

// In the panel as it opens, the outcome shows whole beside the button in dark type,
// never over the button's title, and stays there.
TEST_F(AdvancedInstall, TheOutcomeShowsWholeBesideTheButtonInDarkType) {
    Config::settings()->set("sketch-host-path", (folder / "host").string());
    carryPlugin();
    // Opens straight on the Advanced pane, so its first layout is the one under test and no tab
    // was switched before.
    const std::unique_ptr<PreferencesController> panel(
        PreferencesController::instantiate(PreferencesController::Pane::advanced));
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    testing::advancePanelsClock(1);
    AdvancedPrefsController* pane = panel->advancedVC();
    ASSERT_EQ(panel->shownController(), pane);
    // The order is part of the test: the first press finds nothing installed, the second finds the
    // first one's result.
    for (const char* outcome : {"Sketch plugin installed", "Sketch plugin updated"}) {
        SCOPED_TRACE(outcome);
        ASSERT_EQ(pressInstall(*pane), outcome);
        QLabel* result = pane->installResult();
        EXPECT_FALSE(result->geometry().intersects(pane->installSketchButton()->geometry()));
        EXPECT_LE(result->geometry().right(), pane->width());
        // The label must be at least as wide as its text in its own font, otherwise the words
        // would be cut off.
        EXPECT_GE(result->width(), result->fontMetrics().horizontalAdvance(outcome));
        EXPECT_TRUE(result->styleSheet().contains(style::darkTextColor().name()));
        // Ten seconds on the test clock would bring out any timed fade or hiding of the line.
        testing::advancePanelsClock(10);
        EXPECT_TRUE(result->isVisible()) << "gone before it was read";
    }
}

TEST_F(AdvancedInstall, WithoutTheHostTheButtonOffersNothing) {
    // A path at which nothing was created, unlike the host script the fixture wrote beside it.
    Config::settings()->set("sketch-host-path", (folder / "no-host").string());
    AdvancedPrefsController pane;
    pane.loadViewIfNeeded();
    EXPECT_EQ(pane.installSketchButton()->title(), "Get Sketch");
    EXPECT_FALSE(pane.installSketchButton()->isEnabled());
    EXPECT_FALSE(pane.hostNote()->isHidden());
    // The note names the setting, so a user whose host lies elsewhere can see what to set.
    EXPECT_TRUE(pane.hostNote()->text().contains("sketch-host-path"));
    // Called directly, because a click would not get through the disabled button; the method
    // itself must do nothing without a host.
    pane.installSketch();
    // Asks for isHidden() because the pane is never shown: isVisible() would be false here
    // whatever the call did.
    EXPECT_TRUE(pane.installResult()->isHidden());
}

}  // namespace
}  // namespace plimo::app
