/*
 * Presents alerts in a real window and checks which keys and clicks choose an action, move the
 * highlight or close the alert, along with the button layout, the modal run and the picture.
 * Alerts are built from short lists of titles and styles, and each chosen action adds its title to
 * a list that the tests compare. Animations run on a test clock, so a test presents an alert,
 * advances the clock and only then sends input. Pictures are waited for in real time, with the
 * event loop running.
 */
#include <QBuffer>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoApp/NoTitleWindow.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;
using Style = AlertAction::Style;

struct AlertActionSpec {
    const char* title;
    Style style;
};

class AlertControllerTest : public ::testing::Test {
protected:
    QWidget window;
    // Filled by the callbacks of makeAlert() in the order the actions are chosen, with "+option"
    // after the title when the option was on. The callbacks point to this fixture, so it has to
    // outlive its alerts.
    std::vector<std::string> chosen;

    void SetUp() override {
        window.resize(800, 600);
        window.show();
    }

    AlertController* makeAlert(const std::vector<AlertActionSpec>& specs) {
        auto* alert = new AlertController(QStringLiteral("Replace?"), StyledText("It exists already."),
                                          QStringLiteral("Apply to all"));
        for (const AlertActionSpec& spec : specs) {
            alert->addAction(QString::fromUtf8(spec.title), spec.style, [this](AlertAction& action, bool option) {
                chosen.push_back(action.title.toStdString() + (option ? "+option" : ""));
            });
        }
        return alert;
    }

    // True while the alert is on its way out. An alert without a modal controller counts as not
    // closing.
    static bool closing(AlertController& alert) {
        return alert.parentModalController() && alert.parentModalController()->isDismissing();
    }

    // Moves the test clock one animation frame at a time, so the animations pass through their
    // steps instead of jumping to the end. No real time is waited for.
    static void advance(double seconds) { testClock().advanceInSteps(seconds, AnimationEngine::kFrameInterval); }
};

TEST_F(AlertControllerTest, KeysFollowTheActionsTable) {
    struct Case {
        const char* name;
        std::vector<AlertActionSpec> actions;
        bool dismissOnClickOutside;
        std::vector<Qt::Key> keys;
        int highlighted;  // after the keys
        std::vector<std::string> chosen;
        bool closes;
    };
    // The starting highlight depends on the styles. A lone cancel, or a cancel before a default,
    // starts highlighted at 0, so Right then leads to 1. A primary action starts highlighted, here
    // at 1. Two defaults start with none, so Return and Left have nothing to act on and the first
    // Tab goes to 0; three Tabs go 0, 1, 0. Escape chooses the cancel action if there is one, and
    // otherwise closes only when clicks outside may.
    const Case cases[] = {
        {"cancel only, Return", {{"Cancel", Style::cancel}}, false, {Qt::Key_Return}, 0, {"Cancel"}, true},
        {"cancel only, Escape", {{"Cancel", Style::cancel}}, false, {Qt::Key_Escape}, 0, {"Cancel"}, true},
        {"cancel then default, Right Return",
         {{"Cancel", Style::cancel}, {"Continue", Style::defaultStyle}},
         false,
         {Qt::Key_Right, Qt::Key_Return},
         1,
         {"Continue"},
         true},
        {"default and primary, Escape ignored",
         {{"Later", Style::defaultStyle}, {"Update", Style::primary}},
         false,
         {Qt::Key_Escape},
         1,
         {},
         false},
        {"default and primary, Escape closes when outside clicks may",
         {{"Later", Style::defaultStyle}, {"Update", Style::primary}},
         true,
         {Qt::Key_Escape},
         1,
         {},
         true},
        {"two defaults: Return and Left do nothing, Tab highlights the first",
         {{"Skip", Style::defaultStyle}, {"Replace", Style::defaultStyle}},
         false,
         {Qt::Key_Return, Qt::Key_Left, Qt::Key_Tab},
         0,
         {},
         false},
        {"Tab wraps",
         {{"Skip", Style::defaultStyle}, {"Replace", Style::defaultStyle}},
         false,
         {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab},
         0,
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chosen.clear();
        AlertController* alert = makeAlert(c.actions);
        alert->setDismissOnClickOutside(c.dismissOnClickOutside);
        alert->present(&window);
        // Gives the presentation time to finish before the keys arrive.
        advance(2);
        for (const Qt::Key key : c.keys) {
            QTest::keyClick(alert, key);
        }
        EXPECT_EQ(alert->activeActionIndex(), c.highlighted);
        EXPECT_EQ(chosen, c.chosen);
        // Has to be read before dismissAlert() below, which would make each case look closed.
        EXPECT_EQ(closing(*alert), c.closes);
        int hovered = 0;
        for (const auto& action : alert->actions()) {
            hovered += action->button->hovered() ? 1 : 0;
        }
        EXPECT_EQ(hovered, 1);  // the highlight is on exactly one button
        alert->dismissAlert();
        // Lets the dismissal run to its end, so the next case doesn't present over this alert.
        advance(1);
    }
}

// Two actions are needed: "Check" runs its callback and leaves the alert open, while Cancel still
// closes it.
TEST_F(AlertControllerTest, WithoutAutoDismissOnlyCancelCloses) {
    AlertController* alert = makeAlert({{"Cancel", Style::cancel}, {"Check", Style::defaultStyle}});
    alert->setAutoDismiss(false);
    alert->optionToggleSelected();
    alert->optionToggleSelected();
    // Starting from off, three toggles go on, off, on, so this also shows that the option can be
    // switched back.
    alert->optionToggleSelected();  // on
    alert->present(&window);
    advance(2);
    EXPECT_EQ(alert->optionButton()->icon(), VQIconType::checkmark);
    QTest::mouseClick(alert->actions()[1]->button, Qt::LeftButton);
    EXPECT_EQ(chosen, (std::vector<std::string>{"Check+option"}));
    EXPECT_FALSE(closing(*alert));
    // The choice is remembered even though the alert stays open.
    EXPECT_TRUE(alert->actionSelected());
    QTest::mouseClick(alert->actions()[0]->button, Qt::LeftButton);
    EXPECT_TRUE(closing(*alert));
    advance(1);
}

TEST_F(AlertControllerTest, ButtonsSitEightApartWithTwelveAtTheEnd) {
    AlertController* alert = makeAlert(
        {{"Skip", Style::defaultStyle}, {"Add as Duplicate", Style::defaultStyle}, {"Replace", Style::primary}});
    alert->present(&window);
    advance(2);
    QWidget* row = alert->actionContainer();
    // Carries the expected left edge from button to button. QRect::right() is left + width − 1,
    // hence the + 1: with a spacing of 8, a button 50 wide at 10 ends at 59 and the next starts at
    // 59 + 1 + 8 = 68.
    int expectedLeft = AlertController::kButtonLeftInset;
    for (const auto& action : alert->actions()) {
        const QRect frame = action->button->geometry();
        SCOPED_TRACE(action->title.toStdString());
        EXPECT_EQ(frame.left(), expectedLeft);
        EXPECT_EQ(frame.height(), AlertController::kButtonHeight);
        EXPECT_EQ(frame.center().y(), row->rect().center().y());
        EXPECT_GT(frame.width(), 16);
        expectedLeft = frame.right() + 1 + AlertController::kButtonSpacing;
    }
    EXPECT_EQ(row->width() - (alert->actions().back()->button->geometry().right() + 1),
              AlertController::kButtonRightInset);
    // The primary action is highlighted from the start, so the move to 0 below is a real change.
    EXPECT_EQ(alert->activeActionIndex(), 2);

    QTest::mouseMove(alert->actions()[0]->button);
    EXPECT_EQ(alert->activeActionIndex(), 0);  // the mouse moves the highlight
    alert->dismissAlert();
    advance(1);
}

TEST_F(AlertControllerTest, RunModalReturnsAfterEscape) {
    auto* alert = new AlertController(QStringLiteral("Oops"), StyledText("Another copy is open."), std::nullopt,
                                      QStringLiteral("Okay"));
    bool pressed = false;
    // Queued before runModal(), which doesn't return until the alert is closed: the key press can
    // only come from inside its event loop. The alert is the timer's context, so the call is
    // dropped if the alert goes first.
    QTimer::singleShot(0, alert, [alert, &pressed] {
        pressed = true;
        QTest::keyClick(alert, Qt::Key_Escape);
    });
    // The returned window is held to the end of the test because the alert sits inside it and is
    // still asked for its window below.
    const std::unique_ptr<NoTitleWindow> alertWindow = alert->runModal(&window);
    EXPECT_TRUE(pressed);
    ASSERT_NE(alertWindow, nullptr);
    EXPECT_TRUE(alertWindow->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(alert->window(), alertWindow.get());
}

// Encodes a blue picture as PNG in memory, so the tests need no image file.
std::vector<std::uint8_t> encodedPicture(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

// Waits in real time, unlike advance(), handling events for up to 20 ms a round and for 20 seconds
// at most. The condition is asked once more at the end, so one that comes true in the last round
// still counts.
bool waitUntil(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

TEST_F(AlertControllerTest, ShowsImportItemsAsPictures) {
    AlertController alert(QStringLiteral("Replacing asset"), StyledText("Replace it?"));
    // A colour gives its picture at once, so it is checked without waiting, unlike the encoded
    // pictures below.
    alert.setImage(ImportItem::make(ColorValue(1, 0, 0, 1)));
    ASSERT_NE(alert.imageView(), nullptr);
    EXPECT_EQ(alert.imageView()->size(), QSize(60, 60));
    EXPECT_TRUE(alert.image().has_value());

    struct Case {
        QSize pixels;
        QSize shown;
    };
    // A picture that fits into 60 × 60 keeps its size, as 30 × 20 does. A larger one is scaled
    // down with its proportions kept: 120 × 60 is halved to 60 × 30.
    for (const Case c : {Case{{30, 20}, {30, 20}}, Case{{120, 60}, {60, 30}}}) {
        SCOPED_TRACE(c.pixels.width());
        AlertController pictured(QStringLiteral("Replacing asset"), StyledText("Replace it?"));
        pictured.setImage(ImportItem::make(ImportSource::Data{encodedPicture(c.pixels.width(), c.pixels.height()),
                                                              ContentType::raster(ContentType::RasterType::png)}));
        ASSERT_TRUE(waitUntil([&] { return pictured.image() && !pictured.image()->isNull(); }));
        EXPECT_EQ(pictured.image()->size(), c.shown);
    }
    alert.setImage(std::optional<QImage>());
    EXPECT_FALSE(alert.imageView()->isVisible());
}

}  // namespace
}  // namespace plimo::app
