/*
 * Checks which parts of an archive count towards its hash, and how the text to be hashed is
 * written. Small archives are changed in one place and hashed again; others are hashed both as
 * parsed trees and straight from text, and the two ways must agree byte for byte. The rest
 * compares colors at eight bits, puts text style attributes in order and works out a push status
 * from names, hashes and a base.
 */
#include <gtest/gtest.h>

#include "SKPlimoPlugin/Sync/ArchiveText.hpp"
#include "SKPlimoPlugin/Sync/CanonicalText.hpp"
#include "SKPlimoPlugin/Sync/SKPHashing.hpp"

namespace skp {
namespace {

using nlohmann::json;

// Parses anew on each call, so a test may change its copy without touching the archive another row
// starts from.
json symbolArchive() {
    return json::parse(R"({
        "layer": {"_class": "symbolMaster", "do_objectID": "M1", "name": "Buttons/Primary",
                  "frame": {"_class": "rect", "x": 120, "y": 40, "width": 80, "height": 32},
                  "style": {"sharedObjectID": "ST1", "name": "Fill", "fills": [{"color": {"red": 1}}]},
                  "isLocked": false,
                  "layers": [{"_class": "text", "do_objectID": "T1", "name": "Label",
                              "frame": {"x": 8, "y": 4, "width": 40, "height": 20},
                              "attributedString": {"string": "OK"}}]},
        "symbols": [],
        "styles": []})");
}

// Each row changes the archive; `sameHash` says whether the hash must stay.
struct ArchiveChange {
    const char* name;
    // Takes a lambda without captures, which converts to a plain function pointer and lets the
    // table be a constant array.
    void (*change)(json&);
    bool sameHash;
};

const ArchiveChange kArchiveChanges[] = {
    {"blacklisted key", [](json& a) { a["layer"]["isLocked"] = true; }, true},
    {"blacklisted key in a child",
     [](json& a) {
         a["layer"]["layers"][0]["userInfo"] = {{"x", 1}};
     },
     true},
    {"root name", [](json& a) { a["layer"]["name"] = "Renamed"; }, true},
    {"root position", [](json& a) { a["layer"]["frame"]["x"] = 999; }, true},
    {"style's shared id", [](json& a) { a["layer"]["style"]["sharedObjectID"] = "OTHER"; }, true},
    {"styles list",
     [](json& a) {
         a["styles"] = json::array({{{"name", "S"}}});
     },
     true},
    {"empty container added", [](json& a) { a["layer"]["extra"] = json::object(); }, true},
    {"child position", [](json& a) { a["layer"]["layers"][0]["frame"]["x"] = 9; }, false},
    {"child name", [](json& a) { a["layer"]["layers"][0]["name"] = "Caption"; }, false},
    {"root size", [](json& a) { a["layer"]["frame"]["width"] = 81; }, false},
    {"text", [](json& a) { a["layer"]["layers"][0]["attributedString"]["string"] = "Cancel"; }, false},
};

TEST(SKPHashing, LayerArchiveChanges) {
    const std::string base = hashForLayerArchive(symbolArchive());
    EXPECT_EQ(base.size(), 40u);
    EXPECT_EQ(base.find_first_not_of("0123456789abcdef"), std::string::npos);
    for (const ArchiveChange& row : kArchiveChanges) {
        json changed = symbolArchive();
        row.change(changed);
        EXPECT_EQ(hashForLayerArchive(changed) == base, row.sameHash) << row.name;
    }
}

// A symbol master in the symbols list is treated like the root layer: its name and position stay
// out of the hash.
TEST(SKPHashing, SymbolMasterUnderSymbolsLosesNameAndPosition) {
    json archive = symbolArchive();
    archive["symbols"] = json::array({{{"_class", "symbolMaster"}, {"name", "Icon"}, {"frame", {{"x", 3}, {"y", 4}}}}});
    const std::string base = hashForLayerArchive(archive);
    archive["symbols"][0]["name"] = "Icon 2";
    archive["symbols"][0]["frame"]["y"] = 40;
    EXPECT_EQ(hashForLayerArchive(archive), base);
    // Only the class differs from the archive just hashed, so the hash must depend on it.
    archive["symbols"][0]["_class"] = "group";
    EXPECT_NE(hashForLayerArchive(archive), base);
}

// A dictionary becomes a list of one-key dictionaries in byte order, so "Z" comes before "a".
// Numbers keep their kind: 2.0 is written as 2.0 and 3 as 3, so an integer and a float of equal
// value hash differently. Text goes out as raw UTF-8, with the slash unescaped.
TEST(SKPHashing, CanonicalForm) {
    EXPECT_EQ(hashedText(sortedKeyValuePairs(json::parse(R"({"a": 1, "Z": 2})"))), R"([{"Z":2},{"a":1}])");
    // Empty values leave; a dictionary of empties stays as [].
    EXPECT_EQ(hashedText(sortedKeyValuePairs(json::parse(R"({"e": {}, "l": [], "d": {"x": {}}, "n": null})"))),
              R"([{"d":[]},{"n":null}])");
    // List elements: dictionaries become pairs (an empty one stays {}), lists stay.
    EXPECT_EQ(hashedText(flattenContents(json::parse(R"([{"b": 1, "a": 2}, {}, [{"y": 1, "x": 2}], 3])"))),
              R"([[{"a":2},{"b":1}],{},[{"x":2,"y":1}],3])");
    // Numbers and text as the hashed form fixes them.
    EXPECT_EQ(hashedText(sortedKeyValuePairs(json::parse(R"({"i": 3, "d": 0.1, "w": 2.0, "s": "a/b é"})"))),
              "[{\"d\":0.1},{\"i\":3},{\"s\":\"a/b \xC3\xA9\"},{\"w\":2.0}]");
    EXPECT_EQ(sortedKeyValuePairs(json::object()), json::array());
}

// Archives as a document file may hold them (keys out of order), which the
// gathering keeps as text and hashes without a tree.
struct ArchiveTextCase {
    const char* name;
    ArchiveKind kind;
    // The keys of every row must be out of order somewhere, because the test expects the direct
    // path to refuse this text as it stands.
    const char* archive;
};

// The number row holds edge values: 18446744073709551615 is the largest unsigned 64-bit integer,
// 1e20 lies beyond it, and 9007199254740993 is 2^53 + 1, which a double cannot hold. Keys outside
// ASCII test the sort order as well as the escapes.
const ArchiveTextCase kArchiveTexts[] = {
    {"nested layers, keys out of order", ArchiveKind::layer, R"({
        "symbols": [{"name": "Icon", "_class": "symbolMaster", "frame": {"y": 4, "xa": 1, "width": 9},
                     "layers": [{"name": "Dot", "frame": {"y": 1, "x": 2}, "symbolID": "S"}]}],
        "styles": [{"name": "Shadow", "value": {}}],
        "layer": {"layers": [{"userInfo": {"k": 1}, "isLocked": true}, 7, [{"b": 1, "a": {}}],
                             {"_class": "group", "style": {"name": "S", "sharedObjectID": "X", "opacity": 0.5},
                                 "layers": [{"frame": {"x": 3}, "exportOptions": {}}]}],
                  "frame": {"width": 80, "x": 12.5}, "name": "Root", "Z": {"e": {}, "l": []}, "a": [{}]}})"},
    {"unicode and escapes", ArchiveKind::layer, R"({
        "layer": {"\u540d\u524d": "\u30dc\u30bf\u30f3", "\u00e9": "a/b \u00e9 \ud83d\ude00", "Z\u00e4": "\"q\"\n\t\u0001",
                  "name": "x", "_class": "text", "\u00c4": [{"\u00fc": 1, "u": 2}]}})"},
    {"numbers", ArchiveKind::layer, R"({
        "layer": {"i": -42, "u": 18446744073709551615, "big": 1e300, "tiny": 1.5e-7, "two": 2.0, "neg": -0.0,
                  "pi": 3.141592653589793, "past53": 9007199254740993, "over": 1e20, "list": [0.1, -1, 2.50]}})"},
    {"a root cleaned away, masters without frames", ArchiveKind::layer, R"({
        "symbols": [{"_class": "symbolMaster", "symbolID": "A"}, {"frame": {}}, {}, "text"],
        "layer": {"isLocked": true, "name": "Gone", "userInfo": {}}})"},
    {"a style", ArchiveKind::style, R"({
        "style": {"value": {"sharedObjectID": "V", "name": "x", "fills": [{"b": 2, "a": 1}], "z": {}},
                  "sharedObjectID": "S", "name": "Heading", "_class": "sharedStyle", "do_objectID": "D"}})"},
    {"a style that is no dictionary", ArchiveKind::style, R"({"style": [1, {"b": 1, "a": 2}], "other": {"k": null}})"},
};

TEST(SKPHashing, ArchiveTextHashesAsItsTree) {
    for (const ArchiveTextCase& row : kArchiveTexts) {
        const bool layer = row.kind == ArchiveKind::layer;
        // nlohmann's json keeps keys sorted, so parsing already orders this tree. The ordered_json
        // below keeps the order of the text, which leaves the sorting to sortedJSONText.
        const json tree = json::parse(row.archive);
        const std::string text = sortedJSONText(nlohmann::ordered_json::parse(row.archive));
        EXPECT_EQ(text, tree.dump()) << row.name;
        // Written while read, not through a tree.
        const auto canonical = canonicalArchiveText(text, row.kind);
        ASSERT_TRUE(canonical) << row.name;
        EXPECT_EQ(*canonical, hashedText(layer ? modifiedLayerArchive(tree) : modifiedStyleArchive(tree))) << row.name;
        EXPECT_EQ(layer ? hashForLayerArchiveText(text) : hashForStyleArchiveText(text),
                  layer ? hashForLayerArchive(tree) : hashForStyleArchive(tree))
            << row.name;
        // Text in another order is read into a tree first.
        EXPECT_FALSE(canonicalArchiveText(row.archive, row.kind)) << row.name;
        // The raw archive was just refused by the direct path, so this has to go through the tree
        // and must still end in the same text.
        EXPECT_EQ(layer ? hashedLayerArchiveText(row.archive) : hashedStyleArchiveText(row.archive), *canonical)
            << row.name;
    }
}

// The bytes E9 and FF are not valid UTF-8 here, and a strict dump would throw. Both paths have to
// write the replacement character instead, in values and in keys, or the text hash and the tree
// hash would part.
TEST(SKPHashing, ArchiveTextWithInvalidUTF8IsHashedAsItsTreeWrites) {
    const nlohmann::ordered_json archive = {{"layer", {{"text", "caf\xE9"}, {"k\xFF", 1}}}};
    const std::string text = sortedJSONText(archive);
    EXPECT_EQ(text, json(archive).dump(-1, ' ', false, json::error_handler_t::replace));
    EXPECT_EQ(hashForLayerArchiveText(text), hashForLayerArchive(json(archive)));
    // Cut-off input ends in a parse error, not in a hash.
    EXPECT_THROW(hashForLayerArchiveText("{\"layer\": "), json::parse_error);
}

TEST(SKPHashing, StyleArchiveIgnoresNamesAndSharedIDs) {
    const json style = {
        {"style", {{"name", "Heading"}, {"sharedObjectID", "A"}, {"value", {{"name", "x"}, {"fills", {1}}}}}}};
    json renamed = style;
    renamed["style"]["name"] = "Title";
    // The key was not in this value before, so adding it must matter as little as changing the
    // outer name.
    renamed["style"]["value"]["sharedObjectID"] = "B";
    EXPECT_EQ(hashForStyleArchive(style), hashForStyleArchive(renamed));
    renamed["style"]["value"]["fills"] = {2};
    EXPECT_NE(hashForStyleArchive(style), hashForStyleArchive(renamed));
}

TEST(SKPHashing, ColorText) {
    // Hue is scaled to 360 and the other three parts to 100, so 0.5 becomes 180.0 for hue but
    // would be 50.0 for the rest.
    EXPECT_EQ(colorHashText(0.5, 1, 0.25, 1), "180.0_100.0_25.0_100.0");
    EXPECT_EQ(colorHashText(0, 0.123456, 0.5, 0.333333), "0.0_12.3456_50.0_33.3333");
    EXPECT_EQ(hashForHue(0.5, 1, 0.25, 1).size(), 40u);
    EXPECT_NE(hashForHue(0.5, 1, 0.25, 1), hashForHue(0.5, 1, 0.25, 0.99));
}

TEST(SKPHashing, ColorEqualityAtEightBits) {
    // Sketch parts run from 0 to 1, while Plimo's are degrees and percents: hue 0.5 matches 180
    // and saturation 0.2 matches 20.
    const json sketch = {{"hue", 0.5}, {"saturation", 0.2}, {"brightness", 1.0}, {"alpha", 0.5}};
    const json plimo = {{"hue", 180}, {"saturation", 20}, {"brightness", 100}, {"alpha", 50}};
    EXPECT_TRUE(isSketchColorEqualToPlimoColor(sketch, plimo));  // 127.5 rounds up on both sides
    json close = plimo;
    // 0.501 * 255 = 127.755, which rounds to the same 128 that 127.5 gives.
    close["alpha"] = 50.1;  // still 128
    EXPECT_TRUE(isSketchColorEqualToPlimoColor(sketch, close));
    close["alpha"] = 49.5;  // 126.2
    EXPECT_FALSE(isSketchColorEqualToPlimoColor(sketch, close));
    EXPECT_FALSE(isSketchColorEqualToPlimoColor(sketch, {{"hue", 180}}));
}

TEST(SKPHashing, AdjustTextStyleSortsAttributes) {
    // ordered_json keeps insertion order, so only adjustTextStyle can have sorted the keys, which
    // it does in place and by byte value.
    nlohmann::ordered_json style = {{"encodedAttributes", {{"b", 1}, {"Z", 2}, {"a", 3}}}};
    adjustTextStyle(style);
    EXPECT_EQ(style.dump(), R"({"encodedAttributes":{"Z":2,"a":3,"b":1}})");
}

// Push status: Plimo's name N, original name O, hash H; document name S, hash D, base P.
struct PushStatusRow {
    const char* type;
    const char* n;
    const char* o;
    const char* h;
    const char* s;
    const char* d;
    const char* p;  // nullptr: no base
    int status;
};

// With content differing, the base tells which side moved: P equal to D means that only Plimo
// changed (-1), P equal to H that only the document changed (1), and neither, or no base, gives 2.
// With equal content the original name O plays the base's part: N "b", O "a", S "a" gives -1.
// Equal names on both sides give 0 even when both left O. The COLOR row gives 0 although name and
// hash differ.
const PushStatusRow kPushStatusRows[] = {
    {"COLOR", "a", "a", "H1", "b", "H2", nullptr, 0},
    // Content differs.
    {"SKETCH_SYMBOL", "a", "a", "H1", "a", "H2", nullptr, 2},
    {"SKETCH_SYMBOL", "a", "a", "H1", "a", "H2", "H2", -1},
    {"SKETCH_SYMBOL", "a", "a", "H1", "a", "H2", "H1", 1},
    {"SKETCH_SYMBOL", "a", "a", "H1", "a", "H2", "H0", 2},
    // Content equal: O equals S.
    {"SKETCH_SYMBOL", "a", "a", "H1", "a", "H1", "H1", 0},
    {"SKETCH_SYMBOL", "b", "a", "H1", "a", "H1", "H1", -1},
    // O differs from S.
    {"SKETCH_SYMBOL", "b", "a", "H1", "c", "H1", "H1", 2},
    {"SKETCH_SYMBOL", "a", "a", "H1", "c", "H1", "H1", 1},
    {"SKETCH_SYMBOL", "c", "a", "H1", "c", "H1", "H1", 0},
};

TEST(SKPHashing, PushStatus) {
    for (const PushStatusRow& row : kPushStatusRows) {
        const json plimo = {{"type", row.type}, {"name", row.n}, {"original_name", row.o}, {"hash", row.h}};
        // A null pointer must not reach the std::string constructor, so a row without a base
        // becomes an empty optional.
        const auto base = row.p ? std::optional<std::string>(row.p) : std::nullopt;
        EXPECT_EQ(pushStatusForPlimoObject(plimo, row.s, row.d, base), row.status)
            << row.type << " N=" << row.n << " O=" << row.o << " H=" << row.h << " S=" << row.s << " D=" << row.d
            << " P=" << (row.p ? row.p : "none");
    }
}

}  // namespace
}  // namespace skp
