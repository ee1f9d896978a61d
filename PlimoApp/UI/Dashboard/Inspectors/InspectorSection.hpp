// One section of an inspector panel: which section it is, its rows in display
// order, and extra values. Sections compare and sort by identifier; rows sort by
// a fixed key per kind, and style attributes by a key per attribute, so a text
// style's rows read Font, Type, Size, Line height, Letter spacing, Decoration,
// Transform, Color, Border, Shadow. Values, cheap to copy.
#pragma once

#include <QColor>
#include <QString>
#include <QVariant>
#include <compare>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "PlimoCore/Models/Content/StyleAttributes.hpp"
#include "PlimoApp/UI/CollectionViewCells/InspectorAttrCell.hpp"

namespace plimo::app {

struct InspectorSection {
    // The wire of a panel's layout: these numbers order the sections.
    enum class Identifier {
        basicInfo = 0,
        alternateCuts = 1,
        colorCodeSnippets = 2,
        tags = 3,
        colors = 4,
        styleAttributes = 5,
        styleCodeSnippets = 6,
        specs = 7,
    };
    // The identifier of `raw`, none outside 0 to 7.
    static std::optional<Identifier> identifierFromRaw(int raw);

    // One style attribute with its value.
    struct Attribute {
        enum class Kind {
            color,
            border,
            shadow,
            fontName,
            fontType,
            fontSize,
            fontLineHeight,
            fontLetterSpacing,
            fontDecoration,
            fontTransform,
        };
        Kind kind = Kind::fontName;
        std::optional<QColor> color;                    // color
        std::optional<StyleAttributes::Border> border;  // border
        std::optional<StyleAttributes::Shadow> shadow;  // shadow
        std::optional<QString> text;                    // the font kinds

        static Attribute makeColor(std::optional<QColor> value);
        static Attribute makeBorder(std::optional<StyleAttributes::Border> value);
        static Attribute makeShadow(std::optional<StyleAttributes::Shadow> value);
        static Attribute makeText(Kind kind, std::optional<QString> value);

        int sortKey() const;
        QString title() const;
        // The text shown when the value is missing or blank.
        QString emptyText() const;
        // The value as text: a colour in hex, a border or shadow in its own words,
        // the font kinds' text; empty without a value.
        QString valueText() const;
        // A button titled with the trimmed value (or the empty text) for colour,
        // border, shadow, font and type; an input with the untrimmed value and the
        // empty text as placeholder for the rest.
        InspectorAttribute displayStyle() const;
    };

    // One row of a section.
    struct Item {
        enum class Kind {
            attr,
            name,
            notes,
            colorBox,
            specType,
            specStorageSize,
            specCreatedAt,
            specUpdatedAt,
            specCreatedBy
        };
        Kind kind = Kind::name;
        std::optional<Attribute> attribute;  // attr only

        static Item attr(Attribute attribute) { return Item{Kind::attr, std::move(attribute)}; }
        static Item of(Kind kind) { return Item{kind, std::nullopt}; }

        int sortKey() const;
        // Rows compare by sort key alone: two colour attributes are equal whatever their colours.
        bool operator==(const Item& other) const { return sortKey() == other.sortKey(); }
        std::strong_ordering operator<=>(const Item& other) const { return sortKey() <=> other.sortKey(); }
    };

    Identifier identifier = Identifier::basicInfo;
    std::vector<Item> items;
    std::map<QString, QVariant> info;

    bool operator==(const InspectorSection& other) const { return identifier == other.identifier; }
    bool operator<(const InspectorSection& other) const { return identifier < other.identifier; }

    // The index of the first item of `kind` in this section, or none.
    std::optional<int> indexOf(Item::Kind kind) const;
};

// The title shown above a section ("Basic Info", "File Cuts", ...).
QString sectionTitle(InspectorSection::Identifier identifier);

}  // namespace plimo::app
