// The help panels as a user meets them, against the stand-in service: the notice
// the service holds opens from the navigator's notices button and hands its web
// links to the browser; Help ▸ Send Feedback… reaches the service (with or without
// the log file) or keeps the form on a failure; Help ▸ Support Console… runs
// commands, holds debug mode while open, fills a linked command in without running
// it, and sends a debug report.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoCore/AppLink.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Utilities/Browser.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQTextView.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/GlobalNavigator/NavigatorController.hpp"
#include "PlimoApp/UI/DebugInfo/DebugMenu.hpp"
#include "PlimoApp/UI/Feedback/FeedbackController.hpp"
#include "PlimoApp/UI/Feedback/WebViewModalController.hpp"
#include "PlimoApp/UI/Shell/AppDelegate.hpp"
#include "PlimoApp/UI/Shell/PlimoWindowController.hpp"
#include "PlimoApp/UI/Shell/VQWindow.hpp"
#include "tests/support/app/AppCloudFlow.hpp"
#include "tests/support/app/AppTestSupport.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"

namespace plimo::app {
namespace {

// The notice holds a heading the test finds in the shown text, a picture with a relative address
// that must not be loaded, and a web link. The test repeats the words "Heads up", the picture's
// name and the link's address by hand, so change them in both places.
const char* const kNotice =
    "<h1>Heads up</h1><ul><li>New kits</li></ul><img src=\"banner.png\">"
    "<p><a href=\"https://plimo.example/news\">Read more</a></p>";

class PanelsFlow : public testing::AppCloudFlow {
protected:
    // The user comes first because addSpace needs the id that addUser returns. The address and
    // password must stay the ones SetUp logs in with, and the notice is stored under the same
    // address.
    void seedCloud() override {
        const std::int64_t ada = cloud_.addUser("ada@example.com", "secret1", "Ada");
        cloud_.data().addSpace(test::CloudPerson{ada, "ada@example.com", "Ada"}, "Alpha");
        cloud_.setUserNotifications("ada@example.com", std::string(kNotice));
    }

    void SetUp() override {
        AppCloudFlow::SetUp();
        // The recorder captures this fixture, so it must be taken out again before the fixture
        // dies; the opener it replaces is kept for that.
        previousOpener_ = Browser::setOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        logInAndSync(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    }

    // The earlier opener goes back first. Left in place, the recorder would point at a destroyed
    // fixture once the next test in this process opened a link.
    void TearDown() override {
        Browser::setOpener(previousOpener_);
        AppCloudFlow::TearDown();
    }

    QWidget* window() { return windowController().window(); }
    // Returns the first panel of the type, and of the object name if one is given, that is visible
    // and not on its way out. A closing panel can still be a visible child of the window while it
    // animates, so a null result means closed or closing, not deleted.
    template <typename Panel>
    Panel* shown(const char* name = nullptr) {
        // All matches are gathered, not just the first, because a panel that is closing may come
        // before a newer one of the same type.
        const QList<Panel*> found = name != nullptr ? window()->findChildren<Panel*>(QString::fromLatin1(name))
                                                    : window()->findChildren<Panel*>();
        for (Panel* panel : found) {
            ModalController* modal = panel->parentModalController();
            // A panel outside any modal has no dismissal to ask about, so being visible is enough
            // for it.
            if (panel->isVisible() && (modal == nullptr || !modal->isDismissing())) {
                return panel;
            }
        }
        return nullptr;
    }
    // Triggers the menu action by its object name. A missing action ends only this helper, not the
    // calling test, which then fails at its wait for the panel.
    void helpItem(const char* name) {
        auto* item = delegate_->menuBar()->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        item->trigger();
    }

    // Clicks the alert's "Okay" button.
    static void pressOkay(AlertController* alert) {
        for (const auto& action : alert->actions()) {
            if (action->title == QStringLiteral("Okay")) {
                QTest::mouseClick(action->button, Qt::LeftButton);
                // Leaves at once, since the click may close the alert whose actions the loop is
                // walking.
                return;
            }
        }
        ADD_FAILURE() << "no Okay button";
    }

    // The addresses handed to the browser, in order; it stays empty as long as every link was
    // refused.
    std::vector<std::string> opened;

private:
    Browser::Opener previousOpener_;
};

TEST_F(PanelsFlow, TheNoticeOpensFromTheNavigatorAndOnlyWebLinksLeaveIt) {
    VQButton* button = nullptr;
    // The button is asked for again on each try, because it may not exist or be visible until the
    // notice has arrived.
    ASSERT_TRUE(waitFor([&] {
        button = dashboard()->navigator()->notificationsButton();
        return button != nullptr && button->isVisible();
    }));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shown<WebViewModalController>() != nullptr; }));
    WebViewModalController* notice = shown<WebViewModalController>();
    EXPECT_TRUE(notice->textView()->toPlainText().contains(QStringLiteral("Heads up")));
    EXPECT_EQ(notice->closeButton()->tintColor(), QColor(255, 97, 97));
    EXPECT_EQ(notice->textView()->contextMenuPolicy(), Qt::NoContextMenu);
    // Nothing is loaded for the notice, not even its relative picture.
    EXPECT_FALSE(notice->textView()->loadResource(QTextDocument::ImageResource, QUrl("banner.png")).isValid());

    // The signal is emitted directly, so the test need not find a link's place in the text. A
    // local file, a script and the app's own scheme must each leave the notice open and the
    // browser uncalled.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "plimo://debug?action=x"}) {
        emit notice->textView()->anchorClicked(QUrl(QString::fromLatin1(refused)));
        EXPECT_EQ(shown<WebViewModalController>(), notice) << refused;
    }
    EXPECT_TRUE(opened.empty());
    emit notice->textView()->anchorClicked(QUrl(QStringLiteral("https://plimo.example/news")));
    EXPECT_EQ(opened, std::vector<std::string>{"https://plimo.example/news"});
    // Following the web link also closes the notice, which takes turns of the event loop, while
    // the address above is recorded within the signal itself.
    EXPECT_TRUE(waitFor([&] { return shown<WebViewModalController>() == nullptr; }));
}

TEST_F(PanelsFlow, FeedbackReachesTheServiceAndAFailureKeepsTheForm) {
    helpItem("sendFeedbackAction");
    ASSERT_TRUE(waitFor([&] { return shown<FeedbackController>() != nullptr; }));
    FeedbackController* form = shown<FeedbackController>();
    EXPECT_EQ(form->subjectField()->text(), "Plimo support request");
    // Typed keys add to what the field holds, so the preset subject has to go first.
    form->subjectField()->clear();
    QTest::keyClicks(form->subjectField(), QStringLiteral("Sync is slow"));
    QTest::keyClicks(form->textView(), QStringLiteral("Since Monday."));

    // A report that does not arrive: the form stays as typed.
    cloud_.injectFault("POST", "/v4/feedback", test::CloudStandIn::closeConnection());
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shown<AlertController>("reportFailedAlert") != nullptr; }));
    EXPECT_EQ(shown<AlertController>("reportFailedAlert")->titleLabel()->text(), "Uh-Oh, Something went wrong");
    pressOkay(shown<AlertController>("reportFailedAlert"));
    // The alert must be gone before the form is used again, as it would still lie over it.
    ASSERT_TRUE(waitFor([&] { return shown<AlertController>("reportFailedAlert") == nullptr; }));
    // The same pointer shows that the form was kept, not opened anew with the text copied in.
    ASSERT_EQ(shown<FeedbackController>(), form);
    EXPECT_EQ(form->subjectField()->text(), "Sync is slow");
    EXPECT_EQ(form->textView()->toPlainText(), "Since Monday.");

    // Logs off, on and off again: sent without the log file.
    for (int click = 0; click < 3; ++click) {
        QTest::mouseClick(form->logCheckButton(), Qt::LeftButton);
    }
    // Three flips end at off only if the box started on, so this also pins the default.
    EXPECT_FALSE(form->includeLogs());
    // The fault is not taken back before this second try; the test counts on it hitting one
    // request only.
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shown<AlertController>("reportSentAlert") != nullptr; }));
    // Exactly one report shows that the broken first try left nothing behind at the service. An
    // empty body means that no log came with it.
    const std::vector<test::CloudStandIn::FeedbackReport> reports = cloud_.feedbackReports();
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports.front().subject, "Sync is slow");
    EXPECT_EQ(reports.front().message, "Since Monday.");
    EXPECT_TRUE(reports.front().body.empty());
    pressOkay(shown<AlertController>("reportSentAlert"));
    EXPECT_TRUE(waitFor([&] { return shown<FeedbackController>() == nullptr; }));
}

TEST_F(PanelsFlow, TheSupportConsoleRunsCommandsInDebugModeAndFillsLinkedOnes) {
    // Debug mode belongs to Config, not to the console, so the test first makes sure it starts
    // off; otherwise finding it on below would prove nothing.
    ASSERT_FALSE(Config::isDebugMode());
    helpItem("supportConsoleAction");
    ASSERT_TRUE(waitFor([&] { return shown<DebugMenu>() != nullptr; }));
    DebugMenu* console = shown<DebugMenu>();
    EXPECT_TRUE(Config::isDebugMode());
    EXPECT_TRUE(console->outputView()->toPlainText().contains(DebugMenu::kGreeting));
    // Every button lies whole on the card.
    const QWidget* card = console->parentModalController()->contentView();
    for (const QWidget* button :
         {static_cast<QWidget*>(console->runButton()), static_cast<QWidget*>(console->doneButton()),
          static_cast<QWidget*>(console->reportButton())}) {
        // The button's corner is mapped into the card's coordinates, since its own position is
        // relative to its parent, which need not be the card.
        EXPECT_TRUE(card->rect().contains(QRect(button->mapTo(card, QPoint(0, 0)), button->size())))
            << button->objectName().toStdString();
    }

    // A semicolon separates two commands on one line. The second is unknown, which must be
    // reported without disturbing the first, and both are done when the key press returns, so the
    // output is read with no wait.
    QTest::keyClicks(console->inputField(), QStringLiteral("validate.accounts; nosuch.command"));
    QTest::keyClick(console->inputField(), Qt::Key_Return);
    const QString output = console->outputView()->toPlainText();
    EXPECT_TRUE(output.contains(QStringLiteral("Running command validate.accounts"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Command not found - nosuch.command"))) << output.toStdString();
    // A text that is not found gives index -1, which would pass as the smaller one; the two checks
    // above rule that out.
    EXPECT_LT(output.indexOf(QStringLiteral("validate.accounts")), output.indexOf(QStringLiteral("nosuch.command")));

    QTest::mouseClick(console->reportButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shown<AlertController>("reportSentAlert") != nullptr; }));
    ASSERT_EQ(cloud_.feedbackReports().size(), 1U);
    EXPECT_EQ(cloud_.feedbackReports().front().subject, "Automated debug report");
    pressOkay(shown<AlertController>("reportSentAlert"));
    ASSERT_TRUE(waitFor([&] { return shown<AlertController>("reportSentAlert") == nullptr; }));
    EXPECT_EQ(shown<DebugMenu>(), console);  // the console stays after a report

    QTest::mouseClick(console->doneButton(), Qt::LeftButton);
    // Debug mode has its own place in the condition because shown() already gives null when the
    // console starts to close.
    ASSERT_TRUE(waitAnimating([&] { return shown<DebugMenu>() == nullptr && !Config::isDebugMode(); }));

    // A link's command is filled in and named, and runs only on Run.
    dashboard()->openAppLink(AppLink::debug(std::string("validate.accounts")));
    ASSERT_TRUE(waitFor([&] { return shown<DebugMenu>() != nullptr; }));
    // Fetched again, because the earlier console was closed and its pointer may no longer be
    // valid.
    console = shown<DebugMenu>();
    EXPECT_EQ(console->inputField()->text(), "validate.accounts");
    EXPECT_TRUE(console->outputView()->toPlainText().contains(QStringLiteral("validate.accounts")));
    // A run prints "Running command" before the command's name, so its absence tells a filled-in
    // command from one that ran.
    EXPECT_FALSE(console->outputView()->toPlainText().contains(QStringLiteral("Running command")));
    QTest::mouseClick(console->runButton(), Qt::LeftButton);
    EXPECT_TRUE(console->outputView()->toPlainText().contains(QStringLiteral("Running command validate.accounts")));
    QTest::mouseClick(console->doneButton(), Qt::LeftButton);
    EXPECT_TRUE(waitAnimating([&] { return shown<DebugMenu>() == nullptr && !Config::isDebugMode(); }));

    // Escape closes it as Done does.
    helpItem("supportConsoleAction");
    ASSERT_TRUE(waitFor([&] { return shown<DebugMenu>() != nullptr; }));
    // The key goes to the input field, where the user would be typing, so the field must let
    // Escape through.
    QTest::keyClick(shown<DebugMenu>()->inputField(), Qt::Key_Escape);
    EXPECT_TRUE(waitAnimating([&] { return shown<DebugMenu>() == nullptr && !Config::isDebugMode(); }));
}

}  // namespace
}  // namespace plimo::app
