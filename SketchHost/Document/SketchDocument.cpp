/*
 * Turns a zip archive of JSON entries into parsed trees, answers queries about them and writes the
 * archive back. open() fills json_, entryOrder_ and pages_; the layer index and the id counts are
 * then derived from those trees. A change is recorded through markChanged(), so save() serializes
 * that entry anew and carries the others over from the archive at file_, which must therefore stay
 * readable until the save is done. Code that alters a page's layers must also update taken_ and
 * either extend the index or mark it stale, or lookups answer from old places.
 */
#include "SketchHost/Document/SketchDocument.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Archive/ZipArchiveError.hpp"
#include "Platform/Archive/ZipReader.hpp"
#include "Platform/Archive/ZipSplicer.hpp"
#include "Platform/Archive/ZipWriter.hpp"
#include "SketchHost/Document/DocumentJSONBuilder.hpp"

namespace sk {
namespace {

const std::string kDocumentEntry = "document.json";
const std::string kMetaEntry = "meta.json";
const std::string kUserEntry = "user.json";
constexpr int kSaveCompressionLevel = 1;

// Turns a false return from the parser, a blown limit and a JSON library exception alike into
// DocumentRefused naming `entry`, so callers of open() have one type to catch for bad content.
OrderedJSON parseDocumentEntry(const std::string& entry, const std::vector<std::uint8_t>& bytes,
                               DocumentBudget& budget) {
    OrderedJSON root;
    DocumentJSONBuilder sax(root, budget);
    try {
        if (!OrderedJSON::sax_parse(bytes.begin(), bytes.end(), &sax)) {
            throw DocumentRefused(entry, "broken JSON: " + sax.error());
        }
    } catch (const DocumentTooLarge& tooLarge) {
        throw DocumentRefused(entry, tooLarge.what());
    } catch (const nlohmann::json::exception& broken) {
        throw DocumentRefused(entry, std::string("broken JSON: ") + broken.what());
    }
    // Later code indexes the roots by key, and operator[] with a string key throws on an array or
    // a number, so other roots are refused here.
    if (!root.is_object()) {
        throw DocumentRefused(entry, "not a JSON object");
    }
    return root;
}

// A missing key and a value that is not a string both give "", so callers cannot tell them from an
// empty string.
std::string textOf(const OrderedJSON& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// An exclusive temporary file beside `target`, with the target's permissions when
// it exists; the caller removes it unless it was renamed.
std::filesystem::path makeTemporaryBeside(const std::filesystem::path& target) {
    // For "/a/b.sketch" the pattern is "/a/.b.sketch.XXXXXX"; mkstemp replaces the X's in place,
    // so `pattern` then holds the real name. Staying in the target's directory keeps both on one
    // file system, which rename() needs.
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        throw std::runtime_error("cannot create a temporary file beside " + target.string() + ": " +
                                 std::strerror(errno));
    }
    struct stat original {};
    // The mask 07777 drops the file type bits and keeps the permissions. mkstemp creates the file
    // for its owner alone, so without this step a saved document would lose its group and other
    // access.
    const mode_t mode = ::stat(target.c_str(), &original) == 0 ? (original.st_mode & 07777) : 0644;
    const bool moded = fchmod(fd, mode) == 0;
    ::close(fd);
    if (!moded) {
        std::filesystem::remove(pattern);
        throw std::runtime_error("cannot set the permissions of " + pattern);
    }
    return pattern;
}

// Forces the contents of a file, or the names in a directory, to disk. A failed fsync is an error
// for a file only; for a directory it is ignored.
void flushFile(const std::filesystem::path& file, bool directory) {
    const int fd = ::open(file.c_str(), directory ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + file.string() + " to flush it");
    }
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    if (!flushed && !directory) {
        throw std::runtime_error("cannot flush " + file.string() + ": " + std::strerror(errno));
    }
}

}  // namespace

SketchDocument::~SketchDocument() = default;

std::unique_ptr<SketchDocument> SketchDocument::open(const std::filesystem::path& file, const DocumentLimits& limits) {
    // The constructor is private, so make_unique cannot be used. When a check below throws, the
    // unique_ptr frees the half-filled document.
    std::unique_ptr<SketchDocument> document(new SketchDocument());
    document->file_ = file;
    plimo::ZipReader reader(file, {"sketch"});
    for (const plimo::ZipEntryInfo& entry : reader.entries()) {
        document->entryOrder_.push_back(entry.name);
    }
    const auto has = [&](const std::string& name) {
        return std::find(document->entryOrder_.begin(), document->entryOrder_.end(), name) !=
               document->entryOrder_.end();
    };
    std::vector<std::uint8_t> bytes;  // one buffer for every entry
    // One budget serves all the entries, so the limits apply to the document as a whole and not to
    // each page.
    DocumentBudget budget{limits.maxDepth, limits.maxValues, limits.maxMemory};
    const auto readJSON = [&](const std::string& name) {
        reader.read(name, kMaxJSONEntryBytes, bytes);
        document->json_[name] = parseDocumentEntry(name, bytes, budget);
    };
    // Both names are looked up before anything is parsed, so an archive that lacks one is refused
    // without reading the other.
    for (const std::string& required : {kMetaEntry, kDocumentEntry}) {
        if (!has(required)) {
            throw DocumentRefused(required, "missing");
        }
    }
    readJSON(kMetaEntry);
    // json_ is a std::map, whose elements do not move on insertion, so this reference stays valid
    // while further entries are read.
    const OrderedJSON& meta = document->json_[kMetaEntry];
    const auto version = meta.find("version");
    // The type is tested before get<int>(), which throws on a string. The text "112" and the
    // number 112.0 are both refused; only the integer 112 passes. This comes before the main entry
    // is parsed, so another format costs little.
    if (version == meta.end() || !version->is_number_integer() || version->get<int>() != kDocumentFormatVersion) {
        throw DocumentRefused(kMetaEntry, "format version " + (version == meta.end() ? "missing" : version->dump()) +
                                              ", this host reads version " + std::to_string(kDocumentFormatVersion));
    }
    readJSON(kDocumentEntry);
    if (has(kUserEntry)) {
        readJSON(kUserEntry);
    }
    const OrderedJSON& root = document->json_[kDocumentEntry];
    const auto references = root.find("pages");
    if (references != root.end() && !references->is_array()) {
        throw DocumentRefused(kDocumentEntry, "\"pages\" is not a list");
    }
    // A document without "pages" opens with no pages. The conditional yields a temporary copy of
    // the list, which lives until the loop ends.
    for (const OrderedJSON& reference : references != root.end() ? *references : OrderedJSON::array()) {
        const std::string ref = reference.is_object() ? textOf(reference, "_ref") : "";
        // References leave out the extension: "_ref" "pages/A" leads to the entry "pages/A.json".
        // An item that is no object gives an empty `ref` and is refused below.
        const std::string entry = ref + ".json";
        if (ref.empty() || !has(entry)) {
            throw DocumentRefused(kDocumentEntry, "page reference \"" + ref + "\" names no entry");
        }
        readJSON(entry);
        const OrderedJSON& page = document->json_[entry];
        // The id and name come from the page's own JSON, not from the reference, and are empty
        // when the page lacks them.
        document->pages_.push_back({textOf(page, "do_objectID"), textOf(page, "name"), entry});
    }
    document->countAllIDs();
    return document;
}

// Draws 32 digits from 0 to 15, both ends included, and puts a hyphen before each group but the
// first, which makes 36 characters. The generator is kept per thread, so calls need no lock.
std::string SketchDocument::newObjectID() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<int> digit(0, 15);
    std::string id;
    for (int group : {8, 4, 4, 4, 12}) {
        if (!id.empty()) {
            id += '-';
        }
        for (int i = 0; i < group; ++i) {
            id += "0123456789ABCDEF"[digit(generator)];
        }
    }
    return id;
}

void SketchDocument::writeEmpty(const std::filesystem::path& file) {
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // existing and is not written through.
    if (std::filesystem::exists(std::filesystem::symlink_status(file))) {
        throw std::runtime_error(file.string() + " already exists");
    }
    const std::string pageID = newObjectID();
    const OrderedJSON page = {
        {"_class", "page"}, {"do_objectID", pageID}, {"name", "Page 1"}, {"layers", OrderedJSON::array()}};
    // The extra braces around the page reference make a list holding one object. Its "_ref" must
    // equal the page's entry name without ".json", or open() would refuse the file.
    const OrderedJSON document = {
        {"_class", "document"},
        {"do_objectID", newObjectID()},
        {"assets", {{"_class", "assetCollection"}, {"colorAssets", OrderedJSON::array()}}},
        {"layerStyles", {{"_class", "sharedStyleContainer"}, {"objects", OrderedJSON::array()}}},
        {"layerTextStyles", {{"_class", "sharedTextStyleContainer"}, {"objects", OrderedJSON::array()}}},
        {"pages",
         {{{"_class", "MSJSONFileReference"}, {"_ref_class", "MSImmutablePage"}, {"_ref", "pages/" + pageID}}}}};
    const OrderedJSON meta = {{"version", kDocumentFormatVersion}, {"app", "plimo-sketch-host"}};
    const OrderedJSON user = {{"document", OrderedJSON::object()}};
    try {
        plimo::ZipWriter writer(file);
        for (const auto& [name, value] :
             std::vector<std::pair<std::string, OrderedJSON>>{{kDocumentEntry, document},
                                                              {kMetaEntry, meta},
                                                              {kUserEntry, user},
                                                              {"pages/" + pageID + ".json", page}}) {
            const std::string text = value.dump();
            writer.addEntry(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        }
        writer.finish();
    } catch (const plimo::ZipArchiveErrorException& error) {
        // Removes the partial file, which would otherwise make the next attempt fail the existence
        // check above.
        std::filesystem::remove(file);
        throw std::runtime_error("cannot write " + file.string() + ": " + error.what());
    }
}

void SketchDocument::save(const std::optional<std::filesystem::path>& target) {
    const std::filesystem::path destination = target.value_or(file_);
    // rename() would replace the link itself and leave the file it points to unchanged.
    if (std::filesystem::is_symlink(destination)) {
        throw std::runtime_error("refusing to save over the symbolic link " + destination.string());
    }
    const std::filesystem::path temporary = makeTemporaryBeside(destination);
    try {
        writeArchive(temporary);
        // The data must reach the disk before the rename; otherwise a crash could leave the
        // target's name on an incomplete file.
        flushFile(temporary, false);
        std::filesystem::rename(temporary, destination);
    } catch (const std::exception& failure) {
        // The overload with an error code does not throw, so a failed removal cannot hide the
        // failure that led here.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw std::runtime_error("cannot save " + destination.string() + ": " + failure.what());
    }
    // Flushing the directory makes the rename itself durable. A bare name such as "a.sketch" has
    // an empty parent path, which stands for the current directory.
    flushFile(destination.parent_path().empty() ? "." : destination.parent_path(), true);
    // Set only now, because writeArchive() reads the untouched entries from the old file_, also
    // when saving under another name. The new file holds the changes, so the list of entries to
    // rewrite starts empty again.
    file_ = destination;
    changed_.clear();
    modified_ = false;
}

void SketchDocument::writeArchive(const std::filesystem::path& temporary) const {
    // The fastest level: a save waits on it, and JSON still shrinks several times.
    std::vector<char> text;
    // The span views `text`, so it holds only until the next call clears the buffer.
    const auto changedBytes = [&](const std::string& entry) {
        // Into a vector, which takes characters one by one several times faster than
        // a string does; the same one for every entry, so it grows only at first.
        text.clear();
        // Writes compact JSON with non-ASCII characters left as UTF-8. The serializer throws on a
        // string that is not valid UTF-8, which save() reports as a failed save.
        nlohmann::detail::serializer<OrderedJSON>(nlohmann::detail::output_adapter<char>(text), ' ')
            .dump(json_.at(entry), false, false, 0);
        return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    };
    if (const auto splicer = plimo::ZipSplicer::open(file_)) {
        // Walking entryOrder_ keeps the stored order and carries over entries this model does not
        // know.
        for (const std::string& entry : entryOrder_) {
            if (changed_.contains(entry)) {
                splicer->add(entry, changedBytes(entry), kSaveCompressionLevel);
            } else {
                splicer->keep(entry);
            }
        }
        splicer->writeTo(temporary);
        return;
    }
    // An archive the splicer declines still saves, each untouched entry read and
    // written anew as stored.
    plimo::ZipReader source(file_, {"sketch"});
    plimo::ZipWriter writer(temporary);
    for (const std::string& entry : entryOrder_) {
        if (changed_.contains(entry)) {
            writer.addEntry(entry, changedBytes(entry), kSaveCompressionLevel);
        } else {
            source.copyRaw(entry, writer);
        }
    }
    writer.finish();
}

std::optional<std::vector<std::uint8_t>> SketchDocument::fileEntry(const std::string& name,
                                                                   std::uint64_t maxBytes) const {
    // The JSON entries are what this model holds, changed or not; only the other
    // files are read from disk, and only those the archive lists.
    if (json_.contains(name) || std::find(entryOrder_.begin(), entryOrder_.end(), name) == entryOrder_.end()) {
        return std::nullopt;
    }
    try {
        // The archive is opened on each call, so the bytes come from whatever file_ names now,
        // including after a save to another path.
        plimo::ZipReader reader(file_, {"sketch"});
        return reader.read(name, maxBytes);
    } catch (const std::exception&) {  // refused, gone, or unreadable: no file to give
        return std::nullopt;
    }
}

// The pointer is not tested because open() refuses a document without this entry.
std::string SketchDocument::objectID() const { return textOf(*findEntryJSON(kDocumentEntry), "do_objectID"); }

const OrderedJSON* SketchDocument::findEntryJSON(const std::string& entry) const {
    const auto found = json_.find(entry);
    return found == json_.end() ? nullptr : &found->second;
}

// Asking for the reference already marks the entry, even if nothing is then written, so callers
// that may have nothing to change must check first.
OrderedJSON& SketchDocument::entryJSON(const std::string& entry) {
    markChanged(entry);
    return json_.at(entry);
}

void SketchDocument::markChanged(const std::string& entry) {
    changed_.insert(entry);
    modified_ = true;
}

// Keeps counts rather than a set because a file may carry an id twice: with a count of 2, taking
// one layer out leaves 1 and the id stays taken. A layer without an id is counted under "".
void SketchDocument::countIDs(const OrderedJSON& layer, TakenIDs& taken, int by) {
    if (!layer.is_object()) {
        return;
    }
    taken.objects[textOf(layer, "do_objectID")] += by;
    if (textOf(layer, "_class") == "symbolMaster") {
        if (const auto symbolID = layer.find("symbolID"); symbolID != layer.end() && symbolID->is_string()) {
            taken.symbols[symbolID->get<std::string>()] += by;
        }
    }
    if (const auto children = layer.find("layers"); children != layer.end() && children->is_array()) {
        for (const OrderedJSON& child : *children) {
            countIDs(child, taken, by);
        }
    }
}

// Recounts from the trees, starting below the page roots, so page ids are not among the taken
// ones. It also marks the index stale, since its callers have just loaded or cut the trees.
void SketchDocument::countAllIDs() {
    taken_ = {};
    for (const Page& page : pages_) {
        const OrderedJSON& root = json_.at(page.entry);
        if (const auto children = root.find("layers"); children != root.end() && children->is_array()) {
            for (const OrderedJSON& child : *children) {
                countIDs(child, taken_, 1);
            }
        }
    }
    indexStale_ = true;
}

// Entries, and pointers to them, hold only until a change of the layers leads to a rebuild or an
// append.
const std::vector<SketchDocument::Layer>& SketchDocument::layers() const {
    ensureIndex();
    return layers_;
}

// Rebuilds lazily from const readers, hence the mutable members. Pages go in order and each tree
// depth first, so several changes in a row cost one rebuild at the next read.
void SketchDocument::ensureIndex() const {
    if (!indexStale_) {
        return;
    }
    layers_.clear();
    layerPositions_.clear();
    for (std::size_t page = 0; page < pages_.size(); ++page) {
        const OrderedJSON& root = json_.at(pages_[page].entry);
        if (const auto children = root.find("layers"); children != root.end() && children->is_array()) {
            for (const OrderedJSON& child : *children) {
                indexAppended(child, page, Layer::kNoParent, 0);
            }
        }
    }
    indexStale_ = false;
}

void SketchDocument::indexAppended(const OrderedJSON& layer, std::size_t page, std::size_t parent, int depth) const {
    if (!layer.is_object()) {
        return;
    }
    // Taken before the push, so it is this layer's own place and the parent of its children. A
    // page with A holding B, then C, gives places 0, 1, 2, parents none, 0, none and depths 0, 1,
    // 0.
    const std::size_t place = layers_.size();
    std::string id = textOf(layer, "do_objectID");
    // try_emplace keeps the first layer when an id repeats. It must run before the id is moved
    // into the record below.
    layerPositions_.try_emplace(id, place);
    layers_.push_back({std::move(id), textOf(layer, "name"), textOf(layer, "_class"), page, parent, depth});
    if (const auto children = layer.find("layers"); children != layer.end() && children->is_array()) {
        for (const OrderedJSON& child : *children) {
            indexAppended(child, page, place, depth + 1);
        }
    }
}

const std::string& SketchDocument::parentID(const Layer& layer) const {
    // Static, because the function returns a reference that has to outlive the call.
    static const std::string none;
    return layer.parent == Layer::kNoParent ? none : layers_[layer.parent].objectID;
}

// countIDs() lowers counts without erasing them, so an id that is gone may still be in the map
// with 0; both cases drop it from the selection.
void SketchDocument::pruneSelection() {
    std::erase_if(selection_, [&](const std::string& id) {
        const auto count = taken_.objects.find(id);
        return count == taken_.objects.end() || count->second <= 0;
    });
}

const SketchDocument::Layer* SketchDocument::layer(const std::string& objectID) const {
    ensureIndex();
    const auto found = layerPositions_.find(objectID);
    return found == layerPositions_.end() ? nullptr : &layers_[found->second];
}

// Returns copies, but their `page` and `parent` are still places in the current lists and go out
// of date when the layers change.
std::vector<SketchDocument::Layer> SketchDocument::symbolMasters() const {
    std::vector<Layer> masters;
    const std::vector<Layer>& all = layers();
    std::copy_if(all.begin(), all.end(), std::back_inserter(masters),
                 [](const Layer& layer) { return layer.className == "symbolMaster"; });
    return masters;
}

namespace {

// Gives a copy, so editing the result leaves the document alone, and a missing container is not
// created as it would be by documentListJSON().
OrderedJSON documentList(const OrderedJSON& root, const char* container, const char* key) {
    const auto outer = root.find(container);
    if (outer == root.end() || !outer->is_object()) {
        return OrderedJSON::array();
    }
    const auto list = outer->find(key);
    return list != outer->end() && list->is_array() ? *list : OrderedJSON::array();
}

}  // namespace

OrderedJSON SketchDocument::layerStyles() const {
    return documentList(*findEntryJSON(kDocumentEntry), "layerStyles", "objects");
}
OrderedJSON SketchDocument::layerTextStyles() const {
    return documentList(*findEntryJSON(kDocumentEntry), "layerTextStyles", "objects");
}
OrderedJSON SketchDocument::colorAssets() const {
    return documentList(*findEntryJSON(kDocumentEntry), "assets", "colorAssets");
}

// Goes through the index rather than the set, which is sorted by id. An id that two layers carry
// is listed twice.
std::vector<std::string> SketchDocument::selection() const {
    std::vector<std::string> ids;
    for (const Layer& layer : layers()) {
        if (selection_.contains(layer.objectID)) {
            ids.push_back(layer.objectID);
        }
    }
    return ids;
}

void SketchDocument::select(const std::vector<std::string>& ids) {
    // All ids are checked before the assignment, so a throw leaves the old selection. Repeated ids
    // collapse in the set.
    for (const std::string& id : ids) {
        if (layer(id) == nullptr) {
            throw std::invalid_argument("no layer " + id);
        }
    }
    selection_ = std::set<std::string>(ids.begin(), ids.end());
}

void SketchDocument::selectAll() {
    selection_.clear();
    for (const Layer& layer : layers()) {
        selection_.insert(layer.objectID);
    }
}

void SketchDocument::removeSelection() {
    if (selection_.empty()) {
        return;
    }
    // Removes matching children of one parent, then descends into those that remain; a removed
    // layer takes its sub-layers with it. Answers whether anything went at any depth.
    std::function<bool(OrderedJSON&)> prune = [&](OrderedJSON& parent) {
        const auto children = parent.find("layers");
        if (children == parent.end() || !children->is_array()) {
            return false;
        }
        const std::size_t before = children->size();
        // Runs backwards so that an erase does not shift the children still to be visited: with A
        // and C selected in A, B, C, it erases index 2, then 0.
        for (std::size_t i = children->size(); i-- > 0;) {
            OrderedJSON& child = (*children)[i];
            if (child.is_object() && selection_.contains(textOf(child, "do_objectID"))) {
                children->erase(i);
            }
        }
        bool removed = children->size() != before;
        for (OrderedJSON& child : *children) {
            // prune() stands first because || stops at a true left side; the other way round, once
            // something was removed the remaining children would not be searched.
            removed = (child.is_object() && prune(child)) || removed;
        }
        return removed;
    };
    for (const Page& page : pages_) {
        // Only pages that lost a layer are marked, so the others are still copied as stored.
        if (prune(json_.at(page.entry))) {
            markChanged(page.entry);
        }
    }
    selection_.clear();
    // Frees the removed ids and makes the index stale; without it layers() would go on listing the
    // removed layers.
    countAllIDs();
}

OrderedJSON SketchDocument::userInfo(const std::string& pluginID) const {
    const OrderedJSON& root = *findEntryJSON(kDocumentEntry);
    const auto info = root.find("userInfo");
    if (info == root.end() || !info->is_object()) {
        return OrderedJSON::object();
    }
    const auto values = info->find(pluginID);
    return values != info->end() && values->is_object() ? *values : OrderedJSON::object();
}

void SketchDocument::setUserValue(const std::string& pluginID, const std::string& key, const OrderedJSON& value) {
    const OrderedJSON present = userInfo(pluginID);
    const auto found = present.find(key);
    // Tested on a copy before entryJSON(), which would mark the document modified. Removing an
    // absent key or storing an equal value ends here.
    if (value.is_null() ? found == present.end() : (found != present.end() && *found == value)) {
        return;
    }
    OrderedJSON& root = entryJSON(kDocumentEntry);
    // operator[] adds a missing key as null, which the test below turns into an object, as it does
    // any other non-object value. Adding a key to an ordered_json can move its siblings, so each
    // reference is taken once its parent is settled.
    OrderedJSON& info = root["userInfo"];
    if (!info.is_object()) {
        info = OrderedJSON::object();
    }
    OrderedJSON& values = info[pluginID];
    if (!values.is_object()) {
        values = OrderedJSON::object();
    }
    if (value.is_null()) {
        // Removing the last key leaves an empty object under the plug-in's id, which userInfo()
        // reports just like a missing one.
        values.erase(key);
    } else {
        values[key] = value;
    }
}

OrderedJSON SketchDocument::metadataForKey(const std::string& key) const {
    const OrderedJSON* user = findEntryJSON(kUserEntry);
    // "user.json" is optional in open(), so the pointer can be null here.
    if (user == nullptr) {
        return nullptr;
    }
    const auto document = user->find("document");
    if (document == user->end() || !document->is_object()) {
        return nullptr;
    }
    const auto value = document->find(key);
    // A stored null and a missing key give the same answer.
    return value == document->end() ? OrderedJSON(nullptr) : *value;
}

}  // namespace sk
