// One asset as a sync session sees it: the document's side (the object's id, the
// data and archive the script half exported) and Plimo's side (the asset record
// the local API answered), joined by their sync id. addToDiffForSession() decides
// whether it is new, changed on one side or both, a silent hashing-version change
// or in step, which resolution the user is offered and which warnings show.
//
// Owned by its session (shared with the diff's lists); main thread, except that a
// session being gathered on the toolbar's worker is touched by that thread alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "SKPlimoPlugin/Sync/ArchiveText.hpp"

namespace skp {

class SKPSession;

// Merge warning bits.
inline constexpr std::int64_t kWarningBothChanged = 1;
inline constexpr std::int64_t kWarningHashingVersion = 2;
inline constexpr std::int64_t kWarningNewerWriter = 4;

// The warning texts; each opens with two zero-width spaces.
inline constexpr const char* kWarningDifferentSketchVersions =
    "\u200B\u200B"
    "Changes may be due to different Sketch versions.\nUpdating the asset is recommended.";
inline constexpr const char* kWarningUpdateSketch =
    "\u200B\u200B"
    "This asset was updated in Plimo with a newer version of this plugin. Please update Sketch.";
inline constexpr const char* kWarningUpdatePlimo =
    "\u200B\u200B"
    "This asset was updated in Plimo with a newer version of this plugin. Please update Plimo.";

// Where an object sorts (SKPSyncObject::precedes), read out once so that sorting
// does not look its records up at every comparison.
struct SyncObjectPlacement {
    bool inKit = false;  // has Plimo's side: placed by section, then display order
    std::int64_t section = 0;
    std::int64_t order = 0;
    std::int64_t inDocument = -1;  // else by the document's order, unplaced (-1) first

    bool precedes(const SyncObjectPlacement& other) const {
        if (inKit && other.inKit) {
            return section != other.section ? section < other.section : order < other.order;
        }
        return inDocument < other.inDocument;
    }
};

enum ResolutionType : std::int32_t { resolutionSkip = 0, resolutionUpdate = 1, resolutionDuplicate = 2 };
enum ConflictType : std::int64_t { conflictNone = 0, conflictSilent = 1, conflictData = 2, conflictName = 3 };

// The wire type's storage key ("unkown" for others), display name and rank.
const char* storageKeyForType(const std::string& type);
const char* typeDisplayName(const std::string& type);
int rankForType(const std::string& type);

class SKPSyncObject {
public:
    // The document's side: `documentID` is the object's id in the document.
    static SKPSyncObject withSketchObject(std::string documentID, nlohmann::json data, SketchArchive archive);
    // Plimo's side.
    static SKPSyncObject withPlimoData(nlohmann::json record);

    void populateSketchObject(std::string documentID, nlohmann::json data, SketchArchive archive);
    void updateSyncID(const std::string& syncID);
    void didRebuildArchive(SketchArchive archive, nlohmann::json symbols, nlohmann::json styles);
    void didRebuildStyleArchive(SketchArchive archive) { sketchArchive_ = std::move(archive); }

    const std::optional<std::string>& object() const { return object_; }
    const nlohmann::json& sketchJSON() const { return sketchJSON_; }
    const nlohmann::json& plimoJSON() const { return plimoJSON_; }
    void setPlimoJSON(nlohmann::json record) { plimoJSON_ = std::move(record); }
    const SketchArchive& sketchArchive() const { return sketchArchive_; }
    const std::optional<std::string>& plimoArchiveData() const { return plimoArchiveData_; }
    void setPlimoArchiveData(std::optional<std::string> data) { plimoArchiveData_ = std::move(data); }
    const std::string& syncID() const { return syncID_; }

    std::int64_t skOrder() const { return skOrder_; }
    void setSkOrder(std::int64_t order) { skOrder_ = order; }
    const std::optional<std::string>& warningMessage() const { return warningMessage_; }
    std::int64_t mergeWarnings() const { return mergeWarnings_; }
    std::int32_t resolutionType() const { return resolutionType_; }
    void setResolutionType(std::int32_t type) { resolutionType_ = type; }
    std::int64_t conflictType() const { return conflictType_; }
    void setConflictType(std::int64_t type) { conflictType_ = type; }
    const nlohmann::json& error() const { return error_; }
    void setError(nlohmann::json error) { error_ = std::move(error); }

    const nlohmann::json& objectJSON() const { return sketchJSON_.is_null() ? plimoJSON_ : sketchJSON_; }
    std::string type() const;
    std::string storageKey() const { return storageKeyForType(type()); }
    std::string typeDisplay() const { return typeDisplayName(type()); }
    int typeRank() const { return rankForType(type()); }
    std::int64_t order() const;
    std::int64_t groupOrder() const;
    std::optional<std::string> sectionUUID() const;
    std::optional<std::string> name() const;
    bool hasSketchData() const { return !sketchJSON_.is_null(); }
    bool hasPlimoData() const { return !plimoJSON_.is_null(); }
    bool isNewObject() const { return !hasSketchData() || !hasPlimoData(); }
    bool hasWarnings() const { return (mergeWarnings_ & (kWarningHashingVersion | kWarningNewerWriter)) != 0; }
    bool isSilentChange() const { return conflictType_ == conflictSilent; }
    bool isDataChanged() const { return conflictType_ == conflictData; }
    std::optional<std::string> plimoHashingVersion() const;
    std::optional<std::string> sketchHashingVersion() const;
    std::int64_t unarchiveVersion() const;

    // Negative when this object comes first: section and display order when both
    // have Plimo's side, else the document's order (an object without one first).
    // A strict weak order, so sorting with it is defined.
    bool precedes(const SKPSyncObject& other) const { return placement().precedes(other.placement()); }
    SyncObjectPlacement placement() const;
    bool hasNewerHashingVersionForPush() const;
    // Places the object into `session`'s diff (colours by 8-bit equality).
    void addToDiffForSession(SKPSession& session);

private:
    std::optional<std::string> object_;
    nlohmann::json sketchJSON_;
    nlohmann::json plimoJSON_;
    SketchArchive sketchArchive_;
    std::optional<std::string> plimoArchiveData_;
    std::string syncID_;
    std::int64_t skOrder_ = -1;
    std::optional<std::string> warningMessage_;
    std::int64_t mergeWarnings_ = 0;
    std::int32_t resolutionType_ = resolutionSkip;
    std::int64_t conflictType_ = conflictNone;
    nlohmann::json error_;
};

}  // namespace skp
