// One import job: whatever a user brings into a kit (files and folders, colours,
// bytes of a known kind, objects from the Sketch plug-in) and existing catalog items
// to be moved. The job keeps its raw sources until it resolves them into import
// items, either at once (processedItems()) or in parallel (resolveInParallel()).
//
// A job belongs to one thread at a time: its caller adds sources and starts a
// resolution, and adds nothing while a parallel one runs. Moving items changes the
// managed objects of the context that holds them and the target, on that context's
// queue; it saves nothing and asks for no push: the caller does both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PlimoCore/Colors/ColorValue.hpp"
#include "PlimoCore/Import/ImportSource.hpp"
#include "PlimoCore/Models/General/ContentType.hpp"

namespace plimo {

class DragInfo;
class ImportBundle;
class ImportItem;
class Item;
class ItemContainer;
class Pasteboard;
class Section;

class AssetImport : public std::enable_shared_from_this<AssetImport> {
public:
    // Where the parallel resolution stands: `preparing` first, then `processing` with
    // the sources done so far and their number, then `finished` once with every
    // import item of the job.
    struct URLProcessingStatus {
        enum class Kind { processing, finished, preparing };
        Kind kind = Kind::preparing;
        std::size_t completed = 0;
        std::size_t total = 0;
        std::vector<std::shared_ptr<ImportItem>> items;  // for `finished`
    };
    using StatusHandler = std::function<void(const URLProcessingStatus&)>;

    AssetImport() = default;
    // A job of one file or folder source per path, in order.
    explicit AssetImport(const std::vector<std::filesystem::path>& urls);
    // A job of one colour.
    explicit AssetImport(const ColorValue& color);
    // A job of what `pasteboard` holds (see addItems(const Pasteboard&)).
    explicit AssetImport(const Pasteboard& pasteboard);

    // The job of a drag entering the application or started by it: the same job
    // for every call during one drag (its pasteboard is read once), a new one, read
    // from the drag's pasteboard and given the drag's identity in decimal as its
    // identifier, for the next drag. The last drag's job stays until another drag
    // asks. Requires: on the main thread.
    static std::shared_ptr<AssetImport> from(const DragInfo& drag);

    // --- Adding. Each appends at the end; nothing is checked or read yet.

    // One source per path, in order.
    void addItems(const std::vector<std::filesystem::path>& urls);
    void addItem(const ColorValue& color);
    void addItem(std::shared_ptr<const ImportBundle> bundle);
    void addItem(std::vector<std::uint8_t> data, ContentType type);
    // Appends `items` to the job's items. Never fails.
    void addItems(const std::vector<std::shared_ptr<Item>>& items);
    // Adds one kind of content that `pasteboard` holds, judged by the first type of
    // PasteboardType::preferred() it offers: catalog items of the item type (read
    // in the current session's context for this thread); else colours when its
    // plain text lists hexadecimal codes; else the files of a file-name list or of
    // a file URL; else the data of a known kind; else SVG markup given as text.
    // Never fails: what cannot be read is logged and adds nothing. XML text whose
    // document type declares external or nested entities is refused unread.
    // Requires: on the main thread (the pasteboard's and the items' thread).
    void addItems(const Pasteboard& pasteboard);

    // --- Resolving

    // The sources not yet resolved, in the order they were added.
    const std::vector<ImportSource::Source>& sources() const { return sources_; }
    // The import items resolved so far, in source order; only ever grows.
    const std::vector<std::shared_ptr<ImportItem>>& importItems() const { return importItems_; }

    // `sources` with every folder replaced, at its place, by the files beneath it at
    // any depth (hidden ones included, sorted by name within each folder); folders
    // themselves, and links to folders inside a folder, are not sources, so a link
    // loop ends. What cannot be read is skipped. Other sources, missing files and
    // repeats stay as they are.
    static std::vector<ImportSource::Source> resolve(const std::vector<ImportSource::Source>& sources);

    // Resolves the pending sources now, on the calling thread, empties them, and
    // returns every import item of the job (earlier resolutions first). A source
    // that cannot become an import item is skipped without a message.
    std::vector<std::shared_ptr<ImportItem>> processedItems();

    // Resolves the pending sources in parallel on a queue bounded by the hardware
    // threads and empties them. `handler` receives `preparing` and the first
    // `processing` (0 of n) on the calling thread, further `processing` statuses on
    // worker threads as sources complete, and `finished` once, on a worker thread,
    // with every import item of the job in source order whatever order the sources
    // finished in. Failed sources are logged as warnings and leave no gap. An empty
    // job finishes at once on the calling thread. The job stays alive until then.
    // Requires: the job is held by a std::shared_ptr.
    void resolveInParallel(StatusHandler handler);

    // "Import: <number of pending sources> sources".
    std::string description() const;

    // --- Moving

    // Moves the job's items, in their order, into `section`: immediately before
    // `before`, or at its end without it. They take consecutive display orders there
    // (neighbours are renumbered when there is no room), join the section's version
    // when they come from another one (the asset counts and sizes of both sides move
    // with them), come back from the trash, and are marked changed. Moving one item
    // before itself, or no item, changes nothing. Never fails.
    // Requires: the items, `section` and `before` (which lies in `section`) share one
    // context.
    void moveItems(Section& section, const std::shared_ptr<Item>& before);
    // The same into `container`'s section; a kit version makes a new section at its
    // end for them, and only when there is something to move.
    void moveItems(ItemContainer& container, const std::shared_ptr<Item>& before);

    bool deleteOriginals = false;
    std::string identifier;
    std::vector<std::shared_ptr<Item>> items;

private:
    std::vector<ImportSource::Source> sources_;
    std::vector<std::shared_ptr<ImportItem>> importItems_;
};

}  // namespace plimo
