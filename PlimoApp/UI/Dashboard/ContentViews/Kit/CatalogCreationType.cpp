/*
 * Keeps what the program knows about each insertable kind in one table, and packs a kind into drag
 * data and back. The accessors index the table by the enum's value; the reverse lookup scans it
 * for an exact match. A drag's writer and reader both ask dragInsertMimeType() for the format, so
 * the two sides cannot drift apart.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/CatalogCreationType.hpp"

#include <QMimeData>
#include <array>

#include "PlimoCore/Models/General/PasteboardType.hpp"
#include "PlimoCore/Models/General/TypeIdentifier.hpp"

namespace plimo::app {

namespace {

// The strings are read back as Latin-1, so they must stay plain ASCII.
struct CreationTypeRow {
    CatalogCreationType type;
    const char* raw;
    const char* title;
    const char* icon;
    const char* dragImage;
};

// One row per kind, in declaration order; both directions read this table.
constexpr std::array<CreationTypeRow, 6> kCreationTypeRows{{
    {CatalogCreationType::fileAsset, "file_asset", "File", "insert_file_asset", "drag_insert_file_asset"},
    {CatalogCreationType::textStyle, "text_style", "Style", "insert_text_style", "drag_insert_text_style"},
    {CatalogCreationType::font, "font_asset", "Font", "insert_font", "drag_insert_font"},
    {CatalogCreationType::colorAsset, "color_asset", "Color", "insert_color_asset", "drag_insert_color_asset"},
    {CatalogCreationType::heading, "heading", "Heading", "insert_header", "drag_insert_header"},
    {CatalogCreationType::inlineNote, "inline_note", "Note", "insert_inline_note", "drag_insert_inline_note"},
}};

// The enum's value is the row number, so a new or moved enumerator needs its row at the same place
// in the table. A row out of place would give a kind another kind's name and icon.
const CreationTypeRow& creationTypeRow(CatalogCreationType type) {
    return kCreationTypeRows[static_cast<std::size_t>(type)];
}

}  // namespace

QString rawValue(CatalogCreationType type) { return QString::fromLatin1(creationTypeRow(type).raw); }

// Answers the type stored in the matching row, not the row's position.
std::optional<CatalogCreationType> catalogCreationTypeFromRawValue(const QString& raw) {
    for (const CreationTypeRow& row : kCreationTypeRows) {
        if (raw == QLatin1String(row.raw)) {
            return row.type;
        }
    }
    return std::nullopt;
}

QString title(CatalogCreationType type) { return QString::fromLatin1(creationTypeRow(type).title); }

QString tileIconName(CatalogCreationType type) { return QString::fromLatin1(creationTypeRow(type).icon); }

QString dragImageName(CatalogCreationType type) { return QString::fromLatin1(creationTypeRow(type).dragImage); }

// The result's order is the tiles' order and differs from the enum's, so a position in it must not
// be cast to a kind. With only `textStyles` on, the list is File, Color, Style, Heading, Note.
std::vector<CatalogCreationType> offeredCreationTypes(bool fonts, bool textStyles) {
    std::vector<CatalogCreationType> offered{CatalogCreationType::fileAsset, CatalogCreationType::colorAsset};
    if (fonts) {
        offered.push_back(CatalogCreationType::font);
    }
    if (textStyles) {
        offered.push_back(CatalogCreationType::textStyle);
    }
    offered.push_back(CatalogCreationType::heading);
    offered.push_back(CatalogCreationType::inlineNote);
    return offered;
}

QString dragInsertMimeType() {
    const std::vector<std::string_view> types = mimeTypes(PasteboardType::dragInsert);
    // The first registered type names the format. A string_view need not end in a null, hence the
    // explicit size.
    return types.empty() ? QStringLiteral("application/x-plimo-drag-insert")
                         : QString::fromUtf8(types.front().data(), static_cast<qsizetype>(types.front().size()));
}

std::unique_ptr<QMimeData> makeDragInsertData(CatalogCreationType type) {
    auto data = std::make_unique<QMimeData>();
    data->setData(dragInsertMimeType(), rawValue(type).toUtf8());
    return data;
}

// A missing format and an unknown value both end as none, so a caller cannot tell them apart.
std::optional<CatalogCreationType> dragInsertType(const QMimeData& data) {
    if (!data.hasFormat(dragInsertMimeType())) {
        return std::nullopt;
    }
    return catalogCreationTypeFromRawValue(QString::fromUtf8(data.data(dragInsertMimeType())));
}

}  // namespace plimo::app
