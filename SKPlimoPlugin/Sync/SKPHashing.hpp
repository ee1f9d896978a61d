// Hashes that tell whether a design object changed since it was last synced, and
// the comparison of document colours with Plimo's.
//
// The hashed form of an archive is fixed here, because hashes are stored in
// documents and compared with Plimo's copies for as long as they exist:
//  - the archive is cleaned (keys that change without the design changing are
//    removed) and turned into its canonical form: every dictionary becomes a list
//    of single-entry dictionaries in byte order of the keys, entries holding an
//    empty dictionary or list are left out, list elements that are dictionaries
//    are converted the same way (an empty one stays {}), and dictionaries inside
//    lists nested in lists keep their keys in byte order;
//  - that form is written as compact JSON text: no spaces, integers as integers,
//    doubles in shortest round-trip form, "/" not escaped, UTF-8 as it is;
//  - the SHA-1 digest of the text's bytes, as 40 lower-case hexadecimal digits.
// A colour is hashed from the text "H_S_B_A" of hue in degrees and saturation,
// brightness and alpha in percent, each a single-precision number written with at
// most five fraction digits, trailing zeros removed down to one
// ("180.0_100.0_25.0_100.0").
//
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace skp {

// Keys removed from every layer of a layer archive before hashing.
inline constexpr const char* kLayerHashBlacklist[] = {"horizontalRulerData",   "verticalRulerData",    "symbolID",
                                                      "layerListExpandedType", "includeInCloudUpload", "exportOptions",
                                                      "hasClickThrough",       "nameIsFixed",          "isLocked",
                                                      "changeIdentifier",      "originalObjectID",     "userInfo"};

// The canonical form of `value` (see above); an empty dictionary gives an empty list.
nlohmann::json sortedKeyValuePairs(const nlohmann::json& value);
// A list with its dictionary elements in canonical form.
nlohmann::json flattenContents(const nlohmann::json& list);

// Cleans one layer and its sub-layers in place: the blacklisted keys, the
// style's "name" and "sharedObjectID", and for the root or a symbol master its
// "name" and the position of its "frame".
void updateLayer(nlohmann::json& layer, bool isRoot);
// Rich text from the design tool's platform archive; we read no such archives,
// so this answers nothing and the layer keeps its text as it is.
std::optional<std::string> normalizeMSAttributedString(const nlohmann::json& attributedString);

// The canonical form of a layer archive {"layer", "symbols", "styles"} after
// cleaning, and its hash.
nlohmann::json modifiedLayerArchive(nlohmann::json archive);
std::string hashForLayerArchive(const nlohmann::json& archive);
// The canonical form of a style archive {"style"} after cleaning, and its hash.
nlohmann::json modifiedStyleArchive(nlohmann::json archive);
std::string hashForStyleArchive(const nlohmann::json& archive);
// The same hashes of an archive's JSON text. Text written with its keys in byte
// order (ArchiveText.hpp) is hashed as it is read, without a tree; other text is
// read into one first. Throws nlohmann::json::parse_error when it is no JSON.
std::string hashForLayerArchiveText(std::string_view archiveText);
std::string hashForStyleArchiveText(std::string_view archiveText);
// The texts those hash.
std::string hashedLayerArchiveText(std::string_view archiveText);
std::string hashedStyleArchiveText(std::string_view archiveText);
// The text that hashForHue() hashes, and the hash itself (fractions 0 to 1).
std::string colorHashText(double hue, double saturation, double brightness, double alpha);
std::string hashForHue(double hue, double saturation, double brightness, double alpha);

// Rebuilds "encodedAttributes" of a text style with its keys in ascending order.
void adjustTextStyle(nlohmann::ordered_json& textStyle);

// Whether a document colour (fractions) and a Plimo colour (hue in degrees, the
// others in percent) have equal 8-bit channels; false when either lacks a channel.
bool isSketchColorEqualToPlimoColor(const nlohmann::json& sketchColor, const nlohmann::json& plimoColor);

// The push status of one object: 0 in step (or a colour), 1 the document changed,
// -1 Plimo's asset changed, 2 both changed or no common base.
int pushStatusForPlimoObject(const nlohmann::json& plimoObject, const std::string& sketchName,
                             const std::string& sketchHash, const std::optional<std::string>& previousHash);

// SHA-1 of `bytes` as lower-case hexadecimal text.
std::string sha1(std::string_view bytes);
// The compact JSON text that is hashed.
std::string hashedText(const nlohmann::json& canonical);

}  // namespace skp
