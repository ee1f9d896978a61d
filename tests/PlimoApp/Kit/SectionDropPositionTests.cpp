// Where a drop on a section goes and where its bar shows, from the rows near the
// pointer; and the design tool data a paste writes the section into.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/SectionDropPosition.hpp"

namespace plimo::app {
namespace {

using Kind = SectionDropTarget::Kind;

// Two cells of 100 × 100 on a line at y 10, then a heading across the line below.
const std::vector<SectionBandRow> kCellLine = {{0, QRect(10, 10, 100, 100), false},
                                               {1, QRect(120, 10, 100, 100), false}};
// Row 2 covers x 10 to 410 and y 120 to 160. Its last field is true, and the cases below split it
// into an upper and a lower half instead of a left and a right one.
const SectionBandRow kHeading = {2, QRect(10, 120, 400, 40), true};

// One pointer position and the target it must give. `band` holds just the rows near the pointer,
// while `rowCount` counts the whole section, so the code can tell whether another row follows the
// band.
struct DropCase {
    const char* name;
    std::vector<SectionBandRow> band;
    QPoint at;
    int rowCount;
    SectionDropTarget expected;
};

// A bar is 6 thick and reaches 3 past the row at both ends: a cell at y 10 of height 100 gives y 7
// and length 106. Before a cell at x 10 it starts at 10 - 5 = 5; after it, at the right edge 110 -
// 1 = 109. For the heading, 120 - 4 = 116 is the bar above and 160 - 2 = 158 the bar below. A drop
// after row 1 names row 2 when there are 3 rows, but becomes `general` with -1 when there are 2.
TEST(SectionDropPosition, FollowsThePointerAmongTheRowsOfItsBand) {
    const std::vector<DropCase> cases = {
        {"left half of a cell: before it, bar 5 left",
         kCellLine,
         {30, 50},
         3,
         {Kind::insertBefore, 0, QRect(5, 7, 6, 106)}},
        {"right half of a cell: before the next, bar at its right edge",
         kCellLine,
         {90, 50},
         3,
         {Kind::insertBefore, 1, QRect(109, 7, 6, 106)}},
        {"right half of the last item: the end", kCellLine, {200, 50}, 2, {Kind::general, -1, QRect(219, 7, 6, 106)}},
        {"within 4 of a cell's side counts as over it",
         kCellLine,
         {113, 50},
         3,
         {Kind::insertBefore, 1, QRect(109, 7, 6, 106)}},
        {"left of the line: its first cell", kCellLine, {2, 50}, 3, {Kind::insertBefore, 0, QRect(5, 7, 6, 106)}},
        {"right of the line: after its last cell",
         kCellLine,
         {300, 50},
         3,
         {Kind::insertBefore, 2, QRect(219, 7, 6, 106)}},
        {"upper half of a heading: bar 4 above it",
         {kHeading},
         {200, 130},
         4,
         {Kind::insertBefore, 2, QRect(7, 116, 406, 6)}},
        {"lower half of a heading: bar 2 above its bottom",
         {kHeading},
         {200, 150},
         4,
         {Kind::insertBefore, 3, QRect(7, 158, 406, 6)}},
        {"no row in the band: between rows", {}, {200, 115}, 3, {}},
    };
    for (const DropCase& drop : cases) {
        // The expectation is not fatal, so a failing case is reported by its name and the rest
        // still run.
        EXPECT_EQ(sectionDropTarget(drop.band, drop.at, drop.rowCount), drop.expected) << drop.name;
    }
}

// The `true` argument overrides the choice by halves. Both rows are the last of their section, 2
// of 3 and 0 of 1, so the target is the section's end and not a row to insert before.
TEST(SectionDropPosition, BelowTheContentGoesAfterTheLastItem) {
    EXPECT_EQ(sectionDropTargetAt(kHeading, QPoint(20, 400), true, 3),
              (SectionDropTarget{Kind::general, -1, QRect(7, 158, 406, 6)}))
        << "forced after, even left of the middle";
    // x 20 lies left of the cell's middle at 60, which would otherwise put the bar at 5. Forced
    // after, it stands at 110 - 1 = 109.
    EXPECT_EQ(sectionDropTargetAt(kCellLine[0], QPoint(20, 400), true, 1),
              (SectionDropTarget{Kind::general, -1, QRect(109, 7, 6, 106)}));
}

// The square's side is the second argument, and its corner is the given point moved by 24 and 8:
// 38 + 24 = 62 and 100 + 8 = 108. With no row to insert before, the target is `general`.
TEST(SectionDropPosition, AnEmptySectionShowsASquareAtItsCell) {
    EXPECT_EQ(emptySectionDropTarget(QPoint(38, 100), 120),
              (SectionDropTarget{Kind::general, -1, QRect(62, 108, 120, 120)}));
}

TEST(SectionPaste, SketchDataTakesThePlaceAndLosesItsOwnKeysNot) {
    const QByteArray data = R"({"layers":[{"id":"L1"}],"item_uuid":"OLD","kit_uuid":"X"})";
    // The data already names another kit and item, so the checks below prove that old values are
    // overwritten, that the absent `section_uuid` is added, and that `layers` passes through
    // untouched.
    const std::optional<QByteArray> anchored = KitSectionPage::rewrittenSketchData(data, "K1", "S1", "I9");
    ASSERT_TRUE(anchored);
    const QJsonObject object = QJsonDocument::fromJson(*anchored).object();
    EXPECT_EQ(object.value("kit_uuid").toString(), QStringLiteral("K1"));
    EXPECT_EQ(object.value("section_uuid").toString(), QStringLiteral("S1"));
    EXPECT_EQ(object.value("item_uuid").toString(), QStringLiteral("I9"));
    EXPECT_EQ(object.value("layers").toArray().first().toObject().value("id").toString(), QStringLiteral("L1"));

    // The input still carries `"item_uuid":"OLD"`. Without an anchor the key has to be removed,
    // because leaving it would tie the paste to an item of the place it was copied from.
    const std::optional<QByteArray> atEnd = KitSectionPage::rewrittenSketchData(data, "K1", "S1", std::nullopt);
    ASSERT_TRUE(atEnd);
    EXPECT_FALSE(QJsonDocument::fromJson(*atEnd).object().contains("item_uuid")) << "no anchor: the section's end";
}

// The array and the string are valid JSON, so parsing alone does not refuse them. The large entry
// is a well-formed object too: its 8 bytes of wrapping around `kMaxSketchDataBytes` characters put
// it 8 over the limit, so size alone decides.
TEST(SectionPaste, SketchDataThatIsNoObjectOrTooLargeIsRefused) {
    const std::vector<std::pair<const char*, QByteArray>> refused = {
        {"an array", "[1,2]"},
        {"a string", "\"text\""},
        {"broken", "{\"layers\":"},
        {"over 16 MB", QByteArray("{\"a\":\"") + QByteArray(KitSectionPage::kMaxSketchDataBytes, 'x') + "\"}"},
    };
    for (const auto& [name, data] : refused) {
        EXPECT_FALSE(KitSectionPage::rewrittenSketchData(data, "K", "S", std::nullopt)) << name;
    }
}

}  // namespace
}  // namespace plimo::app
