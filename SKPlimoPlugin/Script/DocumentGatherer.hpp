// What the script half reads out of a document for a push: the objects of the
// push ("push": the selected layers and symbol masters; "sync": every symbol
// master, shared layer, layer style, text style and colour), each with its sync
// id, its name and hash at the last sync, and a copy of its content. Taking the
// snapshot touches the document and its storage and runs on the main thread;
// turning it into session data (archives and hashes) runs on any thread, so the
// main thread is held only for the copy. The copy is the objects' compact JSON
// text (ArchiveText.hpp), which the archives are made of and hashed from: a tree
// of the same content would cost several times the text in small heap blocks.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SKPlimoPlugin/Sync/ArchiveText.hpp"

namespace sk {
class Document;
}

namespace skp {

class SKPStorage;
class SKPSession;

// One object of the document as the push reads it.
struct GatheredObject {
    std::string documentID;
    std::string type;  // the wire type ("SKETCH_SYMBOL", ..., "COLOR")
    std::string syncID;
    std::string name;
    std::optional<std::string> previousHash;
    std::optional<std::string> previousName;
    // Compact JSON text, keys in byte order.
    std::string content;               // the layer, the shared style or the colour asset
    std::vector<std::string> symbols;  // symbol masters the layer uses
    std::vector<std::string> styles;   // shared styles the layer uses
};

struct DocumentSnapshot {
    int formatVersion = 0;
    std::vector<GatheredObject> objects;
};

// Main thread. Gives every gathered object a sync id (created when missing).
DocumentSnapshot snapshotForPush(sk::Document& document, SKPStorage& storage, const std::string& method);

// The object `documentID` of wire type `type` as it is now, under `syncID`;
// none when the document no longer has it. Main thread.
std::optional<GatheredObject> snapshotObject(sk::Document& document, SKPStorage& storage, const std::string& documentID,
                                             const std::string& type);
// The id of a colour asset; assets written without one are known by their name.
std::string colorAssetID(const nlohmann::json& asset);
std::string colorAssetID(const nlohmann::ordered_json& asset);

// The session data and archive of one object, which takes over its content. Any thread.
struct SessionEntry {
    nlohmann::json data;
    SketchArchive archive;
};
SessionEntry sessionEntryFor(GatheredObject object, int formatVersion);

// "<format version>_<hashing version>".
std::string hashingVersionText(int formatVersion);

// Adds every object of `snapshot` to `session`, reporting progress codes (1
// symbols, 2 layer styles, 3 text styles, 4 colours). Any thread that alone holds
// the session.
void addSnapshotToSession(DocumentSnapshot snapshot, SKPSession& session,
                          const std::function<void(int)>& status = nullptr);

// The colour of a colour asset as HSB fractions {"hue", "saturation",
// "brightness", "alpha"} from its RGBA.
nlohmann::json hsbColorOfAsset(const nlohmann::json& colorAsset);

}  // namespace skp
