// The kinds of thing a user can add to a section, as the insert panel's tiles
// offer them and its drags carry them: the raw value travels as the drag-insert
// data (application/x-plimo-drag-insert), and reads back exactly (case-sensitive;
// "font" and the tiles' titles are no kind). Pure functions; any thread.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;

namespace plimo::app {

enum class CatalogCreationType { fileAsset, textStyle, font, colorAsset, heading, inlineNote };

// "file_asset", "text_style", "font_asset", "color_asset", "heading", "inline_note".
QString rawValue(CatalogCreationType type);
std::optional<CatalogCreationType> catalogCreationTypeFromRawValue(const QString& raw);

// The tile's title ("File", "Style", "Font", "Color", "Heading", "Note"), its icon
// and the image under the pointer while it is dragged.
QString title(CatalogCreationType type);
QString tileIconName(CatalogCreationType type);
QString dragImageName(CatalogCreationType type);

// The tiles offered, in order: File, Color, then Font and Style when their
// features are on, then Heading and Note.
std::vector<CatalogCreationType> offeredCreationTypes(bool fonts, bool textStyles);

// The MIME type of the drag-insert data.
QString dragInsertMimeType();
// Drag data holding only `type`'s raw value under the drag-insert MIME type.
std::unique_ptr<QMimeData> makeDragInsertData(CatalogCreationType type);
// The kind a drag carries; none when it carries no drag-insert data or a value
// that names no kind (such a drag is no insert drag).
std::optional<CatalogCreationType> dragInsertType(const QMimeData& data);

}  // namespace plimo::app
