// The stand-in cloud service's catalogue: spaces with per-user access and members,
// kits per space with their versions, per-user access and members, sections and
// items per kit version, and assets with their file bytes.
//
// Every change takes the next number of one global change sequence; a deleted
// object stays as a tombstone whose status is "deleted". The sync routes page
// through the changes a user may see after the number their token holds, oldest
// first, a few at a time (setPageSize()). Tokens are opaque texts that hold "+",
// "/" and "=", so every place that must encode them is tested.
//
// Tests change the data through the calls below as any user would, between or
// during a client's sync. Any thread: one mutex guards everything.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/cloud/CloudOutcome.hpp"

namespace plimo::test {

// A user as the catalogue names them in member records.
struct CloudPerson {
    std::int64_t id = 0;
    std::string email;
    std::string name;
};

class CloudSyncData {
public:
    // The routes that page.
    enum class Feed { spaces, spaceMembers, kits, kitMembers, sections, items };

    // How the next pages of one route misbehave.
    struct PageQuirk {
        std::optional<nlohmann::json> hasMore = std::nullopt;  // sent as "has_more" in place of the truth
        bool hasMoreMissing = false;                           // no "has_more" at all
        bool omitToken = false;                                // no "token"
        bool sameToken = false;                                // the token that was sent, with "has_more" true
        bool listAsObject = false;                             // the page's objects as one object, not a list
    };

    CloudSyncData() = default;
    CloudSyncData(const CloudSyncData&) = delete;
    CloudSyncData& operator=(const CloudSyncData&) = delete;

    // At most this many objects per page (100 at first; at least 1).
    void setPageSize(int size);
    // The next `times` pages of `path` (as the route is called, e.g.
    // "/v4/sync/kits/<kit>/items") misbehave as `quirk`.
    void addPageQuirk(const std::string& path, PageQuirk quirk, int times = 1);

    // --- Spaces. Ids are numbers, given as their text.
    std::string addSpace(const CloudPerson& owner, const std::string& name);
    // Adds `person` (or gives them back their access) with `role`.
    void addSpaceMember(const std::string& spaceID, const CloudPerson& person, const std::string& role = "member");
    // Gives the space the picture at `address` ("avatar"), for the next pull.
    void setSpaceAvatar(const std::string& spaceID, const std::string& address);
    // Revokes the member's access to the space and its kits.
    void removeSpaceMember(const std::string& spaceID, std::int64_t userID);
    void renameSpace(const std::string& spaceID, const std::string& name);

    // --- Kits. A new kit has its draft (version 0); every active member of its space
    // gets access: its creator as admin, the others as collaborators.
    std::string addKit(const std::string& spaceID, const CloudPerson& creator, const std::string& name);
    void renameKit(const std::string& kitID, const std::string& name);
    // Makes the kit one obtained from the kit store: a "purchase" and a "publisher"
    // record, and each member a "resource_admin" granting "view" and "manage".
    void makeStoreKit(const std::string& kitID, const std::string& publisher);
    // Revokes the member's access to this kit alone.
    void revokeKitMember(const std::string& kitID, std::int64_t userID);
    // Gives the member exactly `permissions` ("view", "edit_content", …) on the kit.
    void setKitMemberPermissions(const std::string& kitID, std::int64_t userID, const nlohmann::json& permissions);
    // "active", "trashed" or "deleted".
    void setKitStatus(const std::string& kitID, const std::string& status);
    // Releases the draft as the next numbered version, a copy of its sections and
    // items as they stand, each asset item with its own copy of the asset (a new id,
    // token and file id) that later changes to the draft leave alone; returns the number.
    std::int64_t releaseVersion(const std::string& kitID, const std::string& notes);

    // --- Kit content. Returns the new object's uuid.
    std::string addSection(const std::string& kitID, std::int64_t version, const std::string& name);
    // An item of `type` ("heading", "inline_note") holding `content`.
    std::string addTextItem(const std::string& kitID, std::int64_t version, const std::string& sectionID,
                            const std::string& type, const std::string& content);
    // An asset of the kit's space; `file` may be empty (a colour, a text style).
    struct AssetSpec {
        std::string type;  // "PNG", "COLOR", …
        std::string name;
        std::string file = {};        // the bytes
        std::string dimensions = {};  // "WxH", "" for none
        nlohmann::json colors = nlohmann::json::array();
        nlohmann::json meta = nlohmann::json::object();
        std::string keywords = {};
    };
    std::string addAssetItem(const std::string& kitID, std::int64_t version, const std::string& sectionID,
                             const AssetSpec& asset);
    // Merges `patch` into the stored object (a new change); "status": "deleted"
    // deletes it.
    void updateSection(const std::string& kitID, std::int64_t version, const std::string& uuid,
                       const nlohmann::json& patch);
    void updateItem(const std::string& kitID, std::int64_t version, const std::string& uuid,
                    const nlohmann::json& patch);
    void updateAsset(const std::string& assetID, const nlohmann::json& patch);

    // --- What a client should end up holding.
    // The uuids of the live (not deleted) sections or items of a version, sorted.
    std::vector<std::string> sectionIDs(const std::string& kitID, std::int64_t version) const;
    std::vector<std::string> itemIDs(const std::string& kitID, std::int64_t version) const;
    // The ids of the spaces and kits `userID` may see, sorted.
    std::vector<std::string> spaceIDs(std::int64_t userID) const;
    std::vector<std::string> kitIDs(std::int64_t userID) const;
    // The kit as `userID` receives it (its "access" object among the fields); null
    // for an unknown kit.
    nlohmann::json kitAsSeenBy(const std::string& kitID, std::int64_t userID) const;
    // The bytes of an asset's file; none for an unknown asset.
    std::optional<std::string> assetFile(const std::string& assetID) const;
    // The asset object as the routes send it; null for an unknown asset.
    nlohmann::json assetJSON(const std::string& assetID) const;

    // --- The write routes (CloudSyncPush.cpp). A push answers one element envelope
    // per element, in order: accepted elements take the stored copy (its
    // "date_updated" not older than the pushed one) and become changes that others
    // see at their next pull; a repeat of the same uuid updates the one copy.
    enum class PushKind { spaces, kits, kitMembers, sections, items, assets };
    Outcome push(PushKind kind, std::int64_t userID, const nlohmann::json& elements);
    // The next `times` pushes of the element `uuid` (a kit's "kit_uuid") are refused
    // with `reply` (code, message, recovery).
    void refuseElement(const std::string& uuid, ErrorReply reply, int times = 1);
    // The next pushed asset made from `source` (an entry with "source", "meta" and
    // "item" that the stand-in turns into a text style and its item) is refused.
    void refuseSource(const std::string& source, ErrorReply reply);
    // PUT "/v4/assets/<id>" with the asset's description as JSON: takes its name,
    // type, notes, tags, colours, meta and dimensions; another "font" entry in the
    // meta gives the asset a new file id. Answers {"asset": the stored asset}.
    Outcome replaceAsset(const std::string& assetID, std::int64_t userID, const nlohmann::json& body);
    // The next push of `kind` answers `delta` more (negative: fewer) elements than sent.
    void setAnswerCountDelta(PushKind kind, int delta);
    // GET "/v4/sync/kits/<space>/<kit>": the kit as the user sees it, with its versions.
    Outcome kitVersions(const std::string& spaceID, const std::string& kitID, std::int64_t userID) const;
    // The stored copy of a section or item of a version; null when there is none.
    nlohmann::json sectionJSON(const std::string& kitID, std::int64_t version, const std::string& uuid) const;
    nlohmann::json itemBody(const std::string& kitID, std::int64_t version, const std::string& uuid) const;
    // The stored copy of a space by its client uuid; null when there is none.
    nlohmann::json spaceByUUID(const std::string& uuid) const;

    // --- The routes: one page of `feed` for `userID`, from the decoded query items.
    // Kit content names its kit and takes "v".
    Outcome page(Feed feed, std::int64_t userID, const std::string& path,
                 const std::vector<std::pair<std::string, std::string>>& query,
                 const std::string& kitID = std::string());

    // --- Asset files (CloudSyncPush.cpp): POST "/v4/assets/", PUT "/v4/assets/<id>"
    // and GET "/v4/assets/<id>/download".

    // A file as the upload routes received it: where it was written, its size and
    // the SHA-1 of its bytes (lower-case hex).
    struct ReceivedFile {
        std::filesystem::path path;
        std::uint64_t size = 0;
        std::string sha1;
    };
    // Stores `file` for an asset, moving it into `folder` under the new file id that
    // the asset takes. Without `replaceID`, creates the asset that `meta` (the
    // decoded "x-plimo-asset-meta") describes, with its item when `meta` holds
    // "item" (answered in the item form), and refuses with 3101 an asset that has a
    // file already; with it, replaces that asset's file (3100 when unknown). The
    // answer's "file_hash" is `file.sha1`, unless setWrongFileHash() says otherwise.
    Outcome storeAssetFile(std::int64_t userID, const nlohmann::json& meta, const std::optional<std::string>& replaceID,
                           const ReceivedFile& file, const std::filesystem::path& folder);
    struct AssetDownload {
        int status = 404;                           // 200, 403 (not the user's space, or a wrong token) or 404
        std::optional<std::filesystem::path> path;  // an uploaded file; else `bytes`
        std::string bytes;
        std::string contentType;
    };
    AssetDownload assetDownload(const std::string& assetID, std::int64_t userID, const std::string& token) const;
    // How many times a file was stored for the asset.
    int fileUploads(const std::string& assetID) const;
    // While true, the upload routes answer a "file_hash" that is not the file's.
    void setWrongFileHash(bool wrong);

    // --- Requests about one kit outside sync (CloudKitRequests.cpp). `change` edits
    // the kit's stored object (a new change when it returns true); the answer is
    // {"kit": the kit as `userID` sees it}, or 1100 for a kit that user cannot see
    // in `spaceID`. Kit objects carry "images" (the cover under "cover") and the
    // share "token".
    Outcome changeKit(const std::string& spaceID, const std::string& kitID, std::int64_t userID,
                      const std::function<bool(nlohmann::json& kit)>& change);

    // --- Search (CloudSearch.cpp). Items match when the query, trimmed, is part of
    // their asset's name, keywords or text content, ignoring ASCII case; a blank
    // query matches nothing. A space search groups the live items of each kit of the
    // space that `userID` sees, at the version they see it at (their choice, else the
    // kit's default), one group per kit ("kits"); a kit search those of one version by
    // section ("sections"). Each group holds at most setSearchGroupLimit() items and
    // their "total". Suggestions: "terms" are the words of asset names that begin
    // with the query, "filters" the asset types that do ({"key": "type"}).
    Outcome searchSpace(const std::string& spaceID, std::int64_t userID, const std::string& query,
                        bool suggestions) const;
    Outcome searchKit(const std::string& kitID, std::int64_t version, std::int64_t userID, const std::string& query,
                      bool suggestions) const;
    // At most this many items per group (50 at first); "total" still counts all.
    void setSearchGroupLimit(int limit);

private:
    struct Entry {
        std::int64_t sequence = 0;
        nlohmann::json body;
    };
    struct Space {
        Entry entry;
        std::map<std::int64_t, nlohmann::json> access;  // per user
    };
    struct Kit {
        Entry entry;
        std::string spaceID;
        std::map<std::int64_t, nlohmann::json> access;  // per user
        std::int64_t released = 0;                      // the highest numbered version
    };
    struct Content {  // one kit version's sections and items, by uuid
        std::map<std::string, Entry> sections;
        std::map<std::string, Entry> items;
    };
    struct Asset {
        Entry entry;
        std::string file;
        std::optional<std::filesystem::path> storedFile;  // the last uploaded file, which `file` then stands for
        int uploads = 0;
    };
    using VersionKey = std::pair<std::string, std::int64_t>;
    // One version's sections or items in sequence order, as they stood when the
    // stand-in's sequence was `asOf`.
    struct InSequence {
        std::int64_t asOf = -1;
        std::vector<std::pair<std::int64_t, const Entry*>> entries;
    };

    std::int64_t next() { return ++sequence_; }
    // The answer to one pushed element (under the lock).
    nlohmann::json pushElement(PushKind kind, std::int64_t userID, const nlohmann::json& element);
    nlohmann::json pushSpace(std::int64_t userID, const nlohmann::json& element);
    nlohmann::json pushKit(std::int64_t userID, const nlohmann::json& element);
    nlohmann::json pushKitMember(std::int64_t userID, const nlohmann::json& element);
    nlohmann::json pushSection(std::int64_t userID, const nlohmann::json& element);
    nlohmann::json pushItem(std::int64_t userID, const nlohmann::json& element);
    // Writes a pushed section or item into `entries` of its kit's draft, `fields`
    // taken from `element`, and sets `written` to it; or returns the refusal, with
    // `written` nullptr, when it may not be written.
    nlohmann::json pushDraftEntry(std::int64_t userID, const nlohmann::json& element,
                                  std::map<std::string, Entry> Content::*entries,
                                  std::initializer_list<const char*> fields, Entry*& written);
    nlohmann::json pushAsset(std::int64_t userID, const nlohmann::json& element);
    // The fields of an asset the stand-in makes from a "source" entry.
    nlohmann::json sourcedAsset(const nlohmann::json& element);
    // Whether `userID` may change the content of the kit.
    bool canEdit(const std::string& kitID, std::int64_t userID) const;
    // A stamp not older than the pushed "date_updated" (seconds since 1970).
    static std::string echoStamp(const nlohmann::json& element);
    static std::string stampAt(std::chrono::system_clock::time_point when);
    std::string newID();
    // A copy of `asset` under a new id for a released version; returns that id.
    // Requires: mutex_ held.
    std::string releasedCopy(const Asset& asset);
    static std::string now();
    void touchKit(Kit& kit);
    // Requires: mutex_ held.
    void revokeKitAccess(const std::string& kitID, Kit& kit, std::int64_t userID);
    bool memberOf(const Space& space, std::int64_t userID) const;
    bool canSee(const Kit& kit, std::int64_t userID) const;
    // The number of the version `userID` sees the kit at: their own choice, else the
    // kit's default version.
    std::int64_t shownVersion(const Kit& kit, std::int64_t userID) const;
    nlohmann::json kitJSON(const std::string& kitID, const Kit& kit, std::int64_t userID) const;
    nlohmann::json itemJSON(const Entry& item) const;
    Entry& sectionEntry(const std::string& kitID, std::int64_t version, const std::string& uuid);
    Entry& itemEntry(const std::string& kitID, std::int64_t version, const std::string& uuid);
    Kit& kit(const std::string& kitID);
    std::string addItem(const std::string& kitID, std::int64_t version, nlohmann::json body);
    // addKit() under the lock, for a kit id of the caller's choosing.
    std::string addKitLocked(const std::string& spaceID, const CloudPerson& creator, const std::string& name,
                             const std::string& kitID);
    // The first `limit` changes of `feed` after `after` that `userID` may see, in order.
    std::vector<std::pair<std::int64_t, nlohmann::json>> changes(Feed feed, std::int64_t userID,
                                                                 const VersionKey& version, std::int64_t after,
                                                                 std::size_t limit) const;
    // The sections (or items) of a version in sequence order. Requires: mutex_ held
    // and the version's content present.
    const InSequence& inSequence(Feed feed, const VersionKey& version) const;
    std::optional<PageQuirk> takeQuirk(const std::string& path);

    mutable std::mutex mutex_;
    std::int64_t sequence_ = 0;
    std::int64_t nextSpaceID_ = 2000;
    int pageSize_ = 100;
    std::map<std::string, Space> spaces_;
    std::map<std::pair<std::string, std::int64_t>, Entry> spaceMembers_;  // (space, user)
    std::map<std::string, Kit> kits_;
    std::map<VersionKey, Entry> versions_;
    std::map<std::pair<std::string, std::int64_t>, Entry> kitMembers_;  // (kit, user)
    std::map<VersionKey, Content> content_;
    mutable std::map<std::pair<VersionKey, bool>, InSequence> inSequence_;  // (version, items)
    std::map<std::string, Asset> assets_;
    std::map<std::string, std::vector<PageQuirk>> quirks_;
    int searchGroupLimit_ = 50;
    std::map<std::string, std::vector<ErrorReply>> refusals_;  // by element uuid
    std::map<PushKind, int> answerDelta_;
    bool wrongFileHash_ = false;
};

}  // namespace plimo::test
