// The window and its pages: a screen swap keeps the frame, the first screen for a
// new user, the one-instance bus between two connections, the page controller's
// history and hook order, and a collection page's saved place.
#include <QDBusConnection>
#include <QItemSelectionModel>
#include <QListView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/CollectionViewPage.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/PageController.hpp"
#include "PlimoApp/UI/Login/LoginController.hpp"
#include "PlimoApp/UI/Shell/BackgroundImageView.hpp"
#include "PlimoApp/UI/Shell/ExpiredController.hpp"
#include "PlimoApp/UI/Shell/InstanceBus.hpp"
#include "PlimoApp/UI/Shell/PlimoWindowController.hpp"
#include "PlimoApp/UI/Shell/SessionProgressController.hpp"
#include "PlimoApp/UI/Shell/VQWindow.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

// Drives the real window, bus, page and list classes and checks the state they report afterwards.
// The two tests that build a PlimoWindowController first install a local-service release
// configuration here, so each starts from the same one. For the page history, a single recorder
// acts as data source and delegate and builds the pages, so their hooks and its own calls land in
// one log whose order can be compared. The list tests share a fixture with a shown page over 100
// rows, and pass saved state through a page description.
void installConfig() {
    Config::setup(Config::make(
        Config::Flavour::release, Config::Service::local(),
        Config::Host::fromInfo(
            {{"name", "Plimo"}, {"identifier", "com.plimoapp.Plimo"}, {"version", "1.0"}, {"build", "42"}})));
}

TEST(ShellWindow, ANewUserSeesTheLoginFormAndABackgroundUpdateCheckStarts) {
    installConfig();
    // Session state is reached through static calls, so an earlier login in this process would
    // otherwise decide which screen comes first.
    Session::logOut();
    int checks = 0;
    PlimoWindowController controller({.backgroundUpdateCheck = [&] { ++checks; }});
    controller.chooseRootController();
    EXPECT_NE(qobject_cast<LoginController*>(controller.rootController()), nullptr);
    EXPECT_EQ(controller.window()->windowTitle(), QStringLiteral("Plimo - Sign In"));
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(controller.window()->minimumSize(), QSize(860, 560));

    // Showing the form again keeps the typed text.
    auto* login = qobject_cast<LoginController*>(controller.rootController());
    // The typed text shows that the form was not rebuilt: showLogin must leave the same
    // LoginController in place, which the pointer comparison checks as well.
    login->emailField()->setText(QStringLiteral("typed"));
    controller.showLogin();
    EXPECT_EQ(controller.rootController(), login);
    EXPECT_EQ(login->emailField()->text(), QStringLiteral("typed"));
}

TEST(ShellWindow, AScreenSwapKeepsTheWindowsFrameWhateverTheNewScreensSize) {
    installConfig();
    PlimoWindowController controller({});
    controller.showLogin();
    controller.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    controller.window()->setGeometry(40, 50, 1000, 640);
    // The frame is read back rather than assumed to be 1000 by 640, because the window system may
    // adjust a requested geometry.
    const QRect frame = controller.window()->geometry();

    auto* progress = new SessionProgressController;
    // The minimum size is deliberately larger than the window, 1400 by 900 against 1000 by 640. If
    // the new screen's size reached the window, the window would have to grow and the next check
    // would fail.
    progress->setMinimumSize(1400, 900);
    controller.setRootController(progress);
    EXPECT_EQ(controller.window()->geometry(), frame);
    controller.showError(ConfigError::sessionExpired);
    EXPECT_EQ(controller.window()->geometry(), frame);
    EXPECT_NE(qobject_cast<ExpiredController*>(controller.rootController()), nullptr);
    EXPECT_EQ(controller.window()->windowTitle(), QStringLiteral("Plimo"));
}

TEST(ShellWindow, ASecondStartHandsItsLinksToTheFirstAndAnotherFlavourIsRefused) {
    // Two named connections let one process play two starts of the app. A bus name belongs to a
    // connection, so claiming twice over the same one would not show a rival owner.
    QDBusConnection first = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("first"));
    QDBusConnection second = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"));
    if (!first.isConnected() || !second.isConnected()) {
        GTEST_SKIP() << "no session bus";
    }
    // The process id keeps this name apart from those of other test runs on the same session bus.
    const QString name = QStringLiteral("com.plimoapp.Plimo.test%1").arg(QCoreApplication::applicationPid());
    InstanceBus running(first);
    ASSERT_EQ(running.claim(name, {}, {}), InstanceBus::Claim::owner);
    QStringList received;
    int activations = 0;
    QObject::connect(&running, &InstanceBus::linksReceived, [&](const QStringList& links) { received << links; });
    QObject::connect(&running, &InstanceBus::activationRequested, [&] { ++activations; });

    InstanceBus later(second);
    EXPECT_EQ(later.claim(name, {}, {QStringLiteral("plimo://update")}), InstanceBus::Claim::handedOver);
    // Waiting here runs the event loop, which the signal needs to be delivered. The 30 seconds are
    // only an upper limit: the wait ends as soon as links arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 30'000));
    EXPECT_EQ(received, QStringList{QStringLiteral("plimo://update")});
    EXPECT_EQ(activations, 1);

    InstanceBus otherFlavour(second);
    // The ".beta" name itself is free. The conflict comes from the second argument, which lists
    // the name that the first instance still owns, so this must run before the release below.
    EXPECT_EQ(otherFlavour.claim(name + QStringLiteral(".beta"), {name.toStdString()}, {}),
              InstanceBus::Claim::conflict);

    // After the release the same name can be claimed by the other connection, which shows that the
    // earlier handover depended on a live owner.
    running.release();
    InstanceBus afterRelease(second);
    EXPECT_EQ(afterRelease.claim(name, {}, {}), InstanceBus::Claim::owner);
    QDBusConnection::disconnectFromBus(QStringLiteral("first"));
    QDBusConnection::disconnectFromBus(QStringLiteral("second"));
}

// A page that records its hooks.
class RecordingPage : public Page {
public:
    // The log is held by reference, so its owner must outlive the page. The history test declares
    // the owner before the controller for that reason: locals are destroyed in reverse order.
    RecordingPage(QString name, std::vector<QString>& log) : name_(std::move(name)), log_(log) {}
    void restoreState() override { log_.push_back(name_ + " restore" + (preparing() ? " preparing" : "")); }
    void didBecomeCurrent() override { log_.push_back(name_ + " current"); }
    void saveState() override { log_.push_back(name_ + " save"); }

private:
    QString name_;
    std::vector<QString>& log_;
};

class RecordingOwner : public PageControllerDataSource, public PageControllerDelegate {
public:
    Page* pageFor(PageController&, const std::shared_ptr<PageDescription>& description) override {
        return new RecordingPage(description->reuseIdentifier().rawValue, log);
    }
    bool canNavigateTo(PageController&, const PageDescription& description) override {
        return description.reuseIdentifier().rawValue != refused;
    }
    void didChangeCurrentPage(PageController&, Page* page) override {
        log.push_back(QStringLiteral("delegate current ") + page->pageDescription()->reuseIdentifier().rawValue);
    }
    // The first page has no predecessor, so a null "from" is valid and is logged as "none".
    void willTransition(PageController&, Page* from, Page* to) override {
        log.push_back(QStringLiteral("transition ") +
                      (from != nullptr ? from->pageDescription()->reuseIdentifier().rawValue : QStringLiteral("none")) +
                      " to " + to->pageDescription()->reuseIdentifier().rawValue);
    }

    std::vector<QString> log;
    QString refused;
};

std::shared_ptr<PageDescription> describe(const char* name) {
    return PageDescription::make({QString::fromLatin1(name)});
}

TEST(ShellWindow, ThePageControllerKeepsHistoryAndCallsHooksInOrder) {
    RecordingOwner owner;
    PageController pages;
    pages.setDataSource(&owner);
    pages.setDelegate(&owner);
    pages.push(describe("A"));
    const std::shared_ptr<PageDescription> b = describe("B");
    pages.push(b);
    // The order matters: the new page is restored while still preparing, then comes the
    // transition, then the delegate hears of it, then the page itself. Only after "B current" is A
    // saved.
    EXPECT_EQ(owner.log, (std::vector<QString>{"A restore preparing", "transition none to A", "delegate current A",
                                               "A current", "B restore preparing", "transition A to B",
                                               "delegate current B", "B current", "A save"}));
    EXPECT_EQ(pages.push(b), pages.currentPage()) << "the shown description is not pushed twice";
    EXPECT_EQ(pages.pages().size(), 2u);

    pages.push(describe("C"));
    pages.push(describe("D"));
    // C is refused only once it is already in the history, so the refusal is met on the way back
    // and not on the push.
    owner.refused = QStringLiteral("C");
    const std::shared_ptr<PageDescription> back = pages.previousPage();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back, b) << "a refused entry is dropped on the way back";
    // The history was A, B, C, D with D at 3. Dropping C leaves A, B, D, so the cursor moves to 2
    // while D stays shown: previousPage only looks back, and goTo makes the move to B at 1.
    EXPECT_EQ(pages.cursor(), 2);
    pages.goTo(pages.cursor() - 1);
    EXPECT_EQ(pages.currentPage()->pageDescription(), b);
    pages.push(describe("E"));
    // With B current at 1, pushing E removes D and gives A, B, E.
    EXPECT_EQ(pages.pages().size(), 3u) << "a push drops the forward history";
    EXPECT_EQ(pages.nextPage(), nullptr);
}

TEST(ShellWindow, TheDashboardHostsBannersAndPresentsOneModalAtATime) {
    QWidget window;
    window.resize(1120, 720);
    DashboardController* dashboard = DashboardController::instantiate(nullptr);
    // The window on the stack now owns the dashboard and deletes it at the end of the test.
    dashboard->setParent(&window);
    dashboard->resize(window.size());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    dashboard->loadViewIfNeeded();
    EXPECT_EQ(BannerHost::current(), dashboard);
    EXPECT_EQ(DashboardController::current(), dashboard);
    EXPECT_EQ(dashboard->bannerArea().left(), DashboardController::kNavigatorWidth);
    EXPECT_EQ(dashboard->navigatorTopInset(), 24);
    dashboard->setNavigatorTopInset(16);
    EXPECT_EQ(dashboard->navigatorTopInset(), 16);

    // A QPointer turns null when its object is deleted, which lets the test tell the dropped alert
    // from the one being shown.
    QPointer<AlertController> first = new AlertController(QStringLiteral("First"), StyledText("One"));
    QPointer<AlertController> second = new AlertController(QStringLiteral("Second"), StyledText("Two"));
    EXPECT_TRUE(dashboard->presentModal(first));
    EXPECT_FALSE(dashboard->presentModal(second)) << "a second modal waits for none: it is dropped";
    // Deletions posted with deleteLater are carried out here, without waiting for the event loop's
    // next turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
}

class ListPage : public ::testing::Test {
protected:
    void SetUp() override {
        for (int row = 0; row < 100; ++row) {
            model_.appendRow(new QStandardItem(QStringLiteral("Row %1").arg(row)));
        }
        page_.collectionView()->setModel(&model_);
        page_.resize(400, 400);
        page_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page_));
    }

    QList<int> selectedRows() {
        QList<int> rows;
        for (const QModelIndex& index : page_.collectionView()->selectionModel()->selectedIndexes()) {
            rows << index.row();
        }
        // Qt does not promise an order for selectedIndexes, so the rows are sorted before they are
        // compared.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // The model is declared before the page, so the page and its view are destroyed first and
    // never outlive the model.
    QStandardItemModel model_;
    CollectionViewPage page_;
};

TEST_F(ListPage, RowsAreFortyHighAndANewPageStartsAtTheTop) {
    EXPECT_EQ(page_.collectionView()->visualRect(model_.index(1, 0)).top(), 40);
    page_.setPageDescription(describe("List"));
    page_.restoreState();
    EXPECT_EQ(page_.collectionView()->verticalScrollBar()->value(), 0) << "-40 lands on the top";
    EXPECT_TRUE(selectedRows().isEmpty());
}

TEST_F(ListPage, SavingAndRestoringGivesBackTheSelectionAndOffset) {
    const std::shared_ptr<PageDescription> description = describe("List");
    page_.setPageDescription(description);
    QItemSelectionModel* selection = page_.collectionView()->selectionModel();
    selection->select(model_.index(2, 0), QItemSelectionModel::Select);
    selection->select(model_.index(5, 0), QItemSelectionModel::Select);
    page_.collectionView()->verticalScrollBar()->setValue(200);
    page_.saveState();
    EXPECT_TRUE(selectedRows().isEmpty()) << "a page leaves with nothing selected";
    // Scrolling back to the top ensures that the 200 found after the restore comes from the saved
    // state and not from the untouched scroll bar.
    page_.collectionView()->verticalScrollBar()->setValue(0);

    page_.restoreState();
    EXPECT_EQ(selectedRows(), (QList<int>{2, 5}));
    EXPECT_EQ(page_.collectionView()->verticalScrollBar()->value(), 200);
    EXPECT_EQ(page_.collectionView()->horizontalScrollBar()->value(), 0);
}

TEST_F(ListPage, EntriesOfAnotherTypeOrBeyondTheListAreIgnoredOrClamped) {
    struct Case {
        const char* name;
        QVariant offset;
        QVariant selection;
        int expectedOffset;
        QList<int> expectedRows;
    };
    // The furthest scroll position: 100 rows of 40 make 4000, less the 400 visible, which gives
    // 3600.
    const int end = 100 * 40 - 400;
    // The text "200" is not converted, so the offset stays 0. The number 80.0 is used although the
    // selection beside it is unusable. An offset of 1e9 stops at 3600, and the pair {0, 3} selects
    // row 3, the row being the second number.
    const Case cases[] = {
        {"an offset as text", QVariant(QStringLiteral("200")), QVariant(), 0, {}},
        {"a selection that is no list of pairs", QVariant(80.0), QVariant(QStringLiteral("2")), 80, {}},
        {"an offset past the end", QVariant(1e9), QVariant(QVariantList{QVariant(QVariantList{0, 3})}), end, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one page, so a selection left by one would show up in the next.
        page_.collectionView()->clearSelection();
        const std::shared_ptr<PageDescription> description = describe("List");
        description->setValue(c.offset, QStringLiteral("content_offset"));
        description->setValue(c.selection.isValid() ? std::optional(c.selection) : std::nullopt,
                              QStringLiteral("selected_index_paths"));
        page_.setPageDescription(description);
        page_.restoreState();
        EXPECT_EQ(page_.collectionView()->verticalScrollBar()->value(), c.expectedOffset);
        EXPECT_EQ(selectedRows(), c.expectedRows);
    }
}

// Records the presses that reach it.
class PressRecorder : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST(ShellWindow, APressOnTheBackgroundPictureOfAFramedWindowStaysWithTheScreen) {
    // The main window keeps its title bar for moving; its screens still hear the press.
    PressRecorder screen;
    screen.resize(200, 200);
    auto* picture = new BackgroundImageView(&screen);
    // The picture covers the whole screen widget, so the click lands on the picture first. Qt
    // passes a press on to the parent only when the child ignores it, and that is what the count
    // of one proves.
    picture->setGeometry(0, 0, 200, 200);
    screen.show();
    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(screen.presses, 1);
}

}  // namespace
}  // namespace plimo::app
