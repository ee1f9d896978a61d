/*
 * Checks the kit navigator's cells and headers by driving them with synthetic events and a test
 * clock, so that click timing needs no real waiting. Model changes travel from setValue through
 * the main queue to the widget, so a test drains that queue before it reads the text again. The
 * headers report back through recording delegates, which keep each report as a string to compare.
 * Rows are saved once before they are observed, and a header is hovered before it is clicked,
 * since renaming depends on the pointer still being there.
 */
#include <QApplication>
#include <QEnterEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoCore/Models/General/TypeIdentifier.hpp"
#include "PlimoApp/PUIKit/PlimoTheme.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorInsertHeader.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorSectionHeader.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/PageNavigatorCell.hpp"
#include "tests/support/RecordingMetrics.hpp"
#include "tests/support/SpaceKitFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;

// Levels 0 to 2 indent by 24 plus 8 per level, so level 2 gives 40. A level on either side of that
// range, -1 or 3, falls back to 12 and the dark colour.
TEST(PageNavigatorCellLook, IndentsByLevelAndColoursByState) {
    struct Case {
        int level;
        int indentation;
        QColor color;
    };
    const Case cases[] = {
        {0, 24, style::mediumTextColor()}, {1, 32, style::mediumTextColor()}, {2, 40, style::mediumTextColor()},
        {-1, 12, style::darkTextColor()},  {3, 12, style::darkTextColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        PageNavigatorCell cell;
        cell.configure(QStringLiteral("Logos"), c.level);
        EXPECT_EQ(cell.indentation(), c.indentation);
        EXPECT_EQ(cell.shownTextColor(), c.color);
        // Selection overrides the colour chosen by level, also for the levels outside the range.
        cell.setSelected(true);
        EXPECT_EQ(cell.shownTextColor(), ThemeManager::shared().current()->primaryColor());
    }
}

class KitNavigatorCells : public test::SpaceKitFixture {
protected:
    KitNavigatorCells() {
        space("S1");
        draft = version("K1", 0, "S1");
    }
    // Sends the enter event directly, so the real pointer need not move. sendEvent delivers before
    // it returns, which lets the event live on the stack.
    static void hover(QWidget& widget) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&widget, &enter);
    }
    std::shared_ptr<KitVersion> draft;
};

TEST_F(KitNavigatorCells, AHeadingRowFollowsItsItemUntilReused) {
    std::shared_ptr<Item> heading = item(draft, "H1", {{"type", Value(std::string("heading"))}});
    std::shared_ptr<Item> other = item(draft, "H2", {{"content", Value(std::string("Colours"))}});
    main().save();  // observers hear of changes to saved rows
    drainMainQueue();
    KitHeaderCell cell;
    cell.configure(heading);
    EXPECT_EQ(cell.text(), QStringLiteral("Unnamed"));
    EXPECT_EQ(cell.indentation(), 24) << "display size 0";

    heading->setValue("content", std::string("Logos"));
    drainMainQueue();
    EXPECT_EQ(cell.text(), QStringLiteral("Logos"));

    // Reuse comes before the next configure, as in a list that recycles its cells. If the cell
    // still listened to the first item, the change below would replace "Colours" with "Old row".
    cell.prepareForReuse();
    cell.configure(other);
    heading->setValue("content", std::string("Old row"));
    drainMainQueue();
    EXPECT_EQ(cell.text(), QStringLiteral("Colours"));
}

// Records what the header reports; every header may be renamed and dragged.
class RecordingHeaderDelegate : public KitNavigatorSectionHeaderDelegate {
public:
    bool sectionHeaderShouldBeginEditing(KitNavigatorSectionHeader&) override { return true; }
    void sectionHeaderDidEndEditing(KitNavigatorSectionHeader&, const QString& text) override {
        reports << "end " + text;
    }
    void sectionHeaderDidCancelEditing(KitNavigatorSectionHeader&) override { reports << QStringLiteral("cancel"); }
    // Builds the drag payload from the section's id, under the first MIME type listed for the
    // identifier. The fixture reads the data back under a literal type name, so the two have to
    // agree or the recorded string is empty.
    std::unique_ptr<QMimeData> sectionHeaderDragData(KitNavigatorSectionHeader& header) override {
        auto data = std::make_unique<QMimeData>();
        const QJsonObject body{{"uuid", QString::fromStdString(header.section()->id())}};
        data->setData(QString::fromUtf8(mimeTypes("com.plimoapp.section").front().data()),
                      QJsonDocument(body).toJson(QJsonDocument::Compact));
        return data;
    }
    QStringList reports;
};

// Prepares a hovered header on a saved section whose name is only blanks. The delegate and the
// drag hook are in place before any event is sent.
class SectionHeaderFlow : public KitNavigatorCells {
protected:
    SectionHeaderFlow() {
        header.setDelegate(&delegate);
        header.resize(180, KitNavigatorSectionHeader::kHeight);
        // Takes the place of a real drag, which would run its own event loop and hold up the test.
        // Each call adds one entry, so the list also counts the drags.
        header.startDrag = [this](std::unique_ptr<QMimeData> data) {
            dragged << QString::fromUtf8(data->data(QStringLiteral("application/x-plimo-section")));
        };
        shown = section(draft, "S-1", 0, {{"name", Value(std::string("  "))}});
        main().save();  // observers hear of changes to saved rows
        drainMainQueue();
        header.configure(shown);
        header.show();
        hover(header);
    }
    // Presses and releases at one point, so a click has no movement that could count as a drag.
    void click() { QTest::mouseClick(&header, Qt::LeftButton, {}, QPoint(40, 10)); }

    // Declared before the header, which is handed its address: members are destroyed in reverse
    // order, so the delegate outlives the header.
    RecordingHeaderDelegate delegate;
    KitNavigatorSectionHeader header;
    std::shared_ptr<Section> shown;
    QStringList dragged;
};

// A name of two blanks counts as no name, and a real name is shown without its outer blanks: "
// Icons " becomes "Icons".
TEST_F(SectionHeaderFlow, ABlankNameShowsThePlaceholderAndFollowsRenames) {
    EXPECT_EQ(header.textField()->text(), QStringLiteral("Untitled Section"));
    shown->setValue("name", std::string(" Icons "));
    drainMainQueue();
    EXPECT_EQ(header.textField()->text(), QStringLiteral("Icons"));
}

// The second click has to follow the first neither too soon nor too late: 0.5 s works, while 0.3 s
// and 1.6 s do not. Even then the rename waits a further 0.3 s and is dropped if the pointer
// leaves meanwhile.
TEST_F(SectionHeaderFlow, RenamingStartsAfterTwoSlowSingleClicks) {
    struct Case {
        const char* name;
        double gap;
        bool stillHovered;
        bool renames;
    };
    const Case cases[] = {
        {"0.5 s apart", 0.5, true, true},
        {"too quick", 0.3, true, false},
        {"too slow", 1.6, true, false},
        {"the pointer left", 0.5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::RecordingMetrics metrics;
        header.configure(shown);
        hover(header);
        // Two seconds is longer than the 1.6 s gap that is already too slow, so the last click of
        // one case cannot pair with the first of the next.
        testClock().advance(2);  // well after any earlier click
        click();
        testClock().advance(c.gap);
        click();
        if (!c.stillHovered) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(&header, &leave);
        }
        // 0.29 s and then 0.02 s step across the 0.3 s delay: nothing at 0.29, the rename at 0.31.
        testClock().advance(0.29);
        EXPECT_FALSE(header.isEditing()) << "not before 0.3 s";
        testClock().advance(0.02);
        EXPECT_EQ(header.isEditing(), c.renames);
        // One metrics event goes with a rename that starts, and none with a refused one. The
        // recorder is made anew for each case, so counts don't add up.
        EXPECT_EQ(metrics.events().size(), c.renames ? 1U : 0U);
        if (header.isEditing()) {
            // Escape reports a cancel, and a Return after it still reports an end with the
            // unchanged text. takeLast empties the list again for the next case.
            QTest::keyClick(header.textField(), Qt::Key_Escape);
            EXPECT_EQ(delegate.reports.takeLast(), QStringLiteral("cancel"));
            QTest::keyClick(header.textField(), Qt::Key_Return);
            EXPECT_EQ(delegate.reports.takeLast(), QStringLiteral("end Untitled Section"));
        }
        EXPECT_FALSE(header.isEditing());
    }
}

TEST_F(SectionHeaderFlow, ADoubleClickOrAThirdPressNeverRenames) {
    testClock().advance(2);
    click();
    testClock().advance(0.5);
    QTest::mouseDClick(&header, Qt::LeftButton, {}, QPoint(40, 10));
    testClock().advance(0.5);
    EXPECT_FALSE(header.isEditing()) << "the double click's release is no single click";

    testClock().advance(2);
    click();
    testClock().advance(0.5);
    click();
    testClock().advance(0.1);
    // Comes 0.1 s after the second click, inside the 0.3 s wait, so a rename is pending when this
    // press cancels it. The next 0.5 s would have been enough for it to start.
    QTest::mousePress(&header, Qt::LeftButton, {}, QPoint(40, 10));  // another press drops it
    testClock().advance(0.5);
    EXPECT_FALSE(header.isEditing());
}

// Distance is measured from the press at x 40: 42 is 2 points away and does nothing, 43 is 3 and
// starts the drag. The move to 60 must not start another, so exactly one payload is expected.
TEST_F(SectionHeaderFlow, ADragStartsAtThreePointsOncePerPress) {
    QTest::mousePress(&header, Qt::LeftButton, {}, QPoint(40, 10));
    QTest::mouseMove(&header, QPoint(42, 10));
    EXPECT_TRUE(dragged.isEmpty()) << "2 points is no drag";
    QTest::mouseMove(&header, QPoint(43, 10));
    QTest::mouseMove(&header, QPoint(60, 10));
    QTest::mouseRelease(&header, Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_EQ(dragged, QStringList{QStringLiteral("{\"uuid\":\"S-1\"}")});
}

class RecordingInsertDelegate : public KitNavigatorInsertHeaderDelegate {
public:
    void insertHeaderDidEnter(KitNavigatorInsertHeader&, const QString& text, bool returnPressed) override {
        entries << QStringLiteral("%1 %2").arg(text, returnPressed ? "return" : "tab");
    }
    QStringList entries;
};

// Clicking the header starts editing with the default name selected, so the first typed letter
// replaces it. Tab and Return both report the text, and the delegate tells them apart by the flag.
TEST_F(KitNavigatorCells, TheInsertHeaderReportsReturnAndTab) {
    RecordingInsertDelegate delegate;
    KitNavigatorInsertHeader header;
    header.setDelegate(&delegate);
    header.resize(180, KitNavigatorInsertHeader::kHeight);
    header.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&header));
    EXPECT_EQ(header.textField()->placeholderText(), QStringLiteral("Add Section..."));
    QTest::mouseClick(&header, Qt::LeftButton, {}, QPoint(60, 10));
    ASSERT_TRUE(header.isEditing());
    EXPECT_EQ(header.textField()->selectedText(), QStringLiteral("Untitled Section"));
    QTest::keyClicks(header.textField(), QStringLiteral("Logos"));
    QTest::keyClick(header.textField(), Qt::Key_Tab);
    // The same text is reported a second time, so Tab must leave the field's content as it was.
    QTest::keyClick(header.textField(), Qt::Key_Return);
    EXPECT_EQ(delegate.entries, (QStringList{"Logos tab", "Logos return"}));
}

}  // namespace
}  // namespace plimo::app
