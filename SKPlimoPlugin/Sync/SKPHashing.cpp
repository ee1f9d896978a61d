/*
 * Turns archives and colours into fixed texts, hashes these, and decides from hashes and names
 * which side of a pairing changed. An archive is first cleaned by key and then made canonical, in
 * that order, because the canonical form is a list in which keys can no longer be looked up.
 * Archive text takes a direct route through canonicalArchiveText() when that gives a result, and
 * otherwise the route through a JSON tree. Both routes must give the same bytes, or equal designs
 * would get different hashes.
 */
#include "SKPlimoPlugin/Sync/SKPHashing.hpp"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "SKPlimoPlugin/Core/JSONNumbers.hpp"
#include "SKPlimoPlugin/Sync/CanonicalText.hpp"
#include "SKPlimoPlugin/Sync/JSONText.hpp"

namespace skp {
namespace {

// The type is asked first because empty() is also true for null, and a null entry has to stay in
// the hashed form.
bool isEmptyContainer(const nlohmann::json& value) { return (value.is_object() || value.is_array()) && value.empty(); }

nlohmann::json canonicalPairs(nlohmann::json&& dictionary);
nlohmann::json canonicalList(nlohmann::json&& list);

nlohmann::json canonicalValue(nlohmann::json&& value) {
    if (value.is_object()) {
        return canonicalPairs(std::move(value));
    }
    if (value.is_array()) {
        return canonicalList(std::move(value));
    }
    return std::move(value);
}

// nlohmann::json keeps object keys in a std::map, so iteration is in byte order.
nlohmann::json canonicalPairs(nlohmann::json&& dictionary) {
    // {"a": {}, "b": 1, "c": {"d": 2}} becomes [{"b": 1}, {"c": [{"d": 2}]}]. Emptiness is judged
    // before the conversion, so {"a": {"b": {}}} becomes [{"a": []}] and keeps its "a". Values are
    // moved out, which leaves the source dictionary hollow.
    nlohmann::json pairs = nlohmann::json::array();
    pairs.get_ref<nlohmann::json::array_t&>().reserve(dictionary.size());
    for (auto& [key, value] : dictionary.get_ref<nlohmann::json::object_t&>()) {
        if (isEmptyContainer(value)) {
            continue;
        }
        nlohmann::json entry = nlohmann::json::object();
        entry.get_ref<nlohmann::json::object_t&>().emplace(key, canonicalValue(std::move(value)));
        pairs.push_back(std::move(entry));
    }
    return pairs;
}

nlohmann::json canonicalList(nlohmann::json&& list) {
    // [{}, {"a": 1}] becomes [{}, [{"a": 1}]]. A list that is itself an element is not entered.
    for (nlohmann::json& element : list) {
        // An empty dictionary stays {} so that the list keeps its length.
        if (element.is_object() && !element.empty()) {
            element = canonicalPairs(std::move(element));
        }
    }
    return std::move(list);
}

void eraseNameAndSharedID(nlohmann::json& style) {
    if (style.is_object()) {
        style.erase("name");
        style.erase("sharedObjectID");
    }
}

// Float, fixed, five fraction digits, trailing zeros removed down to one.
std::string colorComponentText(double product) {
    char text[64];
    // The longest finite float takes 46 characters in this form (sign, 39 digits, point, 5
    // digits), so the buffer suffices and the error code needs no look.
    const auto written =
        std::to_chars(text, text + sizeof text, static_cast<float>(product), std::chars_format::fixed, 5);
    std::string result(text, written.ptr);
    const auto point = result.find('.');
    if (point != std::string::npos) {
        // "180.00000" has its point at index 3, so cutting stops at length 5 with "180.0".
        while (result.size() > point + 2 && result.back() == '0') {
            result.pop_back();
        }
    }
    return result;
}

// The channel's value divided by `range` (its full scale), times 255.
std::optional<int> colorChannel(const nlohmann::json& color, const char* key, float range) {
    if (!color.is_object()) {
        return std::nullopt;
    }
    const auto found = color.find(key);
    if (found == color.end() || !found->is_number()) {
        return std::nullopt;
    }
    // A hue of 0.5 with range 1 and one of 180 with range 360 both give 127.5, which rounds to
    // 128, so they compare equal.
    const float value = found->get<float>() / range * 255.0f;
    if (!std::isfinite(value)) {
        return 0;
    }
    // Half away from zero, then cut to an integer.
    return static_cast<int>(std::round(value));
}

}  // namespace

// A missing key cannot be told from a stored 0.
std::int64_t integerValue(const nlohmann::json& record, const char* key) {
    if (!record.is_object()) {
        return 0;
    }
    const auto found = record.find(key);
    return found == record.end() ? 0 : integerFromJSON(*found);
}

nlohmann::json sortedKeyValuePairs(const nlohmann::json& value) {
    if (!value.is_object()) {
        return value;
    }
    // Works on a copy, because canonicalPairs() takes its argument apart.
    return canonicalPairs(nlohmann::json(value));
}

nlohmann::json flattenContents(const nlohmann::json& list) {
    if (!list.is_array()) {
        return list;
    }
    return canonicalList(nlohmann::json(list));
}

// Runs over the whole tree of "layers". An ordinary sub-layer keeps its name and position, so
// renaming or moving it changes the hash, while moving the root does not.
void updateLayer(nlohmann::json& layer, bool isRoot) {
    if (!layer.is_object()) {
        return;
    }
    for (const char* key : kLayerHashBlacklist) {
        layer.erase(key);
    }
    if (const auto style = layer.find("style"); style != layer.end()) {
        eraseNameAndSharedID(*style);
    }
    const auto className = layer.find("_class");
    // Symbol masters are treated like the root wherever they stand in the tree. Only "x" and "y"
    // are set to 0, also when absent; the size still counts.
    if (isRoot || (className != layer.end() && *className == "symbolMaster")) {
        layer.erase("name");
        if (const auto frame = layer.find("frame"); frame != layer.end() && frame->is_object()) {
            (*frame)["x"] = 0;
            (*frame)["y"] = 0;
        }
    }
    if (const auto text = layer.find("attributedString"); text != layer.end()) {
        if (auto normalized = normalizeMSAttributedString(*text); normalized && !normalized->empty()) {
            *text = std::move(*normalized);
        }
    }
    if (const auto children = layer.find("layers"); children != layer.end() && children->is_array()) {
        for (nlohmann::json& child : *children) {
            updateLayer(child, false);
        }
    }
}

std::optional<std::string> normalizeMSAttributedString(const nlohmann::json&) { return std::nullopt; }

// Takes the archive by value, as cleaning and conversion consume it. Whatever is no dictionary
// gives an empty list, so all such archives share one hash.
nlohmann::json modifiedLayerArchive(nlohmann::json archive) {
    if (!archive.is_object()) {
        return nlohmann::json::array();
    }
    if (const auto layer = archive.find("layer"); layer != archive.end()) {
        updateLayer(*layer, true);
    }
    if (const auto symbols = archive.find("symbols"); symbols != archive.end() && symbols->is_array()) {
        for (nlohmann::json& symbol : *symbols) {
            updateLayer(symbol, false);
        }
    }
    // The shared styles beside the layer do not count towards its hash.
    archive.erase("styles");
    return canonicalPairs(std::move(archive));
}

std::string hashForLayerArchive(const nlohmann::json& archive) {
    return sha1(hashedText(modifiedLayerArchive(archive)));
}

nlohmann::json modifiedStyleArchive(nlohmann::json archive) {
    if (!archive.is_object()) {
        return nlohmann::json::array();
    }
    if (const auto style = archive.find("style"); style != archive.end() && style->is_object()) {
        eraseNameAndSharedID(*style);
        // The name and shared id can stand both in the style and in its nested "value", so both
        // places are cleaned.
        if (const auto value = style->find("value"); value != style->end()) {
            eraseNameAndSharedID(*value);
        }
    }
    return canonicalPairs(std::move(archive));
}

std::string hashForStyleArchive(const nlohmann::json& archive) {
    return sha1(hashedText(modifiedStyleArchive(archive)));
}

std::string hashedLayerArchiveText(std::string_view archiveText) {
    if (auto text = canonicalArchiveText(archiveText, ArchiveKind::layer)) {
        return std::move(*text);
    }
    // Parses the full text afresh; this is where text that is no JSON throws.
    return hashedText(modifiedLayerArchive(nlohmann::json::parse(archiveText)));
}

std::string hashedStyleArchiveText(std::string_view archiveText) {
    if (auto text = canonicalArchiveText(archiveText, ArchiveKind::style)) {
        return std::move(*text);
    }
    return hashedText(modifiedStyleArchive(nlohmann::json::parse(archiveText)));
}

std::string hashForLayerArchiveText(std::string_view archiveText) { return sha1(hashedLayerArchiveText(archiveText)); }

std::string hashForStyleArchiveText(std::string_view archiveText) { return sha1(hashedStyleArchiveText(archiveText)); }

std::string colorHashText(double hue, double saturation, double brightness, double alpha) {
    return colorComponentText(hue * 360.0) + "_" + colorComponentText(saturation * 100.0) + "_" +
           colorComponentText(brightness * 100.0) + "_" + colorComponentText(alpha * 100.0);
}

std::string hashForHue(double hue, double saturation, double brightness, double alpha) {
    return sha1(colorHashText(hue, saturation, brightness, alpha));
}

// ordered_json keeps keys in the order of insertion, so the entries are taken out, sorted by byte
// order and inserted again. Without a dictionary under "encodedAttributes" nothing changes.
void adjustTextStyle(nlohmann::ordered_json& textStyle) {
    const auto attributes = textStyle.find("encodedAttributes");
    if (attributes == textStyle.end() || !attributes->is_object()) {
        return;
    }
    std::vector<std::pair<std::string, nlohmann::ordered_json>> entries;
    for (auto& [key, value] : attributes->items()) {
        entries.emplace_back(key, std::move(value));
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    nlohmann::ordered_json sorted = nlohmann::ordered_json::object();
    for (auto& [key, value] : entries) {
        sorted[key] = std::move(value);
    }
    *attributes = std::move(sorted);
}

bool isSketchColorEqualToPlimoColor(const nlohmann::json& sketchColor, const nlohmann::json& plimoColor) {
    static constexpr const char* kChannels[] = {"hue", "saturation", "brightness", "alpha"};
    for (const char* channel : kChannels) {
        // Comparing pointers is enough, since `channel` was copied from this very array.
        const bool isHue = channel == kChannels[0];
        const auto sketch = colorChannel(sketchColor, channel, 1.0f);
        const auto plimo = colorChannel(plimoColor, channel, isHue ? 360.0f : 100.0f);
        if (!sketch || !plimo || *sketch != *plimo) {
            return false;
        }
    }
    return true;
}

int pushStatusForPlimoObject(const nlohmann::json& plimoObject, const std::string& sketchName,
                             const std::string& sketchHash, const std::optional<std::string>& previousHash) {
    if (textValue(plimoObject, "type") == "COLOR") {
        return 0;
    }
    const auto name = textValue(plimoObject, "name");
    const auto originalName = textValue(plimoObject, "original_name");
    const auto hash = textValue(plimoObject, "hash");
    const std::optional<std::string> sketch = sketchName;
    // A missing Plimo hash counts as different. With a previous hash "a": document "a" and Plimo
    // "b" give -1, document "b" and Plimo "a" give 1, document "b" and Plimo "c" give 2.
    if (!sameText(hash, sketchHash)) {
        if (!previousHash) {
            return 2;
        }
        if (*previousHash == sketchHash) {
            return -1;
        }
        return sameText(previousHash, hash) ? 1 : 2;
    }
    // The content agrees, so the names decide. With original "Card": Plimo "Tile" and document
    // "Card" give -1, Plimo "Tile" and document "Box" give 2, Plimo "Card" and document "Box" give
    // 1, and "Tile" on both sides gives 0. Without an original name, differing names give 2.
    const bool plimoRenamed = !sameText(name, originalName) && !sameText(sketch, name);
    if (sameText(originalName, sketch)) {
        return plimoRenamed ? -1 : 0;
    }
    if (plimoRenamed) {
        return 2;
    }
    return sameText(sketch, name) ? 0 : 1;
}

std::string sha1(std::string_view bytes) {
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), QCryptographicHash::Sha1);
    return digest.toHex().toStdString();
}

std::string hashedText(const nlohmann::json& canonical) {
    // Bytes that are not valid UTF-8 become the replacement character; the default handler would
    // throw instead. Changing any argument here changes the hashes.
    return canonical.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace skp
