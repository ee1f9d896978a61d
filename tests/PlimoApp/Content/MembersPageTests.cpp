/*
 * Tests the members page from its column insets to its filter, toolbar, inspector and navigation.
 * The fixture fills two spaces with members before a test gives the page a scope, and the page
 * then lists that scope's members under a header row. Some checks read the names and titles the
 * page reports, while others grab the widgets and compare single pixels with theme and style
 * colours. Delays run on a test clock, and window resizing is waited for in real time.
 */
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "PlimoCore/Models/Accounts/ScopeMember.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/SearchItem.hpp"
#include "PlimoApp/PUIKit/ImageLoading.hpp"
#include "PlimoApp/PUIKit/PlimoTheme.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ScopeMemberInspector.hpp"
#include "PlimoApp/UI/Dashboard/MembersController.hpp"
#include "PlimoApp/UI/Dashboard/TitleBar.hpp"
#include "tests/support/SpaceKitFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;

// The inset depends on the width, and showing the inspector halves it: 76 becomes 38 at width
// 1000, and 34 becomes 17 at 700.
TEST(MembersInsets, CentreTheColumnsAndHalveBesideTheInspector) {
    struct Case {
        double width;
        bool inspector;
        int inset;
    };
    const Case cases[] = {{1000, false, 76}, {1000, true, 38}, {700, false, 34}, {700, true, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << (c.inspector ? " with" : " without") << " inspector");
        EXPECT_EQ(MembersController::horizontalInset(c.width, c.inspector), c.inset);
    }
}

// Drops each request without calling back, so no picture arrives while a test runs.
class NoImages : public ImageLoading {
public:
    void loadImage(const QString&, Progress, Completion) override {}
};

// Holds a page that is shown but has no scope yet; each test sets its own. Ann, Zoë and Bob are
// the members to expect in S1. Annie is revoked and "Other space" belongs to S2, so neither may
// appear; "Annie" would match the filter "ann" and so would give a mistake away.
class MembersPage : public test::SpaceKitFixture {
protected:
    MembersPage() : page(session, &images) {
        scope = space("S1", "view");
        member("A1", "Ann Lee");
        member("A2", "Zoë Ann");
        member("A3", "Bob");
        member("A4", "Annie", "revoked");
        member("A5", "Other space", "active", space("S2"));
        page.resize(1000, 700);
        page.show();
    }
    void member(const std::string& accountID, const std::string& name, const std::string& status = "active",
                std::shared_ptr<Scope> in = nullptr) {
        auto row = main().insertNewObject<ScopeMember>(ScopeMember::entityName);
        // Without an explicit space the member joins the fixture's scope, which therefore has to
        // be set before the first call.
        row->setScope(in ? in : scope);
        row->setAccount(account(accountID, name));
        row->setStatus(status);
    }
    // Replaces the field's text, since typing over a full selection removes it. An empty text
    // would send no key at all, so that case deletes the selection with Backspace.
    void type(const QString& text) {
        VQTextField* field = page.filterField()->textField();
        field->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(field, text);
        }
    }

    // Declared before the page, which receives its address, so it is destroyed after the page.
    NoImages images;
    std::shared_ptr<Scope> scope;
    MembersController page;
};

// Blanks around the text are ignored for matching but kept in the field. "ANN" finds "Zoë Ann" by
// its second word, and "zoe" finds it in spite of the accent. The title for an empty list stays
// empty as long as there are names.
TEST_F(MembersPage, FilterIgnoresBlanksCaseAndAccents) {
    page.setScope(scope);
    EXPECT_EQ(page.title(), QStringLiteral("Users"));
    struct Case {
        QString text;
        QStringList names;
        QString emptyTitle;
    };
    const Case cases[] = {
        {QStringLiteral("  "), {"Ann Lee", "Bob", "Zoë Ann"}, {}},
        {QStringLiteral(" ANN "), {"Ann Lee", "Zoë Ann"}, {}},
        {QStringLiteral("zoe"), {"Zoë Ann"}, {}},
        {QStringLiteral(" xyz "), {}, QStringLiteral("No results for \"xyz\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        type(c.text);
        EXPECT_EQ(page.memberNames(), c.names);
        EXPECT_EQ(page.emptyTitle(), c.emptyTitle);
    }
    // With no match there is nothing to select, so Return must neither alter the text nor bring
    // the rows back.
    QTest::keyClick(page.filterField()->textField(), Qt::Key_Return);
    EXPECT_EQ(page.filterField()->textField()->text(), QStringLiteral(" xyz "));
    EXPECT_TRUE(page.memberNames().isEmpty()) << "field and list still agree";

    type(QStringLiteral("ann"));
    QTest::keyClick(page.filterField()->textField(), Qt::Key_Return);
    // The cast gives null unless the inspector now shows a member, so the check below also covers
    // the kind of controller.
    auto* inspector = qobject_cast<ScopeMemberInspector*>(page.inspector()->currentController());
    ASSERT_NE(inspector, nullptr) << "Return selects the first member";
    EXPECT_EQ(inspector->nameField()->text(), QStringLiteral("Ann Lee"));
    EXPECT_FALSE(page.isInspectorHidden());
}

// The column header sits inside the rows' side insets: its line under "Name" and "Role"
// starts and ends where the rows do.
TEST_F(MembersPage, TheColumnHeaderLinesUpWithTheRows) {
    page.setScope(scope);
    QAbstractItemView* grid = page.collectionView();
    // Row 0 of the model is the column header and row 1 the first member.
    const QRect header = grid->visualRect(grid->model()->index(0, 0));
    const QRect firstRow = grid->visualRect(grid->model()->index(1, 0));
    ASSERT_FALSE(header.isEmpty());
    ASSERT_GT(firstRow.left(), header.left()) << "the rows are inset";
    const QImage shown = grid->viewport()->grab().toImage();
    // QRect's bottom is the last pixel row inside the rectangle, which is where the header's line
    // is drawn.
    const int line = header.bottom();
    // Samples 4 points to either side of the rows' left edge. A line drawn across the full width
    // would give both the same colour.
    const QColor outside = shown.pixelColor(firstRow.left() - 4, line);
    const QColor inside = shown.pixelColor(firstRow.left() + 4, line);
    EXPECT_NE(outside, inside) << "the header's line stops at the rows' inset";
    // Two points lower is already below the header, so equal colours mean that nothing of the line
    // reaches past the inset.
    EXPECT_EQ(outside, shown.pixelColor(firstRow.left() - 4, line + 2)) << "left of the inset: the page";
}

// S3 is created without members. No filter text is set either, so the title must be the general
// one and not "No results".
TEST_F(MembersPage, ASpaceWithoutMembersSaysSo) {
    page.setScope(space("S3"));
    EXPECT_TRUE(page.memberNames().isEmpty());
    EXPECT_EQ(page.emptyTitle(), QStringLiteral("No members yet"));
}

// The rows' pictures are drawn for the ratio the list is shown at, also when the
// list is rendered into an image of another ratio than its screen's.
TEST_F(MembersPage, TheEmptyStatesPictureIsDrawnForTheRatioItIsShownAt) {
    page.setScope(space("S3"));
    QAbstractItemView* grid = page.collectionView();
    const QRect cell = grid->visualRect(grid->model()->index(0, 0));
    ASSERT_FALSE(cell.isEmpty());
    // A square of 48 points, centred across the cell and with its lower edge at the cell's middle:
    // the left is the centre minus 24, the top the centre minus 48.
    const QRectF picture(cell.center().x() - 24, cell.center().y() - 48, 48, 48);
    // Ratio 1.5 is included because points don't fall on whole pixels there. A mismatch of up to 2
    // is accepted at each ratio.
    for (const double ratio : {1.0, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(ratio);
        EXPECT_LE(testing::iconMismatch(*grid->viewport(), picture, QStringLiteral("empty_search"),
                                        style::lightIconColor(), Qt::white, ratio),
                  2);
    }
}

// Changing roles brings the manage button and inviting brings the add button, each by its own
// permission; "view" alone gives neither. The cases go from no button to one to two, so the bar
// has to grow on a page that is already shown.
TEST_F(MembersPage, TheToolbarFollowsThePermissions) {
    struct Case {
        std::string permissions;
        bool manage;
        bool add;
    };
    const Case cases[] = {
        {"view", false, false}, {"view,change_user_role", true, false}, {"invite_user,change_user_role", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.permissions);
        scope->setPermissions(c.permissions);
        // The same scope is set again after its permissions change, so that the page reads them
        // anew.
        page.setScope(scope);
        EXPECT_EQ(page.hasManageButton(), c.manage);
        EXPECT_EQ(page.hasAddUsersButton(), c.add);
        // The bar makes room for the buttons it gained, while shown.
        const Toolbar* bar = page.titleBar()->toolbar();
        EXPECT_GE(bar->width(), bar->minimumSizeHint().width());
    }
}

// "Add users" is drawn as the theme's first button and "Manage" as its second, as
// the kits list draws its toolbar buttons; the filter is the toolbar's search field
// the other pages show: as wide, and grey inside.
TEST_F(MembersPage, TheToolbarButtonsWearTheThemeAndTheFilterIsTheToolbarsSearchField) {
    scope->setPermissions("invite_user,change_user_role");
    page.setScope(scope);
    const std::shared_ptr<const PlimoTheme> theme = ThemeManager::shared().current();
    struct Case {
        QString title;
        ThemeStyle style;
    };
    const Case cases[] = {{QStringLiteral("Manage"), ThemeStyle::secondary},
                          {QStringLiteral("Add users"), ThemeStyle::primary}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        VQButton* button = nullptr;
        for (const std::shared_ptr<Toolbar::Item>& item : page.titleBar()->toolbar()->items) {
            // The toolbar also holds items whose view is no VQButton, such as the filter; the cast
            // turns those into null and they are skipped.
            if (auto* found = qobject_cast<VQButton*>(item->view()); found != nullptr && found->title() == c.title) {
                button = found;
            }
        }
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->size(), QSize(86, 24));
        // A pixel inside the rounded corner and left of the title: the button's own fill.
        const QImage shown = button->grab().toImage();
        // The grabbed image is in device pixels, so the point is scaled: at ratio 2, (3, 12) is
        // read at (6, 24). Height 12 is the middle of the 24-point button, away from the rounded
        // corners.
        EXPECT_EQ(shown.pixelColor(QPoint(3, 12) * shown.devicePixelRatio()).rgb(),
                  theme->buttonStyle(c.style, ThemeState::normal).background.rgb());
    }
    QWidget* filter = page.filterField()->view();
    EXPECT_EQ(filter->width(), SearchItem::kWidth);
    // Right of the placeholder, inside the 1-point border: the box's own fill.
    const QImage box = filter->grab().toImage();
    // Reads 30 points from the right edge and 4 from the top, scaled to device pixels in the same
    // way as for the buttons.
    EXPECT_EQ(box.pixelColor(QPoint(filter->width() - 30, 4) * box.devicePixelRatio()).rgb(),
              style::lightFillColor().rgb());
}

// In the smallest window, beside the inspector, the filter keeps its width and the
// filter and both buttons stay inside the title bar.
TEST_F(MembersPage, TheSmallestWindowKeepsTheFilterAndButtonsInsideTheBar) {
    scope->setPermissions("invite_user,change_user_role");
    page.setScope(scope);
    // The inspector is shown before the resize, so the title bar is measured at its narrowest.
    page.setInspectorHidden(false, false);
    page.resize(testing::smallestWindowPageSize());
    // A window system may apply a new size later than the call, so the test waits up to 10 s for
    // it. Measuring earlier could pass on the old, wider layout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.size() == testing::smallestWindowPageSize(); }, 10'000));
    // Lets layout work queued by the resize run before positions are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(testing::toolbarItemsOutside(*page.titleBar()), QStringList());
    EXPECT_EQ(page.filterField()->view()->width(), SearchItem::kWidth);
}

// Targets the page cannot show are refused with false: a member of another space, another page,
// and the members page without a member. Only the accepted one may lead to a flash.
TEST_F(MembersPage, GoingToAMemberFlashesItsRowAfterADelay) {
    page.setScope(scope);
    QSignalSpy flashed(&page, &MembersController::rowFlashed);
    EXPECT_FALSE(page.goToMember(QStringLiteral("A5"), false)) << "a member of another space";
    EXPECT_FALSE(page.goTo(SubNavPoint(HomeNavPoint::allKits()), false));
    EXPECT_FALSE(page.goTo(SubNavPoint(HomeNavPoint::members()), false)) << "no member";
    ASSERT_TRUE(page.goToMember(QStringLiteral("A3"), true));
    // Stops 0.01 s short of the delay and then goes 0.01 s past it, so the signal is pinned to the
    // delay itself.
    testClock().advance(MembersController::kFlashDelay - 0.01);
    EXPECT_TRUE(flashed.isEmpty());
    testClock().advance(0.02);
    ASSERT_EQ(flashed.count(), 1);
    // The header is row 0 and Ann Lee row 1, which makes Bob row 2; the signal counts the header
    // too.
    EXPECT_EQ(flashed[0][0].toInt(), 2) << "Bob is the second member, below the header";
    // Timers due within the next two seconds fire here, while the page still exists.
    testClock().advance(2);
}

}  // namespace
}  // namespace plimo::app
