/*
 * Sends design-tool objects to the route /sk1/assets and checks its answer, the items it stores
 * and the follow-up work it asks of the session. A test builds objects with bundle() and color(),
 * sends them with upload(), and reads the outcome back with stored(), which looks through the same
 * background context the route writes in. Cloud pushes and alerts arrive through the main queue,
 * so a test runs that queue with settle() or drainMainQueue() before it looks at pushes, messages
 * or links. Those records add up over a whole test and are not reset between requests. The last
 * test covers the paste method, which hands copies of the bundles to a delegate and stores no
 * items.
 */
#include <sqlite3.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Notify/NotificationCenter.hpp"
#include "PlimoCore/AppLink.hpp"
#include "PlimoCore/Config/AppStateNotification.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/ImportBundle.hpp"
#include "PlimoCore/LocalAPI/LocalAPI.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "tests/PlimoCore/LocalAPI/LocalAPIFixture.hpp"
#include "tests/PlimoCore/LocalAPI/RecordingImportDelegate.hpp"
#include "tests/support/FileSizeLimit.hpp"
#include "tests/support/SketchBundleFolder.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// One stored item of the draft as the background context, where the route works, sees it.
struct Stored {
    // stored() fills this struct by position, so the order of the fields here and the order of the
    // values there must change together.
    std::string id;
    std::string section;  // its name; "" without one
    double order = 0;
    std::string status;
    // The item's own flag; the asset carries a separate one below, and a rename is checked on that
    // one.
    bool hasUpdates = false;
    std::string name;  // the asset's
    bool assetHasUpdates = false;
    // Stands in for the content in comparisons: equal hashes of two colours mean equal components,
    // and an unchanged hash after a failed push means the old content is still there.
    std::optional<std::string> fileHash;
};

// Starts each test with kit K1, named "Icons", and its active draft, and records what the route
// asks for: pushes, file uploads and alerts.
class SketchUpload : public LocalAPIFixture {
protected:
    SketchUpload() {
        kit->setName("Icons");
        draft->setStatus("active");
        commit();
        session->setPushHandler([this](Session&) { ++pushes; });
        // The handler takes the lock because it may be called off the thread the test runs on; a
        // test that reads uploads has to take it too.
        session->setUploadHandler([this](Session&, const Item& item) {
            const std::lock_guard lock(mutex);
            uploads.push_back(item.id());
        });
        // An alert without a message or a link is recorded as an empty string, so messages and
        // links stay equally long and the same index in both belongs to the same alert.
        alerts = NotificationCenter::defaultCenter().addObserver(
            AppStateNotification::Name::alertNotification, [this](const Notification& note) {
                const auto* message = note.info<std::string>(AppStateNotification::AlertKey::message);
                const auto* link = note.info<AppLink>(AppStateNotification::AlertKey::appLink);
                messages.push_back(message ? *message : "");
                links.push_back(link ? link->objectID() : "");
            });
    }

    ~SketchUpload() override {
        // The pushes and alerts still queued for the main thread must not reach this
        // fixture once it is gone.
        drainMainQueue();
        // The handlers capture this fixture, so the session has to let go of them before the
        // members they write to are destroyed.
        session->setPushHandler(nullptr);
        session->setUploadHandler(nullptr);
    }

    // Sends a request for kit K1 unless `extra` names another kit. `extra` also carries the fields
    // of a paste, such as method and section_uuid; an "objects" entry in it is overwritten.
    json upload(const std::vector<json>& objects, json extra = json::object()) {
        extra["kit_uuid"] = extra.value("kit_uuid", "K1");
        extra["objects"] = objects;
        return outcome(post("/sk1/assets", extra));
    }

    // A design-tool object exported into its own folder.
    json bundle(const std::string& syncID, const std::string& type = "SKETCH_SYMBOL") {
        // The folder is named after the sync id, so calling this again with the same id writes to
        // the same place and yields the same request object. Tests rely on that to push an object
        // a second time.
        const fs::path at = folder / "bundles" / syncID;
        writeSketchBundle(at);
        return {{"type", type},           {"sync_id", syncID},         {"hash", "h-" + syncID},
                {"hashing_version", "2"}, {"bundle_url", at.string()}, {"name", "Icons/" + syncID}};
    }
    // Takes the components as they are, so a test can pass text, booleans, values out of range or
    // leave some out.
    static json color(const std::string& syncID, json components) {
        return {{"type", "COLOR"}, {"sync_id", syncID}, {"name", "Red"}, {"color", std::move(components)}};
    }

    // The draft's active and trashed items of the object `syncID` of `type`.
    std::vector<Stored> stored(const std::string& syncID, AssetType type = AssetType::skSymbol) {
        // The values are copied out inside performAndWait, so the test can compare them afterwards
        // without touching managed objects outside their context. No match gives an empty vector,
        // and an item without a section gives an empty section name.
        std::vector<Stored> found;
        background().performAndWait([&] {
            auto inDraft = KitVersion::fetch("K1", 0, &background());
            for (const auto& item :
                 Asset::bundleMatches(type, syncID, *inDraft).value_or(std::vector<std::shared_ptr<Item>>{})) {
                const auto section = item->section();
                found.push_back({item->id(), section ? section->name() : "", item->displayOrder(), item->status(),
                                 item->hasUpdates(), item->asset()->name(), item->asset()->hasUpdates(),
                                 item->asset()->fileHash()});
            }
        });
        return found;
    }
    std::size_t itemCount() {
        std::size_t count = 0;
        background().performAndWait([&] { count = Item::query(std::nullopt, {}, 0, &background()).size(); });
        return count;
    }
    // Runs the main queue until the route's pushes (and alert) have arrived.
    void settle(int wantedPushes = 2) {
        // `wantedPushes` is a running total, not the number for the last request. A stored upload
        // asks for two pushes, so a test waits for 2 after its first upload and for 4 after its
        // second. The wait ends after ten seconds at the latest, and the checks that follow then
        // show what is lacking.
        drainMainQueueUntil([&] { return pushes >= wantedPushes; }, 10s);
    }
    // Turns the answer into lines such as "S1 insert", in the order of the answer. A refused
    // request has no list under "added"; its whole answer becomes the single line, so a failed
    // comparison shows the reason.
    static std::vector<std::string> actions(const json& answer) {
        if (!answer.contains("added") || !answer["added"].is_array()) {
            return {"no push: " + answer.dump()};
        }
        std::vector<std::string> found;
        for (const auto& entry : answer["added"]) {
            found.push_back(entry["sketch"]["sync_id"].get<std::string>() + " " + entry["action"].get<std::string>());
        }
        return found;
    }

    int pushes = 0;
    // Guards uploads alone: pushes, messages and links are written while the test itself runs the
    // main queue.
    std::mutex mutex;
    std::vector<std::string> uploads;  // guarded by mutex
    std::vector<std::string> messages;
    std::vector<std::string> links;
    // Declared last and so destroyed first, before the vectors its callback writes to.
    ObservationToken alerts;
};

// Each refusal must come before anything is stored, so the number of items is compared across all
// the cases and not only the answers.
TEST_F(SketchUpload, RefusesWhatItCannotUseAndChangesNothing) {
    otherKit("13", "KGONE", "view,edit_content")->setStatus("deleted");
    otherKit("14", "KVIEW", "view");
    // Leaves KBARE as a kit the user may edit but without a draft, so the request passes the
    // permission check and fails on the draft.
    main().deleteObject(*otherKit("15", "KBARE", "view,edit_content")->draft());
    placeAsset(*draft, "I1", "Existing");
    commit();
    const std::size_t before = itemCount();
    const json invalid = {{"code", 103}, {"title", "Error"}};
    const json notFound = {{"code", 1100}, {"title", "Kit Not Found"}};
    struct Case {
        const char* name;
        std::string body;
        json failure;
    };
    // Rows about the kit send an empty list of objects, and the last three rows name the usable
    // kit K1, so every row has a single cause for its refusal. In the last one a valid first
    // element does not save the request: one non-object refuses the whole list.
    const Case cases[] = {
        {"no body", "", invalid},
        {"no JSON", "{\"kit_uuid\": ", invalid},
        {"no object", "[1]", invalid},
        {"no kit_uuid", R"({"objects": []})", invalid},
        {"a kit_uuid that is no text", R"({"kit_uuid": 1, "objects": []})", invalid},
        {"an unknown kit", R"({"kit_uuid": "NOPE", "objects": []})", notFound},
        {"a deleted kit", R"({"kit_uuid": "KGONE", "objects": []})", notFound},
        {"a kit the user may only view",
         R"({"kit_uuid": "KVIEW", "objects": []})",
         {{"code", 403}, {"title", "Permission Denied"}}},
        {"a kit without draft",
         R"({"kit_uuid": "KBARE", "objects": []})",
         {{"code", 1}, {"title", "Draft unavailable"}}},
        {"no objects", R"({"kit_uuid": "K1"})", invalid},
        {"objects that are no list", R"({"kit_uuid": "K1", "objects": {"a": {}}})", invalid},
        {"a list with a non-object", R"({"kit_uuid": "K1", "objects": [{}, 2]})", invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure(request("POST", "/sk1/assets", c.body)), c.failure);
    }
    EXPECT_EQ(announceBody("/sk1/assets", LocalAPI::kMaxBodySize + 1).status, 413);
    EXPECT_EQ(itemCount(), before);
    // Pushes are delivered through the main queue; without running it first, the count would be 0
    // even if one had been asked for.
    drainMainQueue();
    EXPECT_EQ(pushes, 0) << "a refused request asks for no push";
}

// Follows the display order over two pushes. The last item stands at 40, so S1 goes to 50, ten
// further on. The second push starts from 50: S2 gets 60 and S3 gets 61. S1 is an update there,
// keeps its 50 and uses up no place.
TEST_F(SketchUpload, NewObjectsGoAfterTheFirstSectionsLastItemAndComeBackAsUpdates) {
    auto section = makeSection(*draft, "SEC-A", 10);
    section->setStatus("active");
    section->setName("Icons");
    placeAsset(*draft, "I40", "Last", AssetType::png, section)->setDisplayOrder(40);
    commit();

    const json first = upload({bundle("S1")});
    EXPECT_EQ(actions(first), (std::vector<std::string>{"S1 insert"}));
    // Lets the first alert arrive before the second request, so that the messages below come in a
    // known order.
    settle();
    const json again = upload({bundle("S1"), bundle("S2"), bundle("S3")});
    EXPECT_EQ(actions(again), (std::vector<std::string>{"S1 updated", "S2 insert", "S3 insert"}));
    EXPECT_EQ(again["errors"], json::array());
    settle(4);

    std::vector<double> orders;
    for (const char* syncID : {"S1", "S2", "S3"}) {
        const auto items = stored(syncID);
        ASSERT_EQ(items.size(), 1u) << syncID;
        EXPECT_EQ(items[0].section, "Icons");
        orders.push_back(items[0].order);
    }
    EXPECT_EQ(orders, (std::vector<double>{50, 60, 61}))
        << "the second push places after the first one's item, one apart";
    // The count covers updated objects as well: the second push inserts two and updates one, and
    // reports 3. Both alerts link to the item of the first object in their request, which is S1
    // each time.
    EXPECT_EQ(messages, (std::vector<std::string>{"1 Sketch Asset was added from sketch to Icons",
                                                  "3 Sketch Assets were added from sketch to Icons"}));
    EXPECT_EQ(links, (std::vector<std::string>{stored("S1")[0].id, stored("S1")[0].id}));
    // A set is compared because neither the order of the uploads nor a repeated one for S1, which
    // is pushed twice, matters here.
    const std::lock_guard lock(mutex);
    const std::set<std::string> uploaded(uploads.begin(), uploads.end());
    EXPECT_EQ(uploaded, (std::set<std::string>{stored("S1")[0].id, stored("S2")[0].id, stored("S3")[0].id}))
        << "each new item's file is queued";
}

// The draft has no section at first. Places are counted within each section: S2 is the fourth
// object of the request but the second symbol, so it gets 1, while the colour and the layer style
// each start at 0.
TEST_F(SketchUpload, WithoutSectionsEachTypeGetsItsOwnSection) {
    const json answer = upload({bundle("S1"), color("C1", {{"hue", 0}, {"saturation", 1}, {"brightness", 1}}),
                                bundle("L1", "SKETCH_LAYER_STYLE"), bundle("S2")});
    EXPECT_EQ(actions(answer), (std::vector<std::string>{"S1 insert", "C1 insert", "L1 insert", "S2 insert"}));
    // Gives "?" unless exactly one item matches, so a missing or doubled item fails the comparison
    // instead of reading past the end of the vector.
    const auto where = [](const std::vector<Stored>& items) {
        return items.size() == 1 ? items[0].section + " " + std::to_string(static_cast<int>(items[0].order)) : "?";
    };
    EXPECT_EQ(where(stored("S1")), "Symbols 0");
    EXPECT_EQ(where(stored("S2")), "Symbols 1");
    EXPECT_EQ(where(stored("C1", AssetType::color)), "Colors 0");
    EXPECT_EQ(where(stored("L1", AssetType::skLayerStyle)), "Layer Styles 0");
}

// Checks the reading of components by comparing hashes: two colours sent in different forms must
// end up with the same one. A second push then changes the stored items in place.
TEST_F(SketchUpload, ColoursAreReadLenientlyClampedAndMatchedBySyncID) {
    const json opaqueCyan = {{"hue", 0.5}, {"saturation", 1}, {"brightness", 1}, {"alpha", 1}};
    const json answer = upload({
        color("C1", opaqueCyan),
        color("C2", {{"hue", " 0.5 "}, {"saturation", true}, {"brightness", 7}, {"alpha", "1"}}),
        color("C3", {{"hue", "nan"}, {"saturation", 1}, {"brightness", 1}}),  // no alpha
        color("C4", {{"hue", 0}, {"saturation", 1}, {"brightness", 1}, {"alpha", 0}}),
        {{"type", "COLOR"}, {"sync_id", "C5"}},  // no colour: logged, no entry
    });
    EXPECT_EQ(actions(answer), (std::vector<std::string>{"C1 insert", "C2 insert", "C3 insert", "C4 insert"}));
    // at(0) throws when the item is missing, which fails the test instead of reading from an empty
    // vector.
    const auto hashOf = [&](const char* syncID) { return stored(syncID, AssetType::color).at(0).fileHash; };
    EXPECT_EQ(hashOf("C2"), hashOf("C1")) << "text, true and 7 read as 0.5, 1 and 1";
    EXPECT_EQ(hashOf("C3"), hashOf("C4")) << "a hue that is no number is 0, a missing alpha transparent";
    EXPECT_NE(hashOf("C1"), hashOf("C4"));
    const auto lines = loggedMessages();
    // Whole lines are compared, so this text has to match the logged one letter for letter. It is
    // the only trace C5 leaves, as the answer has no entry for it.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "recieved color from sketch but no color data found"), lines.end());

    // Pushed again with other components: the same items take them, each reported
    // as updated; the trashed one is brought back.
    const std::string trashedID = stored("C4", AssetType::color).at(0).id;
    // Done on the background context and saved there, because that is where the route looks for
    // matches. The update flag is cleared so that finding it set later proves the push did it.
    background().performAndWait([&] {
        auto item = Item::fetch(trashedID, 0, &background());
        item->setTrashStatus(TrashStatus::trashed);
        item->setHasUpdates(false);
        background().save();
    });
    const json red = {{"hue", 0}, {"saturation", 1}, {"brightness", 1}, {"alpha", 1}};
    EXPECT_EQ(actions(upload({color("C1", red), color("C4", red)})),
              (std::vector<std::string>{"C1 updated", "C4 updated"}));
    const auto c1 = stored("C1", AssetType::color);
    const auto c4 = stored("C4", AssetType::color);
    ASSERT_EQ(c1.size(), 1u);
    ASSERT_EQ(c4.size(), 1u);
    // Both were sent the same red; equal hashes show that each item took the new components, as
    // the two differed before.
    EXPECT_EQ(c1[0].fileHash, c4[0].fileHash);
    EXPECT_EQ(c4[0].status, "active");
    EXPECT_TRUE(c4[0].hasUpdates);
}

// One request mixes the ways an object can end: updated, skipped without a word, reported as an
// error, or inserted. An object without bundle_url is treated as a rename of a stored one.
TEST_F(SketchUpload, RenamesSkipsAndFailuresTakeTheirOwnPlaces) {
    symbol(*draft, "I1", "S1")->asset()->setMetaValue("Icons/Old", AssetMeta::Key::sketchPathName);
    commit();
    // The folder is moved away and a symbolic link put in its place. The link leads to intact
    // files, yet the object is expected to be refused as unreadable.
    json linked = bundle("LINKED");
    fs::rename(folder / "bundles" / "LINKED", folder / "elsewhere");
    fs::create_directory_symlink(folder / "elsewhere", folder / "bundles" / "LINKED");
    json large = bundle("LARGE");
    // Grows the file to 20 MiB (20 × 1024 × 1024 bytes), enough for the object to be refused as
    // too large.
    fs::resize_file(folder / "bundles" / "LARGE" / "archive.json", 20'971'520);
    json relative = bundle("RELATIVE");
    // The folder exists, but its place is given as a relative path, which the route answers like a
    // missing one.
    relative["bundle_url"] = "bundles/RELATIVE";

    // Only the first S1 entry is a usable rename. The next four are left out of both lists: an
    // unknown sync id, a missing name, a type in lower case and a colour without sync id. The
    // three faulty bundles give errors, and AFTER is still inserted, so a failed object does not
    // stop those behind it.
    const json answer = upload({
        {{"type", "SKETCH_SYMBOL"}, {"sync_id", "S1"}, {"name", "Icons/Arrows/Left"}, {"hashing_version", "3"}},
        {{"type", "SKETCH_SYMBOL"}, {"sync_id", "UNKNOWN"}, {"name", "A/B"}},
        {{"type", "SKETCH_SYMBOL"}, {"sync_id", "S1"}},  // no name
        {{"type", "sketch_symbol"}, {"sync_id", "S1"}, {"name", "A/B"}},
        {{"type", "COLOR"}, {"color", {{"hue", 1}}}},  // no sync id
        large,
        linked,
        relative,
        bundle("AFTER"),
    });
    EXPECT_EQ(actions(answer), (std::vector<std::string>{"S1 updated", "AFTER insert"}));
    std::vector<std::string> errors;
    for (const auto& entry : answer["errors"]) {
        errors.push_back(entry["sketch"]["sync_id"].get<std::string>() + " " + entry["error"].dump());
    }
    // The error is compared as dumped text; the library writes the keys of an object in sorted
    // order, so "code" stands before "message" however the answer was built.
    EXPECT_EQ(
        errors,
        (std::vector<std::string>{
            R"(LARGE {"code":413,"message":"Asset file too large"})",
            R"(LINKED {"code":1,"message":"Plimo could not read the files the plug-in exported for the object."})",
            R"(RELATIVE {"code":103,"message":"The plug-in did not say where the object's files are."})",
        }));
    const auto renamed = stored("S1");
    ASSERT_EQ(renamed.size(), 1u);
    // The asset is named after the last part of the path "Icons/Arrows/Left".
    EXPECT_EQ(renamed[0].name, "Left");
    EXPECT_TRUE(renamed[0].assetHasUpdates);
    background().performAndWait([&] {
        EXPECT_EQ(Asset::fetch("asset-I1", &background())->metaValue(AssetMeta::Key::sketchFormatVersion), "3");
    });

    // Nothing to do still saves and asks for the push.
    EXPECT_EQ(upload({{{"type", "NOPE"}}}), (json{{"added", json::array()}, {"errors", json::array()}}));
    settle(4);
    EXPECT_EQ(pushes, 4);
    EXPECT_EQ(messages.size(), 1u) << "the first push's bundle gave an item, the second gave none";
}

// Makes the save fail after the new files are written, and checks that neither the store nor the
// asset folder shows any sign of the push. The same objects are then sent again with room to
// spare.
TEST_F(SketchUpload, APushThatCannotBeStoredLeavesTheStoredObjectsAsTheyWere) {
    const json red = {{"hue", 0}, {"saturation", 1}, {"brightness", 1}, {"alpha", 1}};
    const json green = {{"hue", 0.33}, {"saturation", 1}, {"brightness", 1}, {"alpha", 1}};
    EXPECT_EQ(actions(upload({bundle("S1"), color("C1", red)})), (std::vector<std::string>{"S1 insert", "C1 insert"}));
    settle();
    const auto symbolBefore = stored("S1");
    const auto colourBefore = stored("C1", AssetType::color);
    ASSERT_EQ(symbolBefore.size(), 1u);
    ASSERT_EQ(colourBefore.size(), 1u);
    // Looks the path up afresh on each call, so calling it before and after the failed push shows
    // whether the item was pointed at another file.
    const auto storedFile = [&] {
        fs::path file;
        background().performAndWait(
            [&] { file = Item::fetch(symbolBefore[0].id, 0, &background())->asset()->fileURL().value_or(""); });
        return file;
    };
    const fs::path fileBefore = storedFile();
    ASSERT_TRUE(fs::exists(fileBefore));
    const auto assetFiles = [] {
        // Counts the entries of the asset folder. Together with the check that the old file still
        // exists, an equal count shows that the files written for the failed push were removed.
        return std::distance(fs::directory_iterator(Config::current()->assetDirectory()), fs::directory_iterator());
    };
    const auto filesBefore = assetFiles();

    // The library's log of writes starts over, and every write past 8 KiB fails as on
    // a full disk: the new files fit, the save of the push does not.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((folder / "user_42.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Empties the write-ahead log, so that the 8 KiB are measured from its start and do not depend
    // on how much the earlier saves had left in it.
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close_v2(db);
    const std::vector<json> objects = {bundle("S1"), color("C1", green), bundle("S2")};
    json answer;
    {
        // Holds for this block only; the limit has to be gone before the checks and the second
        // attempt, which writes again.
        const FileSizeLimit full(8 * 1024);
        answer = upload(objects);
    }
    EXPECT_EQ(answer["added"], json::array()) << answer.dump();
    std::vector<std::string> errors;
    for (const auto& entry : answer["errors"]) {
        errors.push_back(entry["sketch"]["sync_id"].get<std::string>() + " " + entry["error"].dump());
    }
    const std::string noSpace = R"( {"code":1,"message":"There is no space left on the disk."})";
    // The objects are kept or lost together: each one is listed with the error of the save, also
    // the colour, which brings no bundle.
    EXPECT_EQ(errors, (std::vector<std::string>{"S1" + noSpace, "C1" + noSpace, "S2" + noSpace}));

    const auto symbolAfter = stored("S1");
    ASSERT_EQ(symbolAfter.size(), 1u);
    EXPECT_EQ(symbolAfter[0].fileHash, symbolBefore[0].fileHash);
    EXPECT_EQ(storedFile(), fileBefore);
    EXPECT_TRUE(fs::exists(fileBefore)) << "the stored file went with the replacement that was not kept";
    EXPECT_EQ(assetFiles(), filesBefore) << "a file written for the push stays behind";
    EXPECT_EQ(stored("C1", AssetType::color)[0].fileHash, colourBefore[0].fileHash);
    EXPECT_TRUE(stored("S2").empty());
    drainMainQueue();
    // The two counted here belong to the first, successful push.
    EXPECT_EQ(pushes, 2) << "a push that kept nothing asks for no cloud push";

    // With room again the same objects are stored, each once.
    EXPECT_EQ(actions(upload(objects)), (std::vector<std::string>{"S1 updated", "C1 updated", "S2 insert"}));
    // The colour is green now, which also shows that the equal hash after the failed push was not
    // just a hash that stays the same for any colour.
    EXPECT_NE(stored("C1", AssetType::color)[0].fileHash, colourBefore[0].fileHash);
    EXPECT_EQ(stored("S2").size(), 1u);
}

// Follows a paste from its refusals, through the import the delegate receives on the main thread,
// to the removal of the copied files. The answer is sent before the delegate is called, so the two
// are checked separately.
TEST_F(SketchUpload, APasteHandsTheBundlesToTheApplication) {
    auto delegate = std::make_shared<RecordingImportDelegate>();
    const auto section = makeSection(*draft, "SEC-A", 0);
    section->setStatus("active");
    placeAsset(*draft, "IN-A", "In A", AssetType::png, section);
    placeAsset(*draft, "LOOSE", "Loose");
    // The other kit's own draft: a second version 0 of it would be refused by the store.
    makeSection(*otherKit("12", "K12", "view,edit_content")->draft(), "SEC-OTHER")->setStatus("active");
    commit();
    // One object for each outcome of a paste: a bundle that is taken, a colour that is left out
    // and an object without sync id that gives an error.
    const std::vector<json> pasted = {bundle("S1"), color("C1", {{"hue", 1}}), {{"type", "SKETCH_SYMBOL"}}};
    const auto paste = [&](json extra) {
        extra["method"] = "paste";
        return upload(pasted, std::move(extra));
    };

    EXPECT_EQ(failure(post("/sk1/assets",
                           {{"kit_uuid", "K1"}, {"objects", pasted}, {"method", "paste"}, {"section_uuid", "SEC-A"}})),
              (json{{"code", 103}, {"title", "Error"}}))
        << "no delegate";
    session->setApiDelegate(delegate);
    const json noSection = {{"code", 2100}, {"title", "An error occured"}};
    EXPECT_EQ(paste({{"section_uuid", "SEC-OTHER"}}),
              (json{{"code", 2100},
                    {"title", "An error occured"},
                    {"message", "The section you attempted to paste in could not be found"}}))
        << "a section of another kit";
    EXPECT_EQ(failure(post("/sk1/assets", {{"kit_uuid", "K1"}, {"objects", pasted}, {"method", "paste"}})), noSection);

    // The bundle is taken, the colour left out, the object without an identity refused.
    const json taken = paste({{"section_uuid", "SEC-A"}, {"item_uuid", "IN-A"}});
    // For a paste "added" is a number, where a push gives a list; actions() therefore cannot be
    // used on this answer.
    EXPECT_EQ(taken["added"], 1) << taken.dump();
    ASSERT_EQ(taken["errors"].size(), 1u) << taken.dump();
    EXPECT_EQ(taken["errors"][0]["sketch"], pasted[2]);
    EXPECT_EQ(taken["errors"][0]["error"]["code"], 1);
    EXPECT_EQ(paste({{"section_uuid", "SEC-A"}, {"item_uuid", "LOOSE"}})["added"], 1);
    EXPECT_EQ(upload({}, {{"method", "paste"}, {"section_uuid", "SEC-A"}}),
              (json{{"added", 0}, {"errors", json::array()}}));
    // The plug-in removes its folders once it has the answer; the import reads its own copy.
    fs::remove_all(folder / "bundles");
    // Three pastes were accepted, and the one without objects counts as well: it reaches the
    // delegate as an import with no sources.
    drainMainQueueUntil([&] { return delegate->imports.size() == 3; }, 10s);
    ASSERT_EQ(delegate->imports.size(), 3u);
    EXPECT_EQ(delegate->sections, (std::vector<std::string>{"SEC-A", "SEC-A", "SEC-A"}));
    EXPECT_EQ(delegate->befores, (std::vector<std::string>{"IN-A", "", ""}))
        << "an item outside the section marks no place";
    ASSERT_EQ(delegate->imports[0]->sources().size(), 1u) << "only the bundle reads as one";
    const auto* copied = std::get_if<std::shared_ptr<const ImportBundle>>(&delegate->imports[0]->sources()[0]);
    // get_if gives null when the source is of another kind, so both the pointer and the shared
    // pointer it leads to are checked before use.
    ASSERT_TRUE(copied && *copied);
    // Writing the archive needs the bundle's files, which shows that the copy is still complete
    // after the plug-in's folders are gone.
    EXPECT_NO_THROW((*copied)->writeArchive(folder / "archive.zip"));
    EXPECT_TRUE(delegate->imports[2]->sources().empty());
    // The two are IN-A and LOOSE, placed at the start.
    EXPECT_EQ(itemCount(), 2u) << "a paste creates nothing itself";
    // The copies go with the imports that hold them.
    delegate->imports.clear();
    const fs::path temp = Config::current()->contentDirectory() / "temp";
    EXPECT_TRUE(!fs::exists(temp) || fs::is_empty(temp));

    // A paste whose delegate went before the main thread took it up is dropped.
    bundle("S1");  // the plug-in's folder again
    EXPECT_EQ(paste({{"section_uuid", "SEC-A"}})["added"], 1);
    // Relies on the session not keeping the delegate alive: this is its last owner. It has to
    // happen before the queue runs, while the accepted paste is still waiting there.
    delegate.reset();
    // Marks the end of the log so far, so that only lines written while the queue runs are
    // searched.
    const std::size_t mark = loggedCount();
    drainMainQueue();
    const auto lines = loggedSince(mark);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Pasted sketch assets dropped: nothing receives them"),
              lines.end());

    // Any other letter case is a push.
    EXPECT_EQ(actions(upload({bundle("S1")}, {{"method", "Paste"}, {"section_uuid", "SEC-A"}})),
              (std::vector<std::string>{"S1 insert"}));
}

}  // namespace
}  // namespace plimo::test
