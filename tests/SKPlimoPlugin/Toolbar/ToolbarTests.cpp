/*
 * Exercises the sync toolbar end to end with simulated clicks, keys and window events, over an
 * in-memory document and a fake Plimo service that answers by request path. The shared fixture
 * brings a manager to the ready state, and a test then opens a toolbar on a document, connects a
 * kit and compares the toolbar's state as JSON. Replies arrive through the event loop, so a test
 * waits on a condition before it checks what a reply changes. The later tests cover status lines,
 * buttons and list heights on their own, then pushes and pulls that fail or are cut short by
 * closing the document or the manager. In those a worker thread waits for the main thread, so the
 * order of steps matters.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QGraphicsEffect>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <future>

#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Core/SKPManager.hpp"
#include "SKPlimoPlugin/Core/SKPUtils.hpp"
#include "SKPlimoPlugin/Sync/SKPPullSession.hpp"
#include "SKPlimoPlugin/Sync/SKPStorage.hpp"
#include "SKPlimoPlugin/Toolbar/SKPKitPicker.hpp"
#include "SKPlimoPlugin/Toolbar/SKPResolutionController.hpp"
#include "SKPlimoPlugin/Toolbar/SKPStatusItem.hpp"
#include "SKPlimoPlugin/Toolbar/SKPToolbarController.hpp"
#include "SKPlimoPlugin/Toolbar/SKPToolbarWindow.hpp"
#include "SKPlimoPlugin/UIElements/SKPButton.hpp"
#include "tests/SKPlimoPlugin/Core/PluginTestHost.hpp"
#include "tests/SKPlimoPlugin/Sync/MemoryDocument.hpp"

namespace skp {
namespace {

using nlohmann::json;
using test::FakePlimo;
using test::PluginTestHost;
using test::waitForPlugin;

// A document in memory with a window like the host's: a list and a canvas in a splitter.
class WindowedDocument : public test::MemoryDocument {
public:
    // With withCanvas false the second pane gets another object name, so a search for
    // "MSContentDrawView" finds nothing and the toolbar has to place itself without a canvas. The
    // splitter and labels need no delete: addWidget and setCentralWidget hand them to their Qt
    // parents, which go with the window.
    explicit WindowedDocument(bool withCanvas = true) {
        auto* split = new QSplitter;
        split->setObjectName("MSSplitView");
        auto* list = new QLabel("Layers");
        split->addWidget(list);
        auto* canvas = new QLabel("Canvas");
        canvas->setObjectName(withCanvas ? "MSContentDrawView" : "SomethingElse");
        split->addWidget(canvas);
        split->setSizes({200, 600});
        window.setCentralWidget(split);
        window.resize(800, 500);
    }
    QMainWindow* documentWindow() override { return &window; }
    // The window lives inside the document, so a pointer from documentWindow() is good just as
    // long as the document. The tests declare the document before its toolbar, which makes the
    // toolbar go first.
    QMainWindow window;
};

// K1 stands in both spaces on purpose, with different names and rights: a kit is identified by its
// space and kit id together. The reply makes two titles and three kit rows, numbers that the row
// and height checks below depend on.
const char* const kSpacesReply = R"({"success": true, "result": {"spaces": [
    {"space_id": "S1", "name": "Design", "kits": [
        {"kit_uuid": "K1", "space_id": "S1", "name": "Brand", "can_edit": true},
        {"kit_uuid": "K2", "space_id": "S1", "name": "Icons", "can_edit": false}]},
    {"space_id": "S2", "name": "Marketing", "kits": [
        {"kit_uuid": "K1", "space_id": "S2", "name": "Brand copy", "can_edit": false}]}]}})";

// use_version 0 picks the version numbered 0, so a toolbar connected with this reply shows
// "Draft". Tests that need a release or longer names replace the answer for the same path before
// they load the kit.
const char* const kKitReply = R"({"success": true, "result": {"kit": {"kit_uuid": "K1", "space_id": "S1",
    "name": "Brand", "can_edit": true, "use_version": 0, "versions": [
        {"kit_uuid": "K1", "version": 0, "version_identifier": "Draft"},
        {"kit_uuid": "K1", "version": 1, "version_identifier": "v1"}]}}})";

// Tests that use this fixture start with a manager that has passed its checks and has no kit
// connected. A test can change an answer at any point, and requests made after that get the new
// one.
class ToolbarTest : public testing::Test {
protected:
    // The answers are in place before the manager exists, so its first requests already find them.
    // An ASSERT that fails here is fatal, and GoogleTest then skips the test body instead of
    // running it against a manager that is not ready.
    void SetUp() override {
        plimo.answer("/ping", {200, R"({"result": {"current_sketch_build": 1, "bundle_id": "com.plimoapp.Plimo"}})"});
        plimo.answer("/v1/spaces", {200, kSpacesReply});
        plimo.answer("/v1/kit/S1/K1", {200, kKitReply});
        manager = std::make_unique<SKPManager>(host, plimo.tokenFile());
        // The version file has to be on disk before checkManifestVersion reads the bundle folder.
        // The status is checked for ready after both this and the Plimo check have run.
        plimo::test::writeFile(folder / "bundle/version", "1\n");
        manager->checkManifestVersion(folder / "bundle");
        bool checked = false;
        // The status answer comes later through the callback, so pluginStatus() is looked at after
        // the wait and not straight after the call.
        manager->checkPlimoStatus([&](int) { checked = true; });
        ASSERT_TRUE(waitForPlugin([&] { return checked; }));
        ASSERT_EQ(manager->pluginStatus(), ready);
    }

    // The document is passed twice because it plays two parts, the document to sync and the
    // provider of its window. The caller owns the toolbar and must let it go before the document,
    // to which it was given a reference.
    std::unique_ptr<SKPToolbarWindow> openToolbar(WindowedDocument& document) {
        auto toolbar = std::make_unique<SKPToolbarWindow>(document, document, *manager);
        document.window.show();
        // Replacing openURL records the address instead of handing it to the desktop, so a test
        // can compare it and no other program starts.
        toolbar->toolbarController().openURL = [this](const QUrl& url) { opened.push_back(url.toString()); };
        toolbar->show();
        return toolbar;
    }
    static json state(SKPToolbarWindow& toolbar) { return toolbar.toolbarController().visibleState(); }
    // The JSON value converts to a string on return. nlohmann throws a type error if the title is
    // missing or not a string, so a changed state layout shows up at once.
    static std::string kitTitle(SKPToolbarWindow& toolbar) { return state(toolbar)["kit"]["title"]; }

    // Clicks the kit button and returns once the spaces have loaded, since there are no kit rows
    // to find before that. It can't serve a test in which the spaces request fails, because the
    // picker then stays in its loading state. The picker belongs to the toolbar's side, and
    // callers hold just a reference.
    SKPKitPicker& openPicker(SKPToolbarWindow& toolbar) {
        QTest::mouseClick(&toolbar.toolbarController().kitButton(), Qt::LeftButton);
        SKPKitPicker* picker = toolbar.toolbarController().kitPicker();
        EXPECT_NE(picker, nullptr);
        EXPECT_TRUE(waitForPlugin([&] { return !picker->loading(); }));
        return *picker;
    }
    // Connects the toolbar to the kit Brand through its picker, as a click does.
    bool connectBrand(SKPToolbarWindow& toolbar) {
        SKPKitPicker& picker = openPicker(toolbar);
        QTest::mouseClick(row(picker, "S1", "K1"), Qt::LeftButton);
        return waitForPlugin([&] { return kitTitle(toolbar) == "Brand"; });
    }
    // Compares space and kit id, as K1 alone would match two rows. Returns null when no row fits,
    // for example while the list is still loading, so callers go through openPicker first.
    static SKPListItem* row(SKPKitPicker& picker, const std::string& space, const std::string& kit) {
        for (SKPListItem* item : picker.findChildren<SKPListItem*>()) {
            if (item->kit().spaceID() == space && item->kit().kitID() == kit) {
                return item;
            }
        }
        return nullptr;
    }

    // The order of these members matters. FakePlimo is built from a path inside the folder, so the
    // folder comes first. Destruction runs the other way, so the manager goes while the host, the
    // fake service and the folder are still there.
    plimo::test::TempDir folder;
    PluginTestHost host;
    FakePlimo plimo{folder / "run"};
    std::unique_ptr<SKPManager> manager;
    std::vector<QString> opened;
};

// Follows one kit through its whole life: no kit, chosen in the picker, moved to a release, stored
// in the document and restored in a second window. Each stage relies on the state left by the one
// before, so the steps can't be reordered.
TEST_F(ToolbarTest, ConnectsAKitChoosesAVersionAndKeepsThemAcrossReopening) {
    WindowedDocument document;
    auto toolbar = openToolbar(document);
    EXPECT_EQ(kitTitle(*toolbar), "Choose a Kit");
    EXPECT_EQ(state(*toolbar)["disabled"]["message"], "Connect a Plimo kit to sync with");
    EXPECT_EQ(state(*toolbar)["disabled"]["button"], "Connect Kit");

    SKPKitPicker& picker = openPicker(*toolbar);
    // Rows come in the order of the reply, space by space. The badge follows can_edit: K1 in S1 is
    // true and gives sk_read_write, while K2 and the K1 of S2 are false and give sk_read_only.
    const json rows = picker.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["space"], "Design");
    EXPECT_EQ(rows[0]["badge"], "sk_read_write");
    EXPECT_EQ(rows[1]["badge"], "sk_read_only");
    EXPECT_EQ(rows[2]["space"], "Marketing");
    EXPECT_EQ(rows[2]["badge"], "sk_read_only");

    QTest::mouseClick(row(picker, "S1", "K1"), Qt::LeftButton);
    // The popover closes within the click itself, while the kit's name comes with a later reply,
    // hence a plain check here and a wait on the next line.
    EXPECT_FALSE(toolbar->toolbarController().showingPopover());
    ASSERT_TRUE(waitForPlugin([&] { return kitTitle(*toolbar) == "Brand"; }));
    json shown = state(*toolbar);
    EXPECT_EQ(shown["version"]["title"], "Draft");
    EXPECT_TRUE(shown["version"]["shown"]);
    EXPECT_FALSE(shown["version"]["highlighted"]);
    EXPECT_TRUE(shown["push"]["shown"]);
    EXPECT_TRUE(shown["pull"]["enabled"]);
    EXPECT_FALSE(shown["disabled"]["shown"]);

    // The same kit id in another space is not the connected kit.
    SKPKitPicker& again = openPicker(*toolbar);
    EXPECT_EQ(row(again, "S1", "K1")->badge(), "sk_checkmark");
    EXPECT_EQ(row(again, "S2", "K1")->badge(), "sk_read_only");
    toolbar->toolbarController().closePopover();

    // Moving from version 0 to version 1 turns the highlight on and takes Push away, although
    // can_edit is still true. Push depends on the chosen version as well as on the right to edit.
    toolbar->toolbarController().versionSelected(1);
    shown = state(*toolbar);
    EXPECT_EQ(shown["version"]["title"], "v1");
    EXPECT_TRUE(shown["version"]["highlighted"]);
    EXPECT_EQ(toolbar->toolbarController().versionButton().titleColor(), QColor(Qt::white));
    EXPECT_FALSE(shown["push"]["shown"]);
    // Connecting accounts for one request for the kit, so a count of two shows it was asked for
    // again. Waiting here lets that happen before the storage is committed and its values are
    // copied.
    ASSERT_TRUE(waitForPlugin([&] { return plimo.hits("/v1/kit/S1/K1") >= 2; }));
    toolbar->toolbarController().storage().commitChanges();

    // The document is saved with the plug-in's values and opened again.
    WindowedDocument reopened;
    // Copying the values stands for saving the file and opening it again: they are all the second
    // document knows of the first. Without the commit above, pending changes might not be among
    // them.
    reopened.values = document.values;
    auto second = openToolbar(reopened);
    // Checked without a wait, while the stored ids are known and the description is still on its
    // way. The kit button is held disabled for that time, and the name replaces the placeholder
    // when the reply is in.
    EXPECT_EQ(kitTitle(*second), "Connecting...");
    EXPECT_FALSE(state(*second)["kit"]["enabled"]);
    ASSERT_TRUE(waitForPlugin([&] { return kitTitle(*second) == "Brand"; }));
    EXPECT_EQ(state(*second)["version"]["title"], "v1");

    // Alt-click opens the kit in Plimo instead of the picker.
    QTest::mouseClick(&second->toolbarController().kitButton(), Qt::LeftButton, Qt::AltModifier);
    ASSERT_EQ(opened.size(), 1u);
    // The address carries the space, the kit and the chosen version, here v=1 as restored from the
    // stored values. No earlier step opened an address, so this is the first entry in the list.
    EXPECT_EQ(opened[0], "plimo://open?space=S1&kit=K1&v=1");
    EXPECT_FALSE(second->toolbarController().showingPopover());
}

// Looks at the picker's own handling of clicks: the connected row is ignored, and another row
// takes over the check mark.
TEST_F(ToolbarTest, ClickingTheConnectedKitChangesNothing) {
    WindowedDocument document;
    auto toolbar = openToolbar(document);
    // Two ids are enough to load a kit; the name Brand is filled in from the service's reply. This
    // connects a kit without going through the picker.
    toolbar->toolbarController().loadKit(*SKPKit::withData({{"kit_uuid", "K1"}, {"space_id", "S1"}}));
    ASSERT_TRUE(waitForPlugin([&] { return kitTitle(*toolbar) == "Brand"; }));
    SKPKitPicker& picker = openPicker(*toolbar);
    int chosen = 0;
    // Taking over didSelectKit cuts the controller out, so a click neither changes the kit nor
    // closes the popover. The rows then stay alive for the second click and for the badge checks
    // after it.
    picker.didSelectKit = [&](const SKPKit&) { ++chosen; };
    QTest::mouseClick(row(picker, "S1", "K1"), Qt::LeftButton);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(row(picker, "S1", "K1")->badge(), "sk_checkmark");
    QTest::mouseClick(row(picker, "S1", "K2"), Qt::LeftButton);
    EXPECT_EQ(chosen, 1);
    // The row that loses the check mark ends with an empty badge, not with the sk_read_write it
    // showed for its rights when the list was built.
    EXPECT_EQ(row(picker, "S1", "K1")->badge(), "");
    EXPECT_EQ(row(picker, "S1", "K2")->badge(), "sk_checkmark");
}

// The name becomes the last part of the test's name, as in
// Errors/ToolbarKitErrorTest.AFailedKitRequestLeavesNoKit/NotFound. GoogleTest accepts just
// letters, digits and underscores there, so it can't hold spaces.
struct KitErrorCase {
    const char* name;
    FakePlimo::Answer answer;
};

class ToolbarKitErrorTest : public ToolbarTest, public testing::WithParamInterface<KitErrorCase> {};

// Loads the kit successfully first, so that the failure has something to remove. The answer is
// then swapped and a refresh asks again: both cases must drop the kit and bring back the text for
// an unconnected document, with no Push left over.
TEST_P(ToolbarKitErrorTest, AFailedKitRequestLeavesNoKit) {
    WindowedDocument document;
    auto toolbar = openToolbar(document);
    toolbar->toolbarController().loadKit(*SKPKit::withData({{"kit_uuid", "K1"}, {"space_id", "S1"}}));
    ASSERT_TRUE(waitForPlugin([&] { return kitTitle(*toolbar) == "Brand"; }));
    plimo.answer("/v1/kit/S1/K1", GetParam().answer);
    toolbar->toolbarController().refreshKitStatus();
    ASSERT_TRUE(waitForPlugin([&] { return kitTitle(*toolbar) == "Choose a Kit"; }));
    EXPECT_FALSE(toolbar->toolbarController().kit().has_value());
    EXPECT_EQ(state(*toolbar)["disabled"]["message"], "Connect a Plimo kit to sync with");
    EXPECT_FALSE(state(*toolbar)["push"]["shown"]);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ToolbarKitErrorTest,
    testing::Values(KitErrorCase{"NotFound",
                                 {404, R"({"success": false, "error": {"code": 1100, "title": "Kit Not Found",
                                                    "message": "The kit was not found."}})"}},
                    KitErrorCase{"Forbidden", {403, R"({"success": false, "error": {"code": 403}})"}}),
    [](const testing::TestParamInfo<KitErrorCase>& info) { return info.param.name; });

// The click is made by hand because openPicker waits for loading to end, which does not happen
// here. The ping count is taken before the click, so one more ping can be put down to the failed
// request and not to the fixture's own check.
TEST_F(ToolbarTest, AFailedSpacesRequestKeepsLoadingAndChecksPlimo) {
    WindowedDocument document;
    auto toolbar = openToolbar(document);
    plimo.answer("/v1/spaces", {500, R"({"success": false, "error": {"code": 1, "title": "Error"}})"});
    const int pings = plimo.hits("/ping");
    QTest::mouseClick(&toolbar->toolbarController().kitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForPlugin([&] { return plimo.hits("/ping") > pings; }));
    EXPECT_TRUE(toolbar->toolbarController().kitPicker()->loading());
}

// The member function pointer lets one test body run each of the disable methods. The two texts
// are compared exactly, so a change of wording in the toolbar has to be made here too.
struct DisabledCase {
    const char* name;
    void (SKPToolbarWindow::*operation)();
    const char* message;
    const char* button;
};

class ToolbarDisabledTest : public ToolbarTest, public testing::WithParamInterface<DisabledCase> {};

// No kit is connected before the operation, and the message must still be the one for the given
// state, not the invitation to connect a kit. The four working controls are hidden altogether, not
// just greyed out.
TEST_P(ToolbarDisabledTest, ShowsTheStatusTextAndButton) {
    WindowedDocument document;
    auto toolbar = openToolbar(document);
    ((*toolbar).*GetParam().operation)();
    const json shown = state(*toolbar);
    EXPECT_FALSE(shown["kit"]["shown"]);
    EXPECT_FALSE(shown["version"]["shown"]);
    EXPECT_FALSE(shown["push"]["shown"]);
    EXPECT_FALSE(shown["pull"]["shown"]);
    EXPECT_TRUE(shown["disabled"]["shown"]);
    EXPECT_EQ(shown["disabled"]["message"], GetParam().message);
    EXPECT_EQ(shown["disabled"]["button"], GetParam().button);
}

INSTANTIATE_TEST_SUITE_P(States, ToolbarDisabledTest,
                         testing::Values(DisabledCase{"Restart", &SKPToolbarWindow::disableForRestart,
                                                      "Plugin updated. Restart Sketch to continue.", "Restart Sketch"},
                                         DisabledCase{"PlimoUpdate", &SKPToolbarWindow::disableForPlimoUpdate,
                                                      "Plimo update required to continue.", "Update Plimo"},
                                         DisabledCase{"SketchUpdate", &SKPToolbarWindow::disableForSketchUpdate,
                                                      "Sketch update required to continue.", "Update Sketch"},
                                         DisabledCase{"InvalidPlugin", &SKPToolbarWindow::disableForInvalidPlugin,
                                                      "Plugin version not supported by Plimo.", "Update plugin"},
                                         DisabledCase{"PlimoLaunch", &SKPToolbarWindow::disableForPlimoLaunch,
                                                      "Open Plimo to use this plugin.", "Open Plimo"}),
                         [](const testing::TestParamInfo<DisabledCase>& info) { return info.param.name; });

// Drives the begin, update and end calls directly, with no real sync behind them. A kit is loaded
// first, since Push and Pull would not be enabled without one and their return at the end could
// not be seen.
TEST_F(ToolbarTest, ASyncActionShowsItsStatusUntilItEnds) {
    WindowedDocument document;
    auto toolbar = openToolbar(document);
    SKPToolbarController& controller = toolbar->toolbarController();
    controller.loadKit(*SKPKit::withData({{"kit_uuid", "K1"}, {"space_id", "S1"}}));
    ASSERT_TRUE(waitForPlugin([&] { return kitTitle(*toolbar) == "Brand"; }));
    controller.didBeginSyncAction();
    // The whole status object is compared, so a further key added to it would fail this line as
    // well as a wrong text.
    EXPECT_EQ(state(*toolbar)["status"], json({{"shown", true}, {"text", "Preparing"}}));
    EXPECT_FALSE(state(*toolbar)["push"]["enabled"]);
    EXPECT_FALSE(state(*toolbar)["pull"]["enabled"]);
    EXPECT_TRUE(state(*toolbar)["busy"]);
    toolbar->updateStatus(1);
    EXPECT_EQ(state(*toolbar)["status"]["text"], "Gathering symbols");
    // A status number without a text clears the line. The earlier "Gathering symbols" must not
    // stay, as it would describe a step that is over.
    toolbar->updateStatus(42);
    EXPECT_EQ(state(*toolbar)["status"]["text"], "");
    controller.didEndSyncAction();
    EXPECT_FALSE(state(*toolbar)["status"]["shown"]);
    EXPECT_FALSE(state(*toolbar)["busy"]);
    EXPECT_TRUE(state(*toolbar)["pull"]["enabled"]);
    EXPECT_TRUE(state(*toolbar)["push"]["enabled"]);

    controller.setSelectionCount(3);
    EXPECT_EQ(controller.pushButton().text(), "↑ Push (3)");
    // A count of zero means nothing is selected and the push covers the whole document, so the
    // label changes to "Push All" instead of showing "(0)".
    controller.setSelectionCount(0);
    EXPECT_EQ(controller.pushButton().text(), "↑ Push All");
}

// Four Alt-clicks leave debug mode off, the fifth turns it on, and clicks six to nine leave it on.
// Alt-clicks don't close the panel; the plain click at the end does.
TEST_F(ToolbarTest, FiveAltClicksOnCloseToggleDebugModeOnce) {
    WindowedDocument document;
    auto toolbar = openToolbar(document);
    QPushButton& close = toolbar->toolbarController().closeButton();
    for (int click = 0; click < 4; ++click) {
        QTest::mouseClick(&close, Qt::LeftButton, Qt::AltModifier);
    }
    EXPECT_FALSE(manager->debugMode());
    QTest::mouseClick(&close, Qt::LeftButton, Qt::AltModifier);
    EXPECT_TRUE(manager->debugMode());
    for (int click = 0; click < 4; ++click) {
        QTest::mouseClick(&close, Qt::LeftButton, Qt::AltModifier);
    }
    EXPECT_TRUE(manager->debugMode());
    EXPECT_TRUE(toolbar->panel().isVisible());
    QTest::mouseClick(&close, Qt::LeftButton);
    EXPECT_FALSE(toolbar->panel().isVisible());
    // Switches debug mode off again, which is how the test found it.
    manager->setDebugMode(false);
}

TEST_F(ToolbarTest, SitsCentredOverTheCanvasOrInFromTheRight) {
    for (const bool withCanvas : {true, false}) {
        WindowedDocument document(withCanvas);
        auto toolbar = openToolbar(document);
        document.window.resize(900, 600);
        ASSERT_TRUE(waitForPlugin([&] { return document.window.size() == QSize(900, 600); }));
        // Asks for the new position directly, so the checks don't depend on when the toolbar hears
        // of the resize.
        toolbar->parentFrameChanged();
        const QRect panel = toolbar->panel().geometry();
        EXPECT_EQ(panel.height(), 36);
        EXPECT_GE(panel.width(), 350);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. In a window 600
        // high the panel ends at 592, 8 above the edge, and with its height of 36 it starts at
        // 556.
        EXPECT_EQ(panel.bottom() + 1, 600 - 8);
        if (withCanvas) {
            QWidget* canvas = document.window.findChild<QWidget*>("MSContentDrawView");
            const QRect inWindow(canvas->mapTo(&document.window, QPoint(0, 0)), canvas->size());
            // Halving odd widths in whole pixels can move a centre by one, so a difference of 1 is
            // allowed.
            EXPECT_LE(std::abs(panel.center().x() - inWindow.center().x()), 1);
        } else {
            // Without a canvas the panel's right edge lies 215 from the window's. A panel 350 wide
            // in the 900 wide window would start at 900 - 215 - 350 = 335.
            EXPECT_EQ(panel.x(), 900 - 215 - panel.width());
        }
    }
}

// Kit and version names show whole where the window has room; in a narrow window
// the toolbar takes the window's width less a margin and no more.
TEST_F(ToolbarTest, IsAsWideAsItsContentUpToItsWindow) {
    plimo.answer("/v1/kit/S1/K1", {200, R"({"success": true, "result": {"kit": {"kit_uuid": "K1", "space_id": "S1",
        "name": "Brand Basics and Illustrations for Spring", "can_edit": true, "use_version": 1, "versions": [
        {"kit_uuid": "K1", "version": 0, "version_identifier": "Shared Draft"},
        {"kit_uuid": "K1", "version": 1, "version_identifier": "Spring Release 2"}]}}})"});
    WindowedDocument document;
    auto toolbar = openToolbar(document);
    toolbar->toolbarController().loadKit(*SKPKit::withData({{"kit_uuid", "K1"}, {"space_id", "S1"}}));
    ASSERT_TRUE(waitForPlugin([&] { return kitTitle(*toolbar) == "Brand Basics and Illustrations for Spring"; }));
    // The same toolbar goes from wide to narrow, so the second round also shows that a panel which
    // has grown for its content shrinks again.
    for (const int windowWidth : {1200, 420}) {
        SCOPED_TRACE(windowWidth);
        document.window.resize(windowWidth, 500);
        ASSERT_TRUE(waitForPlugin([&] {
            const QRect panel = toolbar->panel().geometry();
            // Waits until the panel lies within a margin of 8 on both sides, as the layout follows
            // the resize through the event loop. At 420 that leaves 420 - 16 = 404 for the panel,
            // the width checked below.
            return document.window.width() == windowWidth && panel.x() >= 8 && panel.right() < windowWidth - 8;
        }));
        const QRect panel = toolbar->panel().geometry();
        SKPToolbarController& controller = toolbar->toolbarController();
        if (windowWidth == 1200) {
            // A button narrower than its size hint would have to cut its title short, so the hint
            // is the least width that shows the full name.
            EXPECT_GE(controller.kitButton().width(), controller.kitButton().sizeHint().width()) << "no \"Brand B…\"";
            EXPECT_GE(controller.versionButton().width(), controller.versionButton().sizeHint().width());
            EXPECT_GT(panel.width(), 350);
        } else {
            EXPECT_EQ(panel.width(), windowWidth - 16);
        }
    }
}

// A release known only by its number: "Version 1", not a bare "1", on the button
// and in its menu; no Push, and the toolbar no wider than what it shows.
TEST_F(ToolbarTest, AReleaseKnownByItsNumberIsNamedAsAVersion) {
    // use_version is 1, so connecting lands on the release without a version being chosen in the
    // menu. Its identifier is the bare number, the case in which the title needs the word
    // "Version" added.
    plimo.answer("/v1/kit/S1/K1", {200, R"({"success": true, "result": {"kit": {"kit_uuid": "K1", "space_id": "S1",
        "name": "Brand", "can_edit": true, "use_version": 1, "versions": [
        {"kit_uuid": "K1", "version": 0, "version_identifier": "Shared Draft"},
        {"kit_uuid": "K1", "version": 1, "version_identifier": "1"}]}}})"});
    WindowedDocument document;
    auto toolbar = openToolbar(document);
    ASSERT_TRUE(connectBrand(*toolbar));
    SKPToolbarController& controller = toolbar->toolbarController();
    ASSERT_TRUE(waitForPlugin([&] { return state(*toolbar)["version"]["title"] == "Version 1"; }))
        << state(*toolbar).dump();
    EXPECT_FALSE(state(*toolbar)["push"]["shown"]);
    // Calls the handler directly instead of clicking, then finds the menu by its object name. The
    // chosen version is marked with "(current)" in the menu, while the button shows the same title
    // without it.
    controller.versionButtonSelected(Qt::NoModifier);
    auto* menu = controller.findChild<QMenu*>("versionMenu");
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (const QAction* item : menu->actions()) {
        titles << item->text();
    }
    EXPECT_EQ(titles, (QStringList{"Shared Draft", "Version 1 (current)"}));
    menu->close();
    // Pull sits beside the version and the close button beside Pull, not across
    // the room Push would take.
    const auto left = [&](QWidget& button) { return button.mapTo(&toolbar->panel(), QPoint(0, 0)).x(); };
    const auto right = [&](QWidget& button) { return left(button) + button.width(); };
    // The panel follows its content once the layout has run.
    EXPECT_TRUE(waitForPlugin([&] { return left(controller.pullButton()) - right(controller.versionButton()) <= 24; }))
        << "a gap before Pull: " << left(controller.pullButton()) - right(controller.versionButton());
    EXPECT_LE(left(controller.closeButton()) - right(controller.pullButton()), 24) << "a gap after Pull";
    EXPECT_LE(toolbar->panel().width() - right(controller.closeButton()), 24) << "a gap after the close button";
}

// Counts of three digits and more show whole: the list widens for them.
TEST_F(ToolbarTest, StatusLinesShowWholeWhateverTheirCounts) {
    WindowedDocument document;
    auto toolbar = openToolbar(document);
    SKPToolbarController& controller = toolbar->toolbarController();
    controller.showStatusDetailWithItems({SKPStatusItem::addedToDocument(209), SKPStatusItem::updatedInDocument(1234),
                                          SKPStatusItem::notLoaded(json::array({"x"}))},
                                         false);
    ASSERT_TRUE(controller.showingPopover());
    // Lets the layout run before widths are read; until then the labels may not have their final
    // size.
    QApplication::processEvents();
    EXPECT_GT(controller.statusController()->width(), 180);
    for (const QLabel* title : controller.statusController()->findChildren<QLabel*>("titleLabel")) {
        // Compares each label with the width its text needs in its own font, so the check holds
        // for whatever font the platform supplies.
        EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text())) << title->text().toStdString();
    }
    EXPECT_LE(controller.popover()->geometry().right(), document.window.width()) << "inside the window";
}

// The kit list opens upwards from the kit button, inside the document window (the
// toolbar sits at its foot), and is as high as its rows.
TEST_F(ToolbarTest, TheKitListOpensInsideTheWindowAsHighAsItsRows) {
    WindowedDocument document;
    auto toolbar = openToolbar(document);
    SKPKitPicker& picker = openPicker(*toolbar);
    SKPToolbarController& controller = toolbar->toolbarController();
    // Two spaces' titles and three kits.
    ASSERT_TRUE(waitForPlugin([&] { return picker.listHeight() == 2 * 32 + 3 * 20; })) << picker.listHeight();
    // The popover is a child of the document window, so its geometry is in the window's
    // coordinates. The button's corner is mapped to the same window before the two are compared.
    ASSERT_TRUE(waitForPlugin([&] {
        return controller.popover()->geometry().bottom() <
               controller.kitButton().mapTo(&document.window, QPoint(0, 0)).y();
    }));
    const QRect shown = controller.popover()->geometry();
    EXPECT_EQ(controller.popover()->window(), &document.window);
    EXPECT_GE(shown.top(), 0);
    EXPECT_LE(shown.bottom(), document.window.height());
    QTest::keyClick(&picker, Qt::Key_Escape);
    EXPECT_FALSE(controller.showingPopover());
}

// Nothing is loaded here: setKit gets a kit with an id and no name. Push and Pull keep their
// places but are disabled, so they needn't appear suddenly when the description comes, and the kit
// counts as connected, so no invitation shows.
TEST_F(ToolbarTest, AKitKnownOnlyByItsIdShowsConnectingWithPushAndPullHeld) {
    WindowedDocument document;
    auto toolbar = openToolbar(document);
    // As a reopened document's stored kit, before its description arrives.
    toolbar->toolbarController().setKit(SKPKit::withID("K9"));
    const json shown = state(*toolbar);
    EXPECT_EQ(shown["kit"]["title"], "Connecting...");
    EXPECT_FALSE(shown["kit"]["enabled"]);
    EXPECT_FALSE(shown["version"]["shown"]);
    for (const char* button : {"push", "pull"}) {
        EXPECT_TRUE(shown[button]["shown"]) << button;
        EXPECT_FALSE(shown[button]["enabled"]) << button;
    }
    EXPECT_FALSE(shown["disabled"]["shown"]);
}

TEST_F(ToolbarTest, FadesWithItsWindowUnlessAPopoverShows) {
    WindowedDocument document;
    auto toolbar = openToolbar(document);
    // The window's own activation comes first, so it does not follow ours.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&document.window));
    EXPECT_EQ(toolbar->alpha(), 1.0);
    // The events are sent straight to the window, so the fade can be tested without another window
    // taking the focus.
    const auto windowEvent = [&](QEvent::Type type) {
        QEvent event(type);
        QApplication::sendEvent(&document.window, &event);
    };
    windowEvent(QEvent::WindowDeactivate);
    ASSERT_TRUE(waitForPlugin([&] { return toolbar->alpha() == 0.0; }));
    windowEvent(QEvent::WindowActivate);
    ASSERT_TRUE(waitForPlugin([&] { return toolbar->alpha() == 1.0; }));

    // The kit list is open: the window loses focus to it, the toolbar stays.
    openPicker(*toolbar);
    windowEvent(QEvent::WindowDeactivate);
    QGraphicsEffect* effect = toolbar->panel().graphicsEffect();
    ASSERT_NE(effect, nullptr);
    // Right after the event the opacity would still be 1.0 even if a fade had just begun. Looking
    // for a running animation tells the two apart, which the opacity check alone can't.
    for (const QPropertyAnimation* fade : effect->findChildren<QPropertyAnimation*>()) {
        EXPECT_NE(fade->state(), QAbstractAnimation::Running) << "no fade started";
    }
    EXPECT_EQ(toolbar->alpha(), 1.0);
}

// A sheet takes the keys from its window, and the toolbar fades with it; when the
// sheet ends the window has them back, with or without a window manager to hand
// them over, and the toolbar shows again without a click on the document.
TEST_F(ToolbarTest, ShowsAgainWhenASheetOverItsWindowEnds) {
    WindowedDocument document;
    auto toolbar = openToolbar(document);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&document.window));
    const auto storage = std::make_shared<SKPStorage>(document, document, 1);
    // Both ways out of a sheet are tried, Return and Escape, and the second round also shows that
    // the toolbar can fade and return more than once.
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "Return" : "Escape");
        auto* sheet = new SKPPullController(std::make_shared<SKPPullSession>("sync", storage), &document.window);
        // The sheet deletes itself when it closes, so the test neither deletes it nor touches the
        // pointer after the key press.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->didFinish = [](SKPResolutionController& ended, const std::shared_ptr<SKPSession>&) { ended.endSheet(); };
        sheet->didCancel = [](SKPResolutionController& ended) { ended.endSheet(); };
        sheet->open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        ASSERT_TRUE(waitForPlugin([&] { return toolbar->alpha() == 0.0; }));
        QTest::keyClick(sheet, confirm ? Qt::Key_Return : Qt::Key_Escape);
        EXPECT_TRUE(waitForPlugin([&] { return document.window.isActiveWindow() && toolbar->alpha() == 1.0; }));
    }
}

struct WordingCase {
    SKPStatusItem item;
    const char* message;
    const char* image;
};

// The singular is used for exactly 1; zero takes the plural, as in "0 assets" and "0 errors".
TEST(SKPStatusItemTest, FactoriesWordTheirLines) {
    const std::vector<WordingCase> cases{
        {SKPStatusItem::push(1), "1 asset should be pushed", "sk_status_push"},
        {SKPStatusItem::push(0), "0 assets should be pushed", "sk_status_push"},
        {SKPStatusItem::pull(12), "12 assets should be pulled", "sk_status_pull"},
        {SKPStatusItem::conflicts(1), "1 conflict", "sk_status_conflict"},
        {SKPStatusItem::conflicts(2), "2 conflicts", "sk_status_conflict"},
        {SKPStatusItem::upToDate(), "No changes found", "sk_status_success"},
        {SKPStatusItem::unlinked(), "Link to a Kit", "sk_status_error"},
        {SKPStatusItem::addedToPlimo(3), "3 assets added to Plimo", "sk_status_success"},
        {SKPStatusItem::updatedInPlimo(1), "1 asset updated in Plimo", "sk_status_success"},
        {SKPStatusItem::addedToDocument(2), "2 assets added to document", "sk_status_success"},
        {SKPStatusItem::updatedInDocument(1), "1 asset updated in document", "sk_status_success"},
        {SKPStatusItem::pushErrors(json::array({"a", "b"})), "2 errors", "sk_status_error"},
        {SKPStatusItem::pushErrors(json::array()), "0 errors", "sk_status_error"},
    };
    for (const WordingCase& line : cases) {
        EXPECT_EQ(line.item.message(), line.message);
        EXPECT_EQ(line.item.imageName(), line.image) << line.message;
        // Lines that speak of errors carry extra info, even with an empty list of objects. The
        // unlinked line has the error image but not the word, and must have no info: the image
        // doesn't decide it.
        EXPECT_EQ(line.item.info().has_value(), std::string(line.message).find("error") != std::string::npos)
            << line.message;
    }
    // The inner pair of strings becomes an array. nlohmann makes an object from a list just when
    // each element is itself a pair that begins with a string.
    EXPECT_EQ(*SKPStatusItem::pushErrors(json::array({"a", "b"})).info(), json({{"objects", {"a", "b"}}}));
}

// The height grows with the lines, from 24 for one to 60 for three, which is 18 a line. The second
// argument decides whether the popover closes by itself.
TEST_F(ToolbarTest, StatusPopoverSizesToItsLinesAndClosesItself) {
    WindowedDocument document;
    auto toolbar = openToolbar(document);
    SKPToolbarController& controller = toolbar->toolbarController();
    // An empty list shows that nothing changed.
    controller.showStatusDetailWithItems({}, false);
    ASSERT_TRUE(controller.showingPopover());
    EXPECT_EQ(controller.statusController()->size(), QSize(180, 24));
    EXPECT_EQ(controller.statusController()->statusItems().front().message(), "No changes found");

    QElapsedTimer clock;
    // The clock starts before the popover is shown, so the time measured can't come out shorter
    // than the time it was really visible.
    clock.start();
    controller.showStatusDetailWithItems(
        {SKPStatusItem::push(1), SKPStatusItem::pull(2), SKPStatusItem::pushErrors(json::array({"x"}))}, true);
    EXPECT_EQ(controller.statusController()->size(), QSize(180, 60));
    // Of the three lines one reports errors, and one button is expected in the whole list; the
    // push and pull lines have none.
    EXPECT_EQ(controller.statusController()->findChildren<QPushButton*>("button").size(), 1);
    ASSERT_TRUE(waitForPlugin([&] { return !controller.showingPopover(); }));
    // 3 x 0.5 + 1 seconds, less the coarse timer's 5%.
    EXPECT_GE(clock.elapsed(), 2375);

    // A single line, shown right after the click, stays as long as a report of four.
    clock.restart();
    controller.showStatusDetailWithItems({}, true);
    ASSERT_TRUE(controller.showingPopover());
    ASSERT_TRUE(waitForPlugin([&] { return !controller.showingPopover(); }));
    // Four lines would stay 4 x 0.5 + 1 = 3 seconds, and 3000 less 5% is 2850. One line by the
    // same sum would be gone after 1.5 seconds, so a shortest time applies.
    EXPECT_GE(clock.elapsed(), 2850);
}

TEST(SKPAlertTest, IsWideEnoughForItsWholeTitleBesideTheWindowButtons) {
    const QString title = "Plimo stopped answering";
    std::unique_ptr<QMessageBox> alert(makeAlert(QMessageBox::Warning, title, "Open Plimo, then try again.", nullptr));
    // The unique_ptr owns the alert here, so it must not also delete itself on closing, which
    // would free it twice.
    alert->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(alert->windowTitle(), title);
    EXPECT_EQ(alert->text(), title);
    EXPECT_GE(alert->sizeHint().width(), QFontMetrics(alert->font()).horizontalAdvance(title) + 160);
}

// A report shows in the document window, and stays its time when the window
// becomes active again as a sheet over it ends (a pop-up window would close then);
// a press elsewhere in the window closes it.
TEST_F(ToolbarTest, AReportStaysWhenItsWindowIsActivatedAndGoesOnAPressElsewhere) {
    WindowedDocument document;
    auto toolbar = openToolbar(document);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&document.window));
    SKPToolbarController& controller = toolbar->toolbarController();
    // The sheet is on the stack with the document's window as parent. It is declared after the
    // document, so it goes first and takes itself off the window's list of children; the other way
    // round the window would delete it.
    QDialog sheet(&document.window);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));

    controller.showStatusDetailWithItems({SKPStatusItem::addedToDocument(4)}, true);
    ASSERT_TRUE(controller.showingPopover());
    EXPECT_EQ(controller.popover()->window(), &document.window) << "inside the document window";
    sheet.accept();
    ASSERT_TRUE(waitForPlugin([&] { return document.window.isActiveWindow(); }));
    // Delivers what the activation has queued, so a popover that closes on activation would be
    // gone before the next check.
    QApplication::processEvents();
    EXPECT_TRUE(controller.showingPopover());
    ASSERT_TRUE(waitForPlugin([&] { return !controller.showingPopover(); })) << "it closes on its own time";

    // This report is shown without closing by itself, so when it goes right after the press, the
    // press is the cause and not a timer.
    controller.showStatusDetailWithItems({SKPStatusItem::conflicts(1)}, false);
    ASSERT_TRUE(controller.showingPopover());
    QWidget* canvas = document.window.findChild<QWidget*>("MSContentDrawView");
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_FALSE(controller.showingPopover());
}

// Used on its own the list has a text for having no lines. The toolbar's controller shows "No
// changes found" for an empty list instead, at a height of 24 and not 26.
TEST(SKPStatusDetailControllerTest, NoLinesShowNothingToShow) {
    SKPStatusDetailController list;
    list.setStatusItems({});
    EXPECT_EQ(list.size(), QSize(180, 26));
    const QList<QLabel*> titles = list.findChildren<QLabel*>("titleLabel");
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(titles.front()->text(), "Nothing to show");
}

// A button with an alternate title shows it under the pointer and no title away
// from it; a button disabled under the pointer stays hovered until reset.
TEST(SKPButtonTest, HoverFollowsThePointerAndADisabledButtonKeepsItUntilReset) {
    SKPButton button("Kit");
    button.setAlternateTitle("Open");
    button.setHoverBackgroundColor(QColor(Qt::blue));
    button.resize(80, 22);
    button.show();
    EXPECT_EQ(button.shownTitle(), "");
    // Enter and leave are made by hand and sent to the button, so the result doesn't depend on
    // where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.hovered());
    EXPECT_EQ(button.shownTitle(), "Open");
    EXPECT_EQ(button.shownBackground(), QColor(Qt::blue));

    button.setEnabled(false);
    QApplication::sendEvent(&button, &leave);
    EXPECT_TRUE(button.hovered()) << "a disabled button ignores the pointer leaving";
    button.reset();
    EXPECT_FALSE(button.hovered());
    EXPECT_EQ(button.shownTitle(), "");
    QApplication::sendEvent(&button, &enter);
    EXPECT_FALSE(button.hovered()) << "and the pointer coming";

    SKPButton plain("Kit");
    EXPECT_EQ(plain.shownTitle(), "Kit");
    plain.setTitlePadding(0);
    const int bare = plain.sizeHint().width();
    plain.setTitlePadding(8);
    // The padding counts on both sides: 8 left and 8 right add 16 to the width without padding.
    EXPECT_EQ(plain.sizeHint().width(), bare + 16);
}

// The size hint must cover both titles, or the title shown under the pointer could be cut off. The
// two samples make each title the longer one in turn, and a button with that title alone gives the
// width to expect.
TEST(SKPButtonTest, IsAsWideAsTheWiderOfItsTwoTitles) {
    struct Case {
        const char* title;
        const char* alternate;
        const char* widest;
    };
    for (const Case& sample :
         {Case{"Kit", "Open in Plimo", "Open in Plimo"}, Case{"Brand Basics", "Open", "Brand Basics"}}) {
        SKPButton button(sample.title);
        button.setAlternateTitle(sample.alternate);
        const SKPButton alone(sample.widest);
        EXPECT_EQ(button.sizeHint().width(), alone.sizeHint().width()) << sample.title;
    }
}

// The lower bound of 52 is a title row of 32 and a kit row of 20. Heights between the bounds pass
// through unchanged, and a larger one such as 900 is cut to 400.
TEST(SKPKitPickerTest, ListHeightStaysBetweenItsBounds) {
    // A space's title and one kit at least; as high as the rows up to 400.
    EXPECT_EQ(SKPKitPicker::listHeightForContent(0), 52);
    EXPECT_EQ(SKPKitPicker::listHeightForContent(120), 120);
    EXPECT_EQ(SKPKitPicker::listHeightForContent(300), 300);
    EXPECT_EQ(SKPKitPicker::listHeightForContent(900), 400);
}

// The push begins although the kit isn't loaded, and counts as in flight while it waits. It must
// end with an alert and leave the toolbar free, not wait for a reply that doesn't come.
TEST_F(ToolbarTest, PushAllWaitsForTheKitThenGivesUp) {
    WindowedDocument document;
    auto toolbar = openToolbar(document);
    SKPToolbarController& controller = toolbar->toolbarController();
    // A kit whose description never arrives (only its id is known).
    controller.setKit(SKPKit::withID("K9"));
    // Clears the last outcome first, so the alert waited for below can come from this push alone.
    controller.resetOutcome();
    controller.pushAll();
    EXPECT_TRUE(controller.hasFlowInFlight());
    ASSERT_TRUE(waitForPlugin([&] { return !controller.lastOutcome()["alert"].is_null(); }));
    EXPECT_EQ(controller.lastOutcome()["alert"]["title"], "Kit not loaded");
    EXPECT_FALSE(controller.hasFlowInFlight());
}

// The script half reads a document on the main thread while a push gathers on the
// toolbar's worker; this one also tells when the worker is there.
class MainThreadReadingScript : public ActionHandler {
public:
    void callAction(SKPAction& action) override {
        // Other actions return with neither success nor error, so this script serves just for the
        // gathering step of a push.
        if (action.name() != SKPAction::PreparePushSessionName) {
            return;
        }
        // Tells the test that the worker has arrived, before it blocks. A promise can be set once
        // and throws the second time, so a script object is good for one push.
        entered.set_value();
        try {
            // Blocks the worker until the main thread has run the read. If the main thread gives
            // up on it instead, MainThreadGone comes out of the call and ends the action with an
            // error, so the worker can finish.
            runMainAndWait([&] { ++documentReads; });
            action.success(std::any());
        } catch (const MainThreadGone& gone) {
            action.errorWithTitle("Error", gone.what());
        }
    }
    std::promise<void> entered;
    int documentReads = 0;  // main thread
};

// The toolbar's worker and the main thread, each waiting for the other.
class ToolbarShutdownConcurrency : public ToolbarTest {};

// The script is declared before the toolbar so that it outlives the worker calling into it. A
// destructor that waited for the worker without releasing it would hang this test, as each thread
// would wait for the other.
TEST_F(ToolbarShutdownConcurrency, ClosingTheDocumentWhilePushingEndsTheWorkerWithoutReadingIt) {
    MainThreadReadingScript script;
    manager->setActionHandler(&script);
    WindowedDocument document;
    auto toolbar = openToolbar(document);
    SKPToolbarController& controller = toolbar->toolbarController();
    ASSERT_TRUE(connectBrand(*toolbar));
    QTest::mouseClick(&controller.pushButton(), Qt::LeftButton);
    // The worker now waits for this thread, which closes the document instead.
    script.entered.get_future().wait();
    // The wait above blocks this thread without running events, so the read the worker asked for
    // is still pending when the toolbar goes. Closing must cancel it and not carry it out.
    toolbar.reset();
    EXPECT_EQ(script.documentReads, 0);
    QCoreApplication::processEvents();  // the read handed over before the close
    EXPECT_EQ(script.documentReads, 0);
    // The manager belongs to the fixture and outlives the local script, so its pointer to the
    // script is cleared before the script goes.
    manager->setActionHandler(nullptr);
}

TEST_F(ToolbarShutdownConcurrency, QuittingTheHostWhilePushingEndsTheWorkerWithoutReadingTheDocument) {
    MainThreadReadingScript script;
    manager->setActionHandler(&script);
    WindowedDocument document;
    // The factory is handed the document alone, while the toolbar also needs its window, so the
    // lambda brings that in by reference. Toolbars made this way belong to the manager, and the
    // test holds a plain pointer.
    manager->setToolbarFactory([&](sk::Document& opened) -> std::unique_ptr<SKPToolbar> {
        return std::make_unique<SKPToolbarWindow>(opened, document, *manager);
    });
    auto* toolbar = dynamic_cast<SKPToolbarWindow*>(manager->toolbarForDocument(document));
    ASSERT_NE(toolbar, nullptr);
    document.window.show();
    toolbar->show();
    ASSERT_TRUE(connectBrand(*toolbar));
    QTest::mouseClick(&toolbar->toolbarController().pushButton(), Qt::LeftButton);
    script.entered.get_future().wait();
    // The host quits with the worker waiting for this thread: the plug-in's manager
    // goes, and its toolbars with it.
    manager.reset();
    // The toolbar went with the manager, so its pointer must not be used from here on. The script
    // and the document are locals and still exist, which makes the count readable.
    EXPECT_EQ(script.documentReads, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(script.documentReads, 0);
}

// A flow that cannot go on ends in an alert and frees the toolbar, never waits.
TEST_F(ToolbarTest, AFlowThatCannotGoOnEndsInAnAlert) {
    struct Case {
        const char* name;
        const char* fetchReply;  // the answer to the pull's fetch, or none
        // Names the button to click by its accessor, since the button itself exists only once a
        // toolbar has been opened for the case.
        QPushButton& (SKPToolbarController::*button)();
        const char* alertTitle;
    };
    const Case cases[] = {
        // The memory document runs no script, so nothing answers the gathering.
        {"a push whose gathering no script answers", nullptr, &SKPToolbarController::pushButton, "Error"},
        // What a proxy in the way might answer.
        {"a pull answered with no JSON", "<html>Proxy error</html>", &SKPToolbarController::pullButton, "Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Null leaves the fetch path without an answer. The fake service is shared by both cases,
        // so an answer set here would still hold for a case added after it.
        if (c.fetchReply != nullptr) {
            plimo.answer("/sk1/assets/fetch", {200, c.fetchReply});
        }
        WindowedDocument document;
        auto toolbar = openToolbar(document);
        SKPToolbarController& controller = toolbar->toolbarController();
        ASSERT_TRUE(connectBrand(*toolbar));
        controller.resetOutcome();
        QTest::mouseClick(&(controller.*c.button)(), Qt::LeftButton);
        // Two separate waits: the flow ends first, and the busy mark may be cleared later.
        // Checking Push before both are through could find it still disabled.
        ASSERT_TRUE(waitForPlugin([&] { return !controller.hasFlowInFlight(); }));
        EXPECT_EQ(controller.lastOutcome()["alert"].value("title", ""), c.alertTitle);
        // A failed flow must leave no sheet behind, as one still open would keep the document's
        // window blocked.
        EXPECT_EQ(controller.resolutionController(), nullptr);
        ASSERT_TRUE(waitForPlugin([&] { return !state(*toolbar)["busy"].get<bool>(); }));
        EXPECT_TRUE(state(*toolbar)["push"]["enabled"]);
    }
}

}  // namespace
}  // namespace skp
