// A design document in the tool's open file format: a zip archive of JSON entries
// ("document.json", "meta.json", "user.json", one "pages/<id>.json" per page) and
// of other files (previews, images) that this model never inflates.
//
// Opening checks the archive as outside input (names, counts, sizes, ratios,
// checksums, the format version) and what its JSON may take once parsed (depth,
// number of values, memory), and opens nothing when any check fails. Saving writes a new archive beside the target and
// renames it over the target: untouched entries are copied as stored (inside the kernel where the archive allows it),
// changed JSON keeps its key order, and unknown entries and keys survive. A failed save leaves the target as it was.
//
// No Qt: the host program's windows show this model. One document belongs to one
// thread at a time.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Archive/ZipReader.hpp"

namespace sk {

using OrderedJSON = nlohmann::ordered_json;

// The one "version" of "meta.json" this host reads and writes.
inline constexpr int kDocumentFormatVersion = 112;

// Limits on what a document may hold: the text of one JSON entry, and for all its
// JSON together the nesting depth, the number of values and the memory the parsed
// trees take (about 160 MB of ordinary document JSON fit).
inline constexpr std::uint64_t kMaxJSONEntryBytes = 64ULL << 20;
inline constexpr int kMaxJSONDepth = 256;
inline constexpr std::size_t kMaxDocumentJSONValues = 8'000'000;
inline constexpr std::size_t kMaxDocumentJSONMemory = 512ULL << 20;

// What the JSON of one document may take once parsed.
struct DocumentLimits {
    int maxDepth = kMaxJSONDepth;
    std::size_t maxValues = kMaxDocumentJSONValues;
    std::size_t maxMemory = kMaxDocumentJSONMemory;
};

// A document that was not opened: the entry at fault ("" for the archive) and why,
// as the archive reader names its own refusals.
using DocumentRefused = plimo::ZipRefusal;

class SketchDocument {
public:
    struct Page {
        std::string objectID;
        std::string name;
        std::string entry;  // "pages/<id>.json"
    };
    // One layer of a page's tree, in the tree's order (parents before children).
    // Its page and parent are named by place, not by id: an id may be long, and a
    // copy of it in every layer below it made a small document take gigabytes.
    struct Layer {
        static constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);

        std::string objectID;
        std::string name;
        std::string className;           // "_class": "symbolMaster", "group", "text", ...
        std::size_t page = 0;            // its page's place in pages()
        std::size_t parent = kNoParent;  // its parent's place in layers(); none right under its page
        int depth = 0;                   // 0 right under its page
    };

    // Opens the document at `file`. Throws DocumentRefused naming the entry and
    // the reason.
    static std::unique_ptr<SketchDocument> open(const std::filesystem::path& file, const DocumentLimits& limits = {});
    // Writes a document with one empty page at `file`, which must not exist yet.
    // Throws std::runtime_error when it cannot be written.
    static void writeEmpty(const std::filesystem::path& file);
    // A fresh object id in the documents' form: upper-case hexadecimal digits in
    // groups of 8-4-4-4-12.
    static std::string newObjectID();

    ~SketchDocument();
    SketchDocument(const SketchDocument&) = delete;
    SketchDocument& operator=(const SketchDocument&) = delete;

    // Writes the document to `target` (its own file by default) and makes `target`
    // its file. Refuses a symbolic link at `target`. Throws std::runtime_error on
    // failure, after which `target` holds what it held before.
    void save(const std::optional<std::filesystem::path>& target = std::nullopt);

    const std::filesystem::path& file() const { return file_; }
    // The file's name without its extension.
    std::string name() const { return file_.stem().string(); }
    // "do_objectID" of "document.json".
    std::string objectID() const;
    // Whether anything changed since the document was opened or last saved (or
    // since markUnmodified()).
    bool modified() const { return modified_; }
    // Counts what changed so far as part of the document as it was opened: it is
    // still written by the next save, but the document no longer shows as changed.
    // For what the host's plug-ins record while a document opens, which they record
    // again at every opening.
    void markUnmodified() { modified_ = false; }

    const std::vector<Page>& pages() const { return pages_; }
    const std::vector<Layer>& layers() const;
    const Layer* layer(const std::string& objectID) const;
    // The id of the page of `layer`, and of its parent ("" right under its page).
    // Requires: `layer` is one of layers() as they are now.
    const std::string& pageID(const Layer& layer) const { return pages_[layer.page].objectID; }
    const std::string& parentID(const Layer& layer) const;
    // The layers whose class is "symbolMaster".
    std::vector<Layer> symbolMasters() const;

    // "layerStyles"."objects", "layerTextStyles"."objects" and
    // "assets"."colorAssets" of "document.json" (empty arrays when missing).
    OrderedJSON layerStyles() const;
    OrderedJSON layerTextStyles() const;
    OrderedJSON colorAssets() const;

    // The bytes of a file the archive holds besides the JSON it reads (an image, say),
    // as the file on disk has it; none when there is no such file, or it is larger
    // than `maxBytes` or cannot be read.
    std::optional<std::vector<std::uint8_t>> fileEntry(const std::string& name, std::uint64_t maxBytes) const;

    // The selection, in the layers' order.
    std::vector<std::string> selection() const;
    // Selects exactly `ids`; throws std::invalid_argument naming the first unknown
    // one, leaving the selection as it was.
    void select(const std::vector<std::string>& ids);
    void selectAll();
    // Removes the selected layers (and their sub-layers) from their pages.
    void removeSelection();
    // Gives the layer `objectID` the name `name`; false when there is no such layer.
    bool renameLayer(const std::string& objectID, const std::string& name);

    // The values a plug-in stored: "userInfo".`pluginID` of "document.json"
    // (an empty object when none).
    OrderedJSON userInfo(const std::string& pluginID) const;
    // Sets `key` of that object to `value`; null removes the key. Writing the value
    // the key already holds changes nothing.
    void setUserValue(const std::string& pluginID, const std::string& key, const OrderedJSON& value);
    // What older documents keep in "user.json"."document".`key`; null when absent.
    OrderedJSON metadataForKey(const std::string& key) const;

    // Content that plug-ins read and write; every write marks the entry it changed.
    // Defined in SketchDocumentContent.cpp.
    //
    // The layer `objectID` with its sub-layers (null when there is none).
    OrderedJSON layerJSON(const std::string& objectID) const;
    // Calls `visit` with every layer of every page, parents before children, in one
    // walk (cheaper than layerJSON() for many layers).
    void forEachLayerJSON(const std::function<void(const OrderedJSON& layer)>& visit) const;
    // Layers keep the object ids they carry (and a symbol master its "symbolID"),
    // except ids another layer of the document has, which are replaced by fresh ones.
    //
    // Puts `layer` in the place of the layer `objectID`; answers the id it took,
    // none when there is no such layer.
    std::optional<std::string> replaceLayer(const std::string& objectID, OrderedJSON layer);
    // Adds `layer` right after the layer `besideID` in its parent, or at the end of
    // the first page when `besideID` is none or unknown. Answers the new layer's id;
    // throws std::invalid_argument when `layer` is no object or there is no page.
    // Costs time in the size of `layer` (and of the page of `besideID`), not of the
    // document, so a pull adds many layers in linear time.
    std::string addLayer(OrderedJSON layer, const std::optional<std::string>& besideID);
    // Adds `object` to the document list `list` ("layerStyles", "layerTextStyles" or
    // "colorAssets"), replacing the entry with the same "do_objectID"; an object
    // without one gets a fresh id. Answers its id; throws std::invalid_argument for
    // another list or an object that is no object.
    std::string putDocumentObject(const std::string& list, OrderedJSON object);
    // Puts `object` in the place of the entry at `index` of the document list `list`
    // (as the getters above list it), giving it a fresh id when it has none; an entry
    // without an id of its own is reached this way. Answers its id; throws
    // std::out_of_range when there is no such entry, std::invalid_argument as above.
    std::string replaceDocumentObject(const std::string& list, std::size_t index, OrderedJSON object);

    // How many layers carry each object id, and how many masters each symbol id:
    // the ids a layer added or put in place may not take.
    struct TakenIDs {
        std::unordered_map<std::string, int> objects;
        std::unordered_map<std::string, int> symbols;
    };

private:
    SketchDocument() = default;
    // Counts the ids of `layer` and its sub-layers in (`by` 1) or out (`by` -1).
    static void countIDs(const OrderedJSON& layer, TakenIDs& taken, int by);
    void countAllIDs();
    // Where the layer `objectID` lies: its parent's "layers" list, its index there
    // and its page; none when there is no such layer. Looks through that page only.
    struct LayerSlot {
        OrderedJSON* list;
        std::size_t index;
        const Page* page;
    };
    std::optional<LayerSlot> findLayer(const std::string& objectID);
    // The entry to change; marks it for the next save and the document modified.
    OrderedJSON& entryJSON(const std::string& entry);
    void markChanged(const std::string& entry);
    // The array of a document list in "document.json", made when missing (for writing).
    OrderedJSON& documentListJSON(const std::string& list);
    const OrderedJSON* findEntryJSON(const std::string& entry) const;
    // Builds the layer index again when a change left it stale.
    void ensureIndex() const;
    // Appends the index records of `layer` and its sub-layers, as the last layers of
    // the document (on its last page, pages_[`page`]); `parent` is the place of the
    // layer's parent in the index and `depth` the layer's own.
    void indexAppended(const OrderedJSON& layer, std::size_t page, std::size_t parent, int depth) const;
    // Drops from the selection the ids that no layer carries any more.
    void pruneSelection();
    // Writes the whole archive into the existing file `temporary`.
    void writeArchive(const std::filesystem::path& temporary) const;

    std::filesystem::path file_;
    std::vector<std::string> entryOrder_;      // every entry of the archive, stored order
    std::map<std::string, OrderedJSON> json_;  // the JSON entries read
    std::set<std::string> changed_;            // entries of json_ to write anew
    bool modified_ = false;
    std::vector<Page> pages_;
    TakenIDs taken_;  // kept up to date by every change of the pages
    // The layer index, derived from the pages: `layerPositions_` gives the first
    // layer with each id. A change that cannot extend the index in place marks it
    // stale, and the next reader builds it again.
    mutable std::vector<Layer> layers_;
    mutable std::unordered_map<std::string, std::size_t> layerPositions_;
    mutable bool indexStale_ = true;
    std::set<std::string> selection_;
};

}  // namespace sk
