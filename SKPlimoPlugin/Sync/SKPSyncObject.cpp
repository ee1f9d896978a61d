/*
 * Joins the document's and Plimo's records of one asset and sorts the asset into at most one of
 * its session's diff lists. The factories fill one side and the other is added later; name() and
 * type() read the document's record while it exists. addToDiffForSession() works from both records
 * and needs a session that already holds the object. It compares names, content hashes and hashing
 * versions, and the direction, pull or push, decides which side's change counts as incoming.
 */
#include "SKPlimoPlugin/Sync/SKPSyncObject.hpp"

#include <cstdlib>
#include <vector>

#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Sync/JSONText.hpp"
#include "SKPlimoPlugin/Sync/SKPHashing.hpp"
#include "SKPlimoPlugin/Sync/SKPSession.hpp"

namespace skp {
namespace {

struct SyncTypeRow {
    const char* type;
    const char* storageKey;
    const char* displayName;
    int rank;
};
constexpr SyncTypeRow kSyncTypeRows[] = {
    {"SKETCH_TEXT_STYLE", "textStyles", "Text Style", 1},
    {"SKETCH_LAYER_STYLE", "layerStyles", "Layer Style", 2},
    {"SKETCH_SYMBOL", "symbols", "Symbol", 3},
    {"SKETCH_LAYER", "layers", "Layer", 4},
    {"COLOR", "colors", "Color", 5},
};
constexpr SyncTypeRow kUnknownSyncType = {"", "unkown", "Unknown", 5};

const SyncTypeRow& syncTypeRow(const std::string& type) {
    for (const SyncTypeRow& row : kSyncTypeRows) {
        if (type == row.type) {
            return row;
        }
    }
    return kUnknownSyncType;
}

// Splits at each underscore and keeps empty pieces: "95_3" gives "95" and "3", "95_" gives "95"
// and an empty piece. Only a missing version gives no parts, so a present one has both a front and
// a back.
std::vector<std::string> versionParts(const std::optional<std::string>& version) {
    std::vector<std::string> parts;
    if (!version) {
        return parts;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = version->find('_', start);
        parts.push_back(version->substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// The leading integer of `text` (0 when none), as the scripts wrote them.
std::int64_t leadingInteger(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

std::int64_t firstVersionPart(const std::optional<std::string>& version) {
    const auto parts = versionParts(version);
    return parts.empty() ? 0 : leadingInteger(parts.front());
}

// A version without an underscore has one part, which is both first and last: "95" gives 95 here,
// while secondVersionPart() gives 0 for it.
std::int64_t lastVersionPart(const std::optional<std::string>& version) {
    const auto parts = versionParts(version);
    return parts.empty() ? 0 : leadingInteger(parts.back());
}

// The second part of a version of exactly two parts, else 0.
std::int64_t secondVersionPart(const std::optional<std::string>& version) {
    const auto parts = versionParts(version);
    return parts.size() == 2 ? leadingInteger(parts[1]) : 0;
}

}  // namespace

const char* storageKeyForType(const std::string& type) { return syncTypeRow(type).storageKey; }
const char* typeDisplayName(const std::string& type) { return syncTypeRow(type).displayName; }
int rankForType(const std::string& type) { return syncTypeRow(type).rank; }

SKPSyncObject SKPSyncObject::withSketchObject(std::string documentID, nlohmann::json data, SketchArchive archive) {
    SKPSyncObject object;
    object.populateSketchObject(std::move(documentID), std::move(data), std::move(archive));
    return object;
}

SKPSyncObject SKPSyncObject::withPlimoData(nlohmann::json record) {
    SKPSyncObject object;
    object.syncID_ = textValue(record, "sync_id").value_or("");
    object.plimoJSON_ = std::move(record);
    return object;
}

void SKPSyncObject::populateSketchObject(std::string documentID, nlohmann::json data, SketchArchive archive) {
    object_ = std::move(documentID);
    // The document's id replaces any id the object had, and is empty if the data has none. It must
    // be read before `data` is moved from.
    syncID_ = textValue(data, "sync_id").value_or("");
    sketchJSON_ = std::move(data);
    sketchArchive_ = std::move(archive);
}

void SKPSyncObject::updateSyncID(const std::string& syncID) {
    syncID_ = syncID;
    // On a null record, [] would create an object, and hasSketchData() would then report a
    // document side that does not exist.
    if (sketchJSON_.is_object()) {
        sketchJSON_["sync_id"] = syncID;
    }
}

void SKPSyncObject::didRebuildArchive(SketchArchive archive, nlohmann::json symbols, nlohmann::json styles) {
    sketchArchive_ = std::move(archive);
    if (sketchJSON_.is_object()) {
        sketchJSON_["symbols"] = std::move(symbols);
        sketchJSON_["styles"] = std::move(styles);
    }
}

std::string SKPSyncObject::type() const { return textValue(objectJSON(), "type").value_or(""); }
std::int64_t SKPSyncObject::order() const { return integerValue(plimoJSON_, "display_order"); }
std::int64_t SKPSyncObject::groupOrder() const { return integerValue(plimoJSON_, "section_display_order"); }
std::optional<std::string> SKPSyncObject::sectionUUID() const { return textValue(plimoJSON_, "section_uuid"); }
std::optional<std::string> SKPSyncObject::name() const { return textValue(objectJSON(), "name"); }
std::optional<std::string> SKPSyncObject::plimoHashingVersion() const {
    return textValue(plimoJSON_, "hashing_version");
}
std::optional<std::string> SKPSyncObject::sketchHashingVersion() const {
    return textValue(sketchJSON_, "hashing_version");
}
std::int64_t SKPSyncObject::unarchiveVersion() const { return firstVersionPart(plimoHashingVersion()); }

SyncObjectPlacement SKPSyncObject::placement() const {
    SyncObjectPlacement placement;
    if (hasPlimoData()) {
        placement.inKit = true;
        placement.section = groupOrder();
        placement.order = order();
    }
    // An object not yet placed in the document's order comes first.
    placement.inDocument = skOrder_ < 0 ? -1 : skOrder_;
    return placement;
}

// Compares the first parts and, only on a tie, the hash numbers: the document's last part against
// the kit's second. Kit "93_4" and document "95_1" give true at once (93 < 95); kit "95_3" and
// document "95_7" tie, then 3 < 7 gives true. A kit version that is not exactly two parts counts
// as hash number 0.
bool SKPSyncObject::hasNewerHashingVersionForPush() const {
    const std::int64_t kit = firstVersionPart(plimoHashingVersion());
    const std::int64_t document = firstVersionPart(sketchHashingVersion());
    SKPDebugLog("Checking format versions: " + std::to_string(kit) + "  -- " + std::to_string(document));
    if (kit != document) {
        return kit < document;
    }
    const std::int64_t documentHash = lastVersionPart(sketchHashingVersion());
    const std::int64_t kitHash = secondVersionPart(plimoHashingVersion());
    SKPDebugLog("Checking hash versions: " + std::to_string(kitHash) + "  -- " + std::to_string(documentHash));
    return kitHash < documentHash;
}

void SKPSyncObject::addToDiffForSession(SKPSession& session) {
    if (!hasSketchData() || !hasPlimoData()) {
        SKPLog("Attempt to add sync object to session diff but it is missing plimo or sketch data");
    }
    SKPDiff& diff = session.diff();
    // The diff's lists hold shared pointers, so the session's own pointer is needed, not `this`.
    // The lookup goes by sync id, so the session must know the object under its current id.
    const std::shared_ptr<SKPSyncObject> self = session.objectForSyncID(syncID_);
    if (!self || self.get() != this) {
        SKPLog("Sync object " + syncID_ + " is not one of its session's objects");
        return;
    }
    const bool isPull = session.isPull();
    if (type() == "COLOR") {
        // Colours are compared by value alone, without names, hashes or versions. Equal colours
        // join no list, not even upToDate, and keep the resolution they had.
        if (!isSketchColorEqualToPlimoColor(sketchJSON_.value("color", nlohmann::json()),
                                            plimoJSON_.value("color", nlohmann::json()))) {
            resolutionType_ = resolutionUpdate;
            conflictType_ = conflictData;
            diff.updated.push_back(self);
        }
        return;
    }

    const auto sketchVersion = sketchHashingVersion();
    const auto plimoVersion = plimoHashingVersion();
    // Two missing versions count as equal, one missing version as a difference. The text set here
    // may be replaced below by a more specific one.
    if (sketchVersion != plimoVersion) {
        mergeWarnings_ = kWarningHashingVersion;
        warningMessage_ = kWarningDifferentSketchVersions;
    }

    const auto sketchName = textValue(sketchJSON_, "name");
    const auto previousName = textValue(sketchJSON_, "previous_name");
    const auto plimoName = textValue(plimoJSON_, "name");
    bool nameChanged = false;
    if (!sameText(sketchName, plimoName)) {
        if (isPull) {
            // On a pull, a name edited only in the document is no change to fetch. With previous
            // name "Button", document "Button 2" and kit "Button" whose original_name is also
            // "Button", nameChanged stays false; on a push the same names give true.
            const bool onlyDocumentRenamed = previousName &&
                                             sameText(plimoName, textValue(plimoJSON_, "original_name")) &&
                                             !sameText(sketchName, previousName);
            nameChanged = !onlyDocumentRenamed;
        } else {
            nameChanged = !sameText(sketchName, previousName);
        }
    }

    const auto sketchHash = textValue(sketchJSON_, "hash");
    const auto plimoHash = textValue(plimoJSON_, "hash");
    const auto baseHash = textValue(sketchJSON_, "previous_hash");
    // Equal hashes mean equal content whatever the base was, so only the name or, on a push, the
    // hashing version can still call for an update.
    if (sameText(plimoHash, sketchHash)) {
        if (nameChanged) {
            conflictType_ = conflictName;
            resolutionType_ = resolutionUpdate;
            diff.updated.push_back(self);
        } else if (!isPull && hasNewerHashingVersionForPush()) {
            SKPLog("Found version dicrepency for unchanged asset");
            conflictType_ = conflictSilent;
            resolutionType_ = resolutionUpdate;
            diff.versionBumps.push_back(self);
        } else {
            resolutionType_ = resolutionSkip;
            diff.upToDate.push_back(self);
        }
        return;
    }
    // Without a base hash nothing tells which side changed, so the asset is offered as an update
    // with the both-changed warning.
    if (!baseHash) {
        SKPLog("Asset compared with no previous hash");
        conflictType_ = conflictData;
        resolutionType_ = resolutionUpdate;
        mergeWarnings_ |= kWarningBothChanged;
        diff.updated.push_back(self);
        return;
    }
    // The previous hash is the base of a three-way comparison. With base "h1", document "h2" and
    // kit "h1" only the document changed: a push puts the object in updated, a pull in revert.
    const bool documentChanged = !sameText(baseHash, sketchHash);
    const bool kitChanged = !sameText(plimoHash, baseHash);
    const bool incoming = isPull ? kitChanged : documentChanged;
    const bool otherSide = isPull ? documentChanged : kitChanged;
    if (incoming) {
        conflictType_ = conflictData;
        resolutionType_ = resolutionUpdate;
        diff.updated.push_back(self);
        // The list shares this object, so the resolution can still change after push_back: the
        // object stays in updated but is set to skip. Document "93_1" against kit "95_1" meets the
        // first test (93 < 95), document "95_1" against kit "95_3" the second (1 < 3).
        if (firstVersionPart(sketchVersion) < unarchiveVersion()) {
            warningMessage_ = kWarningUpdateSketch;
            mergeWarnings_ |= kWarningNewerWriter;
            resolutionType_ = resolutionSkip;
        } else if (lastVersionPart(sketchVersion) < secondVersionPart(plimoVersion)) {
            warningMessage_ = kWarningUpdatePlimo;
            mergeWarnings_ |= kWarningNewerWriter;
            resolutionType_ = resolutionSkip;
        }
        if (otherSide) {
            mergeWarnings_ |= kWarningBothChanged;
        }
    } else if (otherSide) {
        conflictType_ = conflictData;
        diff.revert.push_back(self);
    } else {
        resolutionType_ = resolutionSkip;
        diff.upToDate.push_back(self);
    }
}

}  // namespace skp
