/*
 * Exercises screenshot detection at two levels, with real PNG files written into temporary
 * folders. The first fixture drives a bare ScreenshotDetector and collects what its callback hands
 * over. The second opens a dashboard that watches a folder named in the defaults, and follows a
 * picture from there to a notice on a fake server, to the click on it, and to the import panel or
 * the kit. Preferences must be in the session before the picture lands, because they decide its
 * route. Detection runs on the event loop, so the tests wait for a condition or a signal instead
 * of reading results straight after a write.
 */
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Defaults/UserDefaults.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/MetaKey.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/NotificationController.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/UI/Dashboard/DashboardScreenshots.hpp"
#include "PlimoApp/UI/Dashboard/ScreenshotDetector.hpp"
#include "PlimoApp/UI/Notifications/DesktopNotifier.hpp"
#include "PlimoApp/UI/Panels/FileImportPanel.hpp"
#include "PlimoApp/UI/Panels/PreferencesController.hpp"
#include "PlimoApp/UI/Panels/ScreenshotPrefsController.hpp"
#include "tests/PlimoApp/Panels/PanelsDashboardFixture.hpp"
#include "tests/support/FileSizeLimit.hpp"
#include "tests/support/RecordingMetrics.hpp"
#include "tests/support/app/FakeNotificationServer.hpp"

namespace plimo::app {
namespace {

// In milliseconds, for each wait on the event loop. The QTRY macros return as soon as their
// condition holds, so the generous value costs time only when a test is failing.
constexpr int kScreenshotDeadline = 30'000;

// The bytes come back as a std::string so that a test can cut a prefix with substr and stream it
// to a file as an unfinished picture.
std::string screenshotPngBytes() {
    const test::Bytes bytes = test::encodedSolid(ImageFileType::png, 24, 16, 0xff3366ff);
    return std::string(bytes.begin(), bytes.end());
}

// Replaces whatever the path held before, which the slow-write test relies on when it writes ever
// longer prefixes to one name. Binary mode keeps the bytes as they are, and the stream closes on
// return, so the caller goes on with everything handed to the system.
void writeScreenshot(const std::filesystem::path& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

// The detector alone over a folder of the test's own.
class ScreenshotDetectorWatch : public ::testing::Test {
protected:
    // The folder is made before start() gives its path to the detector. The member initializers
    // have run by now, so shots is already set.
    ScreenshotDetectorWatch() { std::filesystem::create_directories(shots); }

    // Kept out of the constructor so that a test can put files in the folder before the watch
    // begins.
    void start() {
        detector = std::make_unique<ScreenshotDetector>(QString::fromStdString(shots.string()));
        detector->newFileCallback = [this](const std::filesystem::path& path) {
            reported.push_back(path);
            // The size is taken inside the callback: measured later, a file reported too early
            // could have grown to its full length and hidden the mistake.
            reportedSizes.push_back(std::filesystem::file_size(path));
        };
    }

    // Declared ahead of shots, whose initializer reads it. Destruction runs the other way, so the
    // detector is gone before its folder is.
    test::TempDir folder;
    std::filesystem::path shots = folder / "Screenshots";
    std::unique_ptr<ScreenshotDetector> detector;
    std::vector<std::filesystem::path> reported;
    // Runs index for index with reported.
    std::vector<std::uintmax_t> reportedSizes;
};

TEST_F(ScreenshotDetectorWatch, ReportsEveryNewPictureOfABurstByFullPathAndNothingElse) {
    // Present before the watch starts, so its absence from the final list shows that only new
    // files are reported.
    writeScreenshot(shots / "Old.png", screenshotPngBytes());
    start();
    ASSERT_TRUE(detector->isWatching());
    const std::string png = screenshotPngBytes();
    writeScreenshot(shots / "Screenshot A.png", png);
    writeScreenshot(shots / "Screenshot B.png", png);
    // This file and the next two must stay out of the list: a hidden name, a partial download and
    // a file that is no picture.
    writeScreenshot(shots / ".hidden.png", png);
    writeScreenshot(shots / "Screenshot C.png.part", png);
    writeScreenshot(shots / "notes.txt", "not a picture at all");
    // At least two, not exactly two: a wrong extra report then reaches the full comparison below,
    // which names it, instead of ending here as a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(reported.size() >= 2, kScreenshotDeadline);
    // A last picture, written after the rest: once it is reported, everything
    // written before it has settled too.
    writeScreenshot(shots / "Z last.png", png);
    QTRY_VERIFY_WITH_TIMEOUT(std::find(reported.begin(), reported.end(), shots / "Z last.png") != reported.end(),
                             kScreenshotDeadline);
    // Takes out one entry only. Had the last picture been reported twice, the second entry would
    // stay and fail the comparison.
    reported.erase(std::find(reported.begin(), reported.end(), shots / "Z last.png"));
    std::vector<std::filesystem::path> sorted = reported;
    // The order of reports within a burst is left open, so both sides are compared sorted. Sorting
    // keeps duplicates, so a picture reported twice still fails.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::filesystem::path>{shots / "Screenshot A.png", shots / "Screenshot B.png"}));
}

TEST_F(ScreenshotDetectorWatch, AFileStillBeingWrittenIsReportedOnceItsSizeHeldStill) {
    start();
    // The detector's time moves only when the test moves it, so that no load can pass a
    // settling time between two writes; each write is looked at before time moves on.
    qint64 now = 0;
    // The lambda reads the local by reference, so adding to now is all it takes to move the
    // detector's time.
    detector->setClock([&] { return now; });
    const auto writeAndLook = [&](const std::string& contents) {
        // The spy exists before the write, so a check that follows at once is still counted. The
        // wait yields false when no check comes before the deadline, and the callers assert on
        // that.
        QSignalSpy looked(detector.get(), &ScreenshotDetector::pendingChecked);
        writeScreenshot(shots / "Slow.png", contents);
        return looked.wait(kScreenshotDeadline);
    };
    // One millisecond short of settling, the longest step that must still count as unsettled after
    // a change of size.
    const qint64 almostSettled = ScreenshotDetector::kSettleMilliseconds - 1;
    const std::string png = screenshotPngBytes();
    // Writes at most eight growing prefixes and never the whole picture. With 80 bytes the step is
    // 80 / 8 + 1 = 11, giving prefixes of 1, 12, 23 and so on up to 78. The added one keeps the
    // step above zero for very small input.
    for (std::size_t written = 1; written < png.size(); written += png.size() / 8 + 1) {
        ASSERT_TRUE(writeAndLook(png.substr(0, written)));
        now += almostSettled;  // past a settling time since the first size, not since the last
        EXPECT_TRUE(reported.empty()) << "reported at " << written << " bytes";
    }
    ASSERT_TRUE(writeAndLook(png));
    // A further check with the clock standing still. The size is now the same at two looks, yet no
    // time has passed between them, so an unchanged size alone must not be enough for a report.
    QSignalSpy looked(detector.get(), &ScreenshotDetector::pendingChecked);
    ASSERT_TRUE(looked.wait(kScreenshotDeadline));
    EXPECT_TRUE(reported.empty()) << "reported before its last size held still";
    now += ScreenshotDetector::kSettleMilliseconds;
    QTRY_VERIFY_WITH_TIMEOUT(!reported.empty(), kScreenshotDeadline);
    // Compares the whole list, so a second report of the same file would fail as well.
    EXPECT_EQ(reported, std::vector<std::filesystem::path>{shots / "Slow.png"});
    // The size noted during the callback must be that of the finished picture, not of one of the
    // prefixes.
    EXPECT_EQ(reportedSizes.front(), png.size());
}

// Calls the name rule on its own, without a detector or a folder.
TEST(ScreenshotDetectorNames, HiddenAndPartialNamesAreIgnored) {
    struct Case {
        const char* name;
        bool ignored;
    };
    // One plain name is accepted. The others cover a leading dot, suffixes added after the
    // picture's own, a suffix in capitals, which must match regardless of case, and a trailing
    // tilde that comes without a dot.
    const Case cases[] = {{"Screenshot from 2026-12-15.png", false},
                          {".Screenshot.png", true},
                          {"shot.png.part", true},
                          {"shot.png.crdownload", true},
                          {"shot.png.TMP", true},
                          {"shot.png~", true}};
    for (const Case& check : cases) {
        EXPECT_EQ(ScreenshotDetector::isIgnoredName(QString::fromUtf8(check.name)), check.ignored) << check.name;
    }
}

// The dashboard's detection, with a notification server of the test's own.
class ScreenshotDetectionFlow : public testing::PanelsDashboardFixture {
protected:
    // Both settings are in place before a test opens the dashboard, so the watch can start as part
    // of opening. A test that wants detection off sets the preference again before it opens.
    ScreenshotDetectionFlow() {
        Config::standardDefaults()->set(ScreenshotPrefsController::kFolderSetting, shots.string());
        session->set("true", PreferenceKey::screenshotDetection);
    }
    ~ScreenshotDetectionFlow() override {
        // The defaults are reached through a static call and not owned by the fixture. Without the
        // removal, a later test could be pointed at this test's folder.
        Config::standardDefaults()->remove(ScreenshotPrefsController::kFolderSetting);
    }

    // Opens the dashboard with detection on, its notices going to the fake server.
    void openWatching() {
        openQuiet();
        DashboardScreenshots& screenshots = dashboard_->screenshots();
        // The ASSERT macros return from the function they stand in and so need a void one, which
        // is why this helper hands nothing back.
        ASSERT_NE(screenshots.detector(), nullptr);
        ASSERT_TRUE(server.isRunning());
        // Has to happen before the first screenshot is taken, or its notice would go to another
        // service.
        screenshots.notifier().setServiceName(server.serviceName());
    }

    // Opens the dashboard so that the event loop may turn: a push waits in the
    // suspended sync queue, so the dashboard's opening sync (whose account check has
    // no service to reach and would end the session) is not started.
    void openQuiet() {
        session->sync(false);
        open();
    }

    // Returns the path so that a test can check later whether the original is still there. The
    // default name leads to the title "Screenshot 1".
    std::filesystem::path takeScreenshot(const std::string& name = "Screenshot 1.png") {
        const std::filesystem::path path = shots / name;
        writeScreenshot(path, screenshotPngBytes());
        return path;
    }

    // Searches the window afresh at each call and gives null while no panel is open, so it serves
    // both to wait for the panel and to show that none appeared.
    FileImportPanel* importPanel() const { return window_->findChild<FileImportPanel*>(); }

    std::filesystem::path shots = folder / "Screenshots";
    testing::FakeNotificationServer server;
    // Collects events for the automatic import test, the one that reads them.
    test::RecordingMetrics metrics;
};

// Sets no import method, so the picture takes the asking route, where nothing is imported until
// the user says so.
TEST_F(ScreenshotDetectionFlow, AskPostsTheNoticeWhoseClickOpensTheImportPanelThatImports) {
    const auto studio = space("s1");
    const auto brand = editableKit(studio, "k1", "Brand");
    openWatching();
    takeScreenshot("Screenshot 1.png");
    QTRY_VERIFY_WITH_TIMEOUT(server.posted().size() == 1, kScreenshotDeadline);
    const testing::FakeNotificationServer::Posted& posted = server.posted().front();
    // The title is the file's name without its extension, and the imported item gets the same name
    // further down.
    EXPECT_EQ(posted.title, "Screenshot 1");
    EXPECT_EQ(posted.text, "Import your screenshot to Plimo");
    // In the desktop notification specification, "default" is the action invoked by a click on the
    // notice itself, and "image-data" is the hint that carries a picture's pixels.
    EXPECT_TRUE(posted.actions.contains("default"));
    EXPECT_TRUE(posted.hints.contains("image-data"));

    server.click(posted.id);
    QTRY_VERIFY_WITH_TIMEOUT(importPanel() != nullptr, kScreenshotDeadline);
    testing::advancePanelsClock(3);
    // The clicked notice leaves the server's list.
    QTRY_VERIFY_WITH_TIMEOUT(server.closed() == std::vector<uint>{posted.id}, kScreenshotDeadline);
    FileImportPanel* panel = importPanel();
    // With a single kit on show, the click on the add button needs no choice of kit before it.
    ASSERT_EQ(panel->shownKits().size(), 1U);
    QTest::mouseClick(panel->addButton(), Qt::LeftButton);
    // Read without a wait after the click, so the import has to be complete by the time the
    // button's handler returns.
    const auto items = itemsIn(brand->draft());
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items.front()->name(), "Screenshot 1");
}

TEST_F(ScreenshotDetectionFlow, AutoImportsIntoTheRememberedKitAndItsNoticeOpensTheItem) {
    const auto studio = space("s1");
    const auto brand = editableKit(studio, "k1", "Brand");
    // The three preferences together select the unattended route: the method, the kit by its ID,
    // and the removal of the original afterwards.
    session->set("auto", PreferenceKey::screenshotImportMethod);
    session->set("k1", PreferenceKey::screenshotAutoImportKit);
    session->set("true", PreferenceKey::screenshotDeleteOriginals);
    openWatching();
    const std::filesystem::path shot = takeScreenshot("Screenshot 2.png");
    QTRY_VERIFY_WITH_TIMEOUT(server.posted().size() == 1, kScreenshotDeadline);
    const testing::FakeNotificationServer::Posted& posted = server.posted().front();
    EXPECT_EQ(posted.text, "Your screenshot was added to Brand");
    EXPECT_TRUE(posted.actions.contains("default")) << "a click on the notice reaches the application";
    // From here to the Trash checks nothing waits. The notice must therefore come last, after the
    // item is in the draft, the event is recorded and the file is moved.
    const auto items = itemsIn(brand->draft());
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items.front()->name(), "Screenshot 2");
    const std::vector<test::RecordingMetrics::Event> events = metrics.events();
    // Other events may be in the list. The match is on the name and the complete set of
    // properties, so an extra property would make it fail.
    EXPECT_NE(std::find_if(events.begin(), events.end(),
                           [](const auto& event) {
                               return event.name == "Imported Screenshot" &&
                                      event.properties == Metrics::Properties{{"method", "auto"}};
                           }),
              events.end());
    // The original went to the user's Trash.
    EXPECT_FALSE(std::filesystem::exists(shot));
    // XDG_DATA_HOME has to be set in the test's environment, since its value goes straight into a
    // path. Under it, Trash/files is where the freedesktop trash layout keeps the removed files.
    const std::filesystem::path trash = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files";
    EXPECT_TRUE(std::filesystem::exists(trash / "Screenshot 2.png"));

    // The notice's click opens the kit at the item.
    server.click(posted.id);
    QTRY_VERIFY_WITH_TIMEOUT(shownKit() == "Brand", kScreenshotDeadline);
    QTRY_VERIFY_WITH_TIMEOUT(server.closed() == std::vector<uint>{posted.id}, kScreenshotDeadline);
}

// A screenshot that arrives while the disk has no room is neither lost nor dropped
// without a word: the notice says why and the original stays; once there is room,
// the next try imports it.
TEST_F(ScreenshotDetectionFlow, AScreenshotWithoutRoomIsAnnouncedKeptAndImportedOnceThereIsRoom) {
    const auto studio = space("s1");
    const auto brand = editableKit(studio, "k1", "Brand");
    session->set("auto", PreferenceKey::screenshotImportMethod);
    session->set("k1", PreferenceKey::screenshotAutoImportKit);
    session->set("true", PreferenceKey::screenshotDeleteOriginals);
    // Saves the space and the kit while there is still room, so that the limit further down does
    // not hit the setup.
    main().save();
    openWatching();
    // Shortens the pause between tries so that the one after the limit is lifted comes well within
    // the deadline.
    dashboard_->screenshots().setRetryMilliseconds(50);
    // Written beside the folder, then moved in while no write finds room (a file size
    // limit that binds the superuser too): the move itself writes nothing.
    const std::filesystem::path shot = shots / "Screenshot 3.png";
    writeScreenshot(folder / "Screenshot 3.png", screenshotPngBytes());
    // The optional lets the test end the limit midway with reset(), without a scope of its own. If
    // an assertion leaves the test early, the destructor ends it instead.
    std::optional<test::FileSizeLimit> full(std::in_place, 16);
    // Both paths lie under one temporary folder, so the rename needs no copy, and the picture
    // appears in the watched folder at its full size.
    std::filesystem::rename(folder / "Screenshot 3.png", shot);
    QTRY_VERIFY_WITH_TIMEOUT(server.posted().size() == 1, kScreenshotDeadline);
    EXPECT_EQ(server.posted().front().title, "Screenshot 3");
    EXPECT_EQ(server.posted().front().text,
              "Your screenshot could not be added to Brand. There is no space left on the disk. Plimo will try "
              "again.");
    // A failed import must not leave a half-made item in the draft.
    EXPECT_TRUE(itemsIn(brand->draft()).empty());
    EXPECT_TRUE(std::filesystem::exists(shot)) << "the original stays until its item is stored";

    full.reset();
    // Exactly two. The tries are 50 milliseconds apart, so if every failure posted a notice, the
    // count could run past two and this wait would fail.
    QTRY_VERIFY_WITH_TIMEOUT(server.posted().size() == 2, kScreenshotDeadline);
    EXPECT_EQ(server.posted().back().text, "Your screenshot was added to Brand");
    const auto items = itemsIn(brand->draft());
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items.front()->name(), "Screenshot 3");
    EXPECT_FALSE(std::filesystem::exists(shot)) << "trashed once stored";
}

// Each pass sets up a remembered kit, takes a screenshot, and checks both the route and what the
// preferences hold afterwards. A kit without edit rights falls back to asking, while a section
// leads to the kit that contains it.
TEST_F(ScreenshotDetectionFlow, AnUnusableOrDerivedRememberedKitDecidesTheRoute) {
    struct Case {
        const char* name;
        const char* permissions;
        bool bySection;  // only the section preference names the kit
        bool imported;
    };
    const Case cases[] = {{"not editable", "", false, false},
                          {"section only", "edit_content", true, true},
                          {"editable", "edit_content", false, true}};
    // Gives each pass names of its own within the one store: the second uses s2, k2 and "Shot
    // 2.png", so nothing clashes with the pass before.
    int shot = 0;
    for (const Case& check : cases) {
        SCOPED_TRACE(check.name);
        const std::string suffix = std::to_string(++shot);
        const auto studio = space("s" + suffix);
        const auto kitMade = editableKit(studio, "k" + suffix, "Kit " + suffix, check.permissions);
        session->set("auto", PreferenceKey::screenshotImportMethod);
        // Makes sure that the section is the only lead to the kit when bySection is set, whatever
        // was stored before.
        session->removePreference(PreferenceKey::screenshotAutoImportKit);
        if (check.bySection) {
            const auto section = this->section(kitMade->draft(), "sec" + suffix, 0);
            session->set(section->id(), PreferenceKey::_screenshotAutoImportGroup);
        } else {
            session->set(kitMade->kitID(), PreferenceKey::screenshotAutoImportKit);
        }
        main().save();
        // Opened once, in the first pass and after its preferences are set. Later passes change
        // them under the running watch, so each screenshot has to be routed by the values current
        // at that time.
        if (dashboard_ == nullptr) {
            openWatching();
        }
        // The server's list keeps growing over the passes, so each one waits for a single notice
        // more than it found.
        const std::size_t before = server.posted().size();
        takeScreenshot("Shot " + suffix + ".png");
        QTRY_VERIFY_WITH_TIMEOUT(server.posted().size() == before + 1, kScreenshotDeadline);
        EXPECT_EQ(itemsIn(kitMade->draft()).size(), check.imported ? 1U : 0U);
        EXPECT_EQ(server.posted().back().text,
                  check.imported ? QStringLiteral("Your screenshot was added to Kit ") + QString::fromStdString(suffix)
                                 : QStringLiteral("Import your screenshot to Plimo"));
        // The fallback is written back: after the kit that cannot be edited, the method is "ask"
        // again and no kit is remembered. After "section only", the kit preference holds k2,
        // although only the section was set.
        EXPECT_EQ(stored(PreferenceKey::screenshotImportMethod), check.imported ? "auto" : "ask");
        EXPECT_EQ(stored(PreferenceKey::screenshotAutoImportKit),
                  check.imported ? std::optional(kitMade->kitID()) : std::nullopt);
        // Empty after every pass. The section preference is used up once it has been turned into a
        // kit.
        EXPECT_EQ(stored(PreferenceKey::_screenshotAutoImportGroup), std::nullopt);
    }
}

TEST_F(ScreenshotDetectionFlow, WithoutANotificationServerTheBannerTellsAndItsClickOpensThePanel) {
    const auto studio = space("s1");
    editableKit(studio, "k1", "Brand");
    openWatching();
    // Replaces the fake server's name, which openWatching() has just set, with one that no service
    // is meant to own. The notice then has to appear inside the window.
    dashboard_->screenshots().notifier().setServiceName(QStringLiteral("com.plimoapp.test.NobodyHome"));
    takeScreenshot();
    QTRY_VERIFY_WITH_TIMEOUT(window_->findChild<NotificationController*>("desktopNoticeBanner") != nullptr,
                             kScreenshotDeadline);
    testing::advancePanelsClock(1);
    NotificationController* banner = window_->findChild<NotificationController*>("desktopNoticeBanner");
    EXPECT_EQ(banner->titleLabel()->text(), "Screenshot 1");
    EXPECT_EQ(banner->messageLabel()->text(), "Import your screenshot to Plimo");
    // Aimed at the title label and not at the banner itself, so a click on the text must count as
    // a click on the banner.
    QTest::mouseClick(banner->titleLabel(), Qt::LeftButton);
    testing::advancePanelsClock(3);
    EXPECT_NE(importPanel(), nullptr);
}

TEST_F(ScreenshotDetectionFlow, AScreenshotAfterDetectionWasTurnedOffElsewhereStopsTheWatchQuietly) {
    space("s1");
    openWatching();
    // Set in the session directly, with no preferences pane to tell the dashboard. The picture
    // that follows must end the watch without a notice of its own.
    session->set("false", PreferenceKey::screenshotDetection);
    takeScreenshot();
    QTRY_VERIFY_WITH_TIMEOUT(dashboard_->screenshots().detector() == nullptr, kScreenshotDeadline);
    EXPECT_TRUE(server.posted().empty());
}

// Hands the maps straight to activate(), as no real notice would carry them.
TEST_F(ScreenshotDetectionFlow, ClicksWithUnusableUserInfoDoNothing) {
    const auto studio = space("s1");
    editableKit(studio, "k1", "Brand");
    openWatching();
    const std::string before = shownKit();
    // In turn: no item ID, an ID that matches nothing, no file, a web address where a file URL is
    // needed, an unknown action, and an empty map.
    const QVariantMap cases[] = {{{"action", "ViewAsset"}},
                                 {{"action", "ViewAsset"}, {"itemID", "no-such-item"}},
                                 {{"action", "ImportScreenshot"}},
                                 {{"action", "ImportScreenshot"}, {"fileURL", "https://plimo.example/shot.png"}},
                                 {{"action", "Unknown"}},
                                 {}};
    for (const QVariantMap& userInfo : cases) {
        dashboard_->screenshots().activate(userInfo);
        // Moves the clock on first, so that a panel opened by mistake has had its chance to appear
        // before its absence is checked.
        testing::advancePanelsClock(1);
        EXPECT_EQ(importPanel(), nullptr);
        EXPECT_EQ(shownKit(), before);
    }
}

TEST_F(ScreenshotDetectionFlow, ThePreferencesSwitchStartsAndStopsTheWatch) {
    session->set("false", PreferenceKey::screenshotDetection);
    space("s1");
    // openWatching() would fail here, since it asserts that a detector exists.
    openQuiet();
    EXPECT_EQ(dashboard_->screenshots().detector(), nullptr);
    auto* preferences = PreferencesController::instantiate(PreferencesController::Pane::screenshots);
    ASSERT_TRUE(dashboard_->presentModal(preferences));
    testing::advancePanelsClock(3);
    ScreenshotPrefsController* pane = preferences->screenshotsVC();
    // Detection starts out off, so this click turns it on. The same button turns it off again at
    // the end.
    QTest::mouseClick(pane->detectButton(), Qt::LeftButton);
    ASSERT_NE(dashboard_->screenshots().detector(), nullptr);
    EXPECT_EQ(dashboard_->screenshots().detector()->folder(), QString::fromStdString(shots.string()));
    // A new folder moves the watch.
    const QString moved = QString::fromStdString((folder / "Elsewhere").string());
    pane->setScreenshotFolder(moved);
    // The detector is fetched again after the change and not kept in a variable, since moving the
    // watch may replace the object.
    ASSERT_NE(dashboard_->screenshots().detector(), nullptr);
    EXPECT_EQ(dashboard_->screenshots().detector()->folder(), moved);
    QTest::mouseClick(pane->detectButton(), Qt::LeftButton);
    EXPECT_EQ(dashboard_->screenshots().detector(), nullptr);
}

}  // namespace
}  // namespace plimo::app
