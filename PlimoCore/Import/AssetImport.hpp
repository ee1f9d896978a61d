// One import job: whatever a user brings into a kit (files and folders, colours,
// bytes of a known kind, objects from the Sketch plug-in) and existing catalog items
// to be moved or copied. The job keeps its raw sources until it resolves them into
// import items, either at once (processedItems()) or in parallel
// (resolveInParallel()), and turns import items into catalog items: interactively
// (createAll(), asking about duplicates), automatically (autoCreateAll()) or one
// Sketch object at a time (createOrUpdateAssetWith()).
//
// A job belongs to one thread at a time: its caller adds sources and starts a
// resolution, and adds nothing while a parallel one runs or createAll() works.
// Moving, copying and automatic creation change the managed objects of the context
// that holds the items and the target, on that context's queue; they save nothing
// and ask for no push: the caller does both. createAll() works on the main thread
// from its duplicate checks on, and saves once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "PlimoCore/Colors/ColorValue.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Import/ImportSource.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/ContentType.hpp"

namespace plimo {

class DragInfo;
class ImportBundle;
class ImportItem;
class ItemContainer;
class KitVersion;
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

    // Where createAll() stands, in this order: `preparing`, `processing` (sources
    // resolved of all), `creating` (import items checked of all), then exactly one of
    // `failed` (nothing was created) and `finished` (the items created, then the
    // items replaced); a run stopped by the caller ends without either.
    struct ProgressState {
        enum class Kind { processing, creating, failed, finished, preparing };
        Kind kind = Kind::preparing;
        std::int64_t completed = 0;
        std::int64_t total = 0;
        std::optional<SyncError> error;            // for `failed`
        std::vector<std::shared_ptr<Item>> items;  // for `finished`
    };

    // A duplicate found for an import item: the same file elsewhere in the space, an
    // asset of the same name in the kit, or the same Sketch object in the version,
    // with the existing items that match. Two warnings are equal, and hash alike,
    // exactly when they are of the same kind: an answer remembered for one kind
    // applies to every later warning of that kind.
    struct ImportWarning {
        enum class Kind { dataMatch, nameMatch, bundleMatch };
        Kind kind = Kind::dataMatch;
        std::shared_ptr<ImportItem> item;
        std::vector<std::shared_ptr<Item>> matches;

        bool operator==(const ImportWarning& other) const { return kind == other.kind; }
    };

    // The answer to a warning: replace the files of `items`, place the asset of
    // `items.front()` instead of a new one, skip the import item, create it anyway, or
    // abandon the whole import.
    struct ImportErrorResponse {
        enum class Kind { replace, reference, skip, create, stop };
        Kind kind = Kind::skip;
        std::vector<std::shared_ptr<Item>> items;

        static ImportErrorResponse replace(std::vector<std::shared_ptr<Item>> items) {
            return {Kind::replace, std::move(items)};
        }
        static ImportErrorResponse reference(std::shared_ptr<Item> item) {
            return {Kind::reference, {std::move(item)}};
        }
        static ImportErrorResponse skip() { return {Kind::skip, {}}; }
        static ImportErrorResponse create() { return {Kind::create, {}}; }
        static ImportErrorResponse stop() { return {Kind::stop, {}}; }
    };

    // The display orders handed to placed items, one after the other.
    using Incrementer = Item::Slots;

    // Takes the answer to one warning, and whether it holds for every later warning
    // of the same kind. Only its first call counts. Call it on the main thread.
    using Reply = std::function<void(ImportErrorResponse response, bool applyToAll)>;
    // Asked about a warning with the number of import items checked before it; the
    // import waits, without a time-out, until `reply` is called (at once or later).
    using WarningHandler = std::function<void(AssetImport&, std::int64_t checked, const ImportWarning&, Reply reply)>;
    using ProgressHandler = std::function<void(AssetImport&, const ProgressState&)>;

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
    // Bytes of a known kind; `name`, when given, names the asset made of them.
    void addItem(std::vector<std::uint8_t> data, ContentType type, std::optional<std::string> name = std::nullopt);
    // Appends `items` to the job's items. Never fails.
    void addItems(const std::vector<std::shared_ptr<Item>>& items);
    // Adds one kind of content that `pasteboard` holds, judged by the first type of
    // PasteboardType::preferred() it offers: catalog items of the item type (read
    // in the current session's context for this thread); else colours when its
    // plain text lists hexadecimal codes; else the files of a file-name list or of
    // a file URL; else the data of a known kind; else SVG markup given as text.
    // Data is named after its source when the pasteboard carries that source's
    // address (a file or web address: its last part without extension), else after
    // the moment it arrived ("Pasted image 2024-05-01 at 14.03.22", local time).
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
    // `before`, or at its end without it, at consecutive display orders (neighbours
    // are renumbered when there is no room). An item of the section's own version
    // moves itself: it comes back from the trash and is marked changed. An item of
    // another version is replaced there by a new one in the section (a trashed item
    // of the same asset in the section's version comes back instead, when there is
    // one) and is itself deleted; the target section's and version's asset counts
    // and size rise by those assets, the deletions lower the old side. `items` keeps
    // the moved items. Moving one item before itself, or no item, changes nothing.
    // Never fails.
    // Requires: the items, `section` and `before` (which lies in `section`) share one
    // context; on its queue.
    void moveItems(Section& section, const std::shared_ptr<Item>& before);
    // The same into `container`'s section; a kit version makes a new section at its
    // end for them, and only when there is something to move.
    void moveItems(ItemContainer& container, const std::shared_ptr<Item>& before);

    // --- Copying

    // Copies the job's items, in their order, into `container`'s section (a kit
    // version makes a new one at its end), before `before` or at the end, with
    // consecutive display orders. By reference a copy places the same asset (whose
    // item count rises by one); otherwise the asset is duplicated into the target's
    // space with its file (item count 1) and its upload queued while a session is
    // open; an asset that cannot be duplicated is logged "Error duplicating asset
    // [<error>]" and its item skipped. Headings and notes are copied as they are.
    // The target section's and version's asset counts and size rise by the copied
    // assets. Throws SyncErrorException(unknown, "An unknown error occured"), before
    // anything changes, when the target version has no space. Nothing is saved.
    // Requires: on the queue of the context of the items and the container.
    void copyItems(ItemContainer& container, const std::shared_ptr<Item>& before, bool reference);
    // Whether the job's items may be placed into `version` by reference: true for no
    // items; false when one of them places an asset from a released version or from
    // another space, or from a kit whose draft the user may not edit while
    // Asset::canCreateReference() answers true for that asset and `version`.
    bool canCreateReferences(const KitVersion& version) const;

    // --- Creating

    // Resolves the pending sources in parallel, checks every import item of the job
    // for duplicates one at a time (the same Sketch object in the container's
    // version, else the same file in a kit of its space the user may edit, else an
    // asset of the same name and type in the kit's draft), asks `handler` about each
    // one without a remembered answer, then creates the assets and items in the
    // container's section (a kit version makes a new one at its end) before
    // `before`, replaces the files of the items answered with `replace`, and saves
    // the context once. `progress` hears every step; the originals of created items
    // go to the Trash after the save when deleteOriginals is set. `failed` reports a
    // version without a space (unknown), a job that resolved to nothing
    // (invalidFile), or files that could not be stored (nothing is kept then). When
    // the container's session is closed or replaced meanwhile the run ends without
    // saving or reporting anything.
    // Requires: held by a std::shared_ptr; `container` and `before` in the main
    // context (the run touches them on the main thread). Any thread may call it;
    // `progress` and `handler` are called on the main thread.
    void createAll(std::shared_ptr<ItemContainer> container, std::shared_ptr<Item> before, WarningHandler handler,
                   ProgressHandler progress);

    // Creates an item for every import item of the job (resolving the pending
    // sources now) in `version`, without asking: unknown kinds and files already in
    // an editable kit of the space are skipped, and so is an import item whose asset
    // or item cannot be made (logged "Error auto creating item [<error>]"). The
    // items go into the version's first active section (a new one at its end when it
    // has none), numbered from ten above its last active item (10 when empty) in
    // steps of one; uploads are queued, the version's size rises by the new assets'
    // sizes, and the originals go to the Trash when deleteOriginals is set. Nothing
    // is saved. A file that finds no room (isStorageFailure()), or new files that
    // cannot be flushed, fail the whole call: what it made is taken back and the
    // error thrown (std::system_error, std::filesystem::filesystem_error).
    // Requires: on the queue of `version`'s context.
    std::vector<std::shared_ptr<Item>> autoCreateAll(KitVersion& version);
    // Whether `error` says that the asset folder took no more (a full disk, a quota,
    // a size limit): then no import item can be stored, and a whole import fails
    // rather than dropping items one by one.
    static bool isStorageFailure(const std::system_error& error);
    // Whether `error`, or the error nested in it, says the disk (or a quota, or the
    // file size limit) had no room.
    static bool lacksRoom(const std::system_error& error);

    // What autoCreateAndSave() stored, or why it stored nothing.
    struct StoredImport {
        std::vector<std::shared_ptr<Item>> items;  // made and stored
        std::optional<std::string> failure;        // why nothing was, in words for the user
    };
    // autoCreateAll() for an import the user does not watch (a screenshot): the
    // items are saved with `version`'s context at once, and only then are their
    // uploads queued and their originals trashed (deleteOriginals). When the files
    // or the save find no room, nothing of the import stays, the originals stay
    // where they were, and `failure` says why ("There is no space left on the
    // disk."). Requires: on the queue of `version`'s context.
    StoredImport autoCreateAndSave(KitVersion& version);
    // Updates the item of `version` that already holds the Sketch object of
    // `bundle` (an active one before a trashed one): its asset's file is replaced
    // and a trashed or deleted item comes back active at its old place. Without one
    // a new asset and an item outside any section at display order 0 are made, and
    // the version's size rises by the asset's size. Returns the item. Throws what
    // the replacement throws; InternalError::invalidFile for a bundle of no Sketch
    // kind; what the creation throws (logged "Error auto creating item for bundle
    // [...]", or "Unknown Error ..." for errors other than InternalError). Nothing
    // is saved. Requires: on the queue of `version`'s context.
    static std::shared_ptr<Item> createOrUpdateAssetWith(const std::shared_ptr<const ImportBundle>& bundle,
                                                         KitVersion& version);

    bool deleteOriginals = false;
    std::string identifier;
    std::vector<std::shared_ptr<Item>> items;

private:
    class CreationRun;

    // An item made by the automatic creation, with the import item it came from.
    struct AutoCreated {
        std::shared_ptr<ImportItem> source;
        std::shared_ptr<Item> item;
    };
    // autoCreateAll() without its last steps: no upload is queued and no original
    // trashed. Throws as autoCreateAll() does.
    std::vector<AutoCreated> autoCreate(KitVersion& version);
    // The last steps for items stored (or to be saved with their context): uploads
    // queued, originals trashed when deleteOriginals is set.
    void finishAutoCreated(const std::vector<AutoCreated>& created) const;

    // Moves the file of `item`, when it has one, to the Trash; a failure is logged
    // and the file stays.
    static void trashOriginal(const ImportItem& item);

    std::vector<ImportSource::Source> sources_;
    std::vector<std::shared_ptr<ImportItem>> importItems_;
};

}  // namespace plimo

// A warning hashes as its kind alone, in step with its equality.
template <>
struct std::hash<plimo::AssetImport::ImportWarning> {
    std::size_t operator()(const plimo::AssetImport::ImportWarning& warning) const noexcept {
        return static_cast<std::size_t>(warning.kind);
    }
};
