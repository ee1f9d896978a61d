// AssetImport's interactive creation: resolving, the duplicate checks one import
// item at a time with the caller's answers, then creation and one save.
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Files/FileFlushBatch.hpp"
#include "Platform/Files/FileSystem.hpp"
#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/ImportBundle.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/ItemContainer.hpp"
#include "PlimoCore/Session/ContextSaving.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {
namespace {

using Items = std::vector<std::shared_ptr<Item>>;
using State = AssetImport::ProgressState;
using Warning = AssetImport::ImportWarning;
using Response = AssetImport::ImportErrorResponse;

constexpr const char* kNothingToImport = "Try adding a JPEG, PNG, GIF, TIFF, SVG, EPS, PDF, or paste a HEX value.";

constexpr const char* kNotStored = "The imported files could not be stored. Check that the disk has free space.";

State progressState(State::Kind kind, std::int64_t completed = 0, std::int64_t total = 0) {
    State state;
    state.kind = kind;
    state.completed = completed;
    state.total = total;
    return state;
}

}  // namespace

// One run of createAll(): it lives in the closures of its steps until it ends.
// From the precheck on, every step runs on the main thread.
class AssetImport::CreationRun : public std::enable_shared_from_this<CreationRun> {
public:
    CreationRun(std::shared_ptr<AssetImport> job, std::shared_ptr<ItemContainer> container,
                std::shared_ptr<Item> before, WarningHandler handler, ProgressHandler progress)
        : job_(std::move(job)),
          container_(std::move(container)),
          before_(std::move(before)),
          handler_(std::move(handler)),
          progress_(std::move(progress)) {}

    void start() {
        auto self = shared_from_this();
        job_->resolveInParallel([self](const URLProcessingStatus& status) {
            switch (status.kind) {
            case URLProcessingStatus::Kind::preparing:
                runMain([self] { self->report(progressState(State::Kind::preparing)); });
                break;
            case URLProcessingStatus::Kind::processing:
                runMain([self, status] {
                    self->report(progressState(State::Kind::processing, static_cast<std::int64_t>(status.completed),
                                               static_cast<std::int64_t>(status.total)));
                });
                break;
            case URLProcessingStatus::Kind::finished: runMain([self] { self->precheck(); }); break;
            }
        });
    }

private:
    struct Entry {
        std::shared_ptr<ImportItem> item;
        std::shared_ptr<Asset> asset;  // placed again instead of a new one
    };
    struct Answer {
        Warning warning;
        Response response;
        bool applyToAll = false;
    };

    void report(State state) {
        if (progress_) {
            progress_(*job_, state);
        }
    }
    void fail(SyncError error) {
        State state = progressState(State::Kind::failed);
        state.error = std::move(error);
        report(std::move(state));
    }

    // A run whose session was closed or replaced meanwhile must not write into a
    // store that is gone or belongs to someone else.
    bool sessionHolds() const {
        const std::shared_ptr<Session> session = session_.lock();
        return session && session->valid() && Session::current() == session;
    }

    void precheck() {
        version_ = container_->version();
        session_ = version_ ? Session::ofObject(*version_) : nullptr;
        if (!sessionHolds()) {
            return;
        }
        if (!version_->scope()) {
            fail(SyncError(SyncError::Code::unknown));
            return;
        }
        items_ = job_->importItems();
        if (items_.empty()) {
            fail(SyncError(SyncError::Code::invalidFile, kNothingToImport));
            return;
        }
        report(progressState(State::Kind::creating, 0, total()));
        log::info("Creating " + std::to_string(items_.size()) + " processed assets");
        proceed();
    }

    std::int64_t total() const { return static_cast<std::int64_t>(items_.size()); }

    // The duplicates of `item`: the same Sketch object in the version, else the same
    // file in the space, else the same name in the kit's draft.
    std::optional<Warning> check(const std::shared_ptr<ImportItem>& item) {
        if (const auto bundle = item->bundle()) {
            if (auto matches = Asset::bundleMatches(bundle->assetType(), bundle->externalID(), *version_)) {
                return Warning{Warning::Kind::bundleMatch, item, std::move(*matches)};
            }
        }
        const AssetType type = item->type().assetType();
        const Asset::MatchCandidates& candidates = matchCandidates();
        if (candidates.mayMatchData(type, item->fileHash())) {
            if (auto matches = Asset::dataMatches(type, item->fileHash(), version_->scopeID())) {
                return Warning{Warning::Kind::dataMatch, item, std::move(*matches)};
            }
        }
        if (candidates.mayMatchName(type, item->name)) {
            if (auto matches = Asset::nameMatches(type, item->name, *version_)) {
                return Warning{Warning::Kind::nameMatch, item, std::move(*matches)};
            }
        }
        return std::nullopt;
    }

    // The possible duplicates of the items not checked yet, read once for a stretch of
    // checks: only the warning handler runs code that may change the store meanwhile,
    // so they are read again after it.
    const Asset::MatchCandidates& matchCandidates() {
        if (!candidates_) {
            std::vector<std::string> hashes;
            for (std::size_t index = next_ - 1; index < items_.size(); ++index) {
                if (const auto& hash = items_[index]->fileHash()) {
                    hashes.push_back(*hash);
                }
            }
            candidates_.emplace(hashes, *version_);
        }
        return *candidates_;
    }

    // Checks the import items one at a time, from the next unchecked one, until one
    // waits for the handler's answer or all are checked; then creates.
    void proceed() {
        while (next_ < items_.size()) {
            if (!sessionHolds()) {
                return;
            }
            const std::shared_ptr<ImportItem>& item = items_[next_++];
            std::optional<Warning> warning = check(item);
            if (!warning) {
                createList_.push_back({item, nullptr});
                checked();
                continue;
            }
            if (const auto remembered = remembered_.find(*warning); remembered != remembered_.end()) {
                Answer answer{*warning, remembered->second, false};
                if (answer.response.kind == Response::Kind::replace && warning->kind != Warning::Kind::dataMatch) {
                    answer.response.items = warning->matches;
                }
                if (!take(answer)) {
                    return;
                }
                continue;
            }
            // The handler may answer before it returns; the loop then goes on here
            // instead of nesting one call per answer.
            asking_ = true;
            candidates_.reset();
            handler_(*job_, checked_, *warning, reply(*warning));
            asking_ = false;
            if (!answer_) {
                return;  // reply() continues the run
            }
            if (!take(*std::exchange(answer_, std::nullopt))) {
                return;
            }
        }
        create();
    }

    Reply reply(Warning warning) {
        auto once = std::make_shared<bool>(false);
        return [self = shared_from_this(), warning = std::move(warning), once](Response response, bool applyToAll) {
            runMain([self, warning, once, response = std::move(response), applyToAll] {
                if (std::exchange(*once, true)) {
                    return;
                }
                if (!self->sessionHolds()) {
                    return;
                }
                self->answer_ = Answer{warning, response, applyToAll};
                if (self->asking_) {
                    return;
                }
                if (self->take(*std::exchange(self->answer_, std::nullopt))) {
                    self->proceed();
                }
            });
        };
    }

    // Applies an answer to its import item and counts it checked. False for `stop`.
    bool take(const Answer& answer) {
        if (answer.applyToAll) {
            remembered_.insert_or_assign(answer.warning, answer.response);
        }
        const Response& response = answer.response;
        const std::shared_ptr<ImportItem>& item = answer.warning.item;
        switch (response.kind) {
        case Response::Kind::replace:
            if (!response.items.empty()) {
                replaceList_.emplace_back(item, response.items);
            }
            break;
        case Response::Kind::reference: {
            const auto& placed = response.items.empty() ? nullptr : response.items.front();
            createList_.push_back({item, placed ? placed->asset() : nullptr});
            break;
        }
        case Response::Kind::skip: break;
        case Response::Kind::create: createList_.push_back({item, nullptr}); break;
        case Response::Kind::stop: checked(); return false;
        }
        checked();
        return true;
    }

    void checked() {
        ++checked_;
        report(progressState(State::Kind::creating, checked_, total()));
    }

    // What creation added, so that a failure can take it back.
    struct Made {
        std::shared_ptr<Section> section;  // made for a kit version
        std::vector<std::shared_ptr<ManagedObject>> objects;
        std::vector<std::shared_ptr<Asset>> newAssets;
        std::int64_t counted = 0;  // added to the version's asset count
    };

    void create() {
        if (!sessionHolds()) {
            return;
        }
        Made made;
        Items result;
        std::vector<std::shared_ptr<ImportItem>> originals;
        // The new assets' files are flushed together, once, before the save names them.
        FileFlushBatch newFiles;
        if (!createList_.empty()) {
            const bool newSection = dynamic_cast<KitVersion*>(container_.get()) != nullptr;
            const std::shared_ptr<Section> section = container_->section();
            const std::shared_ptr<KitVersion> version = section ? section->version() : nullptr;
            if (!version) {
                fail(SyncError(SyncError::Code::unknown));
                return;
            }
            if (newSection) {
                made.section = section;
            }
            Incrementer orders = Item::renumberNeighbours(*section, createList_.size(), {}, before_);
            for (const Entry& entry : createList_) {
                std::shared_ptr<Asset> asset = entry.asset;
                std::shared_ptr<Item> item;
                try {
                    if (!asset) {
                        asset = Asset::create(*entry.item, *version, &newFiles);
                        made.newAssets.push_back(asset);
                        made.objects.push_back(asset);
                    }
                    item = asset->createItem(*version);
                } catch (const std::system_error& error) {
                    if (AssetImport::isStorageFailure(error)) {
                        takeBack(made);
                        fail(SyncError(SyncError::Code::unknown, kNotStored));
                        return;
                    }
                    log::error(std::string("Failed to create item or asset [") + error.what() + "]");
                    continue;
                } catch (const std::exception& error) {
                    log::error(std::string("Failed to create item or asset [") + error.what() + "]");
                    continue;
                }
                made.objects.push_back(item);
                item->setSection(section);
                item->setSectionID(section->id());
                item->setDisplayOrder(static_cast<double>(orders.next()));
                result.push_back(item);
                originals.push_back(entry.item);
            }
            made.counted = static_cast<std::int64_t>(result.size());
        }
        version_->adjustAssetCount(made.counted);
        const Items created = result;
        for (const auto& [importItem, replaced] : replaceList_) {
            for (const auto& item : replaced) {
                if (const auto asset = item->asset()) {
                    try {
                        asset->replaceFile(*importItem);
                    } catch (const std::exception&) {
                        continue;  // the asset and its file stay as they were
                    }
                }
                if (item->trashStatus() != TrashStatus::active) {
                    try {
                        item->restore();
                    } catch (const std::exception&) {
                        // A deleted item stays deleted; its new file is kept.
                    }
                }
                result.push_back(item);
            }
        }
        if (!flushed(newFiles) || !save()) {
            takeBack(made);
            fail(SyncError(SyncError::Code::unknown, kNotStored));
            return;
        }
        // Only now that the new items are stored may their originals go.
        if (job_->deleteOriginals) {
            for (const auto& original : originals) {
                trashOriginal(*original);
            }
        }
        for (const auto& item : created) {
            const auto asset = item->asset();
            if (asset && asset->hasDownloadableContent()) {
                if (const auto session = session_.lock()) {
                    session->queueUpload(*item);
                }
            }
        }
        State finished = progressState(State::Kind::finished);
        finished.items = std::move(result);
        report(std::move(finished));
    }

    // True when the new files are durable; a failure is logged.
    static bool flushed(FileFlushBatch& files) {
        try {
            files.flush();
            return true;
        } catch (const std::filesystem::filesystem_error& error) {
            log::error(std::string("Unable to flush the files of new assets: ") + error.what());
            return false;
        }
    }

    // Saves the version's context: the created and replaced items with their assets
    // in one transaction. True when they are stored.
    bool save() const {
        ObjectContext* context = version_->managedObjectContext();
        return context != nullptr && saveContext(*context);
    }

    // Removes what a failed creation added: its objects, the files of its new
    // assets, the section made for it and its count.
    void takeBack(const Made& made) const {
        version_->adjustAssetCount(-made.counted);
        for (const auto& asset : made.newAssets) {
            if (const auto file = asset->fileURL()) {
                std::error_code ignored;
                std::filesystem::remove(*file, ignored);
            }
        }
        for (const auto& object : made.objects) {
            if (ObjectContext* context = object->managedObjectContext()) {
                context->deleteObject(*object);
            }
        }
        if (made.section) {
            version_->adjustGroupCount(-1);
            if (ObjectContext* context = made.section->managedObjectContext()) {
                context->deleteObject(*made.section);
            }
        }
    }

    const std::shared_ptr<AssetImport> job_;
    const std::shared_ptr<ItemContainer> container_;
    const std::shared_ptr<Item> before_;
    const WarningHandler handler_;
    const ProgressHandler progress_;

    std::shared_ptr<KitVersion> version_;
    std::weak_ptr<Session> session_;
    std::vector<std::shared_ptr<ImportItem>> items_;
    std::size_t next_ = 0;
    std::int64_t checked_ = 0;
    std::vector<Entry> createList_;
    std::vector<std::pair<std::shared_ptr<ImportItem>, Items>> replaceList_;
    std::unordered_map<Warning, Response> remembered_;
    std::optional<Asset::MatchCandidates> candidates_;
    bool asking_ = false;
    std::optional<Answer> answer_;
};

void AssetImport::createAll(std::shared_ptr<ItemContainer> container, std::shared_ptr<Item> before,
                            WarningHandler handler, ProgressHandler progress) {
    std::make_shared<CreationRun>(shared_from_this(), std::move(container), std::move(before), std::move(handler),
                                  std::move(progress))
        ->start();
}

}  // namespace plimo
