// A signed-in user adds fonts from the menu: Insert ▸ Font… over a section of the
// demo kits opens the font panel, and two checked faces become two assets there.
#include <QTest>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoApp/Misc/NavPoint.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/CommandRouter.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "tests/PlimoApp/FontPanel/FontPanelTestSupport.hpp"
#include "tests/support/TestFonts.hpp"
#include "tests/support/app/AppCloudFlow.hpp"

namespace plimo::app {
namespace {

// Follows the way from the menu command to the stored assets, inside the whole app rather than a
// bare window. The cloud is seeded, the user logs in and syncs, and a kit page is opened so that
// the command has a shown section to act on. The panel is then found among the dashboard's
// children and driven by typing and clicking, with small helpers like those of FontPanelHost. The
// outcome is read as the growth in the section's active items.
class FontPanelMenuFlow : public testing::AppCloudFlow {
protected:
    void seedCloud() override {
        // The account is made first, because the demo content is then seeded for its address.
        cloud_.addUser("ada@example.com", "secret1", "Ada");
        demo_ = cloud_.seedDemo("ada@example.com");
    }

    void SetUp() override {
        if (!test::TestFonts::use().available()) {
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
        }
        AppCloudFlow::SetUp();
        // A fatal failure in the base set-up only returns from that function, so without this
        // check the login would run on a half-built app.
        if (HasFatalFailure()) {
            return;
        }
        logInAndSync(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    }

    KitSectionPage* openIconsKit() {
        std::shared_ptr<ScopeKit> kit;
        // The kit arrives with the sync, so it is looked up again and again until the store has
        // it.
        if (!waitFor([&] {
                kit = ScopeKit::fetch(demo_.iconsKitID, demo_.spaceID);
                return kit != nullptr;
            })) {
            return nullptr;
        }
        auto* shown = qobject_cast<KitController*>(dashboard()->navigate(NavPoint::kit(kit)));
        KitSectionPage* page = nullptr;
        waitFor([&] {
            page = shown != nullptr ? dynamic_cast<KitSectionPage*>(shown->contentPageController()->currentPage())
                                    : nullptr;
            // The page may exist before its content does. Waiting for the items gives the test a
            // steady number to count from.
            return page != nullptr && page->section() != nullptr && !page->items().empty();
        });
        return page;
    }

    test::DemoContent demo_;
};

TEST_F(FontPanelMenuFlow, InsertFontAddsTheCheckedFacesToTheShownSection) {
    KitSectionPage* page = openIconsKit();
    ASSERT_NE(page, nullptr);
    // Noted before the command runs; the final check expects exactly two more.
    const std::size_t items = page->section()->activeItems().size();
    MenuItem command(QStringLiteral("Font…"), MenuAction::insertFont);
    // Validation has to pass first: it shows that the command is available for the page now shown.
    ASSERT_TRUE(dashboard()->commandRouter().validate(command));

    dashboard()->commandRouter().trigger(command);

    FontPanel* panel = dashboard()->findChild<FontPanel*>();
    ASSERT_NE(panel, nullptr);
    // Moves the test clock past the opening animation, so that typing and clicks meet a panel at
    // rest.
    testing::FontPanelHost::settle();
    QTest::keyClicks(panel->searchBar().textField(), QStringLiteral("DejaVu Sans"));
    // Reads the model afresh on each call, because its rows turn from families into faces once a
    // family is open.
    const auto rowOf = [&](const QString& title) {
        QAbstractItemModel& model = *panel->collectionView()->model();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.index(row, 0).data().toString() == title) {
                return row;
            }
        }
        return -1;
    };
    const auto click = [&](const QString& title) {
        const int row = rowOf(title);
        ASSERT_GE(row, 0) << title.toStdString();
        FlowGridView& list = *panel->collectionView();
        const QModelIndex index = list.model()->index(row, 0);
        // Scrolling and laying out come before the lookup, as a row outside the view may have no
        // cell yet.
        list.scrollTo(index);
        list.relayout();
        CollectionCell* cell = panel->cells()->cellForIndex(index);
        ASSERT_NE(cell, nullptr);
        if (QWidget* view = cell->view()) {
            QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
        } else {
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(index).center());
        }
    };
    // Opens the family; the next two titles are faces and can be found only after this click.
    click(QStringLiteral("DejaVu Sans"));
    click(QStringLiteral("Bold"));
    click(QStringLiteral("Book"));
    // Becomes null if the panel is deleted while closing, so the wait below can ask without
    // touching a dead object.
    QPointer<FontPanel> shown(panel);
    QTest::mouseClick(panel->createButton(), Qt::LeftButton);

    EXPECT_TRUE(waitFor([&] { return !shown || shown->parentModalController()->isDismissing(); }));
    // One new item for each checked face: a section with 5 items must end with 7.
    EXPECT_TRUE(waitFor([&] { return page->section()->activeItems().size() == items + 2; }));
}

}  // namespace
}  // namespace plimo::app
