// Asset's replacement members: a new file or colour in place of the old, a new font
// asked of the service, and copies for another space.
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Files/FileSystem.hpp"
#include "Platform/Net/PercentEncoding.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/StoreError.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Import/ImportBundle.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/AssetFileHandling.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/FontSource.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/UpdateRules.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/UUID.hpp"

namespace plimo {
namespace {

using nlohmann::json;

// The name of content of `type` under a fresh file id.
std::string newFileName(const std::string& fileID, const ContentType& type) {
    const std::optional<std::string> name = fileName(fileID, type);
    if (!name) {
        throwInternalError(InternalError::fileWriteError);  // a fresh UUID is always a safe key
    }
    return *name;
}

// The upload description with its "meta" overlaid by the font's entries.
json fontReplacementBody(json body, const FontSource& font) {
    json meta = body.contains("meta") && body["meta"].is_object() ? body["meta"] : json::object();
    for (const auto& [key, value] : font.meta()) {
        meta[key] = value;
    }
    body["meta"] = std::move(meta);
    return body;
}

}  // namespace

void Asset::replaceFile(ImportItem& item) {
    const AssetType type = item.type().assetType();
    if (managedObjectContext() == nullptr || type == AssetType::unknown) {
        throwInternalError(InternalError::invalidFile);
    }
    std::visit(
        [&](const auto& content) {
            using Kind = std::decay_t<decltype(content)>;
            if constexpr (std::is_same_v<Kind, ImportItem::Bytes>) {
                replace(content, item, type);
            } else if constexpr (std::is_same_v<Kind, std::filesystem::path>) {
                std::error_code error;
                const std::vector<std::uint8_t> bytes = readFile(content, error);
                if (error) {
                    log::error("Unable to create data from url on import");
                    throwInternalError(InternalError::invalidFile);
                }
                replace(bytes, item, type);
            } else if constexpr (std::is_same_v<Kind, std::shared_ptr<const ImportBundle>>) {
                if (content->size() > Config::kMaxFileSize) {
                    log::error("Files size is too big: " + std::to_string(content->size()));
                    throwInternalError(InternalError::fileTooBig);
                }
                const std::string newFileID = newUUIDString();
                // Named by the bundle's own kind (a zip archive), whatever the asset was before.
                const std::string name = newFileName(newFileID, assetContentType(content->assetType(), std::nullopt));
                switchToNewFile(newFileID, name, [&](const std::filesystem::path& target) {
                    item.setFileHash(content->writeArchive(target));
                });
                setFileSize(content->size());
                setIsDownloaded(true);
                content->apply(*this);
                setType(rawValue(content->assetType()));
                applyReplacement(item, type);
            } else {
                if (assetType() != AssetType::color) {
                    throwInternalError(InternalError::invalidFile);
                }
                storeColor(content);
                setType(rawValue(AssetType::color));
                applyReplacement(item, type);
            }
        },
        item.content().variant());
}

void Asset::discardChanges() {
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return;
    }
    const std::optional<std::filesystem::path> written = fileURL();
    std::error_code ignored;
    if (isInserted()) {
        // Its file, under a key of its own, is named by nothing stored.
        if (written) {
            std::filesystem::remove(*written, ignored);
        }
        context->deleteObject(*this);
        return;
    }
    context->refresh(*this, false);
    if (replacedFile_) {
        // The stored file is the asset's again: the one the replacement wrote goes,
        // and no later save may take the stored one for a replacement's leftover.
        if (written && fileURL() != written) {
            std::filesystem::remove(*written, ignored);
        }
        replacedFile_.reset();
        clearCaches();
    }
}

void Asset::replace(std::span<const std::uint8_t> data, const ImportItem& item, AssetType type) {
    if (static_cast<std::int64_t>(data.size()) > Config::kMaxFileSize) {
        log::error("File size is too big: " + std::to_string(data.size()));
        throwInternalError(InternalError::fileTooBig);
    }
    const std::string newFileID = newUUIDString();
    const std::string name = newFileName(newFileID, item.type());
    switchToNewFile(newFileID, name,
                    [&](const std::filesystem::path&) { ImageStore::shared().originals().setData(data, name); });
    setFileSize(static_cast<std::int64_t>(data.size()));
    applyReplacement(item, type);
}

void Asset::switchToNewFile(const std::string& newFileID, const std::string& name,
                            const std::function<void(const std::filesystem::path&)>& store) {
    const std::filesystem::path folder = Config::current()->assetDirectory();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);  // a missing folder fails the store below
    const std::filesystem::path target = folder / name;
    try {
        store(target);
    } catch (...) {
        std::filesystem::remove(target, ignored);
        throw;
    }
    const std::optional<std::filesystem::path> oldFile = fileURL();
    if (replacedFile_) {
        // An earlier replacement is not saved yet: the file it wrote is named by no
        // saved asset, so it goes now, and the saved file still waits for the save.
        if (oldFile) {
            removeStoredFile(*oldFile, trashName(*oldFile));
        }
    } else if (oldFile) {
        replacedFile_ = FileRemoval{fileKey(), *oldFile, managedObjectContext()->weak_from_this(), trashName(*oldFile)};
    }
    clearCaches();  // the old file's renderings, previews and temporary copies
    setFileID(newFileID);
}

void Asset::applyReplacement(const ImportItem& item, AssetType type) {
    if (item.meta()) {
        setMeta(*item.meta());
    }
    setType(rawValue(type));
    setValue("syncError", 0);
    setWidth(static_cast<float>(item.dimensions.width));
    setHeight(static_cast<float>(item.dimensions.height));
    setIsDownloaded(true);
    setFileUpdatedAt(serverNow());
    setFileHash(item.fileHash().value_or(""));
    if (!hasDownloadableContent()) {
        // A colour has no file to upload, and a pending-file mark would never clear:
        // the new value goes to the service with the next push of the asset itself.
        setIsFileNew(false);
        markModified();
    } else {
        setIsFileNew(true);
        if (const std::shared_ptr<Session> session = Session::ofObject(*this)) {
            // Of the items placing the asset, the most recently created live one.
            if (const std::shared_ptr<Item> original = originalItem()) {
                session->queueUpload(*original);
            }
        }
    }
    Metrics::track("Replaced File", {{"type", std::string(rawValue(type))}});
}

void Asset::replaceFont(const FontSource& font, AssetCompletion completion) {
    const auto deliver = onMainThread(std::move(completion));
    const std::shared_ptr<Session> session = Session::ofObject(*this);
    std::optional<HttpRequest> request =
        session ? Request::signedURLRequest(session, HTTPMethod::PUT, "/v4/assets/" + pathSegment(id()),
                                            fontReplacementBody(uploadInfo(), font))
                : std::nullopt;
    if (!request) {
        deliver(SyncError(SyncError::Code::unauthorized, "You must be logged in to do this"));
        return;
    }
    const auto unknown = [] { return SyncError(SyncError::Code::unknown, "An error occured"); };
    // The answer is applied only while the asset's session is the current one: after a
    // log-out or a switch of user it writes nothing.
    const auto stillCurrent = [weak = std::weak_ptr<Session>(session)] {
        const std::shared_ptr<Session> owner = weak.lock();
        return owner && owner->valid() && Session::current() == owner ? owner : nullptr;
    };
    Request::send(std::move(*request), [stillCurrent, deliver, unknown, id = objectID()](Result<json> reply) {
        if (const SyncError* error = reply.error()) {
            deliver(*error);
            return;
        }
        const auto found = reply.value()->find("asset");
        const std::shared_ptr<Session> owner = stillCurrent();
        if (found == reply.value()->end() || !found->is_object() || !owner) {
            deliver(unknown());
            return;
        }
        owner->mainMOC()->perform([stillCurrent, deliver, unknown, id, record = *found] {
            const std::shared_ptr<Session> owner = stillCurrent();
            std::shared_ptr<Asset> asset;
            if (owner) {
                asset = fetchExisting<Asset>(id, owner->mainMOC().get());
            }
            if (!asset) {
                deliver(unknown());
                return;
            }
            asset->update(record, true);
            save(*asset);
            owner->queueDownload(*asset);
            deliver(asset);
        });
    });
}

std::shared_ptr<Asset> Asset::duplicate(const Scope& space) {
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        throwInternalError(InternalError::unknown);
    }
    const std::optional<std::filesystem::path> source = fileURL();
    const bool hasContent = hasDownloadableContent();
    std::error_code error;
    if (hasContent && (!source || !std::filesystem::exists(*source, error))) {
        log::error("Can't duplicate asset that does not have data downloaded");
        throwInternalError(InternalError::fileWriteError);
    }
    const std::string id = newUUIDString();
    // The copy of the file comes first, so a failure leaves nothing inserted. The
    // copy's content type is the source's: same type, same font entry.
    if (hasContent) {
        const std::optional<std::string> name = fileName(id, contentType());
        try {
            if (!name) {
                throwInternalError(InternalError::fileWriteError);
            }
            ImageStore::shared().originals().setData(*source, *name, false);
        } catch (const std::system_error& failure) {
            log::error("Unable to copy the file of a duplicated asset", json(failure.what()));
            throwInternalError(InternalError::fileWriteError);
        }
    }
    std::error_code sizeError;
    const std::uintmax_t bytes = source ? std::filesystem::file_size(*source, sizeError) : 0;

    auto copy = context->insertNewObject<Asset>(entityName);
    copy->setScopeID(space.id());
    copy->setID(id);
    copy->setName(name());
    copy->setType(type());
    copy->setNotes(notes());
    copy->setKeywords(keywords());
    copy->setFileHash(fileHash());
    copy->setFileSize(sizeError ? 0 : static_cast<std::int64_t>(bytes));
    copy->setWidth(width());
    copy->setHeight(height());
    copy->setIsDownloaded(isDownloaded());
    copy->markCreated();
    for (const auto& color : colors()) {
        auto copied = context->insertNewObject<Color>(Color::entityName);
        copied->setName(color->name());
        copied->setHue(color->hue());
        copied->setSaturation(color->saturation());
        copied->setBrightness(color->brightness());
        copied->setAlpha(color->alpha());
        copied->setCoverage(color->coverage());
        copied->setAsset(copy);
    }
    const bool isColor = copy->assetType() == AssetType::color;
    for (const auto& [key, entry] : meta()) {
        if (isColor && key == "external_id") {
            continue;
        }
        copy->setMetaValue(metaValue(key), key);
    }
    return copy;
}

}  // namespace plimo
