/*
 * Checks the local API's routes from outside: each test arranges rows in the main context, saves
 * them with commit(), sends HTTP requests and compares the JSON that comes back. Tests of refusals
 * mostly use failure(), which keeps code and title, and tests of results use outcome(). Where many
 * inputs share one setup, a table lists them and SCOPED_TRACE names the row that failed. Rows
 * changed without a commit() stay unseen by the routes, so it comes after the last change and
 * before the first request.
 */
#include <map>
#include <string>

#include <sys/stat.h>

#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Image/ImageReader.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/LocalAPI/APIJSON.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "tests/PlimoCore/LocalAPI/LocalAPIFixture.hpp"
#include "tests/support/BusListener.hpp"
#include "tests/support/ImageFixtures.hpp"
#include "tests/support/ZipFiles.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;

class LocalAPIRoutes : public LocalAPIFixture {
protected:
    // The base constructor has already saved and started the server with the draft's status unset
    // by it, so the change needs a commit() of its own.
    LocalAPIRoutes() {
        draft->setStatus("active");
        commit();
    }
    // Takes one field of each object in the order of the answer, so comparisons also cover order
    // and duplicates. The field has to be a string: a number throws on conversion, which makes a
    // sync_id of 12 instead of "12" fail the test.
    static std::vector<std::string> ids(const nlohmann::json& objects, const char* key) {
        std::vector<std::string> found;
        for (const auto& object : objects) {
            found.push_back(object[key]);
        }
        return found;
    }
};

TEST_F(LocalAPIRoutes, PingTellsWhoIsSignedIn) {
    fs::create_directories(folder / "resources" / "Plimo.sketchplugin" / "Contents" / "Sketch");
    // The space and the line break around the 4 must not matter: the answer is expected to hold
    // the number 4.
    writeFile(folder / "resources" / "Plimo.sketchplugin" / "Contents" / "Sketch" / "version", " 4\n");
    Config::settings()->set("resource-directory", (folder / "resources").string());
    nlohmann::json expected = {
        {"running", true}, {"current_sketch_build", 4}, {"bundle_id", Config::bundleID()}, {"current_user", "42"}};
    EXPECT_EQ(outcome(get("/ping")), expected);
    Session::setCurrent(nullptr);
    // Signed out, the route still succeeds, and the key is absent instead of null.
    expected.erase("current_user");
    EXPECT_EQ(outcome(get("/ping")), expected);
    Config::settings()->remove("resource-directory");
}

TEST_F(LocalAPIRoutes, InstallSketchInstallsAndAnnouncesOrSaysWhy) {
    // Listens from before the first request, so that the announcement cannot come too early to be
    // heard.
    BusListener bus;
    fs::create_directories(folder / "resources" / "Plimo.sketchplugin" / "Contents" / "Sketch");
    writeFile(folder / "resources" / "Plimo.sketchplugin" / "Contents" / "Sketch" / "version", "2");
    Config::settings()->set("resource-directory", (folder / "resources").string());
    // A path where no file exists makes the installation fail. outcome() is used for the
    // comparison because here the message counts as well as code and title.
    Config::settings()->set("sketch-host-path", (folder / "no-host").string());
    Session::setCurrent(nullptr);  // needs no session
    EXPECT_EQ(
        outcome(request("POST", "/install_sketch")),
        (nlohmann::json{
            {"code", 1},
            {"title", "Error"},
            {"message", "An error occured while updating. In Plimo go Preferences > Advanced to try manually."}}));
    // An empty script ends with status 0, so it stands for a host program that runs and succeeds.
    // It needs the execute permission set on the next line.
    writeFile(folder / "host", "#!/bin/sh\n");
    fs::permissions(folder / "host", fs::perms::owner_all);
    Config::settings()->set("sketch-host-path", (folder / "host").string());
    EXPECT_EQ(outcome(request("POST", "/install_sketch")),
              (nlohmann::json{{"running", true}, {"current_sketch_build", 2}}));
    EXPECT_TRUE(fs::exists(Config::applicationSupportURL() / "plimo-sketch-host" / "Plugins" / "Plimo.sketchplugin"));
    // On a machine without a bus the announcement goes unchecked, while the installation itself is
    // still tested.
    if (bus.available()) {
        const auto received = bus.received(1);
        EXPECT_NE(std::find(received.begin(), received.end(), "DidInstallPlugin com.plimoapp.Plimo"), received.end());
    }
    Config::settings()->remove("resource-directory");
    Config::settings()->remove("sketch-host-path");
}

TEST_F(LocalAPIRoutes, SpacesListTheirActiveKits) {
    kit->setName("Icons");
    // S2 has no kits and must still be listed, with an empty array. JSON arrays compare in order,
    // so S2 is also expected ahead of S1 although it was added later.
    auto empty = makeScope("S2");
    empty->setName("Empty");
    empty->setStatus("active");
    empty->setAccessStatus("active");
    commit();
    EXPECT_EQ(
        outcome(get("/v1/spaces")),
        (nlohmann::json{{"spaces",
                         {{{"id", "S2"}, {"name", "Empty"}, {"can_edit", false}, {"kits", nlohmann::json::array()}},
                          {{"id", "S1"},
                           {"name", "Space One"},
                           {"can_edit", false},
                           {"kits",
                            {{{"kit_uuid", "K1"},
                              {"space_id", "S1"},
                              {"is_resource", false},
                              {"name", "Icons"},
                              {"use_version", 0},
                              {"can_edit", true}}}}}}}}));
}

// The workers keep what they read between requests: a save still shows in the next read.
TEST_F(LocalAPIRoutes, AReadAfterASaveSeesWhatWasSaved) {
    for (const std::string name : {"Icons", "Glyphs", "Marks"}) {
        kit->setName(name);
        commit();
        // Each request opens a new connection and may be served by another worker. Ten reads after
        // each save give workers that still hold the previous name a chance to show it.
        for (int request = 0; request < 10; ++request) {
            EXPECT_EQ(outcome(get("/v1/spaces"))["spaces"][0]["kits"][0]["name"], name);
        }
    }
}

TEST_F(LocalAPIRoutes, TheKitRouteFindsTheKitOrSaysWhyNot) {
    // The space ids are digits because the route reads that part of the path as a number: "012"
    // has to find space 12, and 0 stands for no particular space.
    otherKit("12", "K12");
    auto gone = otherKit("13", "KGONE");
    gone->setStatus("deleted");
    // Permission to edit without "view" is not enough to open a kit, so KBLIND is refused with 403
    // although its row is active.
    otherKit("14", "KBLIND", "edit_content");
    commit();
    struct Case {
        std::string path;
        nlohmann::json answer;  // the kit's uuid, or the failure
    };
    // The title differs from KGONE's "Kit Not Found" only in its capitals. The comparison is
    // exact, so the table tells a kit that was not found from one that is deleted.
    const nlohmann::json notFound = {{"code", 1100}, {"title", "Kit not found"}};
    const Case cases[] = {
        {"/v1/kit/0/K1", "K1"},           // by the kit alone, kit-store rows aside
        {"/v1/kit/12/K12", "K12"},        // inside space 12
        {"/v1/kit/012/K12?v=", "K12"},    // the space id as a number; an empty "v"
        {"/v1/kit/12/K12?v=abc", "K12"},  // a "v" that is no number queues nothing
        {"/v1/kit/0/K1?v=0", "K1"},
        {"/v1/kit/0/K1/more/pieces", "K1"},  // further pieces are ignored
        {"/v1/kit/12/K1", notFound},         // a kit of another space
        {"/v1/kit/0/NOPE", notFound},
        {"/v1/kit/0/", notFound},  // no kit uuid at all
        {"/v1/kit/13/KGONE", {{"code", 1100}, {"title", "Kit Not Found"}}},
        {"/v1/kit/14/KBLIND", {{"code", 403}, {"title", "Permission Denied"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Answer answer = get(c.path);
        // A string in the table is the uuid of the kit expected in a success answer, and an object
        // is the expected code and title.
        if (c.answer.is_string()) {
            EXPECT_EQ(outcome(answer)["kit"]["kit_uuid"], c.answer);
        } else {
            EXPECT_EQ(failure(answer), c.answer);
        }
    }
    // K1 has just its draft, so one version is expected: number 0, named "Shared Draft" although
    // its notes are empty.
    const nlohmann::json kitObject = outcome(get("/v1/kit/0/K1"))["kit"];
    EXPECT_EQ(kitObject["versions"], (nlohmann::json{{{"kit_uuid", "K1"},
                                                      {"version", 0},
                                                      {"notes", ""},
                                                      {"is_synced", false},
                                                      {"version_identifier", "Shared Draft"}}}));
}

TEST_F(LocalAPIRoutes, TheAssetRouteAnswersAFileForEachMode) {
    // Three assets cover the cases: P1 is an image with a file, T1 a style with a file but no png
    // cut, and U1 a row without a file, which is answered like an unknown id. The paths use asset
    // ids, which are the item's id after "asset-".
    auto png = placeAsset(*draft, "P1", "Logo", AssetType::png);
    storeFile(*png->asset(), "png bytes");
    auto style = placeAsset(*draft, "T1", "Body", AssetType::textStyle);
    storeFile(*style->asset(), "{}");
    placeAsset(*draft, "U1", "Later", AssetType::png);  // never downloaded
    commit();
    const nlohmann::json notFound = {{"code", 3100}, {"title", "Asset not found"}};
    const nlohmann::json unavailable = {{"code", 3100}, {"title", "File cut unavailable"}};
    struct Case {
        std::string path;
        nlohmann::json failure;  // null: a success
    };
    // The preview flag counts as set for "1" and for "true" in any of the spellings tried. With
    // "yes", "false" or no flag the request is for a file cut, and without a type that is
    // unavailable.
    const Case cases[] = {
        {"/v1/asset/asset-P1/extra", {{"code", 103}, {"title", "Error"}}},
        {"/v1/asset/NOPE?preview=1", notFound},
        {"/v1/asset/asset-U1?preview=1", notFound},
        {"/v1/asset/asset-P1", unavailable},
        {"/v1/asset/asset-P1?preview=false", unavailable},
        {"/v1/asset/asset-P1?preview=yes", unavailable},
        {"/v1/asset/asset-T1?type=png", unavailable},
        {"/v1/asset/asset-P1?preview=TRUE", nullptr},
        {"/v1/asset/asset-P1?preview=True", nullptr},
        {"/v1/asset/asset-P1?preview=1", nullptr},
        {"/v1/asset/asset-P1?type=png", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Answer answer = get(c.path);
        if (c.failure.is_null()) {
            EXPECT_TRUE(outcome(answer).contains("url"));
        } else {
            EXPECT_EQ(failure(answer), c.failure);
        }
    }
    // The stored bytes are no picture, so only the folder of the preview is checked here and not
    // its content.
    const fs::path preview = outcome(get("/v1/asset/asset-P1?preview=1"))["url"].get<std::string>();
    EXPECT_EQ(preview.parent_path(), ImageStore::shared().cacheFileURL(*png->asset())->parent_path());
    const fs::path cut = outcome(get("/v1/asset/asset-P1?type=png"))["url"].get<std::string>();
    EXPECT_EQ(cut.extension(), ".png") << "a lower-case name falls back to the type's default cut";
    EXPECT_EQ(readFile(cut), "png bytes");
}

// The plug-in loads the preview as soon as the answer comes, once: a kit's symbol
// asked for before anything made its thumbnail has the file whole by then.
TEST_F(LocalAPIRoutes, APreviewIsInPlaceWhenTheRouteNamesIt) {
    // The stored file is a zip archive with a picture inside, and nothing has asked for its
    // thumbnail yet, so the request itself has to bring the preview about.
    auto item = symbol(*draft, "S1", "SYNC-S1");
    writeZip(*item->asset()->fileURL(), {{"preview.png", encodedSolid(ImageFileType::png, 160, 80)}});
    commit();
    const fs::path preview = outcome(get("/v1/asset/asset-S1?preview=true"))["url"].get<std::string>();
    ASSERT_TRUE(fs::exists(preview));
    // Existence alone would also hold for a file still being written. Decoding it shows that the
    // picture is complete.
    const std::optional<Image> image = decodeImage(ImageInput::file(preview));
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->hasPixels());
}

// Each item stands for one outcome of the match: found in an active section, found in a trashed
// section (twice, to show that the section is listed once), in the trash itself, or of a kind that
// is not a symbol.
TEST_F(LocalAPIRoutes, PopulateMatchesTheDraftsObjectsBySyncID) {
    auto active = makeSection(*draft, "SEC-A", 10);
    active->setStatus("active");
    auto trashed = makeSection(*draft, "SEC-T", 5);
    trashed->setStatus("trashed");
    symbol(*draft, "I1", "12", active);
    symbol(*draft, "I2", "S-TRASHED-SECTION", trashed);
    symbol(*draft, "I3", "S-SAME-SECTION", trashed);
    symbol(*draft, "I4", "S-TRASHED-ITEM")->setStatus("trashed");
    symbol(*draft, "I5", "S-IMAGE", nullptr, AssetType::png);
    commit();
    // The first id is a number while the draft holds the text "12", and they still have to match.
    // The last three well-formed ids and the entry without one test what is unknown, wrongly
    // spelled or incomplete.
    const nlohmann::json objects = {
        {{"sync_id", 12}, {"type", "SKETCH_SYMBOL"}},
        {{"sync_id", "S-TRASHED-SECTION"}, {"type", "SKETCH_SYMBOL"}},
        {{"sync_id", "S-SAME-SECTION"}, {"type", "SKETCH_SYMBOL"}},
        {{"sync_id", "S-TRASHED-ITEM"}, {"type", "SKETCH_SYMBOL"}},
        {{"sync_id", "S-IMAGE"}, {"type", "SKETCH_SYMBOL"}},
        {{"sync_id", "S-NEW"}, {"type", "COLOR"}},
        {{"sync_id", "S-LOWER"}, {"type", "sketch_symbol"}},
        {{"type", "SKETCH_SYMBOL"}},
    };
    // Taken before the request, so that only lines logged from here on are counted.
    const std::size_t mark = loggedCount();
    const nlohmann::json result = outcome(post("/sk1/assets/populate", {{"kit_uuid", "K1"}, {"objects", objects}}));
    EXPECT_EQ(result["kit"]["kit_uuid"], "K1");
    // SEC-T has the lower display order, 5 against 10, and still comes second, because it is there
    // only for the items matched in it.
    EXPECT_EQ(ids(result["sections"], "uuid"), (std::vector<std::string>{"SEC-A", "SEC-T"}))
        << "active sections, then a matched item's section once";
    // Eight objects go in and five come back. The one matching an image, the one with a lower-case
    // type and the one without a sync_id are left out, and two lines in the log tell of missing
    // fields.
    EXPECT_EQ(ids(result["objects"], "sync_id"),
              (std::vector<std::string>{"12", "S-TRASHED-SECTION", "S-SAME-SECTION", "S-TRASHED-ITEM", "S-NEW"}));
    std::vector<bool> known;
    for (const auto& entry : result["objects"]) {
        known.push_back(entry.contains("plimo"));
    }
    // An object without "plimo" has no live counterpart in the draft: S-TRASHED-ITEM is treated
    // like S-NEW, while items in a trashed section still count as known.
    EXPECT_EQ(known, (std::vector<bool>{true, true, true, false, false}));
    // Here the id is still the number 12, although the entry's own sync_id is the text "12".
    EXPECT_EQ(result["objects"][0]["sketch"], objects[0]) << "the object comes back as sent";
    EXPECT_EQ(result["objects"][0]["plimo"]["uuid"], "asset-I1");
    const auto lines = loggedSince(mark);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("Data received from sketch missing required fields: ") !=
                                       std::string::npos;
                            }),
              2);

    EXPECT_EQ(
        outcome(post("/sk1/assets/populate", {{"kit_uuid", "K1"}, {"objects", nlohmann::json::array()}}))["objects"],
        nlohmann::json::array());
}

TEST_F(LocalAPIRoutes, PopulateRefusesWhatTheKitRouteRefuses) {
    auto gone = otherKit("13", "KGONE");
    gone->setStatus("deleted");
    otherKit("14", "KBLIND", "edit_content");
    auto bare = otherKit("15", "KBARE");
    // The kit's own row stays active and viewable, so the refusal is about the draft alone and has
    // its own title.
    main().deleteObject(*bare->draft());
    auto stale = otherKit("16", "KSTALE");
    // KSTALE and KFRESH have the same install status and differ in the sync date, so the pair
    // shows that the status alone does not lead to a refusal.
    stale->draft()->setLastSync(at(0));
    stale->draft()->setInstallStatus(KitVersion::InstallStatus::new_);
    auto fresh = otherKit("17", "KFRESH");
    fresh->draft()->setInstallStatus(KitVersion::InstallStatus::new_);
    commit();
    const auto populate = [&](const nlohmann::json& body) { return failure(post("/sk1/assets/populate", body)); };
    const nlohmann::json empty = nlohmann::json::array();
    EXPECT_EQ(populate({{"objects", empty}}), (nlohmann::json{{"code", 103}, {"title", "Error"}}));
    EXPECT_EQ(populate({{"kit_uuid", "K1"}, {"objects", {1, 2}}}), (nlohmann::json{{"code", 103}, {"title", "Error"}}));
    EXPECT_EQ(populate({{"kit_uuid", "NOPE"}, {"objects", empty}}),
              (nlohmann::json{{"code", 1100}, {"title", "Kit Not Found"}}));
    EXPECT_EQ(populate({{"kit_uuid", "KGONE"}, {"objects", empty}}),
              (nlohmann::json{{"code", 1100}, {"title", "Kit Not Found"}}));
    EXPECT_EQ(populate({{"kit_uuid", "KBLIND"}, {"objects", empty}}),
              (nlohmann::json{{"code", 403}, {"title", "Permission Denied"}}));
    EXPECT_EQ(populate({{"kit_uuid", "KBARE"}, {"objects", empty}}),
              (nlohmann::json{{"code", 1100}, {"title", "Shared Draft Not Found"}}));
    EXPECT_EQ(populate({{"kit_uuid", "KSTALE"}, {"objects", empty}}),
              (nlohmann::json{{"code", 403}, {"title", "Draft not synced"}}));
    EXPECT_EQ(outcome(post("/sk1/assets/populate", {{"kit_uuid", "KFRESH"}, {"objects", empty}}))["objects"], empty)
        << "a draft never synced passes";
}

// The route takes two kinds of request: a kit with a version, which delivers what that version
// holds, or a list of assets, each with its own version. The rows include items that each form has
// to leave out.
TEST_F(LocalAPIRoutes, FetchDeliversItemsOrAKitVersion) {
    auto section = makeSection(*draft, "SEC-A", 20);
    section->setStatus("active");
    auto early = makeSection(*draft, "SEC-B", 10);
    early->setStatus("active");
    auto released = makeVersion("K1", 3);
    released->setStatus("active");
    symbol(*draft, "I1", "A", section);
    symbol(*draft, "I2", "B", nullptr, AssetType::skTextStyle);
    symbol(*draft, "I3", "C", nullptr, AssetType::skLayer);  // a layer is not pulled
    symbol(*draft, "I4", "D", nullptr, AssetType::png);
    // Undoes what symbol() sets, to get a symbol whose file is not there yet.
    symbol(*draft, "I5", "E")->asset()->setIsDownloaded(false);
    symbol(*released, "R1", "F");
    auto hidden = otherKit("14", "KBLIND");
    hidden->setAccessStatus("revoked");  // the user was taken off the kit
    symbol(*hidden->draft(), "H1", "G");
    commit();
    const auto fetch = [&](const nlohmann::json& body) { return post("/sk1/assets/fetch", body); };

    const nlohmann::json kitForm = outcome(fetch({{"kit_uuid", "K1"}, {"version", 0}}));
    EXPECT_EQ(ids(kitForm["sections"], "uuid"), (std::vector<std::string>{"SEC-B", "SEC-A"})) << "by display order";
    std::vector<std::string> delivered = ids(kitForm["assets"], "uuid");
    // The order of the assets is not part of what is tested here, so both sides are compared
    // sorted.
    std::sort(delivered.begin(), delivered.end());
    // Of the draft's five items, the layer, the image and the symbol without its file drop out,
    // and R1 belongs to version 3.
    EXPECT_EQ(delivered, (std::vector<std::string>{"asset-I1", "asset-I2"}));

    // Versions may be a text, absent or a boolean: "3" finds R1 in version 3, and a missing
    // version or false finds I1 in the draft. With true, R1 is not found. The list asks by item
    // id, while the answer carries asset ids.
    const nlohmann::json itemForm = outcome(fetch({{"kit_uuid", "ignored"},
                                                   {"assets",
                                                    {{{"uuid", "R1"}, {"version", "3"}},
                                                     {{"uuid", "I1"}},
                                                     {{"uuid", "I1"}, {"version", false}},
                                                     {{"uuid", "NOPE"}, {"version", 0}},
                                                     {{"version", 0}},
                                                     {{"uuid", "H1"}, {"version", 0}},
                                                     {{"uuid", "R1"}, {"version", true}}}}}));
    EXPECT_EQ(ids(itemForm["assets"], "uuid"), (std::vector<std::string>{"asset-R1", "asset-I1", "asset-I1"}))
        << "found twice, delivered twice; items of a kit the user may not open are skipped";
    // Unlike the kit form, this lists sections of delivered items only: SEC-B is active but holds
    // none of them, and R1 has no section.
    EXPECT_EQ(ids(itemForm["sections"], "uuid"), (std::vector<std::string>{"SEC-A"}));

    struct Case {
        const char* name;
        nlohmann::json body;
        nlohmann::json failure;
    };
    // The first two bodies name no kit, so once their list is not taken as an item list, the
    // request fails as an incomplete kit form.
    const Case cases[] = {
        {"an empty item list is the kit form",
         {{"assets", nlohmann::json::array()}},
         {{"code", 1100}, {"title", "Error"}}},
        {"a list with a non-object", {{"assets", {1}}, {"version", 0}}, {{"code", 1100}, {"title", "Error"}}},
        {"a version that is no number",
         {{"kit_uuid", "K1"}, {"version", "three"}},
         {{"code", 1100}, {"title", "Error"}}},
        {"no such version", {{"kit_uuid", "K1"}, {"version", 7}}, {{"code", 1100}, {"title", "Kit Not Found"}}},
        {"a version the user may not open",
         {{"kit_uuid", "KBLIND"}, {"version", 0}},
         {{"code", 403}, {"title", "Kit Not Synced"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure(fetch(c.body)), c.failure);
    }
    // Version 3 holds R1 alone, so a count of one shows that the text "3" chose the right version.
    EXPECT_EQ(outcome(fetch({{"kit_uuid", "K1"}, {"version", "3"}}))["assets"].size(), 1u) << "a numeric text";
}

TEST_F(LocalAPIRoutes, AKitsObjectsAreWhatEachItemGivesAlone) {
    // The route reads what the objects are made of for all items at once, in batches:
    // enough items for three batches, of every pulled kind, with and without a
    // section, path, hash, hashing version and second colour. The answer's text is
    // its JSON dumped with sorted keys, so equal values are equal bytes.
    const std::shared_ptr<Section> sections[] = {makeSection(*draft, "SEC-A", 20), makeSection(*draft, "SEC-B", 10)};
    for (const auto& section : sections) {
        section->setStatus("active");
    }
    const AssetType kinds[] = {AssetType::skSymbol, AssetType::skTextStyle, AssetType::skLayerStyle, AssetType::color};
    std::map<std::string, std::shared_ptr<Item>> delivered;  // by asset id
    // The remainders mix the properties independently of the kind: item 15 is a colour in SEC-A
    // with a path and a hash, while item 1 is a text style in SEC-B with neither.
    for (int at = 0; at < 600; ++at) {
        const std::string id = "I" + std::to_string(at);
        const auto item = symbol(*draft, id, "SYNC-" + id, at % 3 == 2 ? nullptr : sections[at % 3], kinds[at % 4]);
        item->setDisplayOrder(at);
        const auto asset = item->asset();
        if (at % 5 == 0) {
            asset->setMetaValue("Group/" + std::to_string(at) + "/Name", AssetMeta::Key::sketchPathName);
        }
        if (at % 3 == 0) {
            asset->setMetaValue("hash-" + id, AssetMeta::Key::externalHash);
            asset->setMetaValue("3", AssetMeta::Key::sketchFormatVersion);
        }
        if (kinds[at % 4] == AssetType::color) {
            asset->setFileHash("c0ffee");
            for (int count = 0; count <= at % 2; ++count) {
                auto color = main().insertNewObject<Color>(Color::entityName);
                color->setHue(static_cast<float>(at + count));
                color->setAsset(asset);
            }
        }
        // Of the 86 multiples of 7 below 600, 22 are colours, so 64 items are not downloaded and
        // 536 of K1's remain in the map.
        if (at % 7 == 0 && kinds[at % 4] != AssetType::color) {  // a colour has no file to download
            asset->setIsDownloaded(false);
        } else {
            delivered[asset->id()] = item;
        }
    }
    // And, for the item form, a symbol of a kit the user may only view.
    const auto viewed = symbol(*otherKit("14", "KVIEW")->draft(), "V1", "SYNC-V1");
    // This entry belongs to another kit, so the count expected of K1's answer is one less than the
    // size of the map: 536 of 537.
    delivered[viewed->asset()->id()] = viewed;
    commit();
    // Looks up each delivered object's item by asset id and compares it with the JSON built for
    // that item alone. The count is checked first, since a missing object would not show in the
    // loop. A failed ASSERT leaves this lambda only, and the test goes on.
    const auto expectAlone = [&](const nlohmann::json& answer, std::size_t count) {
        ASSERT_EQ(answer["assets"].size(), count);
        for (const nlohmann::json& object : answer["assets"]) {
            const auto found = delivered.find(object.value("uuid", ""));
            ASSERT_NE(found, delivered.end()) << object.dump();
            const std::optional<nlohmann::json> alone = sketchObjectJSON(*found->second);
            ASSERT_TRUE(alone) << found->first;
            EXPECT_EQ(object, *alone) << found->first;
        }
    };
    const nlohmann::json kitForm = outcome(post("/sk1/assets/fetch", {{"kit_uuid", "K1"}, {"version", 0}}));
    expectAlone(kitForm, delivered.size() - 1);
    EXPECT_EQ(ids(kitForm["sections"], "uuid"), (std::vector<std::string>{"SEC-B", "SEC-A"}));
    const nlohmann::json itemForm = outcome(post(
        "/sk1/assets/fetch",
        {{"assets",
          {{{"uuid", "I1"}, {"version", 0}}, {{"uuid", "V1"}, {"version", 0}}, {{"uuid", "I3"}, {"version", 0}}}}}));
    // The three ids are chosen so that each has an entry in the map: neither 1 nor 3 is a multiple
    // of 7.
    expectAlone(itemForm, 3);
    // The answer keeps the order of the request, so V1 is second. Its kit grants only "view",
    // whereas K1 also grants editing.
    EXPECT_EQ(itemForm["assets"][1]["can_edit"], false);
    EXPECT_EQ(itemForm["assets"][2]["can_edit"], true);
}

}  // namespace
}  // namespace plimo::test
