// A signed-in user against the stand-in service: a space's "Users" page lists its
// members and "ann" narrows them (Return keeps the match and opens it in the
// inspector); the kit switcher narrows the kits as the user types, Return opens
// the kit with its column.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/InputField.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/GlobalNavigator/NavigatorController.hpp"
#include "PlimoApp/UI/Dashboard/HomeController.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ScopeMemberInspector.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorColumn.hpp"
#include "PlimoApp/UI/Dashboard/KitSwitcher.hpp"
#include "PlimoApp/UI/Dashboard/MembersController.hpp"
#include "PlimoApp/UI/Login/LoginController.hpp"
#include "PlimoApp/UI/Menus/CreateKitController.hpp"
#include "PlimoApp/UI/Shell/AppDelegate.hpp"
#include "PlimoApp/UI/Shell/PlimoWindowController.hpp"
#include "tests/support/ClosedPort.hpp"
#include "tests/support/StandInSettings.hpp"
#include "tests/support/app/AppCloudFlow.hpp"
#include "tests/support/app/AppTestSupport.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"

namespace plimo::app {
namespace {

// Seeds one space with three people and two kits, then logs in as its owner, so a test body starts
// at the signed-in dashboard. The names are part of the tests: "ann" must match one member only,
// and "ic" must occur in one kit name only. A person or kit added here changes the expected lists
// below.
class ContentCloudFlow : public testing::AppCloudFlow {
protected:
    void seedCloud() override {
        const std::int64_t ada = cloud_.addUser("ada@example.com", "secret1", "Ada");
        // The same record is passed as owner of the space and of both kits, so its id has to be
        // the one the service has just handed out for this account.
        const test::CloudPerson owner{ada, "ada@example.com", "Ada"};
        const std::int64_t ann = cloud_.addUser("ann@example.com", "secret2", "Ann Smith");
        const std::int64_t bob = cloud_.addUser("bob@example.com", "secret3", "Bob");
        space_ = cloud_.data().addSpace(owner, "Alpha");
        cloud_.data().addSpaceMember(space_, {ann, "ann@example.com", "Ann Smith"});
        cloud_.data().addSpaceMember(space_, {bob, "bob@example.com", "Bob"});
        // Icons is added before Brand, yet the member inspector is expected to list Brand first,
        // so that check cannot pass on creation order.
        cloud_.data().addKit(space_, owner, "Icons");
        cloud_.data().addKit(space_, owner, "Brand");
    }

    void SetUp() override {
        AppCloudFlow::SetUp();
        // A failed ASSERT inside the base SetUp leaves that function but not this one. Without the
        // check the log-in would run on a half-built set-up and hide the first failure.
        if (HasFatalFailure()) {
            return;
        }
        logInAndSync(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    }

    // A plain click on the navigator's "Kits" row opens the switcher, which takes the
    // keyboard; null when it did not.
    KitSwitcher* openSwitcher() {
        QListView* places = dashboard()->navigator()->listView();
        // The rows can arrive after the dashboard itself. Clicking sooner could hit an empty
        // rectangle, so the helper gives up with null unless all three places are there.
        if (!waitFor([&] { return places->model()->rowCount() == 3; })) {
            return nullptr;
        }
        QTest::mouseClick(places->viewport(), Qt::LeftButton, Qt::NoModifier,
                          places->visualRect(places->model()->index(0, 0)).center());
        KitSwitcher* switcher = nullptr;
        // The wait's own result is dropped because the return statement tests the same condition
        // again. A switcher that was found but did not get the focus therefore still comes back as
        // null. The search covers all widgets of the application, so it does not depend on the
        // switcher's parent.
        waitFor([&] {
            for (QWidget* widget : QApplication::allWidgets()) {
                if (auto* found = qobject_cast<KitSwitcher*>(widget)) {
                    switcher = found;
                }
            }
            return switcher != nullptr && switcher->hasFocus();
        });
        return switcher != nullptr && switcher->hasFocus() ? switcher : nullptr;
    }

    std::string space_;
};

TEST_F(ContentCloudFlow, TheUsersPageListsAndFiltersTheMembers) {
    dashboard()->navigate(NavPoint::home(dashboard()->scope(), HomeNavPoint::members()));
    // Waits for the names and not just for the page, since the page can be current before its
    // members are listed. The lambda fetches the page anew in each round, and a null page counts
    // as not ready.
    ASSERT_TRUE(waitFor([&] {
        auto* members = homePage<MembersController>();
        return members != nullptr && members->memberNames() == QStringList{"Ada", "Ann Smith", "Bob"};
    }));
    MembersController* members = homePage<MembersController>();
    QTest::keyClicks(members->filterField()->textField(), QStringLiteral("ann"));
    EXPECT_EQ(members->memberNames(), QStringList{QStringLiteral("Ann Smith")});
    QTest::keyClick(members->filterField()->textField(), Qt::Key_Return);
    EXPECT_EQ(members->memberNames(), QStringList{QStringLiteral("Ann Smith")}) << "Return keeps the result";
    // The member inspector shows her, with the kits she joined; a kit's row opens the kit.
    auto* inspector = qobject_cast<ScopeMemberInspector*>(members->inspector()->currentController());
    // Proves that the filter's Return opened the member inspector. The checks below go through
    // this pointer, hence the fatal assertion.
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(inspector->nameField()->text(), QStringLiteral("Ann Smith"));
    InspectorListView* kits = inspector->listView();
    ASSERT_EQ(kits->rowCount(0), 2);
    EXPECT_EQ(kits->cellForRow({0, 0})->accessibleName(), QStringLiteral("Brand: Member"));
    EXPECT_EQ(kits->cellForRow({0, 1})->accessibleName(), QStringLiteral("Icons: Member"));
    // The centre of the Icons row, in the coordinates of the list's content widget. QTest sends a
    // click straight to the widget it is given and does no hit test, so the next lines look up the
    // child under the point and translate the point into that child's coordinates. Where no child
    // lies there, the content widget itself takes the click.
    const QPoint row = kits->rowFrame({0, 1}).center();
    QWidget* under = kits->contentWidget()->childAt(row);
    QWidget* target = under != nullptr ? under : kits->contentWidget();
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(kits->contentWidget(), row));
    ASSERT_TRUE(waitFor([&] {
        // Dashboard and page are read again in each round, and null at any step means "not yet".
        // The kind is compared before the kit is read, so a page that shows something other than a
        // kit is passed over.
        Page* page = dashboard() != nullptr ? dashboard()->pageController()->currentPage() : nullptr;
        const auto* shown =
            page != nullptr ? dynamic_cast<const DashboardPageDescription*>(page->pageDescription().get()) : nullptr;
        return shown != nullptr && shown->navPoint().kind() == NavPoint::Kind::kit &&
               shown->navPoint().scopeKit()->name() == "Icons";
    }));
}

TEST_F(ContentCloudFlow, TheKitSwitcherOpensTheTypedKit) {
    // A guarded pointer, because the test outlives the menu: it turns null when the switcher is
    // destroyed, which the last line checks.
    QPointer<KitSwitcher> switcher = openSwitcher();
    ASSERT_FALSE(switcher.isNull());
    // The first letter goes to the switcher itself, which holds the focus after opening, and the
    // second to its search field. Together they must filter by "ic".
    QTest::keyClicks(switcher, QStringLiteral("i"));
    QTest::keyClicks(switcher->searchBar()->inputField()->textField(), QStringLiteral("c"));
    ASSERT_EQ(switcher->groups().size(), 1U);
    ASSERT_EQ(switcher->groups().front().size(), 1U) << "only Icons holds \"ic\"";
    QTest::keyClick(switcher->searchBar()->inputField()->textField(), Qt::Key_Return);
    // The kit's own content arrives with the kit page's sync; its column is there,
    // with the insert header of an editable draft.
    ASSERT_TRUE(waitFor([&] {
        auto* kit = qobject_cast<KitController*>(dashboard()->pageController()->currentPage());
        return kit != nullptr && kit->title() == QStringLiteral("Icons");
    }));
    auto* kit = qobject_cast<KitController*>(dashboard()->pageController()->currentPage());
    EXPECT_NE(kit->column()->insertHeader(), nullptr);
    testing::testClock().advanceInSteps(0.5, 1.0 / 60);  // the menu fades out
    // Objects released with deleteLater wait for the event loop. Nothing returns to it here, so
    // the pending deletions are delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(switcher.isNull());
}

TEST_F(ContentCloudFlow, TheKitSwitchersCreateButtonCreatesTheTypedKit) {
    KitSwitcher* switcher = openSwitcher();
    ASSERT_NE(switcher, nullptr);
    ASSERT_TRUE(switcher->hasCreateButton());
    // The "L" is typed at the switcher and the rest into the search field. The button's title
    // below reads "Logos" only if that first letter was passed on to the field.
    QTest::keyClicks(switcher, QStringLiteral("L"));
    QTest::keyClicks(switcher->searchBar()->inputField()->textField(), QStringLiteral("ogos"));
    EXPECT_EQ(switcher->createButton()->title(), QStringLiteral("Create Kit \"Logos\""));
    QTest::mouseClick(switcher->createButton(), Qt::LeftButton);

    // Once the menu has gone, kit creation asks for the name, with the typed one in it.
    CreateKitController* panel = nullptr;
    // The assignment inside the condition keeps the panel that ended the wait, so the lines after
    // it can use the pointer without a second search.
    ASSERT_TRUE(waitAnimating([&] { return (panel = dashboard()->findChild<CreateKitController*>()) != nullptr; }));
    EXPECT_EQ(panel->field()->text(), QStringLiteral("Logos"));
    QTest::keyClick(panel->field(), Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] {
        auto* kit = qobject_cast<KitController*>(dashboard()->pageController()->currentPage());
        return kit != nullptr && kit->title() == QStringLiteral("Logos");
    }));
    // The page above shows that the app made the kit; this second wait shows that the service
    // received it, which may happen later. Seeded kits are in the same list, so the loop compares
    // names, and a kit without a name reads as an empty string and is passed over.
    EXPECT_TRUE(waitFor([&] {
        for (const std::string& id : cloud_.data().kitIDs(cloud_.user(kDemoEmail)->id)) {
            if (cloud_.data().kitAsSeenBy(id, cloud_.user(kDemoEmail)->id).value("name", "") == "Logos") {
                return true;
            }
        }
        return false;
    }));
}

}  // namespace
}  // namespace plimo::app
