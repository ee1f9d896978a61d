// The dashboard as a user meets it, against the stand-in service: after logging
// in and the first sync, a space's home lists its kits; Ctrl+2 shows the other
// space, Go Back returns, and a space whose access the owner withdraws is reported
// once after a sync, "Okay" moving on to the remaining space.
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitsController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/HomeController.hpp"
#include "PlimoApp/UI/Login/LoginController.hpp"
#include "PlimoApp/UI/Shell/AppDelegate.hpp"
#include "PlimoApp/UI/Shell/PlimoWindowController.hpp"
#include "PlimoApp/UI/Shell/VQWindow.hpp"
#include "tests/support/ClosedPort.hpp"
#include "tests/support/StandInSettings.hpp"
#include "tests/support/app/AppCloudFlow.hpp"
#include "tests/support/app/AppTestSupport.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"

namespace plimo::app {
namespace {

class DashboardFlow : public testing::AppCloudFlow {
protected:
    // The space shown and the kits its home lists, as "Space: Kit, Kit".
    QString shownHome() {
        auto* kits = homePage<KitsController>();
        auto* home =
            kits != nullptr ? qobject_cast<HomeController*>(dashboard()->pageController()->currentPage()) : nullptr;
        return home != nullptr ? home->title() + ": " + kits->kitNames().join(QStringLiteral(", ")) : QString();
    }

    QAction* command(const char* name) { return delegate_->menuBar()->findChild<QAction*>(QString::fromLatin1(name)); }

    AlertController* leaveAlert() {
        return delegate_->windowController()->window()->findChild<AlertController*>(QStringLiteral("leaveSpaceAlert"));
    }
};

TEST_F(DashboardFlow, SpacesShortcutsHistoryAndARevokedSpace) {
    const std::int64_t ada = cloud_.addUser("ada@example.com", "secret1", "Ada");
    const test::CloudPerson owner{ada, "ada@example.com", "Ada"};
    const std::string alpha = cloud_.data().addSpace(owner, "Alpha");
    const std::string bravo = cloud_.data().addSpace(owner, "Bravo");
    cloud_.data().addKit(alpha, owner, "Icons");
    cloud_.data().addKit(bravo, owner, "Brand Basics");

    logIn(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    ASSERT_TRUE(waitFor([&] { return shownHome() == "Alpha: Icons"; })) << shownHome().toStdString();

    QKeyEvent second(QEvent::KeyPress, Qt::Key_2, Qt::ControlModifier, QStringLiteral("2"));
    QApplication::sendEvent(dashboard(), &second);
    ASSERT_TRUE(waitFor([&] { return shownHome() == "Bravo: Brand Basics"; })) << shownHome().toStdString();

    ASSERT_NE(command("command_go_back"), nullptr);
    command("command_go_back")->trigger();
    EXPECT_EQ(shownHome(), "Alpha: Icons");

    // The owner withdraws the user's access to the space on show; the next sync tells.
    cloud_.data().removeSpaceMember(alpha, ada);
    ASSERT_NE(command("command_sync"), nullptr);
    ASSERT_TRUE(waitFor([&] { return !dashboard()->session()->isSyncing(); }));
    command("command_sync")->trigger();
    ASSERT_TRUE(waitFor([&] { return leaveAlert() != nullptr; }));
    EXPECT_EQ(leaveAlert()->titleLabel()->text(), "You've been removed");
    ASSERT_TRUE(waitFor([&] { return dashboard()->scopes().size() == 1; }));
    EXPECT_EQ(delegate_->windowController()
                  ->window()
                  ->findChildren<AlertController*>(QStringLiteral("leaveSpaceAlert"))
                  .size(),
              1);
    QTest::mouseClick(leaveAlert()->actions().front()->button, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return shownHome() == "Bravo: Brand Basics"; })) << shownHome().toStdString();
}

}  // namespace
}  // namespace plimo::app
