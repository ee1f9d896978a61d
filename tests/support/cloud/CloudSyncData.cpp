/*
 * Keeps a cloud service's spaces, kits, kit content and assets in memory for tests and serves them
 * as paged change feeds. Methods that change data edit the stored JSON under mutex_ and give what
 * they touched a new number from one shared sequence counter. page() reads a client's token back
 * into such a number, has changes() collect the entries with higher numbers, and answers with a
 * new token. A space must exist before its members and kits, and a kit before its content. Version
 * 0 of a kit is the draft, which releaseVersion() copies into numbered versions. Removed members
 * are marked as revoked and stay stored, so the feeds can still report the change.
 */
#include "tests/support/cloud/CloudSyncData.hpp"

#include "tests/support/cloud/CloudSyncHelpers.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace plimo::test {
namespace {

// The ids of the entries (sections or items, by id) that are not deleted.
template <typename Entries>
std::vector<std::string> liveIDs(const Entries& entries) {
    // An entry without a status counts as live, because the missing value reads as an empty
    // string. The ids come in the container's own order, not in display order.
    std::vector<std::string> ids;
    for (const auto& [uuid, entry] : entries) {
        if (entry.body.value("status", "") != "deleted") {
            ids.push_back(uuid);
        }
    }
    return ids;
}

// Where a route's pages stand: the feed (and kit version) and the last change seen.
// The text holds "+", "/" and "=" on purpose.
std::string tokenText(const std::string& scope, std::int64_t sequence) {
    // The scope is written as two hex digits per byte: scope "kits" at sequence 12 gives
    // "t+6b697473/12=". The buffer holds those two digits and the terminating null.
    std::string hex;
    char buffer[3];
    for (const unsigned char c : scope) {
        std::snprintf(buffer, sizeof buffer, "%02x", c);
        hex += buffer;
    }
    return "t+" + hex + "/" + std::to_string(sequence) + "=";
}

// Reads the sequence back out of a token made by tokenText() for the same scope. A token of
// another feed, kit or version has a different head and gives nullopt, and so does one altered on
// the way, such as with "+" turned into a space.
std::optional<std::int64_t> tokenSequence(const std::string& token, const std::string& scope) {
    const std::string prefix = tokenText(scope, 0);
    // For scope "kits" the prefix is "t+6b697473/0=" and the head is "t+6b697473/", so the slash
    // is part of the comparison and one scope cannot match as the start of a longer one.
    const std::string head = prefix.substr(0, prefix.size() - 2);  // without "0="
    // The size test asks for at least one character between the head and the final "=", so
    // "t+6b697473/=" is refused before stoll could see an empty string.
    if (!token.starts_with(head) || !token.ends_with("=") || token.size() <= head.size() + 1) {
        return std::nullopt;
    }
    const std::string digits = token.substr(head.size(), token.size() - head.size() - 1);
    // Eighteen digits fit in 64 bits, so the stoll below cannot overflow and throw. Signs and
    // spaces, which stoll would accept, are refused here.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) || digits.size() > 18) {
        return std::nullopt;
    }
    return std::stoll(digits);
}

// Names the feed that a token belongs to. Content feeds add the kit and version, such as
// "items:K:3", so a token from version 3 is refused for version 4 instead of skipping changes
// there.
std::string feedScope(CloudSyncData::Feed feed, const std::string& kitID, std::int64_t version) {
    switch (feed) {
    case CloudSyncData::Feed::spaces: return "spaces";
    case CloudSyncData::Feed::spaceMembers: return "space-members";
    case CloudSyncData::Feed::kits: return "kits";
    case CloudSyncData::Feed::kitMembers: return "kit-members";
    case CloudSyncData::Feed::sections: return "sections:" + kitID + ":" + std::to_string(version);
    case CloudSyncData::Feed::items: return "items:" + kitID + ":" + std::to_string(version);
    }
    return "";
}

// Gives the key under which page() puts the list of objects. Both member feeds answer under
// "members", so the key alone does not tell them apart; the token scope does.
std::string_view resultKey(CloudSyncData::Feed feed) {
    switch (feed) {
    case CloudSyncData::Feed::spaces: return "spaces";
    case CloudSyncData::Feed::spaceMembers:
    case CloudSyncData::Feed::kitMembers: return "members";
    case CloudSyncData::Feed::kits: return "kits";
    case CloudSyncData::Feed::sections: return "sections";
    case CloudSyncData::Feed::items: return "items";
    }
    return "";
}

}  // namespace

// The size is at least 1 because page() reads the last entry of a full page to make its token.
// With size 0 a page with more to come would be empty and have no last entry.
void CloudSyncData::setPageSize(int size) {
    const std::lock_guard lock(mutex_);
    pageSize_ = std::max(1, size);
}

// Queues the quirk for the next answers on this path, behind those already waiting. page() uses up
// one per successful answer, so times = 3 affects three answers; zero or less adds nothing.
void CloudSyncData::addPageQuirk(const std::string& path, PageQuirk quirk, int times) {
    const std::lock_guard lock(mutex_);
    for (int i = 0; i < times; ++i) {
        quirks_[path].push_back(quirk);
    }
}

std::string CloudSyncData::newID() {
    unsigned char bytes[16];
    RAND_bytes(bytes, sizeof bytes);
    // 32 hex digits, four hyphens and the terminating null make 37 characters.
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// Stamps are for people and clients to read. The order of changes comes from the sequence numbers,
// so two changes with an equal stamp still have a clear order.
std::string CloudSyncData::now() { return stampAt(std::chrono::system_clock::now()); }

// Writes the time in UTC with six decimals and no zone suffix: 1.5 seconds after the epoch gives
// "1970-01-01T00:00:01.500000". The fields have fixed widths, so for four-digit years the texts
// sort in time order.
std::string CloudSyncData::stampAt(std::chrono::system_clock::time_point stamp) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(stamp);
    // The remainder keeps the part below one second, as the whole seconds come from the calendar
    // fields.
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(stamp.time_since_epoch()).count() % 1000000;
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06lld", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<long long>(micros));
    return text;
}

// --- Spaces

std::string CloudSyncData::addSpace(const CloudPerson& owner, const std::string& name) {
    // Declared outside the block because the id is still needed after the lock is released.
    std::string spaceID;
    {
        const std::lock_guard lock(mutex_);
        spaceID = std::to_string(++nextSpaceID_);
        const std::string stamp = now();
        Space& space = spaces_[spaceID];
        space.entry.body = {{"uuid", newID()},    {"id", spaceIDJSON(spaceID)}, {"name", name},
                            {"status", "active"}, {"date_added", stamp},        {"date_updated", stamp}};
        space.entry.sequence = next();
    }
    // Runs after the block because addSpaceMember() locks mutex_ itself. It also gives the space a
    // newer sequence number, so the spaces feed sends it with the owner's access.
    addSpaceMember(spaceID, owner, "owner");
    return spaceID;
}

// An unknown space throws from at() before anything changes. The new sequence number is what makes
// the spaces feed send the space again; a changed body alone would not go out.
void CloudSyncData::setSpaceAvatar(const std::string& spaceID, const std::string& address) {
    const std::lock_guard lock(mutex_);
    Space& space = spaces_.at(spaceID);
    space.entry.body["avatar"] = address;
    space.entry.body["date_updated"] = now();
    space.entry.sequence = next();
}

// Stores the membership twice: in the space's access map, which memberOf() and the spaces feed
// read, and as a row for the space members feed. The person then also gets access to the kits
// already in the space. Both copies must change together, or the feeds would disagree.
void CloudSyncData::addSpaceMember(const std::string& spaceID, const CloudPerson& person, const std::string& role) {
    const std::lock_guard lock(mutex_);
    Space& space = spaces_.at(spaceID);
    space.access[person.id] = {{"role", role}, {"status", "active"}, {"permissions", spacePermissions(role)}};
    // The spaces feed puts a user's own access into the space object, so the space has to go out
    // again when access changes.
    space.entry.sequence = next();
    spaceMembers_[{spaceID, person.id}] = {
        next(),
        {{"space_id", spaceIDJSON(spaceID)},
         {"user", {{"id", person.id}, {"email", person.email}, {"name", person.name}}},
         {"role", role},
         {"status", "active"},
         {"permissions", spacePermissions(role)},
         {"date_updated", now()}}};
    for (auto& [kitID, kit] : kits_) {
        // A kit that already lists the person, even as revoked, keeps its entry as it is. Adding
        // someone to the space again therefore renews the space membership but not a revoked kit
        // access.
        if (kit.spaceID == spaceID && !kit.access.contains(person.id)) {
            // Owners and admins of the space become admins of the kit; a person with another role
            // becomes a collaborator.
            const std::string kitRole = role == "owner" || role == "admin" ? "admin" : "collaborator";
            kit.access[person.id] = {
                {"role", kitRole},      {"status", "active"},     {"permissions", kitPermissions(kitRole)},
                {"is_favorite", false}, {"use_version", nullptr}, {"date_updated", now()}};
            kitMembers_[{kitID, person.id}] = {
                next(),
                {{"kit_uuid", kitID},
                 {"space_id", spaceIDJSON(spaceID)},
                 {"user", {{"id", person.id}, {"email", person.email}, {"name", person.name}}},
                 {"status", "active"},
                 {"role", kitRole},
                 {"is_favorite", false},
                 {"permissions", kitPermissions(kitRole)},
                 {"use_version", nullptr},
                 {"date_updated", now()}}};
            // Gives the kit a number above the new member row's, so the kits feed sends it with
            // the person's access in it.
            touchKit(kit);
        }
    }
}

// Marks the person as revoked in the space, the member row and the space's kits that list them.
// Nothing is erased, because the feeds find a user's spaces and kits through these entries and
// could not tell a removed user about the loss otherwise. Throws if the person was not a member.
void CloudSyncData::removeSpaceMember(const std::string& spaceID, std::int64_t userID) {
    const std::lock_guard lock(mutex_);
    Space& space = spaces_.at(spaceID);
    space.access.at(userID)["status"] = "revoked";
    space.entry.sequence = next();
    Entry& member = spaceMembers_.at({spaceID, userID});
    member.body["status"] = "revoked";
    member.sequence = next();
    for (auto& [kitID, kit] : kits_) {
        if (kit.spaceID == spaceID && kit.access.contains(userID)) {
            revokeKitAccess(kitID, kit, userID);
        }
    }
}

// Takes away one kit and leaves the space membership alone. canSee() still holds for such a user,
// so page() can answer a content request with the revoked status instead of a bare "not found".
void CloudSyncData::revokeKitMember(const std::string& kitID, std::int64_t userID) {
    const std::lock_guard lock(mutex_);
    revokeKitAccess(kitID, kits_.at(kitID), userID);
}

// Replaces the permissions in both the kit's access map and the member row, with one stamp so that
// the two copies agree. The member feed and the kits feed each need a new number to send their
// copy.
void CloudSyncData::setKitMemberPermissions(const std::string& kitID, std::int64_t userID,
                                            const nlohmann::json& permissions) {
    const std::lock_guard lock(mutex_);
    Kit& found = kit(kitID);
    const std::string stamp = now();
    nlohmann::json& access = found.access.at(userID);
    access["permissions"] = permissions;
    access["date_updated"] = stamp;
    Entry& member = kitMembers_.at({kitID, userID});
    member.body["permissions"] = permissions;
    member.body["date_updated"] = stamp;
    member.sequence = next();
    touchKit(found);
}

// Takes no lock: the caller must hold mutex_. The caller also has to know that the user is listed,
// because a missing member row throws and operator[] would already have made an access entry.
void CloudSyncData::revokeKitAccess(const std::string& kitID, Kit& kit, std::int64_t userID) {
    kit.access[userID]["status"] = "revoked";
    Entry& kitMember = kitMembers_.at({kitID, userID});
    kitMember.body["status"] = "revoked";
    kitMember.sequence = next();
    touchKit(kit);
}

void CloudSyncData::renameSpace(const std::string& spaceID, const std::string& name) {
    const std::lock_guard lock(mutex_);
    Space& space = spaces_.at(spaceID);
    space.entry.body["name"] = name;
    space.entry.body["date_updated"] = now();
    space.entry.sequence = next();
}

// A revoked entry is still in the map, so being listed is not enough: the status must be "active"
// too.
bool CloudSyncData::memberOf(const Space& space, std::int64_t userID) const {
    const auto found = space.access.find(userID);
    return found != space.access.end() && found->second.value("status", "") == "active";
}

// --- Kits

CloudSyncData::Kit& CloudSyncData::kit(const std::string& kitID) {
    // Takes no lock, so callers hold mutex_ for as long as they use the returned reference.
    const auto found = kits_.find(kitID);
    if (found == kits_.end()) {
        throw std::out_of_range("no kit " + kitID);
    }
    return found->second;
}

// Call it after changing a kit or someone's access to it. The caller must hold mutex_. Without the
// new number, a client whose token is already past the kit's old one would not receive the change.
void CloudSyncData::touchKit(Kit& kit) {
    kit.entry.body["date_updated"] = now();
    kit.entry.sequence = next();
}

std::string CloudSyncData::addKit(const std::string& spaceID, const CloudPerson& creator, const std::string& name) {
    // Holds the lock for the whole of addKitLocked(), so no reader sees a kit without its draft or
    // members.
    const std::lock_guard lock(mutex_);
    return addKitLocked(spaceID, creator, name, newID());
}

// Creates the kit, its draft as version 0, empty draft content and access for the space's active
// members, all under a lock that the caller holds. A creator who is not an active member of the
// space gets no access.
std::string CloudSyncData::addKitLocked(const std::string& spaceID, const CloudPerson& creator, const std::string& name,
                                        const std::string& kitID) {
    {
        const Space& space = spaces_.at(spaceID);
        const std::string stamp = now();
        Kit& kit = kits_[kitID];
        kit.spaceID = spaceID;
        kit.entry.body = {{"kit_uuid", kitID},   {"space_id", spaceIDJSON(spaceID)},
                          {"name", name},        {"status", "active"},
                          {"token", newID()},    {"use_version", 0},
                          {"date_added", stamp}, {"date_updated", stamp}};
        versions_[{kitID, 0}] = {next(),
                                 {{"kit_uuid", kitID},
                                  {"version", 0},
                                  {"space_id", spaceIDJSON(spaceID)},
                                  {"status", "active"},
                                  {"notes", ""},
                                  {"creator_id", std::to_string(creator.id)},
                                  {"date_added", stamp},
                                  {"date_updated", stamp}}};
        // operator[] makes the empty content here, so that addSection() and addItem(), which use
        // at(), find the draft.
        content_[{kitID, 0}];
        for (const auto& [userID, access] : space.access) {
            if (access.value("status", "") != "active") {
                continue;
            }
            // Here the creator alone becomes admin; the space's owner is a collaborator in a kit
            // that someone else made. addSpaceMember() instead goes by the space role when it adds
            // a person to existing kits.
            const std::string role = userID == creator.id ? "admin" : "collaborator";
            kit.access[userID] = {
                {"role", role},         {"status", "active"},     {"permissions", kitPermissions(role)},
                {"is_favorite", false}, {"use_version", nullptr}, {"date_updated", stamp}};
            // The access map holds no name or email, so these come from the space member row.
            // Without such a row the user object has just the id.
            const auto member = spaceMembers_.find({spaceID, userID});
            const nlohmann::json user =
                member != spaceMembers_.end() ? member->second.body["user"] : nlohmann::json{{"id", userID}};
            kitMembers_[{kitID, userID}] = {next(),
                                            {{"kit_uuid", kitID},
                                             {"space_id", spaceIDJSON(spaceID)},
                                             {"user", user},
                                             {"status", "active"},
                                             {"role", role},
                                             {"is_favorite", false},
                                             {"permissions", kitPermissions(role)},
                                             {"use_version", nullptr},
                                             {"date_updated", stamp}}};
        }
        kit.entry.sequence = next();
    }
    return kitID;
}

void CloudSyncData::renameKit(const std::string& kitID, const std::string& name) {
    const std::lock_guard lock(mutex_);
    Kit& found = kit(kitID);
    found.entry.body["name"] = name;
    touchKit(found);
}

// Turns a kit into one obtained from the store: it adds the purchase and publisher and replaces
// the role and permissions of those listed. Their status stays, so a revoked user remains revoked.
void CloudSyncData::makeStoreKit(const std::string& kitID, const std::string& publisher) {
    const std::lock_guard lock(mutex_);
    Kit& found = kit(kitID);
    const std::string stamp = now();
    found.entry.body["purchase"] = {{"purchased_at", stamp}, {"purchased_by", "store"}};
    found.entry.body["publisher"] = {{"id", "publisher-1"}, {"name", publisher}, {"avatar", nullptr}};
    // Two plain strings in braces make a JSON array. nlohmann::json would make an object only if
    // each element were itself a pair starting with a string.
    const nlohmann::json permissions = {"view", "manage"};
    for (auto& [userID, access] : found.access) {
        access["role"] = "resource_admin";
        access["permissions"] = permissions;
        access["date_updated"] = stamp;
        if (const auto member = kitMembers_.find({kitID, userID}); member != kitMembers_.end()) {
            member->second.body["role"] = "resource_admin";
            member->second.body["permissions"] = permissions;
            member->second.body["date_updated"] = stamp;
            member->second.sequence = next();
        }
    }
    touchKit(found);
}

// Changes the kit and its draft together; released versions keep their status. With "deleted" the
// kit stays in the kits feed, while page() refuses its sections and items.
void CloudSyncData::setKitStatus(const std::string& kitID, const std::string& status) {
    const std::lock_guard lock(mutex_);
    Kit& found = kit(kitID);
    found.entry.body["status"] = status;
    touchKit(found);
    // The draft carries the kit's status, as the service keeps them.
    if (const auto draft = versions_.find({kitID, 0}); draft != versions_.end()) {
        draft->second.body["status"] = status;
        // Reuses the stamp that touchKit() has just set, so the kit and its draft show the same
        // date.
        draft->second.body["date_updated"] = found.entry.body["date_updated"];
        draft->second.sequence = next();
    }
}

// Freezes the draft as the next version, starting at 1, and returns its number. Sections and items
// keep their ids, so the same id occurs in several versions and needs the version beside it to
// name one entry. Entries marked as deleted are copied with that status.
std::int64_t CloudSyncData::releaseVersion(const std::string& kitID, const std::string& notes) {
    const std::lock_guard lock(mutex_);
    Kit& found = kit(kitID);
    const std::int64_t number = ++found.released;
    const std::string stamp = now();
    // Starting from the draft's body carries over fields such as the status and creator; the four
    // lines below replace what belongs to this release.
    nlohmann::json version = versions_.at({kitID, 0}).body;
    version["version"] = number;
    version["notes"] = notes;
    version["date_added"] = stamp;
    version["date_updated"] = stamp;
    versions_[{kitID, number}] = {next(), std::move(version)};
    const Content& draft = content_[{kitID, 0}];
    Content& copy = content_[{kitID, number}];
    for (const auto& [uuid, section] : draft.sections) {
        // The body is copied before it is changed, as the draft must keep version 0.
        nlohmann::json body = section.body;
        body["version"] = number;
        copy.sections[uuid] = {next(), std::move(body)};
    }
    for (const auto& [uuid, item] : draft.items) {
        nlohmann::json body = item.body;
        body["version"] = number;
        // A released version is read-only: its items hold copies of the draft's
        // assets, so a later rename, colour or file in the draft leaves it as released.
        if (const auto asset = assets_.find(body.value("asset_uuid", "")); asset != assets_.end()) {
            body["asset_uuid"] = releasedCopy(asset->second);
        }
        copy.items[uuid] = {next(), std::move(body)};
    }
    // Makes the release the kit's default, which shownVersion() gives to users who have not chosen
    // a version. The draft remains the place for further edits.
    found.entry.body["use_version"] = number;
    touchKit(found);
    return number;
}

// Stores a separate asset for one released item and returns its id. Two items that share an asset
// each get a copy. The caller holds mutex_.
std::string CloudSyncData::releasedCopy(const Asset& asset) {
    const std::string copyID = newID();
    nlohmann::json body = asset.entry.body;
    body["uuid"] = copyID;
    body["token"] = newID();
    // Its own file id too: a client keeps files by that id, and a later file in the
    // draft must not take the release's file with it.
    if (body.contains("file_id")) {
        body["file_id"] = newID();
    }
    std::string file = asset.file;
    // A file kept on disk is read into memory, and the copy is stored without a path. Later writes
    // to the draft's file on disk therefore do not reach the release.
    if (asset.storedFile) {
        std::ifstream in(*asset.storedFile, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    assets_[copyID] = {{next(), std::move(body)}, std::move(file), std::nullopt, 0};
    return copyID;
}

// Needs an active space membership but just an entry, of whatever status, in the kit's access.
// That lets page() tell a revoked kit member what happened, while someone outside the space learns
// nothing about the kit.
bool CloudSyncData::canSee(const Kit& kit, std::int64_t userID) const {
    const auto space = spaces_.find(kit.spaceID);
    return space != spaces_.end() && memberOf(space->second, userID) && kit.access.contains(userID);
}

// The user's own choice comes first, then the kit's default, then the draft. A null choice is not
// an integer and falls through: null for the user and 2 for the kit gives 2, while a chosen 0
// gives the draft.
std::int64_t CloudSyncData::shownVersion(const Kit& kit, std::int64_t userID) const {
    if (const auto access = kit.access.find(userID); access != kit.access.end()) {
        if (const auto chosen = access->second.find("use_version");
            chosen != access->second.end() && chosen->is_number_integer()) {
            return chosen->get<std::int64_t>();
        }
    }
    const auto kitDefault = kit.entry.body.find("use_version");
    return kitDefault != kit.entry.body.end() && kitDefault->is_number_integer() ? kitDefault->get<std::int64_t>() : 0;
}

nlohmann::json CloudSyncData::kitJSON(const std::string& kitID, const Kit& kit, std::int64_t userID) const {
    // Works on a copy, so the versions, counts and access added for this user do not end up in the
    // stored kit. The member count includes revoked users, as their entries stay in the access
    // map.
    nlohmann::json body = kit.entry.body;
    nlohmann::json versions = nlohmann::json::array();
    // Versions are ordered by kit and then by number, so the walk starts at the draft, goes up
    // through the releases and stops at the first key of another kit.
    for (auto found = versions_.lower_bound({kitID, 0}); found != versions_.end() && found->first.first == kitID;
         ++found) {
        versions.push_back(found->second.body);
    }
    body["versions"] = std::move(versions);
    // The members are the users given access to the kit.
    body["counts"]["members"] = kit.access.size();
    // The access is the asking user's own, so one kit gives a different object for each user.
    // Without an entry the key is left out.
    if (const auto access = kit.access.find(userID); access != kit.access.end()) {
        body["access"] = access->second;
    }
    return body;
}

// --- Kit content

std::string CloudSyncData::addSection(const std::string& kitID, std::int64_t version, const std::string& name) {
    const std::lock_guard lock(mutex_);
    // Throws if the kit has no such version, so content cannot create a version by accident.
    Content& content = content_.at({kitID, version});
    const std::string uuid = newID();
    const std::string stamp = now();
    // The right side of the assignment is evaluated before sections[uuid] inserts, so the size
    // does not yet count the new section: the first gets display order 0.0, the second 1.0.
    content.sections[uuid] = {next(),
                              {{"uuid", uuid},
                               {"kit_uuid", kitID},
                               {"version", version},
                               {"status", "active"},
                               {"name", name},
                               {"display_order", static_cast<double>(content.sections.size())},
                               {"date_added", stamp},
                               {"date_updated", stamp}}};
    return uuid;
}

// Shared end of addTextItem() and addAssetItem(). The caller holds mutex_. The fields set here
// replace any of the same name in the given body, so an item cannot carry another kit, version or
// id.
std::string CloudSyncData::addItem(const std::string& kitID, std::int64_t version, nlohmann::json body) {
    Content& content = content_.at({kitID, version});
    const std::string uuid = newID();
    const std::string stamp = now();
    body["uuid"] = uuid;
    body["kit_uuid"] = kitID;
    body["version"] = version;
    body["status"] = "active";
    // Read before the insertion below, so the first item gets 0.0. Items are counted across the
    // whole version, not per section.
    body["display_order"] = static_cast<double>(content.items.size());
    body["date_added"] = stamp;
    body["date_updated"] = stamp;
    content.items[uuid] = {next(), std::move(body)};
    return uuid;
}

std::string CloudSyncData::addTextItem(const std::string& kitID, std::int64_t version, const std::string& sectionID,
                                       const std::string& type, const std::string& content) {
    // Locked here because addItem() takes no lock of its own.
    const std::lock_guard lock(mutex_);
    return addItem(
        kitID, version,
        {{"type", type}, {"section_uuid", sectionID}, {"data", {{"content", content}, {"display_size", 0}}}});
}

std::string CloudSyncData::addAssetItem(const std::string& kitID, std::int64_t version, const std::string& sectionID,
                                        const AssetSpec& spec) {
    const std::lock_guard lock(mutex_);
    // Throws for an unknown kit before an asset is stored.
    const Kit& owner = kit(kitID);
    const std::string assetID = newID();
    const std::string stamp = now();
    // Seeded content counts as uploaded by the kit's creator, as the service names
    // every asset's uploader.
    nlohmann::json asset = {{"uuid", assetID},
                            {"type", spec.type},
                            {"space_id", spaceIDJSON(owner.spaceID)},
                            {"uploader_id", versions_.at({kitID, 0}).body.value("creator_id", "")},
                            {"name", spec.name},
                            {"notes", ""},
                            {"keywords", spec.keywords},
                            {"size", spec.file.size()},
                            {"token", newID()},
                            {"colors", spec.colors},
                            {"meta", spec.meta},
                            {"count", {{"items", 1}}},
                            {"date_added", stamp},
                            {"date_updated", stamp}};
    // An asset without a file, such as a colour, has neither hash nor file id, and its size is 0.
    // releasedCopy() tests for the file id for this reason.
    if (!spec.file.empty()) {
        asset["file_hash"] = sha1Hex(spec.file);
        asset["file_id"] = newID();
    }
    if (!spec.dimensions.empty()) {
        asset["dimensions"] = spec.dimensions;
    }
    assets_[assetID] = {{next(), std::move(asset)}, spec.file, std::nullopt, 0};
    // The item holds the asset's id alone. itemJSON() puts the asset in when the item is sent, so
    // there is one stored copy to change.
    return addItem(
        kitID, version,
        {{"type", "asset"}, {"section_uuid", sectionID}, {"asset_uuid", assetID}, {"data", {{"display_size", 0}}}});
}

// Gives direct access to the stored section, so the caller must hold mutex_ and take a new
// sequence number after a change. An unknown kit, version or id throws.
CloudSyncData::Entry& CloudSyncData::sectionEntry(const std::string& kitID, std::int64_t version,
                                                  const std::string& uuid) {
    return content_.at({kitID, version}).sections.at(uuid);
}

CloudSyncData::Entry& CloudSyncData::itemEntry(const std::string& kitID, std::int64_t version,
                                               const std::string& uuid) {
    return content_.at({kitID, version}).items.at(uuid);
}

// Applies a JSON merge patch: named fields are replaced, a null removes its field, and arrays are
// replaced whole. Patching the status to "deleted" keeps the section in the feed, so clients hear
// of it, while sectionIDs() leaves it out.
void CloudSyncData::updateSection(const std::string& kitID, std::int64_t version, const std::string& uuid,
                                  const nlohmann::json& patch) {
    const std::lock_guard lock(mutex_);
    Entry& entry = sectionEntry(kitID, version, uuid);
    entry.body.merge_patch(patch);
    entry.body["date_updated"] = now();
    entry.sequence = next();
}

// Nested objects are merged as well: {"data": {"display_size": 1}} keeps the content already in
// data.
void CloudSyncData::updateItem(const std::string& kitID, std::int64_t version, const std::string& uuid,
                               const nlohmann::json& patch) {
    const std::lock_guard lock(mutex_);
    Entry& entry = itemEntry(kitID, version, uuid);
    entry.body.merge_patch(patch);
    // Set after the patch, so a date in the patch does not last.
    entry.body["date_updated"] = now();
    entry.sequence = next();
}

// Changes the asset for the items that refer to this id, in whichever kit or version. Releases
// refer to copies with ids of their own, so a patch to a draft's asset does not change them.
void CloudSyncData::updateAsset(const std::string& assetID, const nlohmann::json& patch) {
    const std::lock_guard lock(mutex_);
    Asset& asset = assets_.at(assetID);
    asset.entry.body.merge_patch(patch);
    asset.entry.body["date_updated"] = now();
    asset.entry.sequence = next();
    // The asset travels inside its items: they go out again.
    for (auto& [key, content] : content_) {
        for (auto& [uuid, item] : content.items) {
            if (item.body.value("asset_uuid", "") == assetID) {
                // Each item takes its own number. With a shared one, a page could end between two
                // such items, and the next page, which looks for higher numbers, would miss the
                // second.
                item.sequence = next();
            }
        }
    }
}

// Joins the asset into a copy of the item at the time of reading, so the asset's latest state goes
// out. An item whose asset is not found goes out as stored.
nlohmann::json CloudSyncData::itemJSON(const Entry& item) const {
    nlohmann::json body = item.body;
    if (const auto asset = assets_.find(body.value("asset_uuid", "")); asset != assets_.end()) {
        body["asset"] = asset->second.entry.body;
    }
    return body;
}

// --- What a client should hold

std::vector<std::string> CloudSyncData::sectionIDs(const std::string& kitID, std::int64_t version) const {
    const std::lock_guard lock(mutex_);
    return liveIDs(content_.at({kitID, version}).sections);
}

std::vector<std::string> CloudSyncData::itemIDs(const std::string& kitID, std::int64_t version) const {
    const std::lock_guard lock(mutex_);
    return liveIDs(content_.at({kitID, version}).items);
}

std::vector<std::string> CloudSyncData::spaceIDs(std::int64_t userID) const {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> ids;
    for (const auto& [spaceID, space] : spaces_) {
        if (memberOf(space, userID)) {
            ids.push_back(spaceID);
        }
    }
    return ids;
}

// Goes by canSee(), which looks at neither the kit's status nor the status of the kit access.
// Deleted kits and kits with revoked access are listed while the user is still an active member of
// the space.
std::vector<std::string> CloudSyncData::kitIDs(std::int64_t userID) const {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> ids;
    for (const auto& [kitID, kit] : kits_) {
        if (canSee(kit, userID)) {
            ids.push_back(kitID);
        }
    }
    return ids;
}

// An unknown kit gives a null JSON value. The user's right to see the kit is not checked; without
// access the object simply lacks the "access" key.
nlohmann::json CloudSyncData::kitAsSeenBy(const std::string& kitID, std::int64_t userID) const {
    const std::lock_guard lock(mutex_);
    const auto found = kits_.find(kitID);
    return found != kits_.end() ? kitJSON(kitID, found->second, userID) : nlohmann::json();
}

// Nothing means that the asset is unknown, while an asset without a file gives an empty string. A
// file on disk takes precedence over the bytes in memory.
std::optional<std::string> CloudSyncData::assetFile(const std::string& assetID) const {
    const std::lock_guard lock(mutex_);
    const auto found = assets_.find(assetID);
    if (found == assets_.end()) {
        return std::nullopt;
    }
    if (found->second.storedFile) {
        std::ifstream in(*found->second.storedFile, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return found->second.file;
}

nlohmann::json CloudSyncData::assetJSON(const std::string& assetID) const {
    const std::lock_guard lock(mutex_);
    const auto found = assets_.find(assetID);
    return found == assets_.end() ? nlohmann::json() : found->second.entry.body;
}

// --- Pages

const CloudSyncData::InSequence& CloudSyncData::inSequence(Feed feed, const VersionKey& version) const {
    // The order is kept per kit version, separately for sections and items. It is filled from a
    // const method, so callers must hold mutex_ even though they just read.
    InSequence& ordered = inSequence_[{version, feed == Feed::items}];
    if (ordered.asOf != sequence_) {
        // Every change takes a new sequence number, so an unchanged one means the
        // order still holds; the entries stay where they are in their map.
        const Content& content = content_.at(version);
        ordered.entries.clear();
        for (const auto& [uuid, entry] : feed == Feed::items ? content.items : content.sections) {
            // Stores pointers to the entries instead of copies. Code that erases an entry must
            // also take a new sequence number, or these pointers would be used after the entry is
            // gone.
            ordered.entries.emplace_back(entry.sequence, &entry);
        }
        std::sort(ordered.entries.begin(), ordered.entries.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        ordered.asOf = sequence_;
    }
    return ordered;
}

// Returns the entries numbered above after, lowest first and at most limit of them, with their
// numbers. The caller holds mutex_.
std::vector<std::pair<std::int64_t, nlohmann::json>> CloudSyncData::changes(Feed feed, std::int64_t userID,
                                                                            const VersionKey& version,
                                                                            std::int64_t after,
                                                                            std::size_t limit) const {
    if (feed == Feed::sections || feed == Feed::items) {
        // A kit's content is paged from its entries in sequence order: each page
        // starts where the token points instead of going over the whole catalogue.
        const InSequence& ordered = inSequence(feed, version);
        // Finds the first entry above the token: with numbers 4, 7 and 9, after = 7 starts at 9
        // and after = 0 starts at 4. A token at or past the last number gives an empty page.
        auto next = std::upper_bound(ordered.entries.begin(), ordered.entries.end(), after,
                                     [](std::int64_t sequence, const auto& entry) { return sequence < entry.first; });
        std::vector<std::pair<std::int64_t, nlohmann::json>> page;
        for (; next != ordered.entries.end() && page.size() < limit; ++next) {
            page.emplace_back(next->first, feed == Feed::items ? itemJSON(*next->second) : next->second->body);
        }
        return page;
    }
    // The objects are made only for the changes that go out: a large catalogue is
    // paged without building every object for every page.
    std::vector<std::pair<std::int64_t, std::function<nlohmann::json()>>> found;
    // Keeps a change newer than the token together with a function that builds its object later.
    // Those functions refer to entries in the maps, so they must run before the lock is released.
    const auto consider = [&](std::int64_t sequence, std::function<nlohmann::json()> make) {
        if (sequence > after) {
            found.emplace_back(sequence, std::move(make));
        }
    };
    switch (feed) {
    case Feed::spaces:
        for (const auto& [spaceID, space] : spaces_) {
            // The access status is not checked, so a removed user still gets the space, now with
            // "revoked" in its access.
            if (const auto access = space.access.find(userID); access != space.access.end()) {
                consider(space.entry.sequence, [&space = space, &access = access->second] {
                    nlohmann::json body = space.entry.body;
                    body["access"] = access;
                    return body;
                });
            }
        }
        break;
    case Feed::spaceMembers:
        for (const auto& [key, member] : spaceMembers_) {
            // A row goes to the space's active members and to the person it is about. The second
            // condition is what lets removed users receive their own revocation.
            if (memberOf(spaces_.at(key.first), userID) || key.second == userID) {
                consider(member.sequence, [&member = member] { return member.body; });
            }
        }
        break;
    case Feed::kits:
        for (const auto& [kitID, kit] : kits_) {
            // Being listed in the kit is enough, whatever the status and even after leaving the
            // space, so the user receives the kit with the revoked access.
            if (kit.access.contains(userID)) {
                consider(kit.entry.sequence,
                         [this, &kitID = kitID, &kit = kit, userID] { return kitJSON(kitID, kit, userID); });
            }
        }
        break;
    case Feed::kitMembers:
        for (const auto& [key, member] : kitMembers_) {
            // As with space members, users receive their own row even when they can no longer see
            // the kit.
            if (canSee(kits_.at(key.first), userID) || key.second == userID) {
                consider(member.sequence, [&member = member] { return member.body; });
            }
        }
        break;
    case Feed::sections:
        for (const auto& [uuid, section] : content_.at(version).sections) {
            consider(section.sequence, [&section = section] { return section.body; });
        }
        break;
    case Feed::items:
        for (const auto& [uuid, item] : content_.at(version).items) {
            consider(item.sequence, [this, &item = item] { return itemJSON(item); });
        }
        break;
    }
    // The maps are ordered by key, not by change. Cutting an unsorted list at the limit could
    // leave out a lower number than the last one sent, and the next token would skip it for good.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::int64_t, nlohmann::json>> page;
    for (std::size_t i = 0; i < found.size() && i < limit; ++i) {
        page.emplace_back(found[i].first, found[i].second());
    }
    return page;
}

// Takes the oldest quirk waiting for this path and removes it, so each one affects a single
// answer. The caller holds mutex_.
std::optional<CloudSyncData::PageQuirk> CloudSyncData::takeQuirk(const std::string& path) {
    const auto found = quirks_.find(path);
    if (found == quirks_.end() || found->second.empty()) {
        return std::nullopt;
    }
    PageQuirk quirk = found->second.front();
    found->second.erase(found->second.begin());
    return quirk;
}

// Answers one request of a feed: it checks the version and kit for content feeds, turns the token
// into a starting point, collects a page, and finally applies a waiting quirk. A request refused
// on the way returns earlier and leaves the quirk for the next answer.
Outcome CloudSyncData::page(Feed feed, std::int64_t userID, const std::string& path,
                            const std::vector<std::pair<std::string, std::string>>& query, const std::string& kitID) {
    const std::lock_guard lock(mutex_);
    std::optional<std::string> token;
    std::optional<std::string> versionText;
    // Other keys are ignored, and if a key is repeated the last value counts.
    for (const auto& [key, value] : query) {
        if (key == "token") {
            token = value;
        } else if (key == "v") {
            versionText = value;
        }
    }
    VersionKey version{kitID, 0};
    if (feed == Feed::sections || feed == Feed::items) {
        // At most nine digits are accepted, so stoll below gets a number that fits and cannot
        // throw.
        if (!versionText || versionText->empty() || versionText->size() > 9 ||
            !std::all_of(versionText->begin(), versionText->end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return Outcome::failure(103, "The version is missing or not a number");
        }
        version.second = std::stoll(*versionText);
        const auto found = kits_.find(kitID);
        // An unknown kit and one the user may not see give the same answer, so the reply does not
        // reveal that the kit exists.
        if (found == kits_.end() || !canSee(found->second, userID)) {
            return Outcome::failure(1100, "Kit not found");
        }
        const std::string status = found->second.entry.body.value("status", "active");
        // at() finds the user here because canSee() has just required an entry in the kit's
        // access.
        const std::string access = found->second.access.at(userID).value("status", "");
        // The user is in the space but the kit is deleted or access to it has ended. The answer
        // carries the reason, and "deleted" takes precedence if both apply.
        if (status == "deleted" || access != "active") {
            return Outcome::failure(1100, "Kit not found",
                                    {{"space_kit",
                                      {{"kit_uuid", kitID},
                                       {"space_id", found->second.entry.body["space_id"]},
                                       {"status", status == "deleted" ? "deleted" : access}}}});
        }
        // Checked before changes() runs, because inSequence() uses at() and would throw for a
        // missing version.
        if (!content_.contains(version)) {
            return Outcome::failure(1100, "Kit version not found");
        }
    }
    const std::string scope = feedScope(feed, kitID, version.second);
    // Without a token the feed starts from the beginning.
    std::int64_t after = 0;
    if (token) {
        const std::optional<std::int64_t> sequence = tokenSequence(*token, scope);
        if (!sequence) {
            return Outcome::failure(103, "Invalid sync token");
        }
        after = *sequence;
    }

    // Asks for one entry more than fits to learn whether another page follows. With size 2 and
    // changes 4, 7 and 9, all three come back, 9 is dropped and the token holds 7. The next
    // request finds 9 and gets a token at the current sequence.
    std::vector<std::pair<std::int64_t, nlohmann::json>> pending =
        changes(feed, userID, version, after, static_cast<std::size_t>(pageSize_) + 1);
    const bool hasMore = pending.size() > static_cast<std::size_t>(pageSize_);
    if (hasMore) {
        pending.resize(static_cast<std::size_t>(pageSize_));
    }
    // A last page moves the token to the present: nothing visible lies between.
    const std::int64_t reached = hasMore ? pending.back().first : std::max(after, sequence_);

    nlohmann::json objects = nlohmann::json::array();
    for (auto& [sequence, body] : pending) {
        objects.push_back(std::move(body));
    }
    Outcome outcome;
    outcome.result[std::string(resultKey(feed))] = std::move(objects);
    outcome.result["token"] = tokenText(scope, reached);
    outcome.result["has_more"] = hasMore;
    // Quirks alter the finished answer, and their order matters: an explicit has_more replaces the
    // one set by sameToken, and the removals come after both.
    if (const std::optional<PageQuirk> quirk = takeQuirk(path)) {
        if (quirk->sameToken) {
            // Hands back the token the client sent, or one for the starting point if it sent none,
            // so following it leads to the same place again. The client gets on once the queued
            // quirks are used up.
            outcome.result["token"] = token ? nlohmann::json(*token) : nlohmann::json(tokenText(scope, after));
            outcome.result["has_more"] = true;
        }
        if (quirk->hasMore) {
            outcome.result["has_more"] = *quirk->hasMore;
        }
        if (quirk->hasMoreMissing) {
            outcome.result.erase("has_more");
        }
        if (quirk->omitToken) {
            outcome.result.erase("token");
        }
        if (quirk->listAsObject) {
            // Puts an object where clients expect an array, under the same key, to show how they
            // handle a list of the wrong type.
            outcome.result[std::string(resultKey(feed))] = {{"first", nullptr}};
        }
    }
    return outcome;
}

}  // namespace plimo::test
