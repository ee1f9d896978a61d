// Fetches of assets, the look-ups that import makes before it adds something, and
// the asset's placements.
#include <algorithm>

#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/StoreError.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

// Gives the match functions one answer for no match, whether the search was skipped or came back
// empty; their callers never see an empty vector.
std::optional<std::vector<std::shared_ptr<Item>>> noneWhenEmpty(std::vector<std::shared_ptr<Item>> items) {
    if (items.empty()) {
        return std::nullopt;
    }
    return items;
}

std::vector<std::shared_ptr<Item>> asItems(const std::vector<std::shared_ptr<ManagedObject>>& objects) {
    std::vector<std::shared_ptr<Item>> items;
    items.reserve(objects.size());
    for (const auto& object : objects) {
        if (auto item = std::dynamic_pointer_cast<Item>(object)) {
            items.push_back(std::move(item));
        }
    }
    return items;
}

// The items whose asset carries the plug-in identifier `externalID`.
Predicate taggedWithExternalID(const std::string& externalID) {
    // Both conditions sit in one any(), so a single meta entry has to carry the key and the text.
    // Split into two, they would also accept an asset whose "external_id" differs but which holds
    // the same text under another key. Comparing `stringValue` works because AssetMeta stores a
    // string there and not in `data`.
    return any("asset.metaValues", equal("key", "external_id") && equal("stringValue", externalID));
}

// The live and trashed draft items of the space `scopeID`: where dataMatches() looks.
Predicate draftItemsOfSpace(const std::string& scopeID) {
    return equal("versionNumber", 0) && isIn("status", {"active", "trashed"}) && equal("version.scopeID", scopeID);
}

// The active draft items of `version`'s kit: where nameMatches() looks.
Predicate activeDraftItemsOfKit(const KitVersion& version) {
    return equal("kitID", version.kitID()) && equal("versionNumber", 0) && equal("status", "active");
}

// Names compare ignoring case but not marks.
constexpr FoldOptions kNameFold{true, false};

// The tab keeps type and name apart: type "ab" with name "c" and type "a" with name "bc" would
// otherwise give the same key. The MatchCandidates constructor and mayMatchName both build their
// keys here, from names folded the same way, and must go on doing so for a look-up to hit.
std::string typedName(std::string_view type, std::string_view foldedName) {
    std::string key(type);
    key += '\t';
    key += foldedName;
    return key;
}

// Enough parameters for one statement, far below sqlite's limit.
constexpr std::size_t kHashesPerLookUp = 500;

}  // namespace

std::vector<std::shared_ptr<Asset>> Asset::query(const std::optional<Predicate>& predicate,
                                                 const std::vector<SortDescriptor>& sort, int limit,
                                                 ObjectContext* moc) {
    return _query<Asset>(predicate, sort, limit, moc);
}

std::shared_ptr<Asset> Asset::fetch(const std::string& id, ObjectContext* moc) { return findByID<Asset>(id, moc); }

std::shared_ptr<Asset> Asset::fetch(const ObjectID& objectID, ObjectContext* in) {
    return fetchExisting<Asset>(objectID, in);
}

// Looks only at active placements in this very version; a trashed item with the identifier is not
// found here, unlike in bundleMatches. The limit of 1 without a sort leaves open which item comes
// back when several carry the identifier.
std::shared_ptr<Item> Item::fetch(const KitVersion& in, const std::string& externalID) {
    ObjectContext* context = in.managedObjectContext();
    if (context == nullptr) {
        return nullptr;
    }
    const Predicate placed = equal("version", in.objectID()) && equal("status", "active");
    const auto found = query(placed && taggedWithExternalID(externalID), {}, 1, context);
    return found.empty() ? nullptr : found.front();
}

std::optional<std::vector<std::shared_ptr<Item>>> Asset::bundleMatches(AssetType type, const std::string& externalID,
                                                                       KitVersion& version) {
    ObjectContext* context = version.managedObjectContext();
    if (context == nullptr) {
        return std::nullopt;
    }
    // Scoped to the given version, whereas dataMatches covers the drafts of a whole space and
    // nameMatches those of a kit. The asset's type must match too, so the same identifier on an
    // asset of another type is no match.
    const Predicate placed = equal("version", version.objectID()) && equal("asset.type", rawValue(type)) &&
                             isIn("status", {"active", "trashed"});
    // "active" sorts before "trashed".
    return noneWhenEmpty(
        asItems(lightQuery<Item>(placed && taggedWithExternalID(externalID), {{"status", true}}, 0, 0, context)));
}

// Finds draft items with the same file across the kits of the space, then keeps those whose kit is
// active and editable. `type` only decides whether to search at all; the query does not compare
// it, so a hit can have another type.
std::optional<std::vector<std::shared_ptr<Item>>> Asset::dataMatches(AssetType type,
                                                                     const std::optional<std::string>& fileHash,
                                                                     const std::string& scopeID) {
    if (!isImageOrDocument(type)) {
        return std::nullopt;
    }
    const std::optional<std::string> hash = trimmedNonEmpty(fileHash);
    if (!hash) {
        return std::nullopt;
    }
    const auto session = Session::current();
    if (!session) {
        return std::nullopt;
    }
    const auto context = session->currentMOC();
    const Predicate sameFile = equal("asset.fileHash", *hash) && draftItemsOfSpace(scopeID);
    std::vector<std::shared_ptr<Item>> editable;
    for (auto& item : Item::query(sameFile, {}, 0, context.get())) {
        const auto version = item->version();
        if (!version) {
            continue;
        }
        // The kit's status and permission are no part of the query, so they are checked here for
        // each row that has a version.
        const auto kit = ScopeKit::fetch(version->kitID(), version->scopeID(), version->managedObjectContext());
        if (kit && kit->status() == "active" && kit->can(KitPermission::editContent)) {
            editable.push_back(std::move(item));
        }
    }
    return noneWhenEmpty(std::move(editable));
}

std::optional<std::vector<std::shared_ptr<Item>>> Asset::nameMatches(AssetType type,
                                                                     const std::optional<std::string>& name,
                                                                     KitVersion& version) {
    if (!isImageOrDocument(type)) {
        return std::nullopt;
    }
    const std::optional<std::string> trimmed = trimmedNonEmpty(name);
    if (!trimmed) {
        return std::nullopt;
    }
    ObjectContext* context = version.managedObjectContext();
    if (context == nullptr) {
        return std::nullopt;
    }
    // The store compares the name by containment, ignoring case, which narrows the
    // rows down; equality ignoring case is then checked on those few, with the same
    // case folding.
    constexpr StringOptions ignoringCase{kNameFold.caseInsensitive, kNameFold.diacriticInsensitive};
    const Predicate draftItems = activeDraftItemsOfKit(version) && equal("asset.type", rawValue(type)) &&
                                 contains("asset.name", *trimmed, ignoringCase);
    // Containment alone lets too much through: for "Logo" the store can also return "logo dark",
    // and this comparison keeps "logo" but drops the longer name. Marks still count, so "Café" and
    // "Cafe" stay different.
    const std::string wanted = folded(*trimmed, kNameFold);
    std::vector<std::shared_ptr<Item>> matches;
    for (auto& item : asItems(lightQuery<Item>(draftItems, {}, 0, 0, context))) {
        const auto asset = item->asset();
        if (asset && folded(asset->name(), kNameFold) == wanted) {
            matches.push_back(std::move(item));
        }
    }
    return noneWhenEmpty(std::move(matches));
}

// Collects in a few queries the file hashes and names that dataMatches and nameMatches could find,
// so that one object can answer for many assets. A true answer from the mayMatch methods is no
// proof, as the kit's status and permission are not tested here; a false one has to mean that the
// single look-up would find nothing. The sets filled here reflect the stores at the time of
// construction.
Asset::MatchCandidates::MatchCandidates(const std::vector<std::string>& fileHashes, KitVersion& version) {
    const auto session = Session::current();
    ObjectContext* context = version.managedObjectContext();
    try {
        // The same contexts as the single look-ups: the session's for files, the
        // version's for names.
        if (const auto files = session ? session->currentMOC() : nullptr) {
            // Hashes are trimmed just as mayMatchData trims its argument; blank ones fall out, and
            // no query runs if none is left.
            std::vector<Value> wanted;
            for (const std::string& hash : fileHashes) {
                if (auto trimmed = trimmedNonEmpty(hash)) {
                    wanted.emplace_back(std::move(*trimmed));
                }
            }
            // With 1200 hashes the rounds cover 0 to 499, 500 to 999 and 1000 to 1199; std::min
            // stops the last one at the end of the vector.
            for (std::size_t from = 0; from < wanted.size(); from += kHashesPerLookUp) {
                const auto end =
                    wanted.begin() + static_cast<std::ptrdiff_t>(std::min(from + kHashesPerLookUp, wanted.size()));
                FetchRequest request{
                    std::string(Item::entityName),
                    isIn("asset.fileHash",
                         std::vector<Value>(wanted.begin() + static_cast<std::ptrdiff_t>(from), end)) &&
                        draftItemsOfSpace(version.scopeID())};
                request.propertiesToFetch = {makeExpressionDescription("hash", "asset.fileHash", AttributeType::text)};
                for (const Dictionary& row : files->fetchDictionaries(request)) {
                    if (const std::string* hash = row.at("hash").text()) {
                        fileHashes_.insert(*hash);
                    }
                }
            }
        }
        // The names of all active draft items of the kit are taken, so the wanted names need not
        // be known yet, unlike the hashes.
        if (context != nullptr) {
            FetchRequest request{std::string(Item::entityName), activeDraftItemsOfKit(version)};
            request.propertiesToFetch = {makeExpressionDescription("type", "asset.type", AttributeType::text),
                                         makeExpressionDescription("name", "asset.name", AttributeType::text)};
            for (const Dictionary& row : context->fetchDictionaries(request)) {
                const std::string* type = row.at("type").text();
                const std::string* name = row.at("name").text();
                if (type != nullptr && name != nullptr) {
                    names_.insert(typedName(*type, folded(*name, kNameFold)));
                }
            }
        }
    } catch (const StoreError& error) {
        log::error(std::string("Fetch err: ") + error.what());
        // After a failed fetch the sets may be half filled, and a missing entry would wrongly rule
        // out a match. Answering true to everything sends callers to the full look-ups.
        everything_ = true;
    }
}

bool Asset::MatchCandidates::mayMatchData(AssetType type, const std::optional<std::string>& fileHash) const {
    if (everything_) {
        return true;
    }
    const std::optional<std::string> hash = isImageOrDocument(type) ? trimmedNonEmpty(fileHash) : std::nullopt;
    return hash && fileHashes_.contains(*hash);
}

bool Asset::MatchCandidates::mayMatchName(AssetType type, const std::optional<std::string>& name) const {
    if (everything_) {
        return true;
    }
    const std::optional<std::string> trimmed = isImageOrDocument(type) ? trimmedNonEmpty(name) : std::nullopt;
    return trimmed && names_.contains(typedName(rawValue(type), folded(*trimmed, kNameFold)));
}

// Falls back to a deleted or trashed item if no active one exists, so a caller that needs an
// active item must check the status.
std::shared_ptr<Item> Asset::originalItem() const {
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return nullptr;
    }
    // Status words sort as text: "active" before "deleted" before "trashed".
    const auto found = Item::query(equal("assetID", id()), {{"status", true}, {"createdAt", false}}, 1, context);
    return found.empty() ? nullptr : found.front();
}

void Asset::adjustItemCount(std::int64_t delta) {
    setGlobalItemCount(adjustedCount(globalItemCount().value_or(0), delta));
}

std::int64_t Asset::activeReferenceCount() const {
    // A global count of 0 is treated like a missing one, and the active items in the asset's
    // context are counted instead. With a global count of 7 and 2 such items the result is 7; with
    // 0 and 2 it is 2.
    if (const std::optional<std::int64_t> global = globalItemCount(); global && *global != 0) {
        return *global;
    }
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return 0;
    }
    return static_cast<std::int64_t>(
        count<Item>(equal("status", rawValue(TrashStatus::active)) && equal("assetID", id()), context));
}

bool Asset::isViewable() const {
    for (const auto& placement : objects<Item>("items")) {
        if (const std::shared_ptr<KitVersion> version = placement->version(); version && version->isAccessible()) {
            return true;
        }
    }
    return false;
}

bool Asset::hasActiveItems() const {
    for (const auto& placement : objects<Item>("items")) {
        // A status word that is not known counts as active, here and in item().
        if (viewable(trashStatusFromRawValue(placement->status()).value_or(TrashStatus::active))) {
            return true;
        }
    }
    return false;
}

// An active placement wins at once; a trashed one is remembered and returned only if the loop ends
// without an active one, the last of several. Deleted placements are ignored. Versions are
// compared by address, so another instance for the same version matches nothing.
std::shared_ptr<Item> Asset::item(const KitVersion& version) const {
    std::shared_ptr<Item> trashed;
    for (auto& placement : objects<Item>("items")) {
        if (placement->version().get() != &version) {
            continue;
        }
        switch (trashStatusFromRawValue(placement->status()).value_or(TrashStatus::active)) {
        case TrashStatus::active: return placement;
        case TrashStatus::trashed: trashed = std::move(placement); break;
        case TrashStatus::deleted: break;
        }
    }
    return trashed;
}

// Needs a draft placement of the asset, active or trashed, in a kit of the asset's space that
// grants editing. `version` contributes only its space, which must be the asset's own.
bool Asset::canCreateReference(const KitVersion& version) const {
    if (version.scopeID() != scopeID()) {
        return false;
    }
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return false;
    }
    const auto drafts =
        Item::query(equal("asset", objectID()) && equal("versionNumber", 0) && equal("version.scopeID", scopeID()) &&
                        isIn("status", {rawValue(TrashStatus::active), rawValue(TrashStatus::trashed)}),
                    {}, 0, context);
    for (const auto& placement : drafts) {
        const std::shared_ptr<KitVersion> draft = placement->version();
        if (!draft) {
            continue;
        }
        const auto kit = ScopeKit::fetch(draft->kitID(), draft->scopeID(), draft->managedObjectContext());
        if (kit && kit->can(ScopeKit::Permission::editContent)) {
            return true;
        }
    }
    return false;
}

}  // namespace plimo
