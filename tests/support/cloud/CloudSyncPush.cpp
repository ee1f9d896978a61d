// The stand-in's write routes of sync: the six pushes and the kit version fetch,
// over the catalogue of CloudSyncData.
#include <cmath>
#include <filesystem>
#include <map>

#include "tests/support/cloud/CloudSyncData.hpp"
#include "tests/support/cloud/CloudSyncHelpers.hpp"

namespace plimo::test {
namespace {

// Builds the envelope for one stored element. Its "success" flag is what storeAssetFile() reads to
// tell it from the one refused() builds.
nlohmann::json accepted(nlohmann::json result) { return {{"success", true}, {"result", std::move(result)}}; }

// Builds the envelope for one element that is turned down. "recovery" is left out when null, so a
// reader has to supply its own default, as storeAssetFile() does.
nlohmann::json refused(int code, const std::string& message, const nlohmann::json& recovery = nullptr) {
    nlohmann::json error = {{"code", code}, {"message", message}};
    if (!recovery.is_null()) {
        error["recovery"] = recovery;
    }
    return {{"success", false}, {"error", std::move(error)}};
}

// An id as text, from text or a whole number; "" for anything else.
std::string idText(const nlohmann::json& value) {
    // Both forms must end as the same map key: a "space_id" of 2001 and one of "2001" each give
    // "2001", which is how spaces_ is keyed.
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_number_integer()) {
        return std::to_string(value.get<std::int64_t>());
    }
    return "";
}

// A missing key and a value that is not text both give "", so callers that test for an empty uuid
// refuse a number there just as they refuse an absent one.
std::string textOf(const nlohmann::json& element, const char* key) {
    const auto found = element.find(key);
    return found != element.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The name under which push() puts its answers, also used in its error text. Members answer under
// "members", not under the name of their kind.
std::string listKey(CloudSyncData::PushKind kind) {
    switch (kind) {
    case CloudSyncData::PushKind::spaces: return "spaces";
    case CloudSyncData::PushKind::kits: return "kits";
    case CloudSyncData::PushKind::kitMembers: return "members";
    case CloudSyncData::PushKind::sections: return "sections";
    case CloudSyncData::PushKind::items: return "items";
    case CloudSyncData::PushKind::assets: return "assets";
    }
    return "";
}

// The uuid by which a refusal names an element; an asset made from a source, whose
// uuid the client chose at random, is named by its source.
std::string elementUUID(CloudSyncData::PushKind kind, const nlohmann::json& element) {
    // The "source:" prefix must match the one refuseSource() adds. It also keeps sources apart
    // from uuids in refusals_, which holds both in one map.
    if (kind == CloudSyncData::PushKind::assets && element.contains("source")) {
        return "source:" + textOf(element, "source");
    }
    // Kits and kit members share "kit_uuid", and refusals_ does not record the kind, so a refusal
    // queued for a kit is used up by whichever of the two pushes comes first.
    return kind == CloudSyncData::PushKind::kits || kind == CloudSyncData::PushKind::kitMembers
               ? textOf(element, "kit_uuid")
               : textOf(element, "uuid");
}

}  // namespace

// Takes the later of the present time and the pushed "date_updated". A push stamped in the past is
// answered with the present time, and one stamped by a clock running ahead is answered with its
// own time. A missing, non-numeric, zero or negative stamp counts as no stamp.
std::string CloudSyncData::echoStamp(const nlohmann::json& element) {
    auto stamp = std::chrono::system_clock::now();
    if (const auto pushed = element.find("date_updated"); pushed != element.end() && pushed->is_number()) {
        const double seconds = pushed->get<double>();
        if (std::isfinite(seconds) && seconds > 0 && seconds < 1e11) {
            // Rounded up to the microsecond, so the echo is never older than the push.
            const auto at = std::chrono::system_clock::time_point(
                std::chrono::microseconds(static_cast<std::int64_t>(std::ceil(seconds * 1e6))));
            // For example, a pushed 2.0000015 s is 2000001.5 microseconds and becomes 2000002;
            // cutting it off at 2000001 would put the echo before the push.
            stamp = std::max(stamp, at);
        }
    }
    return stampAt(stamp);
}

// Adds to the end of the element's queue, so replies from several calls are given in the order
// they were queued. With `times` of zero or less nothing is queued.
void CloudSyncData::refuseElement(const std::string& uuid, ErrorReply reply, int times) {
    const std::lock_guard lock(mutex_);
    for (int i = 0; i < times; ++i) {
        refusals_[uuid].push_back(reply);
    }
}

void CloudSyncData::refuseSource(const std::string& source, ErrorReply reply) {
    // Takes no lock here: refuseElement() locks mutex_, and a std::mutex must not be locked twice
    // by one thread.
    refuseElement("source:" + source, std::move(reply));
}

// Replaces a delta still waiting for this kind; the two are not added up. push() uses it once and
// then drops it.
void CloudSyncData::setAnswerCountDelta(PushKind kind, int delta) {
    const std::lock_guard lock(mutex_);
    answerDelta_[kind] = delta;
}

// Holds the lock for the whole list, so no other thread sees half a push. Everything called from
// here runs under that lock and must not call a public method that takes it again. A refused
// element does not stop the ones after it.
Outcome CloudSyncData::push(PushKind kind, std::int64_t userID, const nlohmann::json& elements) {
    const std::lock_guard lock(mutex_);
    const std::string key = listKey(kind);
    // Returns before the answer count delta is looked at, so a malformed push leaves the delta
    // waiting for the next one.
    if (!elements.is_array()) {
        return Outcome::failure(103, "Expected a list under \"" + key + "\"");
    }
    nlohmann::json answers = nlohmann::json::array();
    for (const nlohmann::json& element : elements) {
        if (!element.is_object()) {
            // A bad element still gets an envelope, because clients match answers to elements by
            // position.
            answers.push_back(refused(103, "Invalid element"));
            continue;
        }
        auto refusal = refusals_.find(elementUUID(kind, element));
        if (refusal != refusals_.end() && !refusal->second.empty()) {
            // The reply is copied before the erase below destroys the queued one. The element is
            // not stored, so once its queue is empty the same push can succeed.
            const ErrorReply reply = refusal->second.front();
            refusal->second.erase(refusal->second.begin());
            answers.push_back(refused(reply.code, reply.message, reply.recovery));
            continue;
        }
        answers.push_back(pushElement(kind, userID, element));
    }
    // Changes the number of answers after the elements were handled, so what was accepted stays
    // stored even when its answer is dropped. With 3 answers, a delta of -1 leaves 2 and a delta
    // of 2 gives 5.
    if (const auto delta = answerDelta_.find(kind); delta != answerDelta_.end()) {
        if (delta->second < 0) {
            // Capped at the answers there are: a delta of -2 on one answer drops one, and the
            // erase cannot start before the beginning.
            const std::size_t drop = std::min(answers.size(), static_cast<std::size_t>(-delta->second));
            answers.erase(answers.end() - static_cast<std::ptrdiff_t>(drop), answers.end());
        }
        for (int extra = 0; extra < delta->second; ++extra) {
            answers.push_back(accepted({{"note", "an answer to nothing sent"}}));
        }
        answerDelta_.erase(delta);
    }
    Outcome outcome;
    outcome.result[key] = std::move(answers);
    return outcome;
}

// Requires mutex_ to be held, as do the push functions it hands the element to. The line after the
// switch is reached just for a value outside the enum.
nlohmann::json CloudSyncData::pushElement(PushKind kind, std::int64_t userID, const nlohmann::json& element) {
    switch (kind) {
    case PushKind::spaces: return pushSpace(userID, element);
    case PushKind::kits: return pushKit(userID, element);
    case PushKind::kitMembers: return pushKitMember(userID, element);
    case PushKind::sections: return pushSection(userID, element);
    case PushKind::items: return pushItem(userID, element);
    case PushKind::assets: return pushAsset(userID, element);
    }
    return refused(103, "Unknown push");
}

// Creates or updates a space by the uuid its client chose. A repeat of a push whose answer was
// lost finds the first copy, so no second space appears.
nlohmann::json CloudSyncData::pushSpace(std::int64_t userID, const nlohmann::json& element) {
    const std::string uuid = textOf(element, "uuid");
    if (uuid.empty()) {
        return refused(103, "A space needs its uuid");
    }
    // spaces_ is keyed by the service's own number, so the client's uuid has to be searched for in
    // the bodies.
    auto found = std::find_if(spaces_.begin(), spaces_.end(),
                              [&uuid](const auto& entry) { return entry.second.entry.body.value("uuid", "") == uuid; });
    if (found == spaces_.end()) {
        // A new space: the service gives it an id of its own and its pusher owns it.
        const std::string spaceID = std::to_string(++nextSpaceID_);
        Space& space = spaces_[spaceID];
        // A new space starts as "active" whatever status was pushed; name and status are taken
        // from the element just when the space exists already.
        space.entry.body = {{"uuid", uuid},       {"id", spaceIDJSON(spaceID)}, {"name", textOf(element, "name")},
                            {"status", "active"}, {"date_added", now()},        {"date_updated", echoStamp(element)}};
        // A push carries no email or name for its user, so they are borrowed from the user's
        // record in another space. A user with no membership yet is recorded with the id alone.
        nlohmann::json user = {{"id", userID}};
        for (const auto& [member, entry] : spaceMembers_) {
            if (member.second == userID) {
                user = entry.body["user"];
                break;
            }
        }
        // Membership is kept twice: `access` is what the permission checks here read, and
        // spaceMembers_ holds the member record with its own change number. Both must be written
        // with the same role and status.
        space.access[userID] = {{"role", "owner"}, {"status", "active"}, {"permissions", spacePermissions("owner")}};
        spaceMembers_[{spaceID, userID}] = {next(),
                                            {{"space_id", spaceIDJSON(spaceID)},
                                             {"user", user},
                                             {"role", "owner"},
                                             {"status", "active"},
                                             {"permissions", spacePermissions("owner")},
                                             {"date_updated", now()}}};
        // `found` was the end iterator until now, and the shared steps below go through it.
        found = spaces_.find(spaceID);
    } else {
        const auto access = found->second.access.find(userID);
        const std::string role = access != found->second.access.end() ? access->second.value("role", "") : "";
        // Being a member is not enough: an ordinary member may not rename or delete the space. A
        // user without an access record has the role "" and is refused as well.
        if (!memberOf(found->second, userID) || (role != "owner" && role != "admin")) {
            return refused(403, "You may not change this space");
        }
        // Values of another type are passed over without a refusal, and the stored ones stay.
        if (element.contains("name") && element["name"].is_string()) {
            found->second.entry.body["name"] = element["name"];
        }
        if (element.contains("status") && element["status"].is_string()) {
            found->second.entry.body["status"] = element["status"];
        }
        found->second.entry.body["date_updated"] = echoStamp(element);
    }
    // The new number is what places the space after the tokens clients already hold, so that their
    // next pull brings it.
    found->second.entry.sequence = next();
    // A copy, so that the pusher's own "access" goes into the answer but not into the body shared
    // by all users. at() finds the record: a new space has just written it, and an update needed
    // its role.
    nlohmann::json body = found->second.entry.body;
    body["access"] = found->second.access.at(userID);
    return accepted({{"space", body}});
}

// Needs three things together: the user sees the kit, their access is "active", and their
// permissions hold "edit_content". A member whose permissions were set to ["view"] sees the kit
// but is refused. Requires mutex_ to be held.
bool CloudSyncData::canEdit(const std::string& kitID, std::int64_t userID) const {
    const auto found = kits_.find(kitID);
    if (found == kits_.end() || !canSee(found->second, userID)) {
        return false;
    }
    // at() throws for a user without an access record, so the canSee() test has to come first.
    const nlohmann::json& access = found->second.access.at(userID);
    const nlohmann::json permissions = access.value("permissions", nlohmann::json::array());
    return access.value("status", "") == "active" &&
           std::find(permissions.begin(), permissions.end(), "edit_content") != permissions.end();
}

// Creates or updates a kit and one of its versions in a single element. An unknown "kit_uuid"
// makes a new kit under that id; a known one needs the right to edit.
nlohmann::json CloudSyncData::pushKit(std::int64_t userID, const nlohmann::json& element) {
    const std::string kitID = textOf(element, "kit_uuid");
    const std::string spaceID = idText(element.value("space_id", nlohmann::json()));
    if (kitID.empty() || spaceID.empty()) {
        return refused(103, "A kit needs its kit_uuid and space_id");
    }
    const std::int64_t version =
        element.value("version", nlohmann::json(0)).is_number_integer() ? element["version"].get<std::int64_t>() : 0;
    auto found = kits_.find(kitID);
    if (found == kits_.end()) {
        const auto space = spaces_.find(spaceID);
        if (space == spaces_.end() || !memberOf(space->second, userID)) {
            return refused(403, "You may not add kits to this space");
        }
        // The kit's creator is described from their member record in the space; email and name
        // stay empty where that record lacks them.
        CloudPerson creator{userID, "", ""};
        if (const auto member = spaceMembers_.find({spaceID, userID}); member != spaceMembers_.end()) {
            creator.email = member->second.body["user"].value("email", "");
            creator.name = member->second.body["user"].value("name", "");
        }
        // The variant without a lock, because push() holds mutex_ already. It also keeps the
        // client's kit id in place of a generated one.
        addKitLocked(spaceID, creator, textOf(element, "name"), kitID);
        found = kits_.find(kitID);
    } else if (found->second.spaceID != spaceID || !canEdit(kitID, userID)) {
        // A "space_id" other than the kit's own is refused too, so a push cannot move a kit to
        // another space.
        return refused(403, "You may not change this kit");
    }
    Kit& kit = found->second;
    if (element.contains("name") && element["name"].is_string()) {
        kit.entry.body["name"] = element["name"];
    }
    // A push changes versions that exist but does not create them: a number not yet released is
    // refused.
    const auto stored = versions_.find({kitID, version});
    if (stored == versions_.end()) {
        return refused(1100, "Kit version not found");
    }
    for (const char* field : {"notes", "status"}) {
        if (element.contains(field) && element[field].is_string()) {
            stored->second.body[field] = element[field];
        }
    }
    stored->second.body["date_updated"] = echoStamp(element);
    // The version takes its number first and the kit a later one below. The kit has to be numbered
    // anew even when just its version changed, since the kit object carries its versions.
    stored->second.sequence = next();
    // The draft's status is its kit's, as the service keeps them: a deleted draft
    // deletes its kit, a draft pushed back to "active" brings it back.
    if (version == 0 && stored->second.body.contains("status")) {
        kit.entry.body["status"] = stored->second.body["status"];
    }
    kit.entry.body["date_updated"] = echoStamp(element);
    kit.entry.sequence = next();
    return accepted({{"kit", kitJSON(kitID, kit, userID)}, {"version", stored->second.body}});
}

// Stores a user's own settings for a kit. "user_id", as text or number, must be the pusher's, so
// nobody changes another member's record this way.
nlohmann::json CloudSyncData::pushKitMember(std::int64_t userID, const nlohmann::json& element) {
    const std::string kitID = textOf(element, "kit_uuid");
    const auto found = kits_.find(kitID);
    if (found == kits_.end() || idText(element.value("user_id", nlohmann::json())) != std::to_string(userID) ||
        !found->second.access.contains(userID)) {
        return refused(403, "You may not change this member");
    }
    // The same settings live in two places: the kit's access record and the member's entry in
    // kitMembers_. A field written to one must be written to the other, or the two would disagree.
    nlohmann::json& access = found->second.access[userID];
    Entry& member = kitMembers_[{kitID, userID}];
    for (const char* field : {"is_favorite", "use_version", "status"}) {
        if (element.contains(field)) {
            access[field] = element[field];
            member.body[field] = element[field];
        }
    }
    access["date_updated"] = echoStamp(element);
    // Copied from the access record and not stamped again, because a second echoStamp() call could
    // read a later time.
    member.body["date_updated"] = access["date_updated"];
    member.sequence = next();
    // The kit counts as changed as well, because the kit object a user receives includes their
    // "access".
    found->second.entry.sequence = next();
    return accepted({{"member", member.body}});
}

// Shared by sections and items; `entries` selects which map of Content is written. Callers must
// look at `written`, not at the returned value, to tell success: it is set at the very end and
// stays nullptr on a refusal.
nlohmann::json CloudSyncData::pushDraftEntry(std::int64_t userID, const nlohmann::json& element,
                                             std::map<std::string, Entry> Content::*entries,
                                             std::initializer_list<const char*> fields, Entry*& written) {
    written = nullptr;
    const std::string uuid = textOf(element, "uuid");
    const std::string kitID = textOf(element, "kit_uuid");
    if (uuid.empty() || !kits_.contains(kitID)) {
        return refused(1100, "Kit not found");
    }
    // Checked before the lookup below, which would otherwise leave an empty entry behind for a
    // user who may not edit.
    if (!canEdit(kitID, userID)) {
        return refused(403, "You may not change this kit");
    }
    // The version is fixed at 0, the draft, and a "version" in the element is ignored, so released
    // versions cannot be changed by a push. The lookup creates the entry when the uuid is new; a
    // null body then marks it as new.
    Entry& entry = (content_[{kitID, 0}].*entries)[uuid];
    if (entry.body.is_null()) {
        entry.body = {{"uuid", uuid}, {"kit_uuid", kitID}, {"version", 0}, {"date_added", now()}};
    }
    // Fields outside the list are ignored, and listed ones that the element lacks keep their
    // stored value, so a client may push just what changed.
    for (const char* field : fields) {
        if (element.contains(field)) {
            entry.body[field] = element[field];
        }
    }
    entry.body["date_updated"] = echoStamp(element);
    entry.sequence = next();
    // The pointer stays valid after the return, because a std::map does not move its elements when
    // others are added.
    written = &entry;
    // Success has no message of its own; callers ignore this null once `written` is set.
    return nullptr;
}

nlohmann::json CloudSyncData::pushSection(std::int64_t userID, const nlohmann::json& element) {
    Entry* section = nullptr;
    nlohmann::json refusal =
        pushDraftEntry(userID, element, &Content::sections, {"name", "status", "display_order"}, section);
    // The section stays in the map even when its status becomes "deleted", which is the tombstone
    // that later pulls deliver.
    return section != nullptr ? accepted({{"section", section->body}}) : refusal;
}

nlohmann::json CloudSyncData::pushItem(std::int64_t userID, const nlohmann::json& element) {
    Entry* item = nullptr;
    nlohmann::json refusal =
        pushDraftEntry(userID, element, &Content::items,
                       {"type", "status", "display_order", "section_uuid", "asset_uuid", "data"}, item);
    // Answers through itemJSON(), the form itemBody() returns too, and not with the bare stored
    // body.
    return item != nullptr ? accepted({{"item", itemJSON(*item)}}) : refusal;
}

// Creates or updates an asset and, when the element has an "item", places that item in the draft
// of its kit. Also called by storeAssetFile(), which does not go through push() and so meets
// neither queued refusals nor the answer count delta. Requires mutex_ to be held.
nlohmann::json CloudSyncData::pushAsset(std::int64_t userID, const nlohmann::json& element) {
    const std::string uuid = textOf(element, "uuid");
    // Points into `element` without copying; an "item" that is not an object is treated as absent.
    const nlohmann::json* item = element.contains("item") && element["item"].is_object() ? &element["item"] : nullptr;
    auto found = assets_.find(uuid);
    std::string spaceID;
    if (found != assets_.end()) {
        // A known asset stays in its own space, whatever kit the item names. Its stored "space_id"
        // is a number and must become text to be looked up in spaces_.
        spaceID = idText(found->second.entry.body["space_id"]);
    } else if (item != nullptr && kits_.contains(textOf(*item, "kit_uuid"))) {
        // A new asset has no space of its own in the push, so it takes that of the kit its item
        // goes into. Without an item in a known kit there is nothing to place it by, and it is
        // refused.
        spaceID = kits_.at(textOf(*item, "kit_uuid")).spaceID;
    } else {
        return refused(3100, "Asset not found");
    }
    const auto space = spaces_.find(spaceID);
    if (space == spaces_.end() || !memberOf(space->second, userID)) {
        return refused(403, "You may not change this asset");
    }
    const bool fromSource = element.contains("source");
    if (found == assets_.end()) {
        found = assets_.emplace(uuid, Asset{}).first;
        found->second.entry.body = {{"uuid", uuid},
                                    {"space_id", spaceIDJSON(spaceID)},
                                    {"uploader_id", std::to_string(userID)},
                                    {"token", newID()},
                                    {"date_added", now()}};
        if (fromSource) {
            // Comes before the pushed fields are copied, so these act as defaults: a "name" in the
            // element wins over the font family. An asset that exists already keeps its file id.
            found->second.entry.body.update(sourcedAsset(element));
        }
    }
    nlohmann::json& body = found->second.entry.body;
    for (const char* field : {"name", "type", "notes", "keywords", "colors", "meta", "dimensions", "size"}) {
        if (element.contains(field)) {
            body[field] = element[field];
        }
    }
    body["date_updated"] = echoStamp(element);
    found->second.entry.sequence = next();
    if (item == nullptr) {
        return accepted({{"asset", body}});
    }
    // Copied because the element is const. The asset's uuid is set here, over whatever the client
    // put in the item.
    nlohmann::json placed = *item;
    placed["asset_uuid"] = uuid;
    if (fromSource) {
        // The service makes the item itself: it has no uuid of the client's.
        placed["uuid"] = newID();
        placed["type"] = "asset";
        placed["status"] = "active";
    }
    // The answer holds "item" and not "asset", a difference storeAssetFile() relies on. The item
    // goes through the same edit check as one pushed alone.
    nlohmann::json answer = pushItem(userID, placed);
    return answer;
}

// Supplies type, name, file id and size for a new asset. With a "meta" of {"font": {"family":
// "Body"}} the name is "Body"; with no family it is the text of "source".
nlohmann::json CloudSyncData::sourcedAsset(const nlohmann::json& element) {
    // The stand-in makes text styles of fonts: named by the family, the font file
    // (not kept here) under a file id of its own.
    const nlohmann::json meta = element.value("meta", nlohmann::json::object());
    const nlohmann::json font = meta.is_object() ? meta.value("font", nlohmann::json::object()) : nlohmann::json();
    const std::string family = font.is_object() ? font.value("family", "") : "";
    return {{"type", "TEXT_STYLE"},
            {"name", family.empty() ? textOf(element, "source") : family},
            {"file_id", newID()},
            {"size", 0}};
}

// Applies a new description to an existing asset, in the order unknown asset, no access, malformed
// body. Unlike a pushed asset, the body's "size" is not taken.
Outcome CloudSyncData::replaceAsset(const std::string& assetID, std::int64_t userID, const nlohmann::json& body) {
    const std::lock_guard lock(mutex_);
    const auto found = assets_.find(assetID);
    if (found == assets_.end()) {
        return Outcome::failure(3100, "Asset not found");
    }
    const auto space = spaces_.find(idText(found->second.entry.body["space_id"]));
    if (space == spaces_.end() || !memberOf(space->second, userID)) {
        return Outcome::failure(403, "You may not change this asset");
    }
    if (!body.is_object()) {
        return Outcome::failure(103, "Expected the asset's description");
    }
    nlohmann::json& stored = found->second.entry.body;
    // Must be worked out before the loop below, which overwrites the stored meta it compares with.
    // Sending the same font again keeps the file id, and so does a body without a font.
    const bool newFont =
        body.contains("meta") && body["meta"].is_object() && body["meta"].contains("font") &&
        stored.value("meta", nlohmann::json::object()).value("font", nlohmann::json()) != body["meta"]["font"];
    // Each field is replaced whole. A "meta" sent without "font" therefore removes the stored
    // font, as nothing is merged.
    for (const char* field : {"name", "type", "notes", "keywords", "colors", "meta", "dimensions"}) {
        if (body.contains(field)) {
            stored[field] = body[field];
        }
    }
    if (newFont) {
        // Another font is another file, fetched by the service itself.
        stored["file_id"] = newID();
        stored["file_updated"] = now();
    }
    stored["date_updated"] = echoStamp(body);
    found->second.entry.sequence = next();
    Outcome outcome;
    outcome.result["asset"] = stored;
    return outcome;
}

// Checks the request, moves the uploaded file into place, and then records it on the asset. In the
// creating case pushAsset() does the access checks and makes the asset first.
Outcome CloudSyncData::storeAssetFile(std::int64_t userID, const nlohmann::json& meta,
                                      const std::optional<std::string>& replaceID, const ReceivedFile& file,
                                      const std::filesystem::path& folder) {
    const std::lock_guard lock(mutex_);
    const std::string uuid = replaceID ? *replaceID : textOf(meta, "uuid");
    nlohmann::json answer;
    if (replaceID) {
        const auto found = assets_.find(uuid);
        if (found == assets_.end()) {
            return Outcome::failure(3100, "Asset not found");
        }
        const auto space = spaces_.find(idText(found->second.entry.body["space_id"]));
        if (space == spaces_.end() || !memberOf(space->second, userID)) {
            return Outcome::failure(403, "You may not change this asset");
        }
    } else {
        // An asset that is known but has no file yet passes, so one that a sync push created
        // earlier can still receive its file here.
        if (const auto found = assets_.find(uuid);
            found != assets_.end() && (found->second.storedFile || !found->second.file.empty())) {
            // The file arrived before (an answer lost on the way): it is not stored twice.
            return Outcome::failure(3101, "The asset exists already");
        }
        answer = pushAsset(userID, meta);
        // Turns the refusal envelope of one element into a failed Outcome, since this route
        // answers for a single asset. A refusal without "recovery" passes on null.
        if (!answer.value("success", false)) {
            const nlohmann::json& error = answer["error"];
            return Outcome::failure(error.value("code", 1), error.value("message", ""),
                                    error.value("recovery", nlohmann::json()));
        }
    }
    Asset& asset = assets_.at(uuid);
    // Each upload gets a fresh file id, so clients that compare ids can tell that the content
    // changed. The id is also the file's name in `folder`.
    const std::string fileID = newID();
    std::filesystem::create_directories(folder);
    // Moves the upload, so `file.path` is gone afterwards. A rename cannot cross file systems: the
    // upload must have been written to the same one as `folder`, or this throws. The previous file
    // is removed just after the move worked.
    std::filesystem::rename(file.path, folder / fileID);
    if (asset.storedFile) {
        std::error_code ignored;
        // The error code keeps a failed removal from throwing: an old file already gone must not
        // fail the new upload.
        std::filesystem::remove(*asset.storedFile, ignored);
    }
    asset.storedFile = folder / fileID;
    ++asset.uploads;
    nlohmann::json& body = asset.entry.body;
    body["file_id"] = fileID;
    body["hash"] = file.sha1;
    // "hash" keeps the true value, while the false "file_hash" has the 40 characters of a SHA-1 in
    // hex. It is stored with the asset, so switching the flag off does not correct it until the
    // next upload.
    body["file_hash"] = wrongFileHash_ ? std::string(40, '0') : file.sha1;
    body["size"] = file.size;
    body["date_updated"] = now();
    // A later number than pushAsset() gave, because the file fields have changed since.
    asset.entry.sequence = next();
    Outcome outcome;
    // `answer` was built before the file was stored, so the asset inside its item is replaced by
    // the body that now has the file id, hashes and size.
    if (!replaceID && answer["result"].contains("item")) {
        outcome.result["item"] = answer["result"]["item"];
        outcome.result["item"]["asset"] = body;
    } else {
        outcome.result["asset"] = body;
    }
    return outcome;
}

// Answers 404 for an asset without a file as well as an unknown one, and checks that before
// access. A wrong token gets the same 403 as a user outside the space.
CloudSyncData::AssetDownload CloudSyncData::assetDownload(const std::string& assetID, std::int64_t userID,
                                                          const std::string& token) const {
    const std::lock_guard lock(mutex_);
    AssetDownload download;
    const auto found = assets_.find(assetID);
    if (found == assets_.end() || (!found->second.storedFile && found->second.file.empty())) {
        return download;
    }
    const nlohmann::json& body = found->second.entry.body;
    const auto space = spaces_.find(idText(body.value("space_id", nlohmann::json())));
    if (space == spaces_.end() || !memberOf(space->second, userID) || body.value("token", "") != token) {
        download.status = 403;
        return download;
    }
    download.status = 200;
    // An uploaded file takes precedence; `bytes` is filled just when there is none, so the caller
    // must look at `path` first.
    download.path = found->second.storedFile;
    if (!download.path) {
        download.bytes = found->second.file;
    }
    static const std::map<std::string, std::string> kTypes = {{"PNG", "image/png"},       {"JPG", "image/jpeg"},
                                                              {"GIF", "image/gif"},       {"SVG", "image/svg+xml"},
                                                              {"PDF", "application/pdf"}, {"TIFF", "image/tiff"}};
    // Types missing from the table, such as "COLOR", are sent as plain bytes.
    const auto type = kTypes.find(body.value("type", ""));
    download.contentType = type != kTypes.end() ? type->second : "application/octet-stream";
    return download;
}

// The count rises with each file storeAssetFile() stores, replacements included; an upload refused
// with 3101 does not count.
int CloudSyncData::fileUploads(const std::string& assetID) const {
    const std::lock_guard lock(mutex_);
    const auto found = assets_.find(assetID);
    return found == assets_.end() ? 0 : found->second.uploads;
}

void CloudSyncData::setWrongFileHash(bool wrong) {
    const std::lock_guard lock(mutex_);
    wrongFileHash_ = wrong;
}

// A kit that exists in another space answers 1100, just like an unknown one. 403 is kept for a kit
// in the right space that the user cannot see.
Outcome CloudSyncData::kitVersions(const std::string& spaceID, const std::string& kitID, std::int64_t userID) const {
    const std::lock_guard lock(mutex_);
    const auto found = kits_.find(kitID);
    if (found == kits_.end() || found->second.spaceID != spaceID) {
        return Outcome::failure(1100, "Kit not found");
    }
    if (!canSee(found->second, userID)) {
        return Outcome::failure(403, "You may not see this kit");
    }
    nlohmann::json body = kitJSON(kitID, found->second, userID);
    Outcome outcome;
    // kitJSON() puts the versions inside the kit, while this route sends them beside it. They are
    // copied out before the erase removes them.
    outcome.result["versions"] = body["versions"];
    body.erase("versions");
    outcome.result["kit"] = std::move(body);
    return outcome;
}

// Returns a copy, so the caller can read it after the lock is released. A deleted section is still
// found, with its status "deleted"; null means that the version or the uuid is unknown.
nlohmann::json CloudSyncData::sectionJSON(const std::string& kitID, std::int64_t version,
                                          const std::string& uuid) const {
    const std::lock_guard lock(mutex_);
    const auto content = content_.find({kitID, version});
    if (content == content_.end() || !content->second.sections.contains(uuid)) {
        return nullptr;
    }
    return content->second.sections.at(uuid).body;
}

// As with sections, deleted items are found too.
nlohmann::json CloudSyncData::itemBody(const std::string& kitID, std::int64_t version, const std::string& uuid) const {
    const std::lock_guard lock(mutex_);
    const auto content = content_.find({kitID, version});
    if (content == content_.end() || !content->second.items.contains(uuid)) {
        return nullptr;
    }
    return itemJSON(content->second.items.at(uuid));
}

// Gives the stored body without the "access" object that pushSpace() adds to its answer, as no
// user is named here.
nlohmann::json CloudSyncData::spaceByUUID(const std::string& uuid) const {
    const std::lock_guard lock(mutex_);
    for (const auto& [spaceID, space] : spaces_) {
        if (space.entry.body.value("uuid", "") == uuid) {
            return space.entry.body;
        }
    }
    return nullptr;
}

}  // namespace plimo::test
