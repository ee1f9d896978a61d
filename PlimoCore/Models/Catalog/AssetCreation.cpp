// Asset's creation members: assets made here from import items, their items, the
// stamp of a new asset, and assets the service makes from sources.
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/StoreError.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/ImportBundle.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Import/InsertMark.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/AssetFileHandling.hpp"
#include "PlimoCore/Models/Catalog/AssetSource.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Requests/ResponseHandler.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/UUID.hpp"

namespace plimo {
namespace {

using nlohmann::json;
using Items = std::vector<std::shared_ptr<Item>>;

SyncError unknownError() { return SyncError(SyncError::Code::unknown, "An error occured"); }

// The stored name of content of `type` under `key`; a key is always a fresh UUID
// here, so a refusal would be our own mistake.
std::string storedName(const std::string& key, const ContentType& type) {
    const std::optional<std::string> name = fileName(key, type);
    if (!name) {
        throwInternalError(InternalError::fileWriteError);
    }
    return *name;
}

// Writes `bundle`'s archive as the file `name` in the asset directory and returns
// its digest. A failed write leaves no file of that name behind.
std::string writeBundleArchive(const ImportBundle& bundle, const std::string& name) {
    const std::filesystem::path folder = Config::current()->assetDirectory();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);  // a missing folder fails the write below
    const std::filesystem::path target = folder / name;
    try {
        return bundle.writeArchive(target);
    } catch (...) {
        std::filesystem::remove(target, ignored);
        throw;
    }
}

// Where createFromSource() puts the new items: the section named in the request, and
// the item they go before. `madeSection` is set when the section was made for a kit
// mark, so that a failure can take it back.
struct Target {
    std::shared_ptr<Section> section;
    std::shared_ptr<Item> before;
    bool madeSection = false;
};

// The target of `mark` in `context`; none when its object cannot be fetched there or
// an item of the mark lies in no section.
std::optional<Target> resolveTarget(const InsertMark& mark, ObjectContext& context) {
    std::optional<InsertMark> resolved;
    try {
        resolved = mark.resolved(context);
    } catch (const StoreError& error) {
        log::error("Unable to find the place for new assets", json(error.what()));
        return std::nullopt;
    }
    Target target;
    if (const auto* version = std::get_if<std::shared_ptr<KitVersion>>(&resolved->place())) {
        target.section = (*version)->createSection(std::nullopt, nullptr);
        target.madeSection = target.section != nullptr;
    } else if (const auto* section = std::get_if<std::shared_ptr<Section>>(&resolved->place())) {
        target.section = *section;
    } else if (const auto* item = std::get_if<std::shared_ptr<Item>>(&resolved->place())) {
        target.section = (*item)->section();
        target.before = *item;
    }
    if (!target.section) {
        return std::nullopt;
    }
    return target;
}

// Deletes the section made for a kit mark after a failure, so no empty section stays.
void dropMadeSection(const Target& target) {
    if (!target.madeSection) {
        return;
    }
    if (const std::shared_ptr<KitVersion> version = target.section->version()) {
        version->adjustGroupCount(-1);
    }
    if (ObjectContext* context = target.section->managedObjectContext()) {
        context->deleteObject(*target.section);
    }
}

json requestBody(const std::vector<std::shared_ptr<const AssetSource>>& sources, const Section& section) {
    json entries = json::array();
    for (const auto& source : sources) {
        entries.push_back(
            {{"uuid", newUUIDString()},
             {"source", source->source()},
             {"meta", source->meta()},
             {"item", {{"kit_uuid", section.kitID()}, {"section_uuid", section.id()}, {"display_order", 0}}}});
    }
    return {{"assets", std::move(entries)}};
}

// The items of the answer's "assets" entries that succeeded and carry an item, applied
// to `context` with force; entries that failed or hold no item are skipped. A store
// that cannot be read throws (the items applied so far are the service's own and stay).
Items applyAnswer(const json& assets, ObjectContext& context) {
    Items items;
    for (const json& entry : assets) {
        const Result<json> envelope = parseJSON(entry);
        const json* result = envelope.value();
        if (result == nullptr) {
            continue;
        }
        const auto found = result->find("item");
        if (found == result->end() || !found->is_object()) {
            continue;
        }
        if (auto item = Item::insertOrUpdate(*found, &context, true)) {
            items.push_back(std::move(item));
        }
    }
    return items;
}

}  // namespace

std::shared_ptr<Asset> Asset::create(ImportItem& item, KitVersion& version, FileFlushBatch* flushLater) {
    ObjectContext* context = version.managedObjectContext();
    if (context == nullptr) {
        throwInternalError(InternalError::unknown);
    }
    const AssetType type = item.type().assetType();
    if (type == AssetType::unknown) {
        throwInternalError(InternalError::invalidFile);
    }
    const std::string id = newUUIDString();
    std::optional<std::int64_t> fileSize;
    std::shared_ptr<const ImportBundle> bundle;
    std::optional<ColorValue> color;
    // The content is stored before anything is inserted, so a failure leaves the
    // context as it was.
    std::visit(
        [&](const auto& content) {
            using Kind = std::decay_t<decltype(content)>;
            if constexpr (std::is_same_v<Kind, std::filesystem::path>) {
                // A fresh key names the file, so a batch's copy may go straight into place.
                VQCache& originals = ImageStore::shared().originals();
                if (flushLater != nullptr) {
                    originals.addData(content, storedName(id, item.type()), *flushLater);
                } else {
                    originals.setData(content, storedName(id, item.type()), false);
                }
            } else if constexpr (std::is_same_v<Kind, ImportItem::Bytes>) {
                ImageStore::shared().originals().setData(content, storedName(id, item.type()), flushLater);
                fileSize = static_cast<std::int64_t>(content.size());
            } else if constexpr (std::is_same_v<Kind, std::shared_ptr<const ImportBundle>>) {
                if (content->size() > Config::kMaxFileSize) {
                    log::error("Files size it too big: " + std::to_string(content->size()));
                    throwInternalError(InternalError::fileTooBig);
                }
                item.setFileHash(writeBundleArchive(*content, storedName(id, assetContentType(type, std::nullopt))));
                fileSize = content->size();
                bundle = content;
            } else {
                color = content;
                fileSize = 0;
            }
        },
        item.content().variant());

    auto asset = context->insertNewObject<Asset>(entityName);
    asset->setFileHash(item.fileHash().value_or(""));
    asset->setScopeID(version.scopeID());
    asset->setFileSize(fileSize.value_or(static_cast<std::int64_t>(item.fileSize())));
    asset->setID(id);
    asset->setType(rawValue(type));
    asset->setName(item.name.value_or(""));
    asset->setKeywords(item.keywords.value_or(""));
    asset->setWidth(static_cast<float>(item.dimensions.width));
    asset->setHeight(static_cast<float>(item.dimensions.height));
    asset->setIsDownloaded(true);
    if (item.meta()) {
        asset->updateMeta(*item.meta());
    }
    asset->markCreated();
    if (bundle) {
        bundle->apply(*asset);
    }
    if (color) {
        asset->storeColor(*color);
    }
    return asset;
}

std::shared_ptr<Item> Asset::createItem(KitVersion& version) {
    ObjectContext* context = version.managedObjectContext();
    if (context == nullptr) {
        throwInternalError(InternalError::unknown);
    }
    auto item = context->insertNewObject<Item>(Item::entityName);
    item->setID(newUUIDString());
    item->setAsset(std::static_pointer_cast<Asset>(shared_from_this()));
    item->setAssetID(id());
    item->setVersion(std::static_pointer_cast<KitVersion>(version.shared_from_this()));
    item->setKitID(version.kitID());
    item->setItemType(ItemType::asset);
    markMadeHere(*item);
    return item;
}

void Asset::markCreated() {
    const Date now = stampCreator(*this);
    setFileUpdatedAt(now);
    setIsDownloaded(true);
    const bool fileNew = hasDownloadableContent();
    setIsFileNew(fileNew);
    setValue("hasUpdates", !fileNew);
    setLastSync(std::nullopt);
}

std::shared_ptr<Color> Asset::storeColor(const ColorValue& value) {
    const std::vector<std::shared_ptr<Color>> existing = colors();
    std::shared_ptr<Color> color =
        existing.empty() ? managedObjectContext()->insertNewObject<Color>(Color::entityName) : existing.front();
    color->setAsset(std::static_pointer_cast<Asset>(shared_from_this()));
    color->update(value);  // the thesaurus name, hue x 360, the others x 100
    color->setCoverage(100);
    return color;
}

void Asset::createFromSource(const std::vector<std::shared_ptr<const AssetSource>>& sources, const InsertMark& mark,
                             ItemsCompletion completion) {
    const std::shared_ptr<Session> session = Session::current();
    if (!session || !session->backgroundMOC()) {
        if (completion) {
            completion(unknownError());
        }
        return;
    }
    const auto deliver = onMainThread(std::move(completion));
    const std::weak_ptr<Session> weakSession = session;
    session->backgroundMOC()->perform([weakSession, sources, mark, deliver] {
        const std::shared_ptr<Session> session = weakSession.lock();
        if (!session || !session->valid()) {
            deliver(unknownError());
            return;
        }
        ObjectContext& background = *session->backgroundMOC();
        const std::optional<Target> target = resolveTarget(mark, background);
        if (!target) {
            deliver(unknownError());
            return;
        }
        std::optional<HttpRequest> request = Request::signedURLRequest(session, HTTPMethod::POST, "/v4/sync/assets",
                                                                       requestBody(sources, *target->section));
        if (!request) {
            dropMadeSection(*target);
            deliver(SyncError(SyncError::Code::unauthorized, "You must be logged in to do this"));
            return;
        }
        // The answer is applied only while the session that asked is the current one:
        // after a log-out or a switch of user it writes nothing.
        const auto stillCurrent = [weakSession] {
            const std::shared_ptr<Session> owner = weakSession.lock();
            return owner && owner->valid() && Session::current() == owner ? owner : nullptr;
        };
        // The section made for a kit mark goes on every failure, also after a switch
        // of user: it was never saved, and a later save of its own store must not
        // write it.
        const auto failed = [weakSession, target, deliver](SyncError error) {
            const std::shared_ptr<Session> owner = weakSession.lock();
            if (owner && owner->valid() && target->madeSection) {
                owner->backgroundMOC()->perform([target] { dropMadeSection(*target); });
            }
            deliver(std::move(error));
        };
        Request::send(std::move(*request), [stillCurrent, failed, target, deliver](Result<json> reply) {
            if (const SyncError* error = reply.error()) {
                failed(*error);
                return;
            }
            const auto assets = reply.value()->find("assets");
            const std::shared_ptr<Session> owner = stillCurrent();
            if (assets == reply.value()->end() || !assets->is_array() || !owner) {
                failed(unknownError());
                return;
            }
            for (const json& entry : *assets) {
                if (!entry.is_object()) {
                    failed(unknownError());
                    return;
                }
            }
            owner->backgroundMOC()->perform([stillCurrent, failed, answer = *assets, target, deliver] {
                const std::shared_ptr<Session> owner = stillCurrent();
                if (!owner) {
                    failed(unknownError());
                    return;
                }
                ObjectContext& background = *owner->backgroundMOC();
                AssetImport placement;
                try {
                    placement.items = applyAnswer(answer, background);
                } catch (const StoreError&) {
                    failed(unknownError());
                    return;
                }
                // The section the request named receives the items, so a kit mark
                // makes exactly one section.
                placement.moveItems(*target->section, target->before);
                owner->saveCurrentMOC();
                owner->sync(false);
                std::vector<ObjectID> ids;
                for (const auto& item : placement.items) {
                    ids.push_back(item->objectID());
                }
                runMain([weakOwner = std::weak_ptr<Session>(owner), ids = std::move(ids), deliver] {
                    const std::shared_ptr<Session> owner = weakOwner.lock();
                    if (!owner || !owner->valid()) {
                        deliver(unknownError());
                        return;
                    }
                    Items items;
                    for (const ObjectID& id : ids) {
                        if (auto item = Item::fetchExisting<Item>(id, owner->mainMOC().get())) {
                            items.push_back(std::move(item));
                        }
                    }
                    deliver(std::move(items));
                });
            });
        });
    });
}

}  // namespace plimo
