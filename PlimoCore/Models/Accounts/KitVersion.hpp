// One version of a kit in the user's store: version 0 is the kit's shared draft,
// the one version whose content may be edited; 1 and up are released versions. It
// owns the version's sections and items and keeps the counters the kit pages show
// (asset items, their total file size, sections).
//
// A version is found by its kit id and version number alone; it names its space and
// kit only through the texts scopeID and kitID, from which the kit row of the space
// (ScopeKit) is looked up when needed.
//
// Only what the catalog needs is here so far: the fields, the look-up, the three
// counter adjusters, the last active section and the content edit rule.
//
// Lives on its context's queue, like every managed object.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "PlimoCore/Models/General/PMObject.hpp"
#include "PlimoCore/Models/General/UpdateRules.hpp"

namespace plimo {

class ObjectContext;
class ScopeKit;
class Section;

class KitVersion : public PMObject, public Updatable<KitVersion> {
public:
    static constexpr std::string_view entityName = "KitVersion";

    std::string kitID() const { return string("kitID"); }
    void setKitID(std::string_view id) { setValue("kitID", id); }
    // 0 for the shared draft.
    std::int64_t versionNumber() const { return integer("versionNumber"); }
    void setVersionNumber(std::int64_t number) { setValue("versionNumber", number); }
    // The space in which the version was received or created.
    std::string scopeID() const { return string("scopeID"); }
    void setScopeID(std::string_view id) { setValue("scopeID", id); }
    std::optional<Date> lastSync() const { return dateValue("lastSync"); }
    void setLastSync(std::optional<Date> date) { setValue("lastSync", date ? Value(*date) : Value()); }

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

    // The kit row of this version's kit in this version's space, from the version's
    // own context; nullptr when the kit is not (or no longer) in the space.
    std::shared_ptr<ScopeKit> source() const;

    // The active section with the highest display order (of equal orders the earliest
    // created), from the version's own context; nullptr when it has none.
    std::shared_ptr<Section> lastActiveSection() const;

    // Whether the user may edit the version's content: only the draft, and only when
    // the version's kit row in its space grants "edit_content".
    bool canEditContent() const;
};

// `current` plus `delta`, saturated at the 64-bit range and never below 0: the rule
// of every stored counter that local changes adjust.
std::int64_t adjustedCount(std::int64_t current, std::int64_t delta);

}  // namespace plimo
