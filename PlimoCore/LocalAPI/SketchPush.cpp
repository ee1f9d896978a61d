#include "PlimoCore/LocalAPI/SketchPush.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Files/FileSystem.hpp"
#include "Platform/Notify/NotificationCenter.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/StoreError.hpp"

#include "PlimoCore/AppLink.hpp"
#include "PlimoCore/Config/AppStateNotification.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Import/SKImportBundle.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/ContextSaving.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/Clamping.hpp"
#include "PlimoCore/Utilities/NumberExtensions.hpp"

namespace plimo {
namespace {

// A colour component from the body: a fraction, read leniently; outside 0...1 it is
// clamped, and a value that is not finite ("nan" parses) counts as 0, so neither
// reaches the stored colour or its hash.
double component(const nlohmann::json& color, const char* key) {
    const double value = JSON::field(color, key).cgFloatValue();
    return std::isfinite(value) ? plimo::clamp(value, 0.0, 1.0) : 0.0;
}

// The words for a refusal of the bundle reader, which throws a bare code.
std::string refusalReason(SyncError::Code code) {
    switch (code) {
    case SyncError::Code::invalidParams: return "The plug-in did not say where the object's files are.";
    case SyncError::Code::invalidFile: return "The object's preview is not a picture Plimo can read.";
    default: return std::string(defaultMessage(code));
    }
}

// The error entry's code and message for what reading or storing a bundle threw:
// the reason in words, so the designer knows what to mend.
std::pair<SyncError::Code, std::string> failureOf(const std::exception& error) {
    if (const auto* store = dynamic_cast<const StoreError*>(&error)) {
        return {SyncError::Code::unknown, saveFailureCause(*store)};
    }
    if (const auto* sync = dynamic_cast<const SyncErrorException*>(&error)) {
        return {sync->error().code, refusalReason(sync->error().code)};
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        const std::error_code& code = system->code();
        if (code.category() == internalErrorCategory()) {
            switch (static_cast<InternalError>(code.value())) {
            case InternalError::fileTooBig: return {SyncError::Code::fileTooBig, "The asset is too large."};
            case InternalError::invalidFile:
                return {SyncError::Code::unknown,
                        "Plimo could not read the files the plug-in exported for the object."};
            case InternalError::fileWriteError:
                return {SyncError::Code::unknown, "Plimo could not store the object's file."};
            default: break;
            }
        } else if (code.category() == syncErrorCategory()) {
            const auto syncCode = static_cast<SyncError::Code>(code.value());
            return {syncCode, refusalReason(syncCode)};
        } else if (isDiskFullError(code)) {
            return {SyncError::Code::unknown, std::string(kNoSpaceLeft)};
        } else {
            return {SyncError::Code::unknown, "Plimo could not store the object's file (" + code.message() + ")."};
        }
    }
    return {SyncError::Code::unknown, std::string("Plimo could not store the object (") + error.what() + ")."};
}

// The name of the section made for items of `type`: the type's name with each
// word capitalised, and "s" ("Layer Styles", "Colors"; "s" for an unknown type).
std::string sectionName(AssetType type) {
    std::string text(name(type));
    bool wordStart = true;
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        c = static_cast<char>(wordStart ? std::toupper(byte) : std::tolower(byte));
        wordStart = std::isspace(byte) != 0;
    }
    return text + "s";
}

// Asks for the cloud push, which belongs to the main thread.
void requestPush(Session& session) {
    runMain([weak = session.weak_from_this()] {
        if (const std::shared_ptr<Session> owner = weak.lock()) {
            owner->push();
        }
    });
}

// Saves what the push changed; why it could not be stored, or none.
std::optional<std::string> save(Session& session) {
    if (!session.valid() || !session.managedContext()) {
        return "Plimo was closed or signed out before the objects were stored.";
    }
    return session.managedContext()->saveBackgroundContext();
}

// The objects a context holds unsaved changes of.
std::unordered_set<const ManagedObject*> changedObjects(const ObjectContext& context) {
    std::unordered_set<const ManagedObject*> changed;
    for (const auto& list : {context.insertedObjects(), context.updatedObjects(), context.deletedObjects()}) {
        for (const auto& object : list) {
            changed.insert(object.get());
        }
    }
    return changed;
}

class SketchPush {
public:
    SketchPush(KitVersion& draft, Session& session)
        : draft_(draft), session_(session), changedBefore_(changedObjects(*draft.managedObjectContext())) {}

    void add(std::size_t index, const nlohmann::json& object);
    void placeNewItems();
    APIResponse finish(const std::string& kitName);

private:
    void addColor(const nlohmann::json& object);
    // The draft's item of the colour `syncID`: an active one before a trashed one.
    std::shared_ptr<Item> colourItem(const std::string& syncID);
    // Reads the draft's colour items into colourItems_ and colourObjects_, once.
    void readColourItems();
    void rename(AssetType type, const nlohmann::json& object);
    void addBundle(const nlohmann::json& object);
    // When no item of the draft holds `syncID`, the item of `type` that holds the
    // document's object `object` names ("object_id") takes `syncID`: a document
    // closed unsaved after its last push gives its objects new sync ids, and each
    // must still update its one item rather than add another. `heldBySyncID` tells
    // whether an item holds `syncID` already.
    void pairByObjectID(AssetType type, const std::string& syncID, const nlohmann::json& object,
                        const std::function<bool()>& heldBySyncID);
    // The draft's item of `type` (an active one before a trashed one) that holds the
    // document object `objectID`, or nullptr.
    std::shared_ptr<Item> itemOfObject(AssetType type, const std::string& objectID);
    // Records on `item`'s asset the document object that `object` names.
    void keepObjectID(const std::shared_ptr<Item>& item, const nlohmann::json& object);
    // Puts `item` at `order` in `section` and queues its file's upload.
    void place(Item& item, const std::shared_ptr<Section>& section, std::int64_t order);
    void answer(const nlohmann::json& object, const char* action) {
        added_.push_back({index_, {{"sketch", object}, {"action", action}}});
    }
    // The answer when the push could not be stored: every object fails for `cause`,
    // and the context holds none of what the push changed.
    APIResponse notStored(const std::string& cause);
    // Takes back what the push changed in the context, with the files it wrote.
    void takeBack();

    KitVersion& draft_;
    Session& session_;
    // What the context held unsaved before the push: a failed save leaves it.
    const std::unordered_set<const ManagedObject*> changedBefore_;
    std::size_t index_ = 0;  // of the object being pushed
    // Entries of the answer with the place of their object in "objects".
    std::vector<std::pair<std::size_t, nlohmann::json>> added_;
    std::vector<std::pair<std::size_t, nlohmann::json>> errors_;
    std::vector<std::shared_ptr<Item>> items_;  // made or found by this push, in order
    std::unordered_set<const Item*> touched_;   // the items the push's objects went to
    std::optional<AppLink> link_;               // to the first item a bundle gave
    // The draft's colour items by sync id, read once: a look-up per object would
    // test every object this push changed against its predicate, again and again.
    std::optional<std::map<std::string, std::shared_ptr<Item>>> colourItems_;
    // The same items by the document object they hold, read with them.
    std::map<std::string, std::shared_ptr<Item>> colourObjects_;
};

void SketchPush::readColourItems() {
    if (!colourItems_) {
        colourItems_.emplace();
        const Predicate placed = equal("version", draft_.objectID()) &&
                                 equal("asset.type", rawValue(AssetType::color)) &&
                                 isIn("status", {"active", "trashed"});
        // "active" sorts before "trashed", so the first item of a sync id stays.
        for (auto& item : Item::query(placed, {{"status", true}}, 0, draft_.managedObjectContext())) {
            const std::shared_ptr<Asset> asset = item->asset();
            if (!asset) {
                continue;
            }
            if (const std::optional<std::string> objectID = asset->metaText(AssetMeta::Key::sketchObjectID)) {
                colourObjects_.emplace(*objectID, item);
            }
            if (const std::optional<std::string> externalID = asset->metaText(AssetMeta::Key::externalID)) {
                colourItems_->emplace(*externalID, std::move(item));
            }
        }
    }
}

std::shared_ptr<Item> SketchPush::colourItem(const std::string& syncID) {
    readColourItems();
    const auto found = colourItems_->find(syncID);
    return found == colourItems_->end() ? nullptr : found->second;
}

std::shared_ptr<Item> SketchPush::itemOfObject(AssetType type, const std::string& objectID) {
    if (type == AssetType::color) {
        readColourItems();
        const auto found = colourObjects_.find(objectID);
        return found == colourObjects_.end() ? nullptr : found->second;
    }
    const Predicate holding = equal("version", draft_.objectID()) && equal("asset.type", rawValue(type)) &&
                              isIn("status", {"active", "trashed"}) &&
                              any("asset.metaValues", equal("key", rawValue(AssetMeta::Key::sketchObjectID)) &&
                                                          equal("stringValue", objectID));
    const std::vector<std::shared_ptr<Item>> found =
        Item::query(holding, {{"status", true}}, 1, draft_.managedObjectContext());
    return found.empty() ? nullptr : found.front();
}

void SketchPush::pairByObjectID(AssetType type, const std::string& syncID, const nlohmann::json& object,
                                const std::function<bool()>& heldBySyncID) {
    const std::string* objectID = JSON::field(object, "object_id").stringPayload();
    if (objectID == nullptr || objectID->empty()) {
        return;
    }
    const std::shared_ptr<Item> item = itemOfObject(type, *objectID);
    const std::shared_ptr<Asset> asset = item ? item->asset() : nullptr;
    // An item this push already gave an object keeps it.
    if (!asset || touched_.contains(item.get())) {
        return;
    }
    const std::optional<std::string> earlier = asset->metaText(AssetMeta::Key::externalID);
    if (earlier == syncID || heldBySyncID()) {
        return;
    }
    log::info("Pushed object " + *objectID + " takes the item that held it under another sync id");
    asset->setMetaValue(syncID, AssetMeta::Key::externalID);
    if (type == AssetType::color && colourItems_) {
        if (earlier) {
            colourItems_->erase(*earlier);
        }
        colourItems_->insert_or_assign(syncID, item);
    }
}

void SketchPush::keepObjectID(const std::shared_ptr<Item>& item, const nlohmann::json& object) {
    touched_.insert(item.get());
    const std::string* objectID = JSON::field(object, "object_id").stringPayload();
    const std::shared_ptr<Asset> asset = item->asset();
    if (objectID == nullptr || objectID->empty() || !asset ||
        asset->metaText(AssetMeta::Key::sketchObjectID) == *objectID) {
        return;
    }
    asset->setMetaValue(*objectID, AssetMeta::Key::sketchObjectID);
    if (asset->assetType() == AssetType::color) {
        colourObjects_.insert_or_assign(*objectID, item);
    }
}

void SketchPush::add(std::size_t index, const nlohmann::json& object) {
    index_ = index;
    const std::string* typeName = JSON::field(object, "type").stringPayload();
    const std::optional<AssetType> type = typeName ? assetTypeFromRawValue(*typeName) : std::nullopt;
    if (!type) {
        return;
    }
    if (*type == AssetType::color) {
        addColor(object);
    } else if (JSON::field(object, "bundle_url").stringPayload() == nullptr) {
        rename(*type, object);
    } else {
        addBundle(object);
    }
}

void SketchPush::addColor(const nlohmann::json& object) {
    const std::string* syncID = JSON::field(object, "sync_id").stringPayload();
    if (syncID == nullptr) {
        return;
    }
    const nlohmann::json* color = JSON::field(object, "color").objectValue();
    if (color == nullptr) {
        log::error("recieved color from sketch but no color data found");
        return;
    }
    const std::shared_ptr<ImportItem> importItem =
        ImportItem::make(ColorValue::fromHSB(component(*color, "hue"), component(*color, "saturation"),
                                             component(*color, "brightness"), component(*color, "alpha")));
    importItem->name = JSON::field(object, "name").string();
    try {
        pairByObjectID(AssetType::color, *syncID, object, [&] { return colourItem(*syncID) != nullptr; });
        if (const std::shared_ptr<Item> item = colourItem(*syncID)) {
            if (const std::shared_ptr<Asset> asset = item->asset()) {
                asset->replaceFile(*importItem);
                keepObjectID(item, object);
                // A colour the plug-in still pushes is wanted: a trashed one comes
                // back, as a pushed bundle does, instead of staying out of sight.
                if (item->trashStatus() != TrashStatus::active) {
                    item->setTrashStatus(TrashStatus::active);
                    item->markModified();
                }
                // The stored colour took the pushed one: the plug-in counts it as
                // updated (an answer without it would read as "nothing changed").
                answer(object, "updated");
            }
            return;
        }
        const std::shared_ptr<Asset> asset = Asset::create(*importItem, draft_);
        std::shared_ptr<Item> item = asset->createItem(draft_);
        asset->setMetaValue(*syncID, AssetMeta::Key::externalID);
        keepObjectID(item, object);
        colourItems_->emplace(*syncID, item);
        items_.push_back(std::move(item));
        answer(object, "insert");
    } catch (const std::exception& error) {
        log::error(std::string("Error importing sketch color: ") + error.what());
    }
}

void SketchPush::rename(AssetType type, const nlohmann::json& object) {
    const std::string* syncID = JSON::field(object, "sync_id").stringPayload();
    const std::string* pathName = JSON::field(object, "name").stringPayload();
    if (syncID == nullptr || pathName == nullptr) {
        return;
    }
    pairByObjectID(type, *syncID, object, [&] { return Item::fetch(draft_, *syncID) != nullptr; });
    const std::shared_ptr<Item> item = Item::fetch(draft_, *syncID);
    const std::shared_ptr<Asset> asset = item ? item->asset() : nullptr;
    if (!asset) {
        return;
    }
    asset->setName(asset->applySketchPathName(*pathName).value_or(""));
    if (const std::string* version = JSON::field(object, "hashing_version").stringPayload()) {
        asset->setMetaValue(*version, AssetMeta::Key::sketchFormatVersion);
    }
    keepObjectID(item, object);
    asset->markModified();
    answer(object, "updated");
}

void SketchPush::addBundle(const nlohmann::json& object) {
    try {
        const std::shared_ptr<const SKImportBundle> bundle = makeImportBundle(object);
        pairByObjectID(bundle->assetType(), bundle->externalID(), object, [&] {
            return Asset::bundleMatches(bundle->assetType(), bundle->externalID(), draft_).has_value();
        });
        std::shared_ptr<Item> item = AssetImport::createOrUpdateAssetWith(bundle, draft_);
        keepObjectID(item, object);
        if (!link_) {
            link_ = AppLink::item(draft_.scopeID(), item->id(), 0);
        }
        log::debug("Created item for bundle " + bundle->externalID());
        answer(object, item->hasTemporaryID() ? "insert" : "updated");
        items_.push_back(std::move(item));
    } catch (const std::exception& error) {
        errors_.emplace_back(index_, sketchErrorEntry(object, error));
    }
}

void SketchPush::place(Item& item, const std::shared_ptr<Section>& section, std::int64_t order) {
    item.setSection(section);
    item.setSectionID(section ? std::optional<std::string>(section->id()) : std::nullopt);
    item.setDisplayOrder(static_cast<double>(order));
    if (const std::shared_ptr<Asset> asset = item.asset(); asset && asset->hasDownloadableContent()) {
        session_.queueUpload(item);
    }
}

void SketchPush::placeNewItems() {
    std::vector<std::shared_ptr<Item>> unplaced;
    for (const auto& item : items_) {
        if (!item->section()) {
            unplaced.push_back(item);
        }
    }
    if (unplaced.empty()) {
        return;
    }
    if (const std::shared_ptr<Section> target = draft_.firstActiveSection()) {
        const std::shared_ptr<Item> last = target->lastActiveItem();
        std::int64_t order = last ? saturatingAdd(saturatingCast<std::int64_t>(last->displayOrder()), 10) : 10;
        for (const auto& item : unplaced) {
            place(*item, target, order);
            order = saturatingAdd(order, 1);
        }
        return;
    }
    std::map<AssetType, std::pair<std::shared_ptr<Section>, std::int64_t>> byType;
    for (const auto& item : unplaced) {
        const std::shared_ptr<Asset> asset = item->asset();
        const AssetType type = asset ? asset->assetType() : AssetType::unknown;
        auto found = byType.find(type);
        if (found == byType.end()) {
            found = byType.emplace(type, std::pair(draft_.createSection(sectionName(type), nullptr), 0)).first;
        }
        auto& [section, order] = found->second;
        place(*item, section, order);
        ++order;
    }
}

void SketchPush::takeBack() {
    ObjectContext& context = *draft_.managedObjectContext();
    const auto ours = [&](const std::shared_ptr<ManagedObject>& object) {
        return object->managedObjectContext() == &context && !changedBefore_.contains(object.get());
    };
    // The new objects first: dropping them may touch the stored ones they joined.
    for (const auto& object : context.insertedObjects()) {
        if (!ours(object)) {
            continue;
        }
        if (auto* asset = dynamic_cast<Asset*>(object.get())) {
            asset->discardChanges();
        } else {
            context.deleteObject(*object);
        }
    }
    for (const auto& list : {context.updatedObjects(), context.deletedObjects()}) {
        for (const auto& object : list) {
            if (!ours(object)) {
                continue;
            }
            if (auto* asset = dynamic_cast<Asset*>(object.get())) {
                asset->discardChanges();
            } else {
                context.refresh(*object, false);
            }
        }
    }
}

APIResponse SketchPush::notStored(const std::string& cause) {
    log::error("The pushed sketch objects could not be stored: " + cause);
    takeBack();
    // The plug-in lists each object with the reason, and offers it again next time.
    std::vector<std::pair<std::size_t, nlohmann::json>> failed = std::move(errors_);
    for (auto& [index, entry] : added_) {
        failed.emplace_back(
            index,
            nlohmann::json{{"sketch", std::move(entry["sketch"])},
                           {"error", {{"code", static_cast<int>(SyncError::Code::unknown)}, {"message", cause}}}});
    }
    std::stable_sort(failed.begin(), failed.end(),
                     [](const auto& left, const auto& right) { return left.first < right.first; });
    nlohmann::json errors = nlohmann::json::array();
    for (auto& [index, entry] : failed) {
        errors.push_back(std::move(entry));
    }
    return APIResponse::success({{"added", nlohmann::json::array()}, {"errors", std::move(errors)}});
}

APIResponse SketchPush::finish(const std::string& kitName) {
    if (const std::optional<std::string> cause = save(session_)) {
        return notStored(*cause);
    }
    requestPush(session_);
    if (link_) {
        const std::size_t count = items_.size();
        const std::string message = std::to_string(count) + " Sketch Asset" + (count == 1 ? "" : "s") + " " +
                                    (count == 1 ? "was" : "were") + " added from sketch to " + kitName;
        NotificationCenter::defaultCenter().postOnMain(
            AppStateNotification::Name::alertNotification,
            {{AppStateNotification::AlertKey::title, std::string("Added from sketch")},
             {AppStateNotification::AlertKey::message, message},
             {AppStateNotification::AlertKey::appLink, *link_}});
    }
    nlohmann::json added = nlohmann::json::array();
    for (auto& [index, entry] : added_) {
        added.push_back(std::move(entry));
    }
    nlohmann::json errors = nlohmann::json::array();
    for (auto& [index, entry] : errors_) {
        errors.push_back(std::move(entry));
    }
    APIResponse response = APIResponse::success({{"added", std::move(added)}, {"errors", std::move(errors)}});
    // Whatever the context took meanwhile goes too; the objects are stored already.
    if (!save(session_).has_value()) {
        requestPush(session_);
    }
    return response;
}

}  // namespace

APIResponse pushSketchObjects(const nlohmann::json& objects, const ScopeKit& kit, KitVersion& draft, Session& session) {
    log::debug([&] { return "Sketch objects pushed: " + writeJSONReplacingInvalid(objects); });
    SketchPush push(draft, session);
    for (std::size_t index = 0; index < objects.size(); ++index) {
        push.add(index, objects[index]);
    }
    push.placeNewItems();
    return push.finish(kit.name());
}

nlohmann::json sketchErrorEntry(const nlohmann::json& object, const std::exception& error) {
    const auto [code, message] = failureOf(error);
    return {{"sketch", object}, {"error", {{"code", static_cast<int>(code)}, {"message", message}}}};
}

}  // namespace plimo
