/*
 * Turns a section's identifiers, rows and style values into the titles, texts, display styles and
 * sort keys that an inspector shows. The make functions fill the value field that belongs to the
 * kind; valueText() reads that same field back, and displayStyle() joins title(), valueText() and
 * emptyText() into what a cell displays. Nothing is sorted here: the keys take effect through the
 * comparison operators of Item.
 */
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorSection.hpp"

#include <algorithm>

#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/ColorExtensions.hpp"

namespace plimo::app {

// The upper bound is the last enumerator, so 7 gives specs while -1 and 8 give none. An identifier
// added after specs needs this bound moved, or its number is refused.
std::optional<InspectorSection::Identifier> InspectorSection::identifierFromRaw(int raw) {
    if (raw < 0 || raw > static_cast<int>(Identifier::specs)) {
        return std::nullopt;
    }
    return static_cast<Identifier>(raw);
}

// Compares the kind itself, not the items: Item's == goes by sort key, under which different kinds
// can be equal. Among several attr rows it finds the first, whatever attribute that row holds.
std::optional<int> InspectorSection::indexOf(Item::Kind kind) const {
    const auto found = std::find_if(items.begin(), items.end(), [kind](const Item& item) { return item.kind == kind; });
    if (found == items.end()) {
        return std::nullopt;
    }
    return static_cast<int>(found - items.begin());
}

QString sectionTitle(InspectorSection::Identifier identifier) {
    using Identifier = InspectorSection::Identifier;
    switch (identifier) {
    case Identifier::basicInfo: return QStringLiteral("Basic Info");
    case Identifier::alternateCuts: return QStringLiteral("File Cuts");
    case Identifier::tags: return QStringLiteral("Tags");
    case Identifier::colors: return QStringLiteral("Colors");
    case Identifier::styleAttributes: return QStringLiteral("Style Attributes");
    case Identifier::specs: return QStringLiteral("Details");
    // These two sections go untitled. Listing them keeps the switch complete without a default, so
    // a compiler can warn when an enumerator is added.
    case Identifier::colorCodeSnippets:
    case Identifier::styleCodeSnippets: return {};
    }
    return {};
}

using Attribute = InspectorSection::Attribute;

// A missing colour is accepted and kept as no value; the row then shows the empty text "none".
// Borders and shadows work the same way.
Attribute Attribute::makeColor(std::optional<QColor> value) {
    Attribute attribute;
    attribute.kind = Kind::color;
    attribute.color = value;
    return attribute;
}

Attribute Attribute::makeBorder(std::optional<StyleAttributes::Border> value) {
    Attribute attribute;
    attribute.kind = Kind::border;
    attribute.border = std::move(value);
    return attribute;
}

Attribute Attribute::makeShadow(std::optional<StyleAttributes::Shadow> value) {
    Attribute attribute;
    attribute.kind = Kind::shadow;
    attribute.shadow = std::move(value);
    return attribute;
}

// The kind must be one of the font kinds. With color, border or shadow, valueText() would look in
// that kind's own field and never at this text.
Attribute Attribute::makeText(Kind kind, std::optional<QString> value) {
    Attribute attribute;
    attribute.kind = kind;
    attribute.text = std::move(value);
    return attribute;
}

// Just the order of the numbers counts. The enum's own order would not do, as it starts with
// color, while here fontName (11) leads and color (40) follows the last font kind, fontTransform
// (29).
int Attribute::sortKey() const {
    switch (kind) {
    case Kind::color: return 40;
    case Kind::border: return 43;
    case Kind::shadow: return 45;
    case Kind::fontName: return 11;
    case Kind::fontType: return 15;
    case Kind::fontSize: return 20;
    case Kind::fontLineHeight: return 23;
    case Kind::fontLetterSpacing: return 25;
    case Kind::fontDecoration: return 27;
    case Kind::fontTransform: return 29;
    }
    return 0;
}

QString Attribute::title() const {
    switch (kind) {
    case Kind::color: return QStringLiteral("Color");
    case Kind::border: return QStringLiteral("Border");
    case Kind::shadow: return QStringLiteral("Shadow");
    case Kind::fontName: return QStringLiteral("Font");
    case Kind::fontType: return QStringLiteral("Type");
    case Kind::fontSize: return QStringLiteral("Size");
    case Kind::fontLineHeight: return QStringLiteral("Line height");
    case Kind::fontLetterSpacing: return QStringLiteral("Letter spacing");
    case Kind::fontDecoration: return QStringLiteral("Decoration");
    case Kind::fontTransform: return QStringLiteral("Transform");
    }
    return {};
}

QString Attribute::emptyText() const {
    switch (kind) {
    case Kind::fontName: return QStringLiteral("Choose a font");
    case Kind::fontSize:
    case Kind::fontLineHeight:
    case Kind::fontLetterSpacing: return QStringLiteral("default");
    case Kind::color:
    case Kind::border:
    case Kind::shadow:
    case Kind::fontType:
    case Kind::fontDecoration:
    case Kind::fontTransform: return QStringLiteral("none");
    }
    return {};
}

QString Attribute::valueText() const {
    switch (kind) {
    case Kind::color: return color ? hexDisplayString(*color) : QString();
    case Kind::border: return border ? toQString(border->displayString()) : QString();
    case Kind::shadow: return shadow ? toQString(shadow->displayString()) : QString();
    case Kind::fontName:
    case Kind::fontType:
    case Kind::fontSize:
    case Kind::fontLineHeight:
    case Kind::fontLetterSpacing:
    case Kind::fontDecoration:
    case Kind::fontTransform: return text.value_or(QString());
    }
    return {};
}

InspectorAttribute Attribute::displayStyle() const {
    InspectorAttribute shown;
    shown.title = title();
    switch (kind) {
    case Kind::color:
    case Kind::border:
    case Kind::shadow:
    case Kind::fontName:
    case Kind::fontType: {
        // Trimming comes before the test for emptiness, so a font name of blanks shows "Choose a
        // font" instead of a button that looks bare.
        const QString trimmed = valueText().trimmed();
        shown.displayStyle = InspectorAttribute::DisplayStyle::button;
        shown.value = trimmed.isEmpty() ? emptyText() : trimmed;
        return shown;
    }
    case Kind::fontSize:
    case Kind::fontLineHeight:
    case Kind::fontLetterSpacing:
    case Kind::fontDecoration:
    case Kind::fontTransform:
        shown.displayStyle = InspectorAttribute::DisplayStyle::input;
        shown.value = valueText();
        shown.placeholder = emptyText();
        return shown;
    }
    return shown;
}

// The fixed keys 0 to 7 lie below the smallest attribute key, 11, so these rows come before style
// attributes. An attr row without its attribute gets 0 and so compares equal to a name row.
int InspectorSection::Item::sortKey() const {
    switch (kind) {
    case Kind::attr: return attribute ? attribute->sortKey() : 0;
    case Kind::name: return 0;
    case Kind::notes: return 1;
    case Kind::colorBox: return 2;
    case Kind::specType: return 3;
    case Kind::specStorageSize: return 4;
    // The last three keys run against the enum's order: the rows read created by (5), updated at
    // (6), created at (7).
    case Kind::specCreatedAt: return 7;
    case Kind::specUpdatedAt: return 6;
    case Kind::specCreatedBy: return 5;
    }
    return 0;
}

}  // namespace plimo::app
