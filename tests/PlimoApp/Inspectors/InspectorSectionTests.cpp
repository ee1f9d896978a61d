// Sections and rows of the inspector panels: identifiers, sort keys and the
// attribute rows' titles and display styles.
#include <algorithm>
#include <gtest/gtest.h>

#include "PlimoApp/UI/Dashboard/Inspectors/InspectorSection.hpp"

namespace plimo::app {
namespace {

using SectionAttribute = InspectorSection::Attribute;
using SectionRow = InspectorSection::Item;

// Raw values just outside the range, -1 and 8, give an empty result, while 0 and 5 map to
// basicInfo and styleAttributes. The numbers are relied on elsewhere: the inspector tests write
// section lists as these integers, for example "0,1,3,7", so renumbering an identifier breaks
// them.
TEST(InspectorSectionModel, IdentifiersExistFromZeroToSeven) {
    EXPECT_FALSE(InspectorSection::identifierFromRaw(-1));
    EXPECT_FALSE(InspectorSection::identifierFromRaw(8));
    EXPECT_EQ(InspectorSection::identifierFromRaw(5), InspectorSection::Identifier::styleAttributes);
    EXPECT_EQ(InspectorSection::identifierFromRaw(0), InspectorSection::Identifier::basicInfo);
}

// The rows go in as color, fontSize, fontName, shadow and come out as fontName, fontSize, color,
// shadow, so the order comes from each row's own key and not from insertion.
TEST(InspectorSectionModel, RowsSortByTheirKeysAndCompareByKindAlone) {
    std::vector<SectionRow> rows{
        SectionRow::attr(SectionAttribute::makeColor(QColor(Qt::red))),
        SectionRow::attr(SectionAttribute::makeText(SectionAttribute::Kind::fontSize, QStringLiteral("12"))),
        SectionRow::attr(SectionAttribute::makeText(SectionAttribute::Kind::fontName, QStringLiteral("Inter"))),
        SectionRow::attr(SectionAttribute::makeShadow(std::nullopt))};
    // Sorting uses the rows' operator<. A stable sort would keep rows with equal keys in insertion
    // order; here the four kinds all differ.
    std::stable_sort(rows.begin(), rows.end());
    std::vector<SectionAttribute::Kind> kinds;
    for (const SectionRow& row : rows) {
        kinds.push_back(row.attribute->kind);
    }
    EXPECT_EQ(kinds,
              (std::vector<SectionAttribute::Kind>{SectionAttribute::Kind::fontName, SectionAttribute::Kind::fontSize,
                                                   SectionAttribute::Kind::color, SectionAttribute::Kind::shadow}));
    // Together the two comparisons fix the order creator, updated, created: the update date stands
    // before the creation date.
    EXPECT_LT(SectionRow::of(SectionRow::Kind::specCreatedBy), SectionRow::of(SectionRow::Kind::specUpdatedAt));
    EXPECT_LT(SectionRow::of(SectionRow::Kind::specUpdatedAt), SectionRow::of(SectionRow::Kind::specCreatedAt));
    // Equality ignores the value, so a red and a blue colour row count as the same row. Code that
    // must notice a changed value cannot rely on comparing rows.
    EXPECT_EQ(SectionRow::attr(SectionAttribute::makeColor(QColor(Qt::red))),
              SectionRow::attr(SectionAttribute::makeColor(QColor(Qt::blue))));
}

TEST(InspectorSectionModel, AttributeTitlesAndDisplayStyles) {
    using Style = InspectorAttribute::DisplayStyle;
    // One case holds an attribute and the four fields displayStyle() must derive from it. Button
    // rows carry their fallback text in `value` and leave the placeholder empty; input rows do the
    // opposite.
    struct Case {
        const char* name;
        SectionAttribute attribute;
        QString title;
        Style style;
        QString value;
        QString placeholder;
    };
    // Font names are trimmed before the blank test, so "  Inter\n" becomes "Inter" and "   " falls
    // back to "Choose a font". A size is passed on as it is: "  " stays "  ".
    const Case cases[] = {
        {"missing font", SectionAttribute::makeText(SectionAttribute::Kind::fontName, std::nullopt), "Font",
         Style::button, "Choose a font", ""},
        {"font trimmed", SectionAttribute::makeText(SectionAttribute::Kind::fontName, QStringLiteral("  Inter\n")),
         "Font", Style::button, "Inter", ""},
        {"blank font", SectionAttribute::makeText(SectionAttribute::Kind::fontName, QStringLiteral("   ")), "Font",
         Style::button, "Choose a font", ""},
        {"missing size", SectionAttribute::makeText(SectionAttribute::Kind::fontSize, std::nullopt), "Size",
         Style::input, "", "default"},
        {"blank size kept", SectionAttribute::makeText(SectionAttribute::Kind::fontSize, QStringLiteral("  ")), "Size",
         Style::input, "  ", "default"},
        {"decoration", SectionAttribute::makeText(SectionAttribute::Kind::fontDecoration, std::nullopt), "Decoration",
         Style::input, "", "none"},
        {"line height", SectionAttribute::makeText(SectionAttribute::Kind::fontLineHeight, QStringLiteral("20")),
         "Line height", Style::input, "20", "default"},
        {"no colour", SectionAttribute::makeColor(std::nullopt), "Color", Style::button, "none", ""},
        {"no border", SectionAttribute::makeBorder(std::nullopt), "Border", Style::button, "none", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InspectorAttribute shown = c.attribute.displayStyle();
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.displayStyle, c.style);
        EXPECT_EQ(shown.value, c.value);
        EXPECT_EQ(shown.placeholder, c.placeholder);
    }
}

}  // namespace
}  // namespace plimo::app
