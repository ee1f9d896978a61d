/*
 * Serves a fixed list of pasteboard items as Qt mime data. The constructor gathers the media types
 * of the items once; when Qt asks for a format, retrieveData() goes through the items, finds the
 * type that offers it and encodes the value. The encodings are address lines, JSON for the
 * application's own formats and raw bytes for the rest, and MimeDataPasteboard reads the same
 * forms back.
 */
#include "PlimoApp/Pasteboard/PasteboardMimeData.hpp"

#include <QByteArray>
#include <QUrl>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "PlimoCore/Models/General/TypeIdentifier.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"

namespace plimo::app {
namespace {

constexpr std::string_view kUriListMime = "text/uri-list";

// Formats keep the order of the items and of their types, each listed once: two items that both
// offer an address give a single "text/uri-list".
QStringList mimeDataFormatsOf(const std::vector<PasteboardItem>& items) {
    QStringList formats;
    for (const PasteboardItem& item : items) {
        for (const std::string& type : item.types()) {
            for (const std::string_view mime : mimeTypes(type)) {
                const QString format = toQString(mime);
                if (!formats.contains(format)) {
                    formats.append(format);
                }
            }
        }
    }
    return formats;
}

// The first type of `item` offered under `mime`, or none.
std::optional<std::string> mimeDataTypeFor(const PasteboardItem& item, std::string_view mime) {
    for (const std::string& type : item.types()) {
        for (const std::string_view offered : mimeTypes(type)) {
            if (offered == mime) {
                return type;
            }
        }
    }
    return std::nullopt;
}

// QByteArray copies the bytes here, so the result may outlive the vector.
QByteArray mimeDataBytes(const std::vector<std::uint8_t>& data) {
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

// The JSON form of one value of a structured type.
std::optional<nlohmann::json> mimeDataJSONOf(const PasteboardItem& item, std::string_view type) {
    const std::optional<PasteboardValue> value = item.value(type);
    if (!value) {
        return std::nullopt;
    }
    // The object carries exactly the four keys that mimeReadColor() demands; without one of them
    // the reader would reject the colour.
    if (const auto* color = std::get_if<PasteboardColor>(&*value)) {
        return nlohmann::json{
            {"red", color->red}, {"green", color->green}, {"blue", color->blue}, {"alpha", color->alpha}};
    }
    if (const auto* text = std::get_if<std::string>(&*value)) {
        return nlohmann::json(*text);  // the drag-insert type carries a plain word
    }
    return item.propertyList(type);
}

}  // namespace

// items_ must stay declared before formats_: members are initialized in that order, and formats_
// is computed from the items already moved in.
PasteboardMimeData::PasteboardMimeData(std::vector<PasteboardItem> items)
    : items_(std::move(items)), formats_(mimeDataFormatsOf(items_)) {}

QStringList PasteboardMimeData::formats() const { return formats_; }

bool PasteboardMimeData::hasFormat(const QString& mimeType) const { return formats_.contains(mimeType); }

bool PasteboardMimeData::isOwnStructuredFormat(const QString& mimeType) {
    return mimeType.startsWith(QStringLiteral("application/x-plimo-"));
}

QVariant PasteboardMimeData::retrieveData(const QString& mimeType, QMetaType /*type*/) const {
    if (!formats_.contains(mimeType)) {
        return {};
    }
    const std::string mime = toStdString(mimeType);
    if (mime == kUriListMime) {
        QByteArray lines;
        for (const PasteboardItem& item : items_) {
            const std::optional<std::string> type = mimeDataTypeFor(item, mime);
            const std::optional<std::string> url = type ? item.string(*type) : std::nullopt;
            // Items without an address add no line. If no line results, the answer is an invalid
            // QVariant instead of an empty body.
            if (url && !url->empty()) {
                lines += QByteArray::fromStdString(*url) + "\r\n";
            }
        }
        return lines.isEmpty() ? QVariant() : QVariant(lines);
    }
    if (isOwnStructuredFormat(mimeType)) {
        nlohmann::json values = nlohmann::json::array();
        for (const PasteboardItem& item : items_) {
            // Items lacking the type leave no gap: if the first and third of three offer it, the
            // array has two values, which a reader of the bytes puts at indexes 0 and 1.
            if (const std::optional<std::string> type = mimeDataTypeFor(item, mime)) {
                if (std::optional<nlohmann::json> value = mimeDataJSONOf(item, *type)) {
                    values.push_back(std::move(*value));
                }
            }
        }
        if (values.empty()) {
            return {};
        }
        // A lone value goes out without its array; mimeReadStructured() wraps it again.
        const nlohmann::json& body = values.size() == 1 ? values.front() : values;
        return QByteArray::fromStdString(body.dump());
    }
    // Raw bodies are not joined: the first item that really yields data answers, and one that
    // yields none passes the turn on.
    for (const PasteboardItem& item : items_) {
        if (const std::optional<std::string> type = mimeDataTypeFor(item, mime)) {
            if (const std::optional<PasteboardItem::Data> data = item.data(*type)) {
                return mimeDataBytes(*data);
            }
        }
    }
    return {};
}

}  // namespace plimo::app
