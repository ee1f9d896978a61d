/*
 * Drives a kit page and its navigator column with mouse, keyboard and pointer events and checks
 * both the widgets and the stored records. The fixture opens the page on a draft with two
 * sections; the two highlight tests build a column of their own over the same draft, so that they
 * can choose its size. Clicks take effect at once, while renaming depends on the test clock and
 * refreshed texts on the drained main queue. For hover, an enter event and the real cursor
 * position are separate inputs, and the tests set both.
 */
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorColumn.hpp"
#include "tests/support/RecordingMetrics.hpp"
#include "tests/support/SpaceKitFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;

// A kit opened the way the dashboard opens it: its column lists the draft's
// sections, the first section's page shows, and a section is renamed in place.
class ContentFlow : public test::SpaceKitFixture {
protected:
    // The order matters: the records are created, saved and the main queue is drained before the
    // page gets its description. The page is then built from settled data, and no leftover work of
    // the set-up runs in the middle of a test.
    ContentFlow() {
        // The insert panel of the section page asks which tools the build offers.
        testing::setUpProductionConfig();
        scope = space("S1");
        shownKit = kit(scope, "K1", "view,edit_content", {{"name", Value(std::string("Brand"))}});
        draft = version("K1", 0, "S1");
        // Logos sits at position 0 and Colours at 1. The tests address the headers by these
        // positions and expect the page of the first one to show at the start.
        logos = section(draft, "SEC-1", 0, {{"name", Value(std::string("Logos"))}});
        section(draft, "SEC-2", 1, {{"name", Value(std::string("Colours"))}});
        // The heading belongs to Colours twice over: by the id "SEC-2" in its values and by the
        // relation set through the last active section. Both must name the same section, so a
        // section added after SEC-2 would need a change here.
        item(draft, "H1",
             {{"type", Value(std::string("heading"))},
              {"content", Value(std::string("Primary"))},
              {"sectionID", Value(std::string("SEC-2"))}})
            ->setSection(draft->activeSections().back());
        main().save();
        drainMainQueue();
        page.setPageDescription(DashboardPageDescription::make(NavPoint::kit(shownKit)));
        page.resize(900, 600);
        page.show();
        page.restoreState();
    }
    // Sends the enter event without moving the cursor. A header can thus be told that it is
    // hovered while the pointer is elsewhere, which the scroll test uses to highlight two headers
    // at once.
    static void hover(QWidget& widget) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&widget, &enter);
    }
    // The placeholder equals none of the section names, so a missing or different page makes the
    // comparison fail with a readable text and not with a crash.
    QString shownTitle() const {
        auto* shown = dynamic_cast<KitSectionPage*>(page.contentPageController()->currentPage());
        return shown != nullptr ? shown->title() : QStringLiteral("(no section page)");
    }

    std::shared_ptr<Scope> scope;
    std::shared_ptr<ScopeKit> shownKit;
    std::shared_ptr<KitVersion> draft;
    std::shared_ptr<Section> logos;
    // Declared last and so destroyed first, while the records it shows are still held by the
    // members above.
    KitController page;
};

TEST_F(ContentFlow, AKitShowsItsSectionsAndTheirPages) {
    KitNavigatorColumn* column = page.column();
    ASSERT_EQ(column->sectionHeaders().size(), 2U);
    EXPECT_EQ(column->sectionHeaders()[0]->textField()->text(), QStringLiteral("Logos"));
    EXPECT_EQ(column->sectionHeaders()[1]->textField()->text(), QStringLiteral("Colours"));
    ASSERT_NE(column->insertHeader(), nullptr) << "an editable draft can take new sections";
    EXPECT_EQ(shownTitle(), QStringLiteral("Logos")) << "the first section shows first";

    // No wait follows the click: selection and page must change before the event returns.
    QTest::mouseClick(column->sectionHeaders()[1], Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_EQ(shownTitle(), QStringLiteral("Colours"));
    EXPECT_TRUE(column->sectionHeaders()[1]->isSelected());
    EXPECT_FALSE(column->sectionHeaders()[0]->isSelected());
}

TEST_F(ContentFlow, TwoSlowClicksRenameASectionAndTheNameIsSaved) {
    // A text field gets keyboard focus only in an active window, and the rename below is typed
    // into one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    const test::RecordingMetrics metrics;
    KitNavigatorSectionHeader* header = page.column()->sectionHeaders()[0];
    hover(*header);
    // The clock stands still unless moved, so the test sets the rhythm itself: two seconds of
    // rest, a click, 0.6 s, a second click, then the rename delay. Logos is already the selected
    // section when the first click comes.
    testClock().advance(2);
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(30, 10));
    testClock().advance(0.6);
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(30, 10));
    testClock().advance(KitNavigatorSectionHeader::kRenameDelay);
    ASSERT_TRUE(header->isEditing());
    // Two things are checked by this text. The stored name has no outer spaces, so they are
    // trimmed, and "Logos" is gone from it, so typing replaces the old name.
    QTest::keyClicks(header->textField(), QStringLiteral("  Brand marks "));
    QTest::keyClick(header->textField(), Qt::Key_Return);
    EXPECT_FALSE(header->isEditing());
    EXPECT_EQ(logos->name(), "Brand marks");
    // The two flags differ: the section stays marked as changed for the sync, while the context
    // has nothing left to save.
    EXPECT_TRUE(logos->hasUpdates()) << "marked for the push";
    EXPECT_FALSE(main().hasChanges()) << "saved";
    // The header's text is read after the queued work has run, so it must match the stored,
    // trimmed name and not the text as typed.
    drainMainQueue();
    EXPECT_EQ(header->textField()->text(), QStringLiteral("Brand marks"));
}

TEST_F(ContentFlow, TheInsertHeaderAddsSections) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    KitNavigatorInsertHeader* insert = page.column()->insertHeader();
    QTest::mouseClick(insert, Qt::LeftButton, {}, QPoint(60, 10));
    QTest::keyClicks(insert->textField(), QStringLiteral("Icons"));
    QTest::keyClick(insert->textField(), Qt::Key_Tab);
    // Delivers pending deletions now. The insert header held above may not survive the rebuild of
    // the column, which is why the checks below ask the column for its headers again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(page.column()->sectionHeaders().size(), 3U);
    EXPECT_EQ(page.column()->sectionHeaders()[2]->textField()->text(), QStringLiteral("Icons"));
    ASSERT_TRUE(page.column()->insertHeader()->isEditing()) << "Tab keeps the entry going";
}

TEST_F(ContentFlow, AScrollEndsTheHighlightOfAHeaderThatLeftThePointer) {
    KitNavigatorColumn column;
    column.setVersion(shownKit, draft, true);
    column.setSelectedSection(logos);
    column.resize(220, 70);  // shorter than its rows: it scrolls
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    // Without a scroll range the setValue calls below would move nothing and the test would prove
    // nothing.
    ASSERT_GT(column.verticalScrollBar()->maximum(), 0);
    KitNavigatorSectionHeader* selected = column.sectionHeaders()[0];
    KitNavigatorSectionHeader* colours = column.sectionHeaders()[1];
    // Taken before any hover, as the colour the header must return to.
    const QColor rest = colours->shownTextColor();

    QCursor::setPos(colours->mapToGlobal(QPoint(30, 10)));
    hover(*colours);
    // A second enter, with no leave for Colours in between, leaves both headers highlighted. The
    // scroll then has to end the one and keep the other.
    hover(*selected);
    ASSERT_TRUE(colours->isHighlighted());
    EXPECT_TRUE(colours->showsHoverFill());
    // A scroll by one shifts the header slightly: the pointer that was 10 below its top is now 11
    // below and still inside.
    column.verticalScrollBar()->setValue(1);
    EXPECT_TRUE(colours->isHighlighted()) << "still under the pointer";

    column.verticalScrollBar()->setValue(column.verticalScrollBar()->maximum());
    EXPECT_FALSE(colours->isHighlighted()) << "the scroll moved it away from the pointer";
    EXPECT_EQ(colours->shownTextColor(), rest);
    EXPECT_FALSE(colours->showsHoverFill());
    EXPECT_TRUE(selected->isHighlighted()) << "the selected header keeps its look";
}

// A section's right-click menu that closes with the pointer elsewhere ends the
// header's hover look: while the menu was open no leave reached the header.
// Eats the leave events of the widgets it filters, and counts them.
class SwallowedLeaves : public QObject {
public:
    // Returning true stops an event before it reaches the filtered widget. Both kinds are caught
    // because Qt can send a hover leave besides the plain leave; other events pass through
    // untouched.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Leave && event->type() != QEvent::HoverLeave) {
            return false;
        }
        ++count;
        return true;
    }
    int count = 0;
};

TEST_F(ContentFlow, ASectionMenuClosedElsewhereEndsTheHeadersHighlight) {
    KitNavigatorColumn column;
    column.setVersion(shownKit, draft, true);
    column.setSelectedSection(logos);
    column.resize(220, 300);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    KitNavigatorSectionHeader* colours = column.sectionHeaders()[1];
    // A point 300 beyond the column's lower right corner, outside every header.
    const QPoint away = column.mapToGlobal(QPoint(column.width() + 300, column.height() + 300));
    QCursor::setPos(away);
    // The window may have opened under the cursor. The cursor is moved off and a leave is sent
    // first, so that the colour recorded next is the resting one and not a hover colour.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(colours, &leave);
    const QColor rest = colours->shownTextColor();
    const QPoint inside = colours->mapToGlobal(QPoint(30, 10));
    QCursor::setPos(inside);
    hover(*colours);
    ASSERT_TRUE(colours->isHighlighted());

    // On a real display the menu holds the pointer, which leaves unseen: the header
    // hears no leave. The test swallows any that Qt sends here, so only the column's
    // own look at the pointer can end the highlight.
    SwallowedLeaves swallowed;
    // Installed only now, since the leave sent by hand above had to get through.
    colours->installEventFilter(&swallowed);
    bool opened = false;
    QObject::connect(&column, &KitNavigatorColumn::sectionMenuRequested, &column,
                     [&](const std::shared_ptr<Section>&, QPoint at) {
                         QMenu menu;
                         menu.addAction(QStringLiteral("Rename Section"));
                         // Has to be set up before exec, which does not return until the menu
                         // closes: the timer fires inside the menu's own event loop. The pointer
                         // is moved before the menu is closed, so it is already elsewhere when the
                         // column regains control.
                         QTimer::singleShot(0, &menu, [&] {
                             opened = menu.isVisible();
                             QCursor::setPos(away);
                             menu.close();
                         });
                         menu.exec(at);
                     });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(30, 10), inside);
    // Returns after the whole menu episode, because the connected handler runs inside the signal
    // and blocks there. The highlight can be checked straight away.
    QCoreApplication::sendEvent(colours, &click);
    // Guards the test itself: the flag is set only from within the open menu, so a request that
    // was never signalled stops the test here.
    ASSERT_TRUE(opened);
    EXPECT_FALSE(colours->isHighlighted());
    EXPECT_EQ(colours->shownTextColor(), rest);
    EXPECT_FALSE(colours->showsHoverFill());
}

}  // namespace
}  // namespace plimo::app
