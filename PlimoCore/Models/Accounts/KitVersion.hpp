// One version of a kit in the user's store: version 0 is the kit's shared draft,
// the one version whose content may be edited; 1 and up are released versions. It
// owns the version's sections and items and keeps the counters the kit pages show
// (asset items, their total file size, sections).
//
// A version is found by its kit id and version number alone (at most one per pair
// in a store); it names its space and kit only through the texts scopeID and kitID,
// from which the kit row of the space (ScopeKit) and the space are looked up when
// needed.
//
// The entity, its access and edit rules, sections and counters are defined in
// KitVersion.cpp; the reader of the service's version objects and the push body in
// KitVersionJSON.cpp. Nothing here saves.
//
// Lives on its context's queue, like every managed object; every inner fetch runs in
// the version's own context.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "PlimoCore/Models/General/ItemContainer.hpp"
#include "PlimoCore/Models/General/LifecycleStatus.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"
#include "PlimoCore/Models/General/UpdateRules.hpp"

namespace plimo {

class ObjectContext;
class Scope;
class ScopeKit;
struct KitVersionRecord;
class Section;

class KitVersion : public PMObject, public Updatable<KitVersion>, public ItemContainer {
public:
    static constexpr std::string_view entityName = "KitVersion";

    // Whether the version is published in the kit store. Raw values "active",
    // "inactive".
    enum class StoreStatus { active, inactive };
    // Whether the version's content has been pulled. Raw values "new", "synced",
    // "removed".
    enum class InstallStatus { new_, synced, removed };

    std::string kitID() const override { return string("kitID"); }
    void setKitID(std::string_view id) { setValue("kitID", id); }
    // 0 for the shared draft.
    std::int64_t versionNumber() const { return integer("versionNumber"); }
    void setVersionNumber(std::int64_t number) { setValue("versionNumber", number); }
    // The identifier shown for a released version ("2.1").
    std::string versionIdentifier() const { return string("versionIdentifier"); }
    void setVersionIdentifier(std::string_view identifier) { setValue("versionIdentifier", identifier); }
    // The space in which the version was received or created.
    std::string scopeID() const override { return string("scopeID"); }
    void setScopeID(std::string_view id) { setValue("scopeID", id); }
    // The lifecycle word ("active", "trashed", "deleted"); see trashStatus().
    std::string status() const { return string("status"); }
    void setStatus(std::string_view status) { setValue("status", status); }
    // The store status word; "inactive" until the service says otherwise.
    std::string storeStatus() const { return string("storeStatus"); }
    void setStoreStatus(std::string_view status) { setValue("storeStatus", status); }
    // The release notes; none for a version that never had any.
    std::optional<std::string> notes() const { return optionalString("notes"); }
    void setNotes(const std::optional<std::string>& notes);
    // The creator's account id.
    std::optional<std::string> createdBy() const { return optionalString("createdBy"); }
    void setCreatedBy(const std::optional<std::string>& id);
    std::optional<Date> createdAt() const { return dateValue("createdAt"); }
    void setCreatedAt(Date date) { setValue("createdAt", date); }
    // When server data was last applied (local clock); none for a version made here
    // and never synced.
    std::optional<Date> lastSync() const { return dateValue("lastSync"); }
    void setLastSync(std::optional<Date> date) { setValue("lastSync", date ? Value(*date) : Value()); }
    // When the user last opened the version.
    std::optional<Date> lastUsed() const { return dateValue("lastUsed"); }
    void setLastUsed(std::optional<Date> date) { setValue("lastUsed", date ? Value(*date) : Value()); }
    // The sync tokens of the version's items and sections; none pulls from the start.
    std::optional<std::string> itemsToken() const { return optionalString("itemsToken"); }
    void setItemsToken(const std::optional<std::string>& token);
    std::optional<std::string> sectionsToken() const { return optionalString("sectionsToken"); }
    void setSectionsToken(const std::optional<std::string>& token);
    std::vector<std::shared_ptr<Section>> sections() const;

    // Sections, asset items and their total file size in bytes.
    std::int64_t count_groups() const { return integer("count_groups"); }
    void setCount_groups(std::int64_t count) { setValue("count_groups", count); }
    std::int64_t count_assets() const { return integer("count_assets"); }
    void setCount_assets(std::int64_t count) { setValue("count_assets", count); }
    std::int64_t count_size() const { return integer("count_size"); }
    void setCount_size(std::int64_t bytes) { setValue("count_size", bytes); }

    // Add a signed delta to a counter; a sum below 0 is stored as 0. They do not mark
    // the version changed (the counters are the service's, corrected locally).
    void adjustAssetCount(std::int64_t delta);
    void adjustSize(std::int64_t delta);
    void adjustGroupCount(std::int64_t delta);

    // The version of `kitID` numbered `version`, in `moc` or the current context; nullptr
    // when there is none.
    static std::shared_ptr<KitVersion> fetch(const std::string& kitID, std::int64_t version,
                                             ObjectContext* moc = nullptr);
    // What names that version, for the lookups that must tell a failed read from a
    // missing version (PMObject::fetchFirst) before inserting one.
    static Predicate numbered(const std::string& kitID, std::int64_t version);

    // The kit row of this version's kit in this version's space, from the version's
    // own context; nullptr when the kit is not (or no longer) in the space.
    std::shared_ptr<ScopeKit> source() const;
    // The space whose id is scopeID, or nullptr.
    std::shared_ptr<Scope> scope() const;
    // The kit row of this version's kit in `scope`, or nullptr.
    std::shared_ptr<ScopeKit> spaceKit(const Scope& scope) const;

    // status read as a lifecycle status: any word but "trashed" and "deleted" reads
    // as active. Writing stores the word and marks nothing changed.
    TrashStatus trashStatus() const;
    void setTrashStatus(TrashStatus status) { setStatus(rawValue(status)); }
    // The stored install word; a word that is none of the three reads as new.
    InstallStatus installStatus() const;
    void setInstallStatus(InstallStatus status);
    // "Shared Draft" for the draft, else the version identifier.
    std::string versionTitle() const;

    // Whether the user may open the version. The draft: when its kit row in its own
    // space lets the user view the draft. A released version: when an active kit
    // row of the kit with active access, in any space, lets the user's role see it:
    // admin, collaborator and guest roles see it while it is active (not trashed,
    // not deleted), the kit store's roles while the store publishes it.
    bool isAccessible() const;

    // Creates a section named `name` (trimmed; "" when blank or absent) in the
    // version: in place of `before`, moving `before` and the run of sections right
    // behind it (of every status) down by one up to the first gap in the orders, or
    // without `before` after the highest order of any status (0 for the first).
    // The section is new here (hasUpdates, created now by the signed-in user) and
    // the section count rises by one; moved sections are marked changed. Returns
    // nullptr, creating nothing, when the version is in no context. Nothing is saved.
    // As a place for items: a new unnamed section at the end of the version on every
    // call (createSection() without a neighbour), and the version itself.
    std::shared_ptr<Section> section() override;
    std::shared_ptr<KitVersion> version() const override;
    std::shared_ptr<Section> createSection(const std::optional<std::string>& name,
                                           const std::shared_ptr<Section>& before);
    // The active sections by display order (then the newest first).
    std::shared_ptr<Section> firstActiveSection() const;
    std::vector<std::shared_ptr<Section>> activeSections() const;
    // Trashed asset items, and active asset items without a section; 0 in no context.
    std::int64_t trashCount() const;
    std::int64_t orphanCount() const;
    // Clears both sync tokens, so the next content sync pulls from the start.
    void resetContentSync();

    // --- The service's version objects (KitVersionJSON.cpp)

    // Applies the version object `json` ("kit_uuid" as text or number and "version"
    // as a number or numeric text, both required) to the version of that kit and
    // number, creating it when "space_id" names its space (else logged). Works in
    // `moc`, or without one in the current session's context for this thread.
    // Returns the version, or nullptr. Nothing is saved.
    static std::shared_ptr<KitVersion> insertOrUpdate(const nlohmann::json& json, ObjectContext* moc, bool force);
    // The same for a reader that has already looked the version up, as one that
    // applies many objects of one kit does, for an object already decoded:
    // `existing` is the version of the object's key in `context`, nullptr when there
    // is none.
    static std::shared_ptr<KitVersion> insertOrUpdate(const KitVersionRecord& record, ObjectContext& context,
                                                      bool force, std::shared_ptr<KitVersion> existing);
    // Applies a version object. The service's own fields (space, status, counts,
    // identifier, store status) always apply, a draft's status also to its kit row;
    // the dates, notes and creator only when forced, when the version was never
    // saved or has no local changes, or when the object's "date_updated" is not older
    // than the local change by a millisecond or more. Stamps lastSync every time. An
    // object that decodeKitVersionRecord() refuses changes nothing.
    void update(const nlohmann::json& json, bool force);
    // Adds to count_assets the active asset items of this version never synced.
    void addUnsyncedAssetCount();
    // The body the push of kits sends for this version.
    nlohmann::json pushJSON() const;

    // The active section with the highest display order (of equal orders the earliest
    // created), from the version's own context; nullptr when it has none.
    std::shared_ptr<Section> lastActiveSection() const;

    // Whether the user may edit the version's content: only the draft, and only when
    // the version's kit row in its space grants "edit_content".
    bool canEditContent() const;

private:
    // update() of a version object; `madeNow` when the reader has just inserted the
    // version, which then holds no items to count.
    void apply(const KitVersionRecord& record, bool force, bool madeNow);
};

// `current` plus `delta`, saturated at the 64-bit range and never below 0: the rule
// of every stored counter that local changes adjust.
std::int64_t adjustedCount(std::int64_t current, std::int64_t delta);

std::string_view rawValue(KitVersion::StoreStatus status);
std::string_view rawValue(KitVersion::InstallStatus status);
std::optional<KitVersion::InstallStatus> installStatusFromRawValue(std::string_view rawValue);

}  // namespace plimo
