/*
 * Turns Qt mime data into a list of pasteboard items. Data made by PasteboardMimeData hands back
 * its own list; anything else goes through three passes over one shared vector: JSON bodies first,
 * then addresses, then raw bytes and text. The first two passes place values by position and grow
 * the vector on demand, so the second element of a JSON array and the second valid address land on
 * the same item.
 */
#include "PlimoApp/Pasteboard/MimeDataPasteboard.hpp"

#include <QMimeData>
#include <QUrl>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "PlimoCore/Models/General/PasteboardType.hpp"
#include "PlimoCore/Models/General/TypeIdentifier.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/Pasteboard/PasteboardMimeData.hpp"

namespace plimo::app {
namespace {

// Kinds of data read from foreign mime data onto the first item, in this order.
constexpr std::string_view kForeignDataTypes[] = {PasteboardType::svg, PasteboardType::pdf, PasteboardType::eps,
                                                  PasteboardType::png, PasteboardType::jpg, PasteboardType::gif,
                                                  PasteboardType::tiff};

// Our own structured types, read from JSON bodies.
constexpr std::string_view kForeignStructuredTypes[] = {PasteboardType::plimoItem, PasteboardType::sketchPlugin,
                                                        PasteboardType::dragInsert, "com.plimoapp.section",
                                                        PasteboardType::color};

// Grows the list with empty items until `index` exists: index 2 on an empty list adds three. The
// reference lasts only until the next growth, so callers fetch it anew for each element.
PasteboardItem& mimeReadItemAt(std::vector<PasteboardItem>& items, std::size_t index) {
    while (items.size() <= index) {
        items.emplace_back();
    }
    return items[index];
}

// All four components must be present as numbers; one missing or of another kind gives none rather
// than a half-filled colour. Integers count too, so 1 reads as 1.0.
std::optional<PasteboardColor> mimeReadColor(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    PasteboardColor color;
    for (auto [key, field] : {std::pair{"red", &color.red}, std::pair{"green", &color.green},
                              std::pair{"blue", &color.blue}, std::pair{"alpha", &color.alpha}}) {
        const auto found = value.find(key);
        if (found == value.end() || !found->is_number()) {
            return std::nullopt;
        }
        *field = found->get<double>();
    }
    return color;
}

void mimeReadStructured(const QMimeData& data, std::vector<PasteboardItem>& items) {
    for (const std::string_view type : kForeignStructuredTypes) {
        const std::vector<std::string_view> mimes = mimeTypes(type);
        // Only the first media type of a type is looked up. The empty check must come first, since
        // front() needs an element.
        if (mimes.empty() || !data.hasFormat(toQString(mimes.front()))) {
            continue;
        }
        const QByteArray body = data.data(toQString(mimes.front()));
        // The size is tested before parsing, so an oversized body never becomes a JSON tree.
        if (body.isEmpty() || body.size() > MimeDataPasteboard::kMaxStructuredBytes) {
            continue;
        }
        // The last argument turns exceptions off: a malformed body comes back as a discarded
        // value, tested next.
        nlohmann::json parsed = nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
        if (parsed.is_discarded()) {
            continue;
        }
        // A single value is written without an array around it. Wrapping it lets the loop below
        // treat both forms alike.
        if (!parsed.is_array()) {
            parsed = nlohmann::json::array({std::move(parsed)});
        }
        for (std::size_t index = 0; index < parsed.size(); ++index) {
            // The item is made before its value is checked, so an element that is no usable colour
            // still takes its place and the later ones keep their index.
            PasteboardItem& item = mimeReadItemAt(items, index);
            if (type == PasteboardType::color) {
                if (const std::optional<PasteboardColor> color = mimeReadColor(parsed[index])) {
                    item.setValue(type, *color);
                }
            } else if (type == PasteboardType::dragInsert && parsed[index].is_string()) {
                item.setString(type, parsed[index].get<std::string>());
            } else {
                item.setValue(type, std::move(parsed[index]));
            }
        }
    }
}

// One item per address; file addresses also give the first item the list of paths.
void mimeReadURLs(const QMimeData& data, std::vector<PasteboardItem>& items) {
    const QList<QUrl> urls = data.urls();
    nlohmann::json paths = nlohmann::json::array();
    std::size_t index = 0;
    for (const QUrl& url : urls) {
        // An invalid address does not advance `index`, so the valid ones fill the items without
        // gaps.
        if (!url.isValid()) {
            continue;
        }
        PasteboardItem& item = mimeReadItemAt(items, index++);
        const std::string text = toStdString(url.toString(QUrl::FullyEncoded));
        if (url.isLocalFile()) {
            item.setValue(PasteboardType::fileName, PasteboardFileURL{text});
            paths.push_back(toStdString(url.toLocalFile()));
        }
        item.setString(PasteboardType::url, text);
    }
    if (!paths.empty()) {
        // front() exists here: a path is added only after mimeReadItemAt() has made an item.
        items.front().setValue(PasteboardType::fileNames, std::move(paths));
    }
}

void mimeReadFirstItemData(const QMimeData& data, std::vector<PasteboardItem>& items) {
    for (const std::string_view type : kForeignDataTypes) {
        for (const std::string_view mime : mimeTypes(type)) {
            const QString format = toQString(mime);
            if (!data.hasFormat(format)) {
                continue;
            }
            const QByteArray bytes = data.data(format);
            // The first media type that yields bytes wins for its type; one that is announced but
            // empty lets the next be tried.
            if (!bytes.isEmpty()) {
                mimeReadItemAt(items, 0).setData(type, PasteboardItem::Data(bytes.begin(), bytes.end()));
                break;
            }
        }
    }
    if (data.hasText()) {
        mimeReadItemAt(items, 0).setString(PasteboardType::string, toStdString(data.text()));
    }
}

}  // namespace

MimeDataPasteboard::MimeDataPasteboard(const QMimeData* data) : data_(data) {}

std::vector<PasteboardItem> MimeDataPasteboard::items() const {
    return data_ ? itemsOf(*data_) : std::vector<PasteboardItem>{};
}

std::vector<PasteboardItem> MimeDataPasteboard::itemsOf(const QMimeData& data) {
    // Own data is known by its class, which works only for the live object of this process. The
    // same content arriving as plain bytes takes the passes below.
    if (const auto* own = qobject_cast<const PasteboardMimeData*>(&data)) {
        return own->items();
    }
    std::vector<PasteboardItem> items;
    mimeReadStructured(data, items);
    mimeReadURLs(data, items);
    mimeReadFirstItemData(data, items);
    return items;
}

}  // namespace plimo::app
