// The kit settings panel: the name's limit in user-perceived characters with one
// shake per overflow run, saving a trimmed name, covers that need no upload, and
// drops that land outside the cover area.
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitSettingsController.hpp"
#include "tests/support/SpaceKitFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

// Checks the limit function on its own with a table, then drives a real panel over a stored kit
// named "Brand". The KitSettings fixture saves its kit and draft before it installs the push
// handler, so the counter starts at zero for the panel's own work. The tests act as a user would,
// through the name field, the confirm step or a drop event, and then read the kit, the counter and
// the panel's state.
QString repeated(const QString& piece, int times) {
    QString text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// The family is five code points and eight UTF-16 units, so the 100 families kept are 800 units
// long. A limit based on QString::size() would cut far too early and could split a character.
TEST(KitNameLimit, CountsUserPerceivedCharacters) {
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");  // one character
    const QString accented = QStringLiteral("e\u0301");                                   // é as two code points
    struct Case {
        const char* name;
        QString text;
        QString kept;
        bool cut;
    };
    // The limit itself is allowed: 100 characters come back uncut and 101 lose one. The cut flag
    // matters as much as the text, because 100 accented letters take 200 units and must still
    // count as fitting.
    const Case cases[] = {
        {"short", QStringLiteral("Brand"), QStringLiteral("Brand"), false},
        {"exactly 100", repeated("a", 100), repeated("a", 100), false},
        {"150 letters", repeated("a", 150), repeated("a", 100), true},
        {"emoji families", repeated(family, 101), repeated(family, 100), true},
        {"combining marks", repeated(accented, 100), repeated(accented, 100), false},
        {"combining marks over", repeated(accented, 101), repeated(accented, 100), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [kept, cut] = KitSettingsController::limitedName(c.text);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(cut, c.cut);
    }
}

class KitSettings : public test::SpaceKitFixture {
protected:
    KitSettings() {
        shown = kit(space("S1"), "K1", "view,edit,edit_content", {{"name", Value(std::string("Brand"))}});
        version("K1", 0, "S1");
        main().save();
        session->setPushHandler([this](Session&) { ++pushes; });
        made = std::make_unique<KitSettingsController>(shown);
        made->resize(460, 460);
        made->show();
    }

    std::shared_ptr<ScopeKit> shown;
    int pushes = 0;
    // Declared after the kit it shows, so it is destroyed before it.
    std::unique_ptr<KitSettingsController> made;
    KitSettingsController& panel() { return *made; }
};

// Traced: the paste of 150 is cut to 100 and shakes; "b" is cut again in silence. Backspace leaves
// 99, which ends the run, so "cc" makes 101 and shakes a second time.
TEST_F(KitSettings, AnOverflowShakesOncePerRun) {
    QSignalSpy shakes(&panel(), &KitSettingsController::nameShaken);
    VQTextField* field = panel().nameField();
    field->clear();
    field->insert(repeated("a", 150));  // a paste
    EXPECT_EQ(field->text(), repeated("a", 100));
    EXPECT_EQ(shakes.size(), 1);
    field->insert(QStringLiteral("b"));
    EXPECT_EQ(field->text(), repeated("a", 100)) << "cut again";
    EXPECT_EQ(shakes.size(), 1) << "the same run";
    field->backspace();
    field->insert(QStringLiteral("cc"));
    EXPECT_EQ(shakes.size(), 2) << "a new run after an edit within the limit";
}

// Whitespace goes from both ends, newline included, while the inner space stays. The push is
// counted right after the confirm with no wait, so it has to happen within that call.
TEST_F(KitSettings, UpdateSavesTheTrimmedNameAndPushes) {
    panel().nameField()->setText(QStringLiteral("  Brand 2 \n"));
    panel().confirmSelected();
    EXPECT_EQ(shown->name(), "Brand 2");
    EXPECT_TRUE(shown->draft()->hasUpdates());
    EXPECT_EQ(pushes, 1);
    EXPECT_EQ(panel().savingOverlay(), nullptr) << "nothing to upload";
}

TEST_F(KitSettings, ABlankNameKeepsTheOldOne) {
    panel().nameField()->setText(QStringLiteral("   "));
    panel().confirmSelected();
    EXPECT_EQ(shown->name(), "Brand");
    EXPECT_EQ(pushes, 0);
}

TEST_F(KitSettings, RemovingAMissingCoverSendsNothing) {
    panel().removeCover();
    EXPECT_EQ(panel().imageState(), KitSettingsController::ImageState::remove);
    EXPECT_TRUE(panel().dropInstructions()->isVisible());
    panel().confirmSelected();
    EXPECT_EQ(panel().savingOverlay(), nullptr) << "a kit without a cover needs no reset";
}

TEST_F(KitSettings, OnlyTheCoverAreaTakesADrop) {
    // geometry() is in the coordinates of the container's parent.
    const QPoint inside = panel().coverImageContainer()->geometry().center();
    const QPoint outside(5, 5);
    EXPECT_TRUE(panel().isOverCover(inside));
    EXPECT_FALSE(panel().isOverCover(outside));

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/cover.png"))});
    QDropEvent drop(QPointF(outside), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&panel(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(panel().imageState(), KitSettingsController::ImageState::none);
}

}  // namespace
}  // namespace plimo::app
