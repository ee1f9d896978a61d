// The dashboard's left column and its space switcher, driven as a user drives them
// over a session of a few spaces, with a fake source of avatars whose pictures the
// test hands out when it chooses.
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/ImageLoading.hpp"
#include "PlimoApp/PUIKit/InputField.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/SectionListView.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/GlobalNavigator/NavigatorController.hpp"
#include "PlimoApp/UI/Dashboard/GlobalNavigator/ScopeSwitcher.hpp"
#include "PlimoApp/UI/Feedback/WebViewModalController.hpp"
#include "tests/support/SessionFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"
#include "tests/support/app/HeldImages.hpp"

namespace plimo::app {
namespace {

using testing::HeldImages;

QImage solidImage(const QColor& color) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

class NavigatorTest : public test::SessionFixture {
protected:
    std::shared_ptr<Scope> addScope(const std::string& id, const std::string& name,
                                    std::optional<std::string> avatar = std::nullopt) {
        auto scope = main().insertNewObject<Scope>(std::string(Scope::entityName));
        scope->setId(id);
        scope->setName(name);
        scope->setStatus("active");
        scope->setAccessStatus("active");
        scope->setAvatarURL(avatar);
        return scope;
    }

    // A navigator in a shown window, its host reading `current` and recording
    // where it navigates.
    NavigatorController& makeNavigator() {
        window = std::make_unique<QWidget>();
        window->resize(600, 500);
        NavigatorController::Host host{
            .scope = [this] { return current; },
            .scopes = [this] { return all; },
            .navigate = [this](const NavPoint& point) { navigated.push_back(point); },
            .presentModal =
                [](ModalContentController* content) {
                    content->deleteLater();
                    return true;
                },
            .view = [this] { return window.get(); },
        };
        navigator = new NavigatorController(std::move(host), &images, window.get());
        navigator->setGeometry(0, 0, NavigatorController::kWidth, 500);
        navigator->setKitSwitcherHandler([this](QWidget*) { ++kitSwitcherOpenings; });
        window->show();
        navigator->reloadData();
        return *navigator;
    }

    QPoint rowCentre(int row) {
        return navigator->listView()->visualRect(navigator->listView()->model()->index(row, 0)).center();
    }

    HeldImages images;
    std::shared_ptr<Scope> current;
    std::vector<std::shared_ptr<Scope>> all;
    std::vector<NavPoint> navigated;
    int kitSwitcherOpenings = 0;
    std::unique_ptr<QWidget> window;
    NavigatorController* navigator = nullptr;
};

TEST_F(NavigatorTest, WithoutASpaceThereAreNoPlacesAndThePlaceholderAvatar) {
    NavigatorController& nav = makeNavigator();
    EXPECT_EQ(nav.listView()->model()->rowCount(), 0);
    EXPECT_FALSE(nav.scopeImageView()->image().isNull());
    EXPECT_TRUE(images.requests.empty());
    EXPECT_TRUE(nav.notificationToolbar()->items.empty());
}

TEST_F(NavigatorTest, APlainClickOnKitsOpensTheSwitcherAndACtrlClickOpensTheKits) {
    current = addScope("s1", "Acme");
    NavigatorController& nav = makeNavigator();
    ASSERT_EQ(nav.listView()->model()->rowCount(), 3);
    QWidget* viewport = nav.listView()->viewport();

    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, rowCentre(0));
    EXPECT_EQ(kitSwitcherOpenings, 1);
    EXPECT_TRUE(navigated.empty());
    EXPECT_FALSE(nav.listView()->selectionModel()->isRowSelected(0, {}));

    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, rowCentre(0));
    EXPECT_EQ(kitSwitcherOpenings, 1);
    EXPECT_TRUE(nav.listView()->selectionModel()->isRowSelected(0, {}));
    ASSERT_EQ(navigated.size(), 1U);
    EXPECT_EQ(navigated[0], NavPoint::home(current));

    // Users and Search need no modifier; choosing a row again reports it again.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, rowCentre(2));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, rowCentre(2));
    ASSERT_EQ(navigated.size(), 3U);
    EXPECT_EQ(navigated[2], NavPoint::search(current));
    EXPECT_TRUE(nav.listView()->selectionModel()->isRowSelected(2, {}));

    // The row follows the page shown.
    nav.updateSelection(NavPoint::createScope());
    EXPECT_FALSE(nav.listView()->selectionModel()->hasSelection());
    nav.updateSelection(NavPoint::home(current, HomeNavPoint::members()));
    EXPECT_TRUE(nav.listView()->selectionModel()->isRowSelected(1, {}));
}

TEST_F(NavigatorTest, ADoubleClickOnTheSpaceButtonOpensTheSwitcherOnce) {
    current = addScope("s1", "Acme");
    all = {current};
    NavigatorController& nav = makeNavigator();
    QTest::mouseDClick(nav.scopeButton(), Qt::LeftButton);
    // mouseDClick sends only the second click; the first came before.
    EXPECT_TRUE(window->findChildren<ScopeSwitcher*>().empty());
    QTest::mouseClick(nav.scopeButton(), Qt::LeftButton);
    QTest::mouseDClick(nav.scopeButton(), Qt::LeftButton);
    EXPECT_EQ(window->findChildren<ScopeSwitcher*>().size(), 1U);
}

TEST_F(NavigatorTest, TheAvatarLoadsOncePerAddressAndALateOneForAnotherSpaceIsDropped) {
    current = addScope("s1", "Acme", "https://example.com/acme.png");
    NavigatorController& nav = makeNavigator();
    ASSERT_EQ(images.requests.size(), 1U);
    nav.updateScope();
    EXPECT_EQ(images.requests.size(), 1U) << "the same address loads once";
    const QImage placeholder = nav.scopeImageView()->image();

    // The user moves on before the picture arrives: it is dropped.
    current = addScope("s2", "Bolt", "https://example.com/bolt.png");
    nav.reloadData();
    ASSERT_EQ(images.requests.size(), 2U);
    images.requests[0].completion(ImageResult::success(solidImage(Qt::red)));
    EXPECT_EQ(nav.scopeImageView()->image(), placeholder);
    images.requests[1].completion(ImageResult::success(solidImage(Qt::blue)));
    const QImage shown = nav.scopeImageView()->image();
    EXPECT_NE(shown, placeholder);
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(0, 0).alpha(), 0) << "cut to a circle";
    EXPECT_EQ(nav.scopeImageView()->toolTip(), QStringLiteral("Bolt"));
}

TEST_F(NavigatorTest, TheStripShowsTheSyncErrorFirstAndItsAlertFitsTheError) {
    current = addScope("s1", "Acme");
    NavigatorController& nav = makeNavigator();
    session->setAppNotifications("<p>Hello</p>");
    session->debug_setSyncError(SyncError::Code::connectionFailed);
    nav.updateStatusToolbar();
    ASSERT_EQ(nav.notificationToolbar()->items.size(), 2U);
    EXPECT_EQ(nav.notificationToolbar()->items[0]->view(), nav.syncErrorButton());
    EXPECT_EQ(nav.notificationToolbar()->items[1]->view(), nav.notificationsButton());
    EXPECT_EQ(nav.syncErrorButton()->size(), QSize(24, 24));

    struct Case {
        SyncError::Code code;
        const char* message;
        const char* report;
    };
    const Case cases[] = {
        {SyncError::Code::connectionFailed,
         "It looks like you may be offline. You can use assets that have already synced to this device. Plimo will "
         "continue syncing when you reconnect. ",
         "Report an issue..."},
        {SyncError::Code::unauthorized,
         "It looks like something went wrong syncing to Plimo Cloud. Try again or report the issue.", "Report..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        session->debug_setSyncError(c.code);
        QTest::mouseClick(nav.syncErrorButton(), Qt::LeftButton);
        auto* alert = window->findChild<AlertController*>(QStringLiteral("syncErrorAlert"));
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->titleLabel()->text(), QStringLiteral("Unable to sync"));
        EXPECT_TRUE(alert->messageLabel()->text().contains(QString::fromUtf8(c.message).trimmed()));
        ASSERT_EQ(alert->actions().size(), 2U);
        EXPECT_EQ(alert->actions()[0]->title, QString::fromUtf8(c.report));
        EXPECT_EQ(alert->actions()[1]->title, QStringLiteral("Try again"));
        alert->setObjectName(QString());
        alert->dismissAlert();
    }
    EXPECT_EQ(NavigatorController::syncReportMessage(100), QStringLiteral("\n\nSync error: 100"));
    EXPECT_EQ(NavigatorController::syncReportMessage(std::nullopt), QStringLiteral("\n\nSync error: unknown"));
}

class SwitcherTest : public NavigatorTest {
protected:
    ScopeSwitcher& makeSwitcher(const std::vector<std::shared_ptr<Scope>>& scopes) {
        window = std::make_unique<QWidget>();
        window->resize(600, 600);
        switcher = new ScopeSwitcher;
        switcher->setImageSource(&images);
        switcher->setNavigate([this](const NavPoint& point) { navigated.push_back(point); });
        switcher->setCurrentScope(current);
        switcher->setScopes(scopes);
        anchor = new QWidget(window.get());
        anchor->setGeometry(10, 10, 40, 40);
        window->show();
        menu = new MenuController(switcher);
        menu->present(anchor, window.get());
        return *switcher;
    }

    QString rowTitle(int row) {
        return switcher->model()->data(switcher->model()->index(IndexPath{0, row}), Qt::DisplayRole).toString();
    }
    QString rowDetail(int row) {
        return switcher->model()
            ->data(switcher->model()->index(IndexPath{0, row}), SectionListModel::detailRole)
            .toString();
    }

    ScopeSwitcher* switcher = nullptr;
    QWidget* anchor = nullptr;
    QPointer<MenuController> menu;
};

TEST_F(SwitcherTest, SpacesAreListedInPlainStringOrderWithTheCurrentOneHighlighted) {
    current = addScope("b", "alpha team");
    ScopeSwitcher& list = makeSwitcher({addScope("c", "beta"), addScope("a", "Alpha"), current});
    EXPECT_EQ(list.shownNames(), (std::vector<std::string>{"Alpha", "alpha team", "beta"}));
    EXPECT_TRUE(list.searchEnabled());
    EXPECT_EQ(list.createButton()->title(), QStringLiteral("Create space"));
    EXPECT_EQ(rowDetail(0), QStringLiteral("Ctrl+1"));
    EXPECT_EQ(list.listView()->selectedIndexPath(), (IndexPath{0, 1}));
}

TEST_F(SwitcherTest, TypingRanksTheMatchesAndWhitespaceIsNoFilter) {
    ScopeSwitcher& list = makeSwitcher({addScope("1", "Modes"), addScope("2", "Old designs"),
                                        addScope("3", "UX Design"), addScope("4", "Design"), addScope("5", "Ideas")});
    QTest::keyClick(list.listView(), Qt::Key_D);
    ASSERT_TRUE(list.isSearching());
    QTest::keyClicks(list.searchBar()->inputField()->textField(), QStringLiteral("es"));
    EXPECT_EQ(list.shownNames(), (std::vector<std::string>{"Design", "UX Design", "Old designs", "Modes"}));
    list.filterChanged(QStringLiteral("   "));
    EXPECT_FALSE(list.isFiltered());
    EXPECT_EQ(list.shownNames().size(), 5U);
    list.filterChanged(QStringLiteral("zz"));
    EXPECT_EQ(rowTitle(0), QStringLiteral("No results for \"zz\""));
    list.selectItem({0, 0});
    EXPECT_TRUE(navigated.empty()) << "the empty row chooses nothing";
}

TEST_F(SwitcherTest, CancelClearsANarrowingFilterAndOtherwiseCloses) {
    ScopeSwitcher& list = makeSwitcher({addScope("1", "Acme"), addScope("2", "Bolt")});
    QTest::keyClicks(list.listView(), QStringLiteral("ac"));
    ASSERT_EQ(list.shownNames().size(), 1U);
    list.cancelMenu();
    EXPECT_FALSE(list.isFiltered());
    EXPECT_TRUE(list.searchBar()->inputField()->textField()->text().isEmpty());
    EXPECT_FALSE(menu.isNull());
    // A filter that every space matches does not narrow: cancelling closes.
    list.filterChanged(QStringLiteral("o"));
    EXPECT_EQ(list.shownNames().size(), 1U);
    list.filterChanged(QStringLiteral(" "));
    list.cancelMenu();
    testing::testClock().advance(1);
    EXPECT_TRUE(menu.isNull() || menu->isTornDown());
}

TEST_F(SwitcherTest, CtrlDigitOpensAShownRowAndPassesOnOtherwise) {
    std::vector<std::shared_ptr<Scope>> spaces;
    for (int i = 0; i < 11; ++i) {
        spaces.push_back(addScope(std::to_string(i), "Space " + std::string(1, static_cast<char>('a' + i))));
    }
    ScopeSwitcher& list = makeSwitcher(spaces);
    EXPECT_EQ(rowDetail(8), QStringLiteral("Ctrl+9"));
    EXPECT_TRUE(rowDetail(9).isEmpty());
    EXPECT_TRUE(rowDetail(10).isEmpty());
    QTest::keyClick(list.listView(), Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(navigated.size(), 1U);
    EXPECT_EQ(navigated[0], NavPoint::home(spaces[1]));
}

TEST_F(SwitcherTest, WithTwoRowsCtrl3PassesOnAndOneSpaceHasNoTypeToFilter) {
    ScopeSwitcher& two = makeSwitcher({addScope("1", "Acme"), addScope("2", "Bolt")});
    EXPECT_FALSE(two.chooseShortcut(3));
    EXPECT_TRUE(navigated.empty());
    two.setScopes({addScope("3", "Solo")});
    EXPECT_FALSE(two.searchEnabled());
    QTest::keyClicks(two.listView(), QStringLiteral("so"));
    EXPECT_FALSE(two.isSearching());
    two.setScopes({});
    EXPECT_EQ(rowTitle(0), QStringLiteral("No spaces yet"));
}

TEST_F(SwitcherTest, ARowsAvatarIsSetOnlyWhileTheRowStillShowsItsSpace) {
    ScopeSwitcher& list = makeSwitcher(
        {addScope("1", "Acme", "https://example.com/a.png"), addScope("2", "Bolt", "https://example.com/b.png")});
    ASSERT_EQ(images.requests.size(), 2U);
    const QImage placeholder = list.model()->item({0, 1})->image;
    // Filtering rebuilds the rows: the answers for the old rows are dropped.
    list.filterChanged(QStringLiteral("bolt"));
    images.requests[1].completion(ImageResult::success(solidImage(Qt::green)));
    EXPECT_EQ(list.model()->item({0, 0})->image, placeholder);
    ASSERT_EQ(images.requests.size(), 3U);
    images.requests[2].completion(ImageResult::success(solidImage(Qt::green)));
    EXPECT_NE(list.model()->item({0, 0})->image, placeholder);
}

TEST(NoticesModal, ShowsTheNoticesWithoutFetchingAndOpensOnlyWebAndMailLinks) {
    WebViewModalController modal(QStringLiteral("<p>Hello <img src=\"file:///etc/passwd\"></p>"));
    EXPECT_TRUE(modal.textView()->toPlainText().contains(QStringLiteral("Hello")));
    EXPECT_FALSE(modal.textView()
                     ->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/passwd")))
                     .isValid());
    struct Case {
        const char* url;
        bool opens;
    };
    for (const Case c : {Case{"https://plimo.example/news", true}, Case{"http://plimo.example/", true},
                         Case{"mailto:help@plimo.example", true}, Case{"file:///etc/passwd", false},
                         Case{"javascript:alert(1)", false}, Case{"plimo://debug?command=x", false}}) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(WebViewModalController::isOpenableLink(QUrl(QString::fromLatin1(c.url))), c.opens);
    }
}

}  // namespace
}  // namespace plimo::app
