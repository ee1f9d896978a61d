/*
 * Collects raw sources in order and turns them into import items in two stages: folders are
 * expanded into their files, then one import item is made per source. processedItems() runs both
 * stages on the calling thread; resolveInParallel() expands there but makes the items on a queue
 * shared by all jobs. Both empty sources_ after expanding it and append to importItems_, so a
 * later resolution handles just what was added since. Neither list is locked, and the parallel
 * path appends from a worker thread.
 */
#include "PlimoCore/Import/AssetImport.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>

#include "Platform/Operations/BlockOperation.hpp"
#include "Platform/Operations/OperationQueue.hpp"

#include "PlimoCore/Import/ImportBundle.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Utilities/DispatchArray.hpp"

#include "PlimoCore/Models/Catalog/Item.hpp"

namespace plimo {
namespace {

// Folders nest no deeper than this while they are expanded; anything beneath is
// skipped, so a mount that contains itself cannot run the walk out of stack.
constexpr int kMaxFolderDepth = 128;

// Appends the files beneath `folder`, sorted by name within each folder. Links to
// folders are neither sources nor descended into.
void appendFiles(const std::filesystem::path& folder, int depth, std::vector<ImportSource::Source>& out) {
    if (depth > kMaxFolderDepth) {
        return;
    }
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, std::filesystem::directory_options::skip_permission_denied,
                                                error);
    std::vector<std::filesystem::directory_entry> listed;
    // A failed opening or increment leaves the iterator equal to the end, so an unreadable folder
    // adds nothing and one that breaks off midway keeps the entries read before.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        listed.push_back(*entries);
    }
    // Directory order is unspecified, so sorting makes the import order repeatable. A subfolder's
    // files land where its name sorts among its siblings: a.png, b/x.png, c.png.
    std::sort(listed.begin(), listed.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const std::filesystem::directory_entry& entry : listed) {
        std::error_code kindError;
        // is_symlink() looks at the link itself, is_directory() at its target, so the link test
        // comes first: otherwise a link to a parent folder would be walked again and again down to
        // the depth limit. A link whose target is missing is passed on like a file.
        if (entry.is_symlink(kindError)) {
            if (!entry.is_directory(kindError)) {
                out.emplace_back(entry.path());
            }
        } else if (entry.is_directory(kindError)) {
            appendFiles(entry.path(), depth + 1, out);
        } else {
            out.emplace_back(entry.path());
        }
    }
}

// The queue of every job's parallel stage, bounded by the hardware threads.
OperationQueue& resolutionQueue() {
    // Allocated once and never deleted, so no destructor runs at exit while workers may still be
    // busy. hardware_concurrency() may return 0 when the number is unknown; std::max turns that
    // into 1.
    static OperationQueue* queue =
        new OperationQueue("ImportSourceQueue", std::max(1U, std::thread::hardware_concurrency()));
    return *queue;
}

}  // namespace

AssetImport::AssetImport(const std::vector<std::filesystem::path>& urls) { addItems(urls); }

AssetImport::AssetImport(const ColorValue& color) { addItem(color); }

void AssetImport::addItems(const std::vector<std::filesystem::path>& urls) {
    sources_.insert(sources_.end(), urls.begin(), urls.end());
}

void AssetImport::addItem(const ColorValue& color) { sources_.emplace_back(color); }

void AssetImport::addItem(std::shared_ptr<const ImportBundle> bundle) { sources_.emplace_back(std::move(bundle)); }

void AssetImport::addItem(std::vector<std::uint8_t> data, ContentType type, std::optional<std::string> name) {
    sources_.emplace_back(ImportSource::Data{std::move(data), type, std::move(name)});
}

std::string AssetImport::description() const { return "Import: " + std::to_string(sources_.size()) + " sources"; }

std::vector<ImportSource::Source> AssetImport::resolve(const std::vector<ImportSource::Source>& sources) {
    log::info("Resolving " + std::to_string(sources.size()) + " import items");
    std::vector<ImportSource::Source> expanded;
    expanded.reserve(sources.size());
    for (const ImportSource::Source& source : sources) {
        const auto* path = std::get_if<std::filesystem::path>(&source);
        std::error_code error;
        // is_directory() follows links, so a link to a folder that was added directly is expanded,
        // unlike one met inside a folder. A missing path gives false instead of throwing and stays
        // a source.
        if (path != nullptr && std::filesystem::is_directory(*path, error)) {
            appendFiles(*path, 0, expanded);
        } else {
            expanded.push_back(source);
        }
    }
    return expanded;
}

std::vector<std::shared_ptr<ImportItem>> AssetImport::processedItems() {
    const std::vector<ImportSource::Source> expanded = resolve(sources_);
    sources_.clear();
    for (const ImportSource::Source& source : expanded) {
        try {
            importItems_.push_back(ImportItem::make(source));
        } catch (const std::exception&) {
            // Skipped without a message: the caller sees only what can be imported.
        }
    }
    return importItems_;
}

void AssetImport::resolveInParallel(StatusHandler handler) {
    using Status = URLProcessingStatus;
    handler(Status{Status::Kind::preparing, 0, 0, {}});
    std::vector<ImportSource::Source> expanded = resolve(sources_);
    sources_.clear();
    const std::size_t total = expanded.size();
    if (total == 0) {
        handler(Status{Status::Kind::finished, 0, 0, importItems_});
        return;
    }
    // One slot per source, so workers write without reordering and the finishing
    // step reads them in source order.
    auto results =
        std::make_shared<DispatchArray<std::shared_ptr<ImportItem>>>(std::vector<std::shared_ptr<ImportItem>>(total));
    auto completed = std::make_shared<std::atomic<std::size_t>>(0);
    handler(Status{Status::Kind::processing, 0, total, {}});

    std::shared_ptr<AssetImport> self = shared_from_this();
    // Waits for the operation of every source. An empty slot is a source that gave no item and is
    // dropped: slots A, none, C append A and C, behind the items of earlier resolutions.
    auto finishing = std::make_shared<BlockOperation>([self, results, total, handler] {
        std::vector<std::shared_ptr<ImportItem>> found = results->compactMap(
            [](const std::shared_ptr<ImportItem>& item) { return item ? std::optional(item) : std::nullopt; });
        self->importItems_.insert(self->importItems_.end(), found.begin(), found.end());
        handler(Status{Status::Kind::finished, total, total, self->importItems_});
    });
    std::vector<std::shared_ptr<Operation>> operations;
    operations.reserve(total);
    for (std::size_t index = 0; index < total; ++index) {
        auto operation = std::make_shared<ImportSource>(
            std::move(expanded[index]), index,
            [results, completed, total, handler](std::shared_ptr<ImportItem> item, std::size_t at) {
                results->set(at, std::move(item));
                // fetch_add() returns the old count, so the last of three sources reports 2 + 1 =
                // 3. Counting and reporting are not one step: a handler may hear 3 before 2, and
                // must take only `finished` as the end.
                const std::size_t done = completed->fetch_add(1) + 1;
                handler(Status{Status::Kind::processing, done, total, {}});
            });
        finishing->addDependency(operation);
        operations.push_back(std::move(operation));
    }
    // Queued only now that the finishing step knows all its dependencies, so it cannot start ahead
    // of a source.
    for (auto& operation : operations) {
        resolutionQueue().addOperation(std::move(operation));
    }
    resolutionQueue().addOperation(std::move(finishing));
}

void AssetImport::addItems(const std::vector<std::shared_ptr<Item>>& added) {
    items.insert(items.end(), added.begin(), added.end());
}

}  // namespace plimo
