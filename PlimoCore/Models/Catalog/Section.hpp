// A section: an ordered, named group of items inside one kit version. It is
// identified by its id together with its version number (released versions repeat
// the ids of the draft's sections), so every look-up of a section or of its items
// by id also names the kit and the version.
//
// The section reads the service's record of itself (insertOrUpdate(), update()),
// writes the record pushed for it (pushPayload()), keeps its asset count in step
// with the version's, and handles its own end: marked deleted (deletePermanently()),
// dropped after a recovery (deleteRecovered()), or refused by the service
// (orphanItems()). Local changes set hasUpdates and stamp updatedAt on the service's
// clock; nothing here saves.
//
// Lives on its context's queue, like every managed object.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "PlimoCore/Models/General/ItemContainer.hpp"
#include "PlimoCore/Models/General/LifecycleStatus.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"
#include "PlimoCore/Models/General/UpdateRules.hpp"

namespace plimo {

struct SectionRecord;
class Item;
class KitVersion;
class ObjectContext;

class Section : public PMObject, public CatalogType<Section>, public ItemContainer {
public:
    static constexpr std::string_view entityName = "Section";
    // What a section without a name is shown as.
    static constexpr std::string_view placeholderName = "Untitled Section";

    // --- Stored values

    std::string id() const { return string("id"); }
    void setID(std::string_view id) { setValue("id", id); }
    // The name as entered; may be empty or blank (see displayName()).
    std::string name() const { return string("name"); }
    void setName(std::string_view name) { setValue("name", name); }
    // Position among the version's sections, ascending; may hold a fraction.
    double displayOrder() const { return real("displayOrder"); }
    void setDisplayOrder(double order) { setValue("displayOrder", order); }
    // A TrashStatus word: "active", "trashed" or "deleted".
    std::string status() const { return string("status"); }
    void setStatus(std::string_view status) { setValue("status", status); }
    std::optional<Date> createdAt() const { return dateValue("createdAt"); }
    void setCreatedAt(Date date) { setValue("createdAt", date); }
    std::optional<std::string> createdBy() const { return optionalString("createdBy"); }
    void setCreatedBy(const std::optional<std::string>& id) { setValue("createdBy", id ? Value(*id) : Value()); }
    // When server data was last applied; none for a section never received.
    std::optional<Date> lastSync() const { return dateValue("lastSync"); }
    // The service's error number of the last refused push; 0 for none.
    std::int64_t syncError() const { return integer("syncError"); }
    void setSyncError(std::int64_t number) { setValue("syncError", number); }
    // A refusal is recorded: any number but 0, also one that names no code.
    bool isRecovered() const { return syncError() != 0; }
    // Asset items in the section, never below 0.
    std::int64_t count_assets() const { return integer("count_assets"); }
    void setCount_assets(std::int64_t count) { setValue("count_assets", count); }
    std::string kitID() const override { return string("kitID"); }
    void setKitID(std::string_view id) { setValue("kitID", id); }
    // 0 for the shared draft.
    std::int64_t versionNumber() const { return integer("versionNumber"); }
    void setVersionNumber(std::int64_t number) { setValue("versionNumber", number); }

    std::shared_ptr<KitVersion> version() const override;
    // Requires: `version` is in this section's context (or nullptr).
    void setVersion(const std::shared_ptr<KitVersion>& version);
    // The items placed in the section, in no order.
    std::vector<std::shared_ptr<Item>> items() const;

    // --- Derived values

    // The status word read as a TrashStatus; a missing or unknown word reads active.
    TrashStatus trashStatus() const;
    void setTrashStatus(TrashStatus status) { setStatus(rawValue(status)); }
    // The name trimmed of white space and line breaks, or placeholderName when that
    // leaves nothing.
    std::string displayName() const;
    // The space of the section's version ("" without a version): a section is a
    // container of items, with its version, kit and space.
    std::string scopeID() const override;
    // The section itself, as a place for items.
    std::shared_ptr<Section> section() override;
    // The active items in display order (displayOrder ascending, the newest first
    // among equal orders).
    std::vector<std::shared_ptr<Item>> activeItems() const;
    // The active item with the highest display order (which of several equal ones is
    // the store's choice), or nullptr. New items are placed after it.
    std::shared_ptr<Item> lastActiveItem() const;

    // --- Look-ups

    // The section `id` of version `version`, in `moc` or the current context.
    static std::shared_ptr<Section> fetch(const std::string& id, std::int64_t version, ObjectContext* moc = nullptr);
    // The kit id of the version of the first section with `id` in the current context;
    // none when there is no such section.
    static std::optional<std::string> kitIDFor(const std::string& id);

    // --- Server records

    // Finds the section of a service record (by "uuid" and "version") and applies the
    // record to it, or makes the section when the record is live ("status" a word other
    // than "deleted") and its kit version is in the store. The context is `moc` or the
    // current one. Returns the section, or nullptr when the record was refused: no
    // context, no usable "uuid" or "version", an identifier that is not a plain name,
    // a record for a missing section that is not live or whose version is unknown.
    // Refusals other than the silent one for a record that is not live are logged.
    static std::shared_ptr<Section> insertOrUpdate(const nlohmann::json& record, ObjectContext* moc, bool force);
    // Applies a service record. The creator and the asset count are taken from every
    // record; the name, display order and status only when the record wins over
    // local changes (the general update rule; `force` makes it win). A record that
    // decodeSectionRecord() refuses is logged and changes nothing.
    void update(const nlohmann::json& record, bool force);
    // The same for a decoded record.
    void applyRecord(const SectionRecord& record, bool force);
    // What the push sends for the section: "uuid", "kit_uuid", "name" (as stored),
    // "status", "display_order" (whole number) and the two dates in seconds.
    nlohmann::json pushPayload() const;

    // --- Changes

    // Adds `delta` to the version's asset count and to the section's own, each never
    // below 0. Does not mark the section changed.
    void adjustAssetCount(std::int64_t delta);
    // Marks the section deleted for the next push; an active section lowers its
    // version's section count. True, also when already deleted; false (and nothing
    // changes) for a section outside any context. Items and asset count stay.
    bool deletePermanently();
    // Detaches every item, moves the never-synced live ones to the trash, and removes
    // the section from its context: what is left of a section after a recovery.
    void deleteRecovered();
    // A new, empty draft section in `version` with this section's name, placed after
    // the version's last active section. Nullptr when `version` is in no context.
    std::shared_ptr<Section> duplicate(KitVersion& version) const;
    // After the service refused the section: never-synced items stay (and take the
    // section's 403 when that was the refusal); synced items are detached, and
    // synced headings and notes go to the trash. No counter changes, nothing marked.
    void orphanItems();
};

}  // namespace plimo
