// A user of the demo space works on a kit page against the stand-in service: the
// navigator lists the shown version's sections, the version syncs with its status
// in the loading bar and again quietly after 300 seconds, the version menu
// switches between the shared draft and the release, and the section menu and the
// insert header rename, delete, create and move sections, which the stand-in ends
// up holding; a kit whose access the stand-in revokes shows why.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTextDocumentFragment>
#include <QWheelEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/LoadingBar.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/SearchItem.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/NotificationController.hpp"
#include "PlimoApp/PUIKit/OverlayView.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQLabel.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/ContentNavigationView.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitMessageView.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitOverviewPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitAccessController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitSettingsController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitVersionMenu.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorColumn.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorSectionHeader.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/PageNavigatorCell.hpp"
#include "PlimoApp/UI/Dashboard/PageController.hpp"
#include "PlimoApp/UI/Dashboard/TitleBar.hpp"
#include "PlimoApp/UI/Shell/VQWindow.hpp"
#include "tests/support/RecordingMetrics.hpp"
#include "tests/support/app/AppCloudFlow.hpp"
#include "tests/support/app/AppTestSupport.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"
#include "tests/support/cloud/DemoSeed.hpp"

namespace plimo::app {
namespace {

using testing::testClock;

class KitPageFlow : public testing::AppCloudFlow {
protected:
    KitPageFlow() : AppCloudFlow({.signedInDemoUser = true}) {}

    KitController* kitPage() const {
        return qobject_cast<KitController*>(
            const_cast<KitPageFlow*>(this)->dashboard()->pageController()->currentPage());
    }

    void openKit(const std::string& name) {
        std::shared_ptr<ScopeKit> found;
        ASSERT_TRUE(waitFor([&] {
            const std::shared_ptr<Scope> space = dashboard()->scope();
            for (const std::shared_ptr<ScopeKit>& kit : space ? space->activeKits() : decltype(space->activeKits()){}) {
                if (kit->name() == name) {
                    found = kit;
                }
            }
            return found != nullptr;
        }));
        dashboard()->navigate(NavPoint::kit(found));
        ASSERT_TRUE(
            waitFor([&] { return kitPage() != nullptr && kitPage()->title() == QString::fromStdString(name); }));
    }

    QStringList sectionNames() const {
        QStringList names;
        for (KitNavigatorSectionHeader* header : kitPage()->column()->sectionHeaders()) {
            names << header->textField()->text();
        }
        return names;
    }

    QStringList headingNames() const {
        QStringList names;
        for (KitHeaderCell* cell : kitPage()->column()->headingCells()) {
            names << cell->findChild<QLabel*>()->text();
        }
        return names;
    }

    KitNavigatorSectionHeader* header(const QString& name) const {
        for (KitNavigatorSectionHeader* header : kitPage()->column()->sectionHeaders()) {
            if (header->textField()->text() == name) {
                return header;
            }
        }
        return nullptr;
    }

    QString shownSectionTitle() const {
        auto* page = kitPage() != nullptr
                         ? dynamic_cast<KitSectionPage*>(kitPage()->contentPageController()->currentPage())
                         : nullptr;
        return page != nullptr ? page->title() : QString();
    }

    // Opens "Brand Basics" on its Logos section in the active window; the section
    // page, or none when it did not show.
    KitSectionPage* openLogosInTheActiveWindow() {
        openKit("Brand Basics");
        if (kitPage() == nullptr || !waitFor([&] { return shownSectionTitle() == QStringLiteral("Logos"); })) {
            return nullptr;
        }
        QWidget* window = dashboard()->window();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window)) {
            return nullptr;
        }
        return dynamic_cast<KitSectionPage*>(kitPage()->contentPageController()->currentPage());
    }

    // The stand-in's live section of `kitID`'s draft named `name`.
    std::optional<std::string> cloudSection(const std::string& kitID, const std::string& name) {
        for (const std::string& id : cloud_.data().sectionIDs(kitID, 0)) {
            if (cloud_.data().sectionJSON(kitID, 0, id).value("name", std::string()) == name) {
                return id;
            }
        }
        return std::nullopt;
    }

    // Runs the entry `path` of the section menu of the header named `name`.
    void runSectionMenu(const QString& name, const QStringList& path) {
        KitNavigatorSectionHeader* shown = header(name);
        ASSERT_NE(shown, nullptr) << name.toStdString();
        const std::unique_ptr<QMenu> menu = kitPage()->makeSectionMenu(shown->section());
        ASSERT_NE(menu, nullptr);
        QMenu* level = menu.get();
        for (qsizetype step = 0; step < path.size(); ++step) {
            QAction* found = nullptr;
            for (QAction* action : level->actions()) {
                if (action->text() == path[step]) {
                    found = action;
                }
            }
            ASSERT_NE(found, nullptr) << path[step].toStdString();
            if (step + 1 < path.size()) {
                level = found->menu();
                ASSERT_NE(level, nullptr);
            } else {
                found->trigger();
            }
        }
    }

    // Sends one wheel event of a touchpad's two-finger swipe to the window, over the
    // middle of `over`, as the window system does: the window finds the widget there
    // and the event goes up from it until a widget takes it.
    static void swipeStep(QWidget& over, int dx, Qt::ScrollPhase phase) {
        QWidget* window = over.window();
        const QPoint centre = over.rect().center();
        QWheelEvent event(over.mapTo(window, centre), over.mapToGlobal(centre), QPoint(dx, 0), QPoint(dx, 0),
                          Qt::NoButton, Qt::NoModifier, phase, false);
        // Only the window system's own wheel events go up to the parents.
        QSpontaneKeyEvent::setSpontaneous(&event);
        QCoreApplication::instance()->notify(window->windowHandle(), &event);
    }
    // A whole swipe of 2 × `half` points, the fingers lifted at the end.
    static void swipe(QWidget& over, int half) {
        swipeStep(over, half, Qt::ScrollBegin);
        swipeStep(over, half, Qt::ScrollUpdate);
        swipeStep(over, 0, Qt::ScrollEnd);
        testClock().advance(PageController::kSwipeSettleDuration + 0.05);
    }

    // A change made while a push runs waits for the next push, so each edit waits for
    // the one before it to be sent.
    static bool waitForIdleSync() {
        return waitFor([] { return !Session::current()->isSyncing(); });
    }

    template <typename Widget>
    static Widget* shownWidget(const QString& objectName) {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* found = qobject_cast<Widget*>(widget); found != nullptr && widget->objectName() == objectName) {
                return found;
            }
        }
        return nullptr;
    }
};

TEST_F(KitPageFlow, TheDraftSyncsAndItsSectionsAreEditedThroughTheNavigator) {
    openKit("Brand Basics");
    KitController* page = kitPage();
    // The version's content arrives with the page's own sync.
    ASSERT_TRUE(waitFor([&] {
        return sectionNames() == QStringList{QStringLiteral("Logos"), QStringLiteral("Photography"),
                                             QStringLiteral("Colour & Type"), QStringLiteral("Design Tool")};
    })) << sectionNames().join(", ").toStdString();
    // The kit opens on its recommended version, the release: read-only, its first
    // section opened on its headings.
    ASSERT_TRUE(waitFor([&] { return shownSectionTitle() == QStringLiteral("Logos"); }));
    ASSERT_TRUE(page->version());
    EXPECT_EQ(page->version()->versionNumber(), 1);
    EXPECT_EQ(page->column()->insertHeader(), nullptr) << "a release is read-only";
    ASSERT_TRUE(waitFor([&] { return headingNames() == QStringList{QStringLiteral("Primary marks")}; }))
        << headingNames().join(", ").toStdString();
    EXPECT_TRUE(page->column()->sectionHeaders().front()->isSelected());
    ASSERT_TRUE(waitFor([&] { return page->loadingBar()->label()->text() == QStringLiteral("Up to date"); }));
    EXPECT_EQ(page->navView()->button()->text().toStdString(), page->version()->versionTitle());

    // The version menu: the release checked, the draft above it; choosing the draft
    // shows it with the insert header and the heading added since the release.
    KitVersionMenu* versions = page->showVersionMenu();
    ASSERT_NE(versions, nullptr);
    ASSERT_NE(versions->draftCell(), nullptr);
    EXPECT_EQ(versions->draftCell()->imageName(), QString());
    ASSERT_EQ(versions->versionCells().size(), 1U);
    EXPECT_EQ(versions->versionCells().front()->imageName(), QStringLiteral("checkmark"));
    QTest::mouseClick(versions->draftCell(), Qt::LeftButton, {}, QPoint(40, 10));
    ASSERT_TRUE(waitFor([&] { return page->column()->insertHeader() != nullptr; }));
    EXPECT_EQ(page->version()->versionNumber(), 0);
    ASSERT_TRUE(waitFor([&] {
        return headingNames() == QStringList{QStringLiteral("Primary marks"), QStringLiteral("Coming next")};
    })) << headingNames().join(", ").toStdString();

    // The draft synced; 300 seconds later it syncs again, quietly: the bar stays closed.
    ASSERT_TRUE(waitFor([&] { return page->hasSyncTimer() && !page->loadingBar()->isRunning(); }));
    ASSERT_TRUE(page->hasSyncTimer());
    cloud_.clearRecord();
    testClock().advance(KitController::kResyncInterval);
    const std::string sectionsPath = "/v4/sync/kits/" + demo_.brandKitID + "/sections";
    ASSERT_TRUE(waitFor([&] { return !cloud_.requests("GET", sectionsPath).empty(); }));
    EXPECT_FALSE(page->loadingBar()->isRunning());

    // Rename through the section menu.
    ASSERT_TRUE(waitForIdleSync());
    runSectionMenu(QStringLiteral("Photography"), {QStringLiteral("Rename Section")});
    KitNavigatorSectionHeader* renamed = header(QStringLiteral("Photography"));
    ASSERT_TRUE(renamed->isEditing());
    QTest::keyClicks(renamed->textField(), QStringLiteral("Photos "));
    QTest::keyClick(renamed->textField(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return cloudSection(demo_.brandKitID, "Photos").has_value(); }));

    // Delete after the alert.
    ASSERT_TRUE(waitForIdleSync());
    runSectionMenu(QStringLiteral("Design Tool"), {QStringLiteral("Delete Section")});
    auto* alert = shownWidget<AlertController>(QStringLiteral("deleteSectionAlert"));
    ASSERT_NE(alert, nullptr);
    for (const std::unique_ptr<AlertAction>& action : alert->actions()) {
        if (action->title == QStringLiteral("Delete")) {
            QTest::mouseClick(action->button, Qt::LeftButton);
        }
    }
    ASSERT_TRUE(waitFor([&] { return !cloudSection(demo_.brandKitID, "Design Tool").has_value(); }));
    ASSERT_TRUE(waitFor([&] { return header(QStringLiteral("Design Tool")) == nullptr; }));

    // The insert header: Return opens the new section.
    ASSERT_TRUE(waitForIdleSync());
    KitNavigatorInsertHeader* insert = page->column()->insertHeader();
    QTest::mouseClick(insert, Qt::LeftButton, {}, QPoint(60, 10));
    QTest::keyClicks(insert->textField(), QStringLiteral("Motion"));
    QTest::keyClick(insert->textField(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return shownSectionTitle() == QStringLiteral("Motion"); }));
    ASSERT_TRUE(waitFor([&] { return cloudSection(demo_.brandKitID, "Motion").has_value(); })) << [&] {
        std::string sent;
        for (const auto& request : cloud_.requests("POST", "/v4/sync/sections")) {
            sent += request.json ? request.json->dump() + "\n" : std::string("-\n");
        }
        return sent;
    }();

    // Move to the other kit; the banner opens the section there.
    ASSERT_TRUE(waitForIdleSync());
    runSectionMenu(QStringLiteral("Photos"), {QStringLiteral("Move to Kit"), QStringLiteral("Icons")});
    ASSERT_TRUE(waitFor([&] { return cloudSection(demo_.iconsKitID, "Photos").has_value(); }));
    EXPECT_FALSE(cloudSection(demo_.brandKitID, "Photos").has_value());
    auto* banner = shownWidget<NotificationController>(QStringLiteral("sectionMovedBanner"));
    ASSERT_NE(banner, nullptr);
    QTest::mouseClick(banner->view(), Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(waitFor([&] {
        return kitPage() != nullptr && kitPage()->title() == QStringLiteral("Icons") &&
               shownSectionTitle() == QStringLiteral("Photos");
    }));
}

// The pointer over another section of the navigator lays a light grey ground under
// it, in dark text: only the section shown is red, so one section reads as shown.
TEST_F(KitPageFlow, AHoveredSectionDoesNotLookLikeTheShownOne) {
    ASSERT_NE(openLogosInTheActiveWindow(), nullptr);
    // The version's sync rebuilds the column's rows: the test waits for it to end.
    ASSERT_TRUE(waitFor([&] { return kitPage()->loadingBar()->label()->text() == QStringLiteral("Up to date"); }));
    QCoreApplication::processEvents();
    const QPointer<KitNavigatorSectionHeader> shown = header(QStringLiteral("Logos"));
    const QPointer<KitNavigatorSectionHeader> other = header(QStringLiteral("Photography"));
    ASSERT_FALSE(shown.isNull());
    ASSERT_FALSE(other.isNull());
    ASSERT_TRUE(shown->isSelected());
    QTest::mouseMove(other, other->rect().center());
    ASSERT_TRUE(waitFor([&] { return other && other->isHighlighted(); })) << "the pointer's arrival went unseen";
    const QColor red = ThemeManager::shared().current()->primaryColor();
    EXPECT_EQ(shown->shownTextColor(), red);
    EXPECT_NE(other->shownTextColor(), red) << "two sections look shown";
    EXPECT_TRUE(other->showsHoverFill());
    const QImage picture = other->grab().toImage();
    EXPECT_EQ(picture.pixelColor(picture.width() - 12, picture.height() / 2).rgb(), style::fillColor().rgb())
        << "the ground under the pointer";
    QTest::mouseMove(shown, shown->rect().center());
    ASSERT_TRUE(waitFor([&] { return other && !other->isHighlighted(); }));
    EXPECT_FALSE(other->showsHoverFill());
    EXPECT_FALSE(shown->showsHoverFill()) << "the shown section keeps its own look";
}

// Sync Now on a release, which is fetched once and then only asked for with the
// kit's versions: refused (403), it shows as a refused draft does, "Sync failed" in
// the bar and a "Sync error" banner whose alert says why; "Try again" with the
// service well again takes the banner away.
TEST_F(KitPageFlow, ARefusedReleaseShowsSyncFailedAndABannerThatSaysWhy) {
    openKit("Brand Basics");
    KitController* page = kitPage();
    ASSERT_TRUE(waitFor([&] {
        return page->version() != nullptr && page->version()->versionNumber() == 1 &&
               page->loadingBar()->label()->text() == QStringLiteral("Up to date");
    }));
    ASSERT_TRUE(waitForIdleSync());
    cloud_.injectFault("GET", "/v4/sync/kits/" + demo_.spaceID + "/" + demo_.brandKitID,
                       test::CloudStandIn::errorEnvelope(403, "You do not have access to this kit", nullptr, 403));
    QWidget* window = page->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window->windowHandle(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);  // Sync Now

    ASSERT_TRUE(waitFor([&] { return page->syncStatus() == QStringLiteral("error"); }));
    EXPECT_EQ(page->loadingBar()->label()->text(), QStringLiteral("Sync failed"));
    auto* banner = page->findChild<QAbstractButton*>(QStringLiteral("syncErrorBanner"));
    ASSERT_NE(banner, nullptr);
    QTest::mouseClick(banner, Qt::LeftButton);
    AlertController* alert = nullptr;
    ASSERT_TRUE(waitFor([&] { return (alert = testing::shownAlert(QStringLiteral("kitSyncErrorAlert"))) != nullptr; }));
    EXPECT_EQ(QTextDocumentFragment::fromHtml(alert->messageLabel()->text()).toPlainText().simplified(),
              QStringLiteral("The Plimo cloud refused access to this kit. You do not have access to this kit"));

    cloud_.clearFaults();
    testing::clickAlertAction(*alert, QStringLiteral("Try again"));
    EXPECT_TRUE(waitFor([&] { return !page->syncFailure(); }));
    EXPECT_TRUE(
        waitFor([&] { return page->findChild<QAbstractButton*>(QStringLiteral("syncErrorBanner")) == nullptr; }));
}

TEST_F(KitPageFlow, AKitWhoseAccessIsRevokedShowsWhyAfterTheNextSync) {
    openKit("Brand Basics");
    ASSERT_TRUE(waitFor([&] { return sectionNames().contains(QStringLiteral("Logos")); }));
    ASSERT_TRUE(waitForIdleSync());

    cloud_.data().revokeKitMember(demo_.brandKitID, cloud_.user("ada@example.com")->id);
    Session::current()->sync();
    const auto overview = [this]() -> KitOverviewPage* {
        return kitPage() != nullptr ? dynamic_cast<KitOverviewPage*>(kitPage()->contentPageController()->currentPage())
                                    : nullptr;
    };
    ASSERT_TRUE(waitFor([&] {
        return overview() != nullptr &&
               overview()->messageView()->titleLabel()->text() == QStringLiteral("Permission denied");
    }));
    EXPECT_TRUE(sectionNames().isEmpty()) << sectionNames().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(kitPage()->column()->insertHeader(), nullptr);
    EXPECT_TRUE(overview()->messageView()->primaryButton()->isVisible()) << "\"View all Kits\"";
}

TEST_F(KitPageFlow, EditKitFromTheKitMenuShowsTheWholePanelOnItsCard) {
    openKit("Brand Basics");
    auto* editKit = dashboard()->window()->findChild<QAction*>(QStringLiteral("command_edit_kit"));
    ASSERT_NE(editKit, nullptr);
    editKit->trigger();
    KitSettingsController* panel = nullptr;
    ASSERT_TRUE(waitAnimating([&] {
        panel = shownWidget<KitSettingsController>(QStringLiteral("kitSettings"));
        return panel != nullptr && panel->isVisible();
    }));
    // The card is as tall as the panel's parts: the name, the cover and "Update" all show.
    EXPECT_GE(panel->height(), panel->sizeHint().height());
    EXPECT_TRUE(panel->rect().contains(panel->doneButton()->geometry())) << panel->height();
    EXPECT_TRUE(panel->rect().contains(panel->coverImageContainer()->geometry()));
    EXPECT_EQ(panel->nameField()->text(), QStringLiteral("Brand Basics"));
}

// The title bar's items (search, options, "Share Kit") show left of the inspector
// as soon as a section opens, without the inspector being hidden and shown again.
TEST_F(KitPageFlow, TheTitleBarShowsItsItemsBesideTheInspectorWhenASectionOpens) {
    openKit("Brand Basics");
    KitController* page = kitPage();
    ASSERT_TRUE(waitFor([&] { return shownSectionTitle() == QStringLiteral("Logos"); }));
    auto* section = dynamic_cast<KitSectionPage*>(page->contentPageController()->currentPage());
    ASSERT_NE(section, nullptr);
    section->setInspectorHidden(false, false);
    // Another section of the same page: its items are set on a title bar already in place.
    KitNavigatorSectionHeader* photography = header(QStringLiteral("Photography"));
    ASSERT_NE(photography, nullptr);
    page->goTo(SubNavPoint(KitNavPoint::section(photography->section())), false);
    ASSERT_TRUE(waitFor([&] { return shownSectionTitle() == QStringLiteral("Photography"); }));
    section = dynamic_cast<KitSectionPage*>(page->contentPageController()->currentPage());
    ASSERT_NE(section, nullptr);
    auto* share = section->titleBar()->findChild<QWidget*>(QStringLiteral("shareKit"));
    ASSERT_NE(share, nullptr);
    TitleBar* bar = section->titleBar();
    EXPECT_TRUE(waitFor([&] {
        const QRect shown(share->mapTo(bar, QPoint(0, 0)), share->size());
        return share->isVisible() && bar->rect().contains(shown);
    })) << "share button at "
        << share->mapTo(bar, QPoint(0, 0)).x() << " in a bar " << bar->width() << " wide";
    const QRect inspector = section->inspector()->geometry();
    EXPECT_LE(bar->geometry().right(), inspector.left()) << "the bar ends where the inspector begins";
}

// A two-finger swipe inside a kit walks its sections first, as Go ▸ Back does, the
// pages following the fingers; with no section left behind, it leaves the kit.
TEST_F(KitPageFlow, SwipesWalkTheKitsSectionsBeforeLeavingTheKit) {
    test::RecordingMetrics metrics;
    openKit("Brand Basics");
    KitController* kit = kitPage();
    ASSERT_TRUE(waitFor([&] { return shownSectionTitle() == QStringLiteral("Logos"); }));
    KitNavigatorSectionHeader* photography = header(QStringLiteral("Photography"));
    ASSERT_NE(photography, nullptr);
    QTest::mouseClick(photography, Qt::LeftButton, {}, QPoint(40, 10));
    ASSERT_TRUE(waitFor([&] { return shownSectionTitle() == QStringLiteral("Photography"); }));
    PageController* sections = kit->contentPageController();
    const auto shownPage = [&] { return dynamic_cast<KitSectionPage*>(sections->currentPage()); };
    // The page a swipe brings in beside the current one.
    const auto incomingPage = [&]() -> KitSectionPage* {
        for (Page* page : sections->findChildren<Page*>(Qt::FindDirectChildrenOnly)) {
            if (page != sections->currentPage() && page->isVisible()) {
                return dynamic_cast<KitSectionPage*>(page);
            }
        }
        return nullptr;
    };
    KitSectionPage* shown = shownPage();
    ASSERT_NE(shown, nullptr);

    // Fingers moving right: Photography slides off the Logos page laid out below it.
    swipeStep(*shown->grid(), 150, Qt::ScrollBegin);
    swipeStep(*shown->grid(), 150, Qt::ScrollUpdate);
    KitSectionPage* incoming = incomingPage();
    ASSERT_NE(incoming, nullptr) << "the previous section's page shows under the fingers";
    EXPECT_EQ(incoming->title(), QStringLiteral("Logos"));
    EXPECT_EQ(incoming->x(), 0);
    EXPECT_EQ(shown->x(), 300);
    swipeStep(*shown->grid(), 0, Qt::ScrollEnd);
    testClock().advance(PageController::kSwipeSettleDuration + 0.05);
    EXPECT_EQ(shownSectionTitle(), QStringLiteral("Logos"));
    EXPECT_EQ(kitPage(), kit) << "the kit stays";
    EXPECT_TRUE(kit->column()->sectionHeaders().front()->isSelected()) << "the navigator follows";

    // Fingers moving left: Photography comes back in from the right, following them.
    shown = shownPage();
    swipeStep(*shown->grid(), -150, Qt::ScrollBegin);
    incoming = incomingPage();
    ASSERT_NE(incoming, nullptr);
    EXPECT_EQ(incoming->title(), QStringLiteral("Photography"));
    EXPECT_EQ(incoming->x(), sections->width() - 150);
    swipeStep(*shown->grid(), -150, Qt::ScrollUpdate);
    swipeStep(*shown->grid(), 0, Qt::ScrollEnd);
    testClock().advance(PageController::kSwipeSettleDuration + 0.05);
    EXPECT_EQ(shownSectionTitle(), QStringLiteral("Photography"));

    // Back to Logos, then once more: the kit has no section behind it, so the
    // dashboard goes back to the kits it was opened from.
    swipe(*shownPage()->grid(), 150);
    EXPECT_EQ(shownSectionTitle(), QStringLiteral("Logos"));
    swipe(*shownPage()->grid(), 300);  // the dashboard's pages are wider
    EXPECT_TRUE(waitFor([&] { return kitPage() == nullptr; })) << "the kit is left";
    EXPECT_NE(qobject_cast<HomeController*>(dashboard()->pageController()->currentPage()), nullptr);
    std::size_t swipes = 0;
    for (const test::RecordingMetrics::Event& event : metrics.events()) {
        swipes += event == test::RecordingMetrics::Event{"Used Page Navigation", {{"method", "Swipe"}}} ? 1 : 0;
    }
    EXPECT_EQ(swipes, 4u);
}

// In the smallest window, with the inspector shown, the section's bar still holds the
// filter field and its buttons ("Share Kit" among them), and the large title ends
// in an ellipsis rather than being cut off; widened again, the field has its full width.
TEST_F(KitPageFlow, TheSmallestWindowKeepsTheBarsItemsInsideAndTruncatesTheTitle) {
    openKit("Brand Basics");
    KitController* page = kitPage();
    ASSERT_TRUE(waitFor([&] { return shownSectionTitle() == QStringLiteral("Logos"); }));
    // The draft, where the insert panel takes the bar's left part.
    page->goTo(SubNavPoint(KitNavPoint::version(page->kit()->draft())), false);
    ASSERT_TRUE(waitFor([&] { return page->column()->insertHeader() != nullptr; }));
    KitNavigatorSectionHeader* photography = nullptr;
    ASSERT_TRUE(waitFor([&] { return (photography = header(QStringLiteral("Photography"))) != nullptr; }));
    page->goTo(SubNavPoint(KitNavPoint::section(photography->section())), false);
    KitSectionPage* section = nullptr;
    ASSERT_TRUE(waitFor([&] {
        section = dynamic_cast<KitSectionPage*>(page->contentPageController()->currentPage());
        return section != nullptr && section->title() == QStringLiteral("Photography") && section->canEdit();
    }));
    section->setInspectorHidden(false, false);
    QWidget* window = dashboard()->window();
    const QSize wide = window->size();
    window->resize(VQWindow::kMinimumSize);
    TitleBar* bar = section->titleBar();
    QWidget* field = section->searchItem()->view();
    const auto inside = [bar](const QWidget* item) {
        return item->isVisible() && bar->rect().contains(QRect(item->mapTo(bar, QPoint(0, 0)), item->size()));
    };
    const auto where = [bar](const QWidget* item) {
        return std::to_string(item->mapTo(bar, QPoint(0, 0)).x()) + "+" + std::to_string(item->width()) + " in " +
               std::to_string(bar->width());
    };
    ASSERT_NE(bar->findChild<QAbstractButton*>(QStringLiteral("shareKit")), nullptr);
    ASSERT_TRUE(waitFor([&] { return window->width() == VQWindow::kMinimumSize.width(); })) << window->width();
    QCoreApplication::processEvents();
    for (QAbstractButton* button : bar->toolbar()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(inside(button)) << button->objectName().toStdString() << " at " << where(button);
    }
    EXPECT_TRUE(inside(field)) << "filter field at " << where(field);
    const QLabel* title = section->contentTitleView()->label();
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026)))
        << title->text().toStdString() << " DEBUG w=" << title->width()
        << " adv=" << title->fontMetrics().horizontalAdvance(title->text()) << " page=" << section->width()
        << " bar=" << bar->width() << " field=" << field->width() << " tv=" << section->contentTitleView()->width()
        << " x=" << title->mapTo(section, QPoint()).x() << " insp=" << section->inspector()->geometry().left()
        << " font=" << title->font().family().toStdString();
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->width());

    window->resize(wide);
    EXPECT_TRUE(waitFor([&] { return field->width() == SearchItem::kWidth && inside(field); })) << where(field);
    EXPECT_EQ(title->text(), QStringLiteral("Photography"));
}

// Escape closes the pop-up a designer opened, the version menu from the navigator's
// version button and the sharing panel from "Share Kit", and the keys go back to the
// grid the designer left for it.
TEST_F(KitPageFlow, EscapeClosesTheVersionMenuAndTheSharingPanelAndGivesTheKeysBack) {
    KitSectionPage* section = openLogosInTheActiveWindow();
    ASSERT_NE(section, nullptr);
    KitController* page = kitPage();
    QWidget* window = dashboard()->window();
    section->collectionView()->setFocus();

    // Opens a pop-up with `open` and closes it with Escape; the keys go back to the widget
    // that had them when the pop-up opened.
    const auto escapeCloses = [&](const char* name, const std::function<void()>& open, auto shown) {
        SCOPED_TRACE(name);
        QWidget* before = QApplication::focusWidget();
        ASSERT_NE(before, nullptr);
        open();
        ASSERT_TRUE(waitFor([&] { return shown() != nullptr; }));
        ASSERT_NE(QApplication::focusWidget(), before) << "the pop-up has the keys";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(waitAnimating([&] { return shown() == nullptr; }));
        EXPECT_EQ(QApplication::focusWidget(), before);
    };
    const auto openMenu = [&]() -> QWidget* {
        for (auto* menu : window->findChildren<MenuController*>()) {
            if (menu->isVisible() && !menu->isTornDown()) {
                return menu->contentController();
            }
        }
        return nullptr;
    };

    escapeCloses(
        "the version menu", [&] { page->showVersionMenu(); },
        [&] { return qobject_cast<KitVersionMenu*>(openMenu()); });

    auto* share = section->titleBar()->findChild<QAbstractButton*>(QStringLiteral("shareKit"));
    ASSERT_TRUE(waitFor([&] { return share != nullptr && share->isVisible() && share->isEnabled(); }));
    escapeCloses(
        "the sharing panel", [&] { share->click(); }, [&] { return qobject_cast<KitAccessController*>(openMenu()); });
}

// A click on a toolbar button leaves the keys where they were: after the version
// menu or the sharing panel it opened closes, the arrow keys move the grid's
// selection again.
TEST_F(KitPageFlow, AClickOnTheVersionButtonOrShareKitLeavesTheKeysWithTheGrid) {
    KitSectionPage* section = openLogosInTheActiveWindow();
    ASSERT_NE(section, nullptr);
    KitController* page = kitPage();
    QAbstractItemView* grid = section->collectionView();
    auto* share = section->titleBar()->findChild<QAbstractButton*>(QStringLiteral("shareKit"));
    ASSERT_TRUE(waitFor([&] { return share != nullptr && share->isVisible() && share->isEnabled(); }));
    ASSERT_TRUE(waitFor([&] { return grid->model() != nullptr && grid->model()->rowCount() > 1; }));

    struct Case {
        const char* name;
        QWidget* button;
    };
    for (const Case& c : {Case{"the version button", page->navView()->button()}, Case{"Share Kit", share}}) {
        SCOPED_TRACE(c.name);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::mouseClick(c.button, Qt::LeftButton, Qt::NoModifier, c.button->rect().center());
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() != grid; })) << "the pop-up has the keys";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(waitAnimating([&] { return QApplication::focusWidget() == grid; }));
        QTest::keyClick(grid, Qt::Key_Right);
        EXPECT_EQ(grid->currentIndex().row(), 1);
    }
}

// The navigator's grey runs from its title down to the window's bottom, under the
// section rows and below the last of them.
TEST_F(KitPageFlow, TheNavigatorIsGreyDownItsWholeHeight) {
    openKit("Brand Basics");
    KitController* page = kitPage();
    ASSERT_TRUE(waitFor([&] { return sectionNames().size() == 4; }));
    ContentNavigationView* navigator = page->navView();
    const QImage shown = navigator->grab().toImage();
    const QColor grey = shown.pixelColor(4, 4);  // the title's background
    ASSERT_NE(grey, QColor(Qt::white));
    const KitNavigatorColumn* column = page->column();
    const QPoint columnTop = column->mapTo(navigator, QPoint(0, 0));
    struct Spot {
        const char* name;
        QPoint at;
    };
    const Spot spots[] = {
        {"above the first section", columnTop + QPoint(4, 2)},
        {"below the last row", QPoint(4, navigator->height() - 4)},
    };
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.name);
        EXPECT_EQ(shown.pixelColor(spot.at), grey) << shown.pixelColor(spot.at).name().toStdString();
    }
}

}  // namespace
}  // namespace plimo::app
