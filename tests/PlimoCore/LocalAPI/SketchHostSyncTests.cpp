// The plug-in's sessions against the running local API, driven through the
// design tool's stand-in in scripted mode: a document's objects are compared with
// the kit, pushed as bundles, found up to date again (also after save and
// reopen), and pulled into another document.
#ifdef PLIMO_SKETCH_HOST_PATH

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Archive/ZipReader.hpp"
#include "Platform/Archive/ZipWriter.hpp"
#include "Platform/Image/ImageFileType.hpp"
#include "Platform/Image/ImageInput.hpp"
#include "Platform/Image/ImageReader.hpp"
#include "Platform/Store/FetchRequest.hpp"
#include "PlimoCore/LocalAPI/DistributedNotification.hpp"
#include "PlimoCore/LocalAPI/LocalAPI.hpp"
#include "PlimoCore/LocalAPI/TokenFile.hpp"
#include "PlimoCore/Models/Catalog/AssetMeta.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "tests/PlimoCore/LocalAPI/LocalAPIFixture.hpp"
#include "tests/PlimoCore/LocalAPI/RecordingImportDelegate.hpp"
#include "tests/PlimoCore/LocalAPI/SketchHostChild.hpp"
#include "tests/support/ClosedPort.hpp"
#include "tests/support/ImageFixtures.hpp"
#include "tests/support/RawListener.hpp"

namespace plimo::test {
namespace {

class SketchHostSyncTest : public LocalAPIFixture {
protected:
    void SetUp() override { commit(); }

    std::filesystem::path writeDocument(const std::string& name, const nlohmann::json& document,
                                        const nlohmann::json& layers) {
        return writeSketchDocument(folder / name, document, layers);
    }

    // A symbol master, a group using it, a layer style, a text style and a colour.
    std::filesystem::path designDocument() {
        const nlohmann::json master = {
            {"_class", "symbolMaster"},
            {"do_objectID", "M1"},
            {"symbolID", "SYM1"},
            {"name", "Buttons/Primary"},
            {"frame", {{"x", 10}, {"y", 10}, {"width", 80}, {"height", 32}}},
            {"style",
             {{"fills",
               {{{"isEnabled", true}, {"color", {{"red", 0.2}, {"green", 0.4}, {"blue", 1}, {"alpha", 1}}}}}}}},
            {"layers",
             {{{"_class", "text"},
               {"do_objectID", "MT1"},
               {"name", "Label"},
               {"frame", {{"x", 8}, {"y", 6}, {"width", 60}, {"height", 20}}},
               {"attributedString", {{"string", "OK"}}}}}}};
        const nlohmann::json group = {
            {"_class", "group"},
            {"do_objectID", "G1"},
            {"name", "Card"},
            {"layers", {{{"_class", "symbolInstance"}, {"do_objectID", "I1"}, {"symbolID", "SYM1"}}}}};
        const nlohmann::json document = {{"layerStyles",
                                          {{"objects",
                                            {{{"_class", "sharedStyle"},
                                              {"do_objectID", "LS1"},
                                              {"name", "Shadow"},
                                              {"value", {{"shadows", {{{"blurRadius", 4}}}}}}}}}}},
                                         {"layerTextStyles",
                                          {{"objects",
                                            {{{"_class", "sharedStyle"},
                                              {"do_objectID", "TS1"},
                                              {"name", "Body"},
                                              {"value", {{"textStyle", {{"size", 14}}}}}}}}}},
                                         {"assets",
                                          {{"colorAssets",
                                            {{{"_class", "MSImmutableColorAsset"},
                                              {"do_objectID", "C1"},
                                              {"name", "Brand"},
                                              {"color", {{"red", 1}, {"green", 0.5}, {"blue", 0}, {"alpha", 1}}}}}}}}};
        return writeDocument("Design.sketch", document, {master, group});
    }

    static std::size_t count(const nlohmann::json& reply, const char* list) { return reply["result"][list].size(); }
};

TEST_F(SketchHostSyncTest, PushThenUpToDateAcrossSaveAndPullIntoAnotherDocument) {
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    const nlohmann::json first = host.answer("compare K1");
    ASSERT_TRUE(first.value("ok", false)) << first.dump();
    EXPECT_EQ(count(first, "inserted"), 4u) << first.dump();  // the master, two styles, the colour
    EXPECT_TRUE(first["result"]["needsResolution"]);

    const nlohmann::json pushed = host.answer("push K1");
    ASSERT_TRUE(pushed.value("ok", false)) << pushed.dump();
    EXPECT_EQ(pushed["result"]["added"], 4) << pushed.dump();
    EXPECT_TRUE(pushed["result"]["errors"].empty()) << pushed.dump();

    const auto upToDate = [&](const char* when) {
        const nlohmann::json again = host.answer("compare K1");
        ASSERT_TRUE(again.value("ok", false)) << when << again.dump();
        EXPECT_EQ(count(again, "inserted"), 0u) << when << again.dump();
        EXPECT_EQ(count(again, "updated"), 0u) << when << again.dump();
        EXPECT_EQ(count(again, "upToDate"), 3u) << when << again.dump();  // the colour is in no list
    };
    upToDate("after the push");

    const nlohmann::json state = host.answer("sync-state");
    const nlohmann::json symbols = state["result"]["storage"]["sync"]["symbols"];
    ASSERT_EQ(symbols.size(), 1u) << state.dump();
    const std::string symbolSyncID = symbols.begin().key();
    EXPECT_EQ(symbols.begin().value(), "M1");
    EXPECT_EQ(state["result"]["storage"]["hashes"]["symbols"]["M1"]["name"], "Buttons/Primary");
    EXPECT_EQ(state["result"]["connected_kit"]["kit_uuid"], "K1");

    // The store has the kit's assets under the document's sync ids.
    const Answer fetched = post("/sk1/assets/fetch", {{"kit_uuid", "K1"}, {"version", 0}});
    ASSERT_EQ(fetched.status, 200) << fetched.body.dump();
    std::set<std::string> storedIDs;
    for (const auto& asset : fetched.body["result"]["assets"]) {
        storedIDs.insert(asset.value("sync_id", ""));
    }
    EXPECT_TRUE(storedIDs.contains(symbolSyncID)) << fetched.body.dump();

    const auto saved = folder / "Saved.sketch";
    ASSERT_TRUE(host.answer("save " + saved.string()).value("ok", false));
    ASSERT_TRUE(host.answer("open " + saved.string()).value("ok", false));
    upToDate("after save and reopen");

    ASSERT_TRUE(
        host.answer("open " + writeDocument("Empty.sketch", nlohmann::json::object(), nlohmann::json::array()).string())
            .value("ok", false));
    const nlohmann::json pulled = host.answer("pull K1 0");
    ASSERT_TRUE(pulled.value("ok", false)) << pulled.dump();
    EXPECT_GE(pulled["result"]["inserted"].get<int>(), 1) << pulled.dump();
    EXPECT_TRUE(pulled["result"]["failed"].empty()) << pulled.dump();
    const nlohmann::json listed = host.answer("list");
    bool hasMaster = false;
    for (const auto& layer : listed["result"]["pages"][0]["layers"]) {
        hasMaster = hasMaster || layer.value("class", "") == "symbolMaster";
    }
    EXPECT_TRUE(hasMaster) << listed.dump();
    const nlohmann::json pulledState = host.answer("sync-state");
    EXPECT_TRUE(pulledState["result"]["storage"]["sync"]["symbols"].contains(symbolSyncID)) << pulledState.dump();
    upToDate("after the pull");
}

// The same sessions through the toolbar's flows, as its buttons, the Edit menu
// and drops run them: sheets, confirmations and status items.
class SketchHostFlowTest : public SketchHostSyncTest {
protected:
    void SetUp() override {
        // A space with a number for its id, as the service gives them.
        auto team = makeScope("12");
        team->setName("Team");
        team->setStatus("active");
        team->setAccessStatus("active");
        teamKit = makeKit("K12", team, "view,edit_content");
        teamKit->setName("Brand Basics");
        teamKit->setStatus("active");
        teamKit->setAccessStatus("active");
        teamKit->setAccessRole("admin");
        teamDraft = makeVersion("K12", 0, "12");
        teamDraft->setStatus("active");
        commit();
    }

    // Connects the current document's toolbar to K12 and waits until it can push.
    static void connectToolbar(SketchHostChild& host) {
        ASSERT_TRUE(host.connectKit("12", "K12", "Brand Basics")) << "the toolbar did not connect";
        ASSERT_EQ(host.answer("toolbar")["result"]["push"]["enabled"], true);
    }
    static std::vector<std::string> messages(const nlohmann::json& reply) { return statusMessages(reply); }
    static std::string symbolSyncID(SketchHostChild& host) {
        const nlohmann::json symbols = host.answer("sync-state")["result"]["storage"]["sync"]["symbols"];
        return symbols.empty() ? std::string() : symbols.begin().key();
    }
    // Connects the host's document and pushes all of it into the kit; the sync id
    // of its symbol, empty when the push went wrong.
    static std::string pushEverything(SketchHostChild& host) {
        connectToolbar(host);
        EXPECT_EQ(host.answer("push")["result"].value("event", ""), "sheet");
        EXPECT_EQ(host.answer("confirm")["result"].value("event", ""), "ended");
        return symbolSyncID(host);
    }
    // The id of the kit item that the plug-in knows as `syncID`, as the
    // application's clipboard names it.
    std::string itemIDForSyncID(const std::string& syncID) {
        const auto item = Item::fetch(*teamDraft, syncID);
        return item ? item->id() : std::string();
    }
    // The kit's asset ids by sync id.
    std::map<std::string, std::string> assetIDs() {
        const Answer fetched = post("/sk1/assets/fetch", {{"kit_uuid", "K12"}, {"version", 0}});
        std::map<std::string, std::string> ids;
        for (const auto& asset : fetched.body["result"]["assets"]) {
            ids[asset.value("sync_id", "")] = asset.value("uuid", "");
        }
        return ids;
    }
    std::filesystem::path emptyDocument(const std::string& name) {
        return writeDocument(name, nlohmann::json::object(), nlohmann::json::array());
    }
    // Pushes the host's document into the kit, then opens the pull's sheet in a new
    // empty document connected to the kit.
    void pushThenOpenThePullSheetInANewDocument(SketchHostChild& host) {
        connectToolbar(host);
        ASSERT_EQ(host.answer("push")["result"].value("event", ""), "sheet");
        ASSERT_EQ(host.answer("confirm")["result"].value("event", ""), "ended");
        ASSERT_TRUE(host.answer("open " + emptyDocument("Pulled.sketch").string()).value("ok", false));
        connectToolbar(host);
        ASSERT_EQ(host.answer("pull")["result"].value("event", ""), "sheet");
    }
    std::shared_ptr<ScopeKit> teamKit;
    std::shared_ptr<KitVersion> teamDraft;

    // Chooses an item of the host's menu bar, then waits for the answer of the
    // action it starts (named `action`), as a click on the item would run it.
    static nlohmann::json chooseMenuItem(SketchHostChild& host, const std::string& menu, const std::string& item,
                                         const std::string& action) {
        const nlohmann::json chosen = host.answer("menu " + menu + " " + item);
        EXPECT_TRUE(chosen.value("ok", false)) << chosen.dump();
        return host.nextLine([&](const nlohmann::json& line) { return line.value("action", "") == action; });
    }

    // Copies the document object `objectID` in the host, then pastes it into the
    // draft section `sectionID` of K12 as the application does: the target goes into
    // the copied data on the clipboard, then the bus hears of the paste.
    static void pasteSelectionInto(SketchHostChild& host, const std::string& objectID, const std::string& sectionID) {
        ASSERT_TRUE(host.answer("select " + objectID).value("ok", false));
        const nlohmann::json copied = chooseMenuItem(host, "Edit", "Copy", "copy");
        ASSERT_TRUE(copied.value("ok", false)) << copied.dump();
        nlohmann::json data = host.answer("clipboard-get application/x-plimo-sketch")["result"][0];
        ASSERT_TRUE(data.is_object());
        data["kit_uuid"] = "K12";
        data["section_uuid"] = sectionID;
        ASSERT_TRUE(host.answer("clipboard-set application/x-plimo-sketch " + data.dump()).value("ok", false));
        DistributedNotification::post(DistributedNotification::Name::didPasteSketchData);
    }

    // A document of `count` empty symbol masters.
    std::filesystem::path iconsDocument(int count) {
        return writeDocument("Icons.sketch", nlohmann::json::object(), emptySymbolMasters(count));
    }

    static int countLayers(SketchHostChild& host, const std::string& className) {
        int count = 0;
        const nlohmann::json listed = host.answer("list");
        for (const auto& layer : listed["result"]["pages"][0]["layers"]) {
            count += layer.value("class", "") == className ? 1 : 0;
        }
        return count;
    }
};

TEST_F(SketchHostFlowTest, PushShowsTheSheetThenSendsOnConfirmAndFindsNothingTheSecondTime) {
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    connectToolbar(host);
    const nlohmann::json sheet = host.answer("push");
    ASSERT_EQ(sheet["result"].value("event", ""), "sheet") << sheet.dump();
    EXPECT_EQ(sheet["result"]["sheet"]["title"], "↑ Push to Plimo");
    EXPECT_EQ(sheet["result"]["sheet"]["confirm"], "Push");
    EXPECT_EQ(sheet["result"]["sheet"]["summary"], "4 assets will be added to Plimo") << sheet.dump();

    const nlohmann::json pushed = host.answer("confirm");
    ASSERT_EQ(pushed["result"].value("event", ""), "ended") << pushed.dump();
    EXPECT_EQ(messages(pushed), std::vector<std::string>{"4 assets added to Plimo"}) << pushed.dump();
    EXPECT_TRUE(pushed["result"]["alert"].is_null()) << pushed.dump();
    const nlohmann::json state = host.answer("sync-state")["result"];
    EXPECT_EQ(state["connected_kit"]["kit_uuid"], "K12") << state.dump();
    EXPECT_EQ(state["storage"]["sync"]["symbols"].size(), 1u) << state.dump();
    EXPECT_TRUE(assetIDs().contains(symbolSyncID(host)));

    const nlohmann::json again = host.answer("push");
    ASSERT_EQ(again["result"].value("event", ""), "ended") << again.dump();
    EXPECT_EQ(messages(again), std::vector<std::string>{"No changes found"}) << again.dump();
}

TEST_F(SketchHostFlowTest, PullIntoANewDocumentAddsWhatTheSheetOffers) {
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    connectToolbar(host);
    ASSERT_EQ(host.answer("push")["result"].value("event", ""), "sheet");
    ASSERT_EQ(host.answer("confirm")["result"].value("event", ""), "ended");

    ASSERT_TRUE(host.answer("open " + emptyDocument("Empty.sketch").string()).value("ok", false));
    connectToolbar(host);
    const nlohmann::json sheet = host.answer("pull");
    ASSERT_EQ(sheet["result"].value("event", ""), "sheet") << sheet.dump();
    EXPECT_EQ(sheet["result"]["sheet"]["title"], "↓ Pull from Plimo");
    EXPECT_EQ(sheet["result"]["sheet"]["summary"], "4 assets will be added to this document") << sheet.dump();

    const nlohmann::json pulled = host.answer("confirm");
    ASSERT_EQ(pulled["result"].value("event", ""), "ended") << pulled.dump();
    EXPECT_EQ(messages(pulled), std::vector<std::string>{"4 assets added to document"}) << pulled.dump();
    EXPECT_EQ(countLayers(host, "symbolMaster"), 1);

    const nlohmann::json again = host.answer("pull");
    EXPECT_EQ(messages(again), std::vector<std::string>{"No changes found"}) << again.dump();
}

TEST_F(SketchHostFlowTest, CancellingTheSheetChangesNothing) {
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    connectToolbar(host);
    ASSERT_EQ(host.answer("push")["result"].value("event", ""), "sheet");
    const nlohmann::json cancelled = host.answer("cancel");
    ASSERT_EQ(cancelled["result"].value("event", ""), "ended") << cancelled.dump();
    EXPECT_TRUE(cancelled["result"]["items"].empty()) << cancelled.dump();
    EXPECT_TRUE(assetIDs().empty());
    EXPECT_FALSE(host.answer("sheet").value("ok", true));
}

TEST_F(SketchHostFlowTest, PasteAndDropPlaceTheApplicationsItems) {
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    connectToolbar(host);
    ASSERT_EQ(host.answer("push")["result"].value("event", ""), "sheet");
    ASSERT_EQ(host.answer("confirm")["result"].value("event", ""), "ended");
    const std::string syncID = symbolSyncID(host);
    const std::string itemID = itemIDForSyncID(syncID);
    ASSERT_FALSE(itemID.empty());
    // As the application writes them: an image it cannot place beside the symbol.
    const nlohmann::json items = nlohmann::json::array(
        {{{"uri", "plimo://item/X"}, {"id", "X"}, {"version", 0}, {"type", "IMAGE"}},
         {{"uri", "plimo://item/" + itemID}, {"id", itemID}, {"version", 0}, {"type", "SKETCH_SYMBOL"}}});

    ASSERT_TRUE(host.answer("open " + emptyDocument("Pasted.sketch").string()).value("ok", false));
    connectToolbar(host);
    ASSERT_TRUE(host.answer("clipboard-set application/x-plimo-item " + items.dump()).value("ok", false));
    const nlohmann::json pasted = chooseMenuItem(host, "Edit", "Paste", "paste");
    ASSERT_EQ(pasted["result"].value("event", ""), "ended") << pasted.dump();
    EXPECT_EQ(messages(pasted), std::vector<std::string>{"1 asset added to document"}) << pasted.dump();
    EXPECT_EQ(countLayers(host, "symbolMaster"), 1);
    EXPECT_TRUE(host.answer("clipboard-get application/x-plimo-item")["result"].empty());

    // The symbol is in the document now and up to date: Shift makes an instance.
    ASSERT_TRUE(host.answer("clipboard-set application/x-plimo-item " + items.dump()).value("ok", false));
    const nlohmann::json instance = host.answer("+shift paste");
    ASSERT_EQ(instance["result"].value("event", ""), "ended") << instance.dump();
    EXPECT_EQ(countLayers(host, "symbolInstance"), 1);
    EXPECT_EQ(countLayers(host, "symbolMaster"), 1);

    ASSERT_TRUE(host.answer("open " + emptyDocument("Dropped.sketch").string()).value("ok", false));
    connectToolbar(host);
    const nlohmann::json dropped = host.answer("drop " + items.dump());
    ASSERT_EQ(dropped["result"].value("event", ""), "ended") << dropped.dump();
    EXPECT_EQ(messages(dropped), std::vector<std::string>{"1 asset added to document"}) << dropped.dump();
}

TEST_F(SketchHostFlowTest, APushThatPlimoRefusesEndsInItsAlert) {
    struct Case {
        const char* name;
        std::function<void(ScopeKit&)> change;  // as the service's next sync would leave the kit
        std::uint64_t code;
        bool kitCleared;
    };
    const Case cases[] = {
        {"the kit was deleted", [](ScopeKit& kit) { kit.setStatus("deleted"); }, 1100, true},
        {"the user may no longer edit", [](ScopeKit& kit) { kit.setPermissions("view"); }, 403, false},
        {"the user signed out of Plimo", [](ScopeKit&) { Session::setCurrent(nullptr); }, 401, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session::setCurrent(session);
        teamKit->setStatus("active");
        teamKit->setPermissions("view,edit_content");
        commit();
        SketchHostChild host(sketchPluginsWithVersion(folder.path() / c.name, carriedBuild()), designDocument());
        connectToolbar(host);
        c.change(*teamKit);
        commit();
        nlohmann::json refused = host.answer("push");
        if (refused["result"].value("event", "") == "sheet") {
            // The comparison only reads the kit; the post is what needs the right.
            refused = host.answer("confirm");
        }
        ASSERT_EQ(refused["result"].value("event", ""), "ended") << refused.dump();
        EXPECT_EQ(refused["result"]["alert"].value("code", 0u), c.code) << refused.dump();
        EXPECT_FALSE(refused["result"]["toolbar"]["busy"]) << refused.dump();
        if (c.kitCleared) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            nlohmann::json state = host.answer("toolbar")["result"];
            while (state["kit"]["title"] != "Choose a Kit" && std::chrono::steady_clock::now() < deadline) {
                state = host.answer("toolbar")["result"];
            }
            EXPECT_EQ(state["kit"]["title"], "Choose a Kit") << state.dump();
        }
    }
    Session::setCurrent(session);
}

TEST_F(SketchHostFlowTest, APushWithPlimoGoneSaysPlimoIsNotRunningAndHowToMendIt) {
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    connectToolbar(host);
    // Plimo killed: nothing tells the plug-in, and its connection file names a port
    // where nothing listens any more.
    TokenFile::write(closedPort(), token);
    const nlohmann::json refused = host.answer("push");
    ASSERT_TRUE(refused.value("ok", false)) << refused.dump();
    ASSERT_EQ(refused["result"].value("event", ""), "ended") << refused.dump();
    EXPECT_EQ(refused["result"]["alert"],
              (nlohmann::json{{"code", 0},
                              {"title", "Plimo is not running"},
                              {"message", "The plugin could not reach Plimo. Open Plimo, then try again."}}))
        << refused.dump();
}

TEST_F(SketchHostFlowTest, APlimoRestartedSinceTheToolbarConnectedIsReachedWithItsNewToken) {
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    connectToolbar(host);
    // Plimo quits and starts again on its port: the token the plug-in last used is gone.
    const std::string earlier = token;
    LocalAPI::shared().stop();
    LocalAPI::shared().start();
    token = currentToken();
    ASSERT_NE(token, earlier);
    // The plug-in heard Plimo go; its next status check finds it again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = host.status();
    while (status != 5 && std::chrono::steady_clock::now() < deadline) {
        status = host.status();
    }
    ASSERT_EQ(status, 5);

    const nlohmann::json sheet = host.answer("push");
    ASSERT_EQ(sheet["result"].value("event", ""), "sheet") << sheet.dump();
    const nlohmann::json pushed = host.answer("confirm");
    ASSERT_EQ(pushed["result"].value("event", ""), "ended") << pushed.dump();
    EXPECT_TRUE(pushed["result"]["alert"].is_null()) << pushed.dump();
    EXPECT_EQ(messages(pushed), std::vector<std::string>{"4 assets added to Plimo"}) << pushed.dump();
}

// Plimo gone as a killed one goes, its token file left behind; another program
// then listens on its port and answers every request with kits of its own.
TEST_F(SketchHostFlowTest, AListenerThatTakesPlimosPortGetsNoTokenAndItsKitsAreNotListed) {
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    connectToolbar(host);
    const std::optional<TokenFile::Contents> left = TokenFile::read();
    ASSERT_TRUE(left);
    LocalAPI::shared().stop();
    TokenFile::write(left->port, left->token);
    const std::string fake =
        R"({"success": true, "result": {"spaces": [{"id": "66", "name": "Fake", "kits": [{"kit_uuid": "FAKE",)"
        R"( "space_id": "66", "name": "Fake Kit", "can_edit": true}]}]}, "hmac": "00"})";
    RawListener listener(left->port, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                         std::to_string(fake.size()) + "\r\n\r\n" + fake);

    const nlohmann::json kits = host.answer("kits");
    EXPECT_FALSE(kits.value("ok", true)) << kits.dump();
    EXPECT_EQ(kits.dump().find("Fake Kit"), std::string::npos) << kits.dump();
    EXPECT_GE(listener.connections(), 1);
    EXPECT_EQ(listener.received().find(left->token), std::string::npos) << listener.received();
    EXPECT_EQ(listener.received().find("/v1/spaces"), std::string::npos) << listener.received();
    EXPECT_NE(host.status(), 5);

    LocalAPI::shared().start();
    token = currentToken();
}

TEST_F(SketchHostFlowTest, APullWhoseDownloadFailsAddsTheRestAndListsTheOneLeftOut) {
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    const std::string syncID = pushEverything(host);
    ASSERT_FALSE(syncID.empty());

    ASSERT_TRUE(host.answer("open " + emptyDocument("Pulled.sketch").string()).value("ok", false));
    connectToolbar(host);
    ASSERT_EQ(host.answer("pull")["result"].value("event", ""), "sheet");
    // The symbol's file goes away between the comparison and its download.
    const auto item = Item::fetch(*teamDraft, syncID);
    ASSERT_NE(item, nullptr);
    item->asset()->setIsDownloaded(false);
    commit();

    const nlohmann::json pulled = host.answer("confirm");
    ASSERT_EQ(pulled["result"].value("event", ""), "ended") << pulled.dump();
    EXPECT_EQ(messages(pulled), (std::vector<std::string>{"3 assets added to document", "1 asset could not be loaded"}))
        << pulled.dump();
    EXPECT_EQ(countLayers(host, "symbolMaster"), 0);
    const nlohmann::json listed = host.answer("error-list");
    ASSERT_TRUE(listed.value("ok", false)) << listed.dump();
    ASSERT_EQ(listed["result"].size(), 1u) << listed.dump();
    EXPECT_EQ(listed["result"][0]["sync_id"], syncID);
    EXPECT_EQ(listed["result"][0]["title"], "Buttons/Primary");
    EXPECT_FALSE(listed["result"][0]["message"].get<std::string>().empty());
}

TEST_F(SketchHostFlowTest, APushWhoseFilesCannotBeWrittenListsWhatWasLeftOutAndSendsTheRest) {
    // A file stands where the plug-in writes the files it sends, as a broken or
    // full disk would leave no room for them.
    const std::filesystem::path batches = std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) / "SKPlimoPlugin";
    std::filesystem::remove_all(batches);
    std::ofstream(batches) << "not a folder";
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    connectToolbar(host);
    ASSERT_EQ(host.answer("push")["result"].value("event", ""), "sheet");

    const nlohmann::json pushed = host.answer("confirm");
    ASSERT_EQ(pushed["result"].value("event", ""), "ended") << pushed.dump();
    // The colour needs no files; the symbol and the two styles do.
    EXPECT_EQ(messages(pushed), (std::vector<std::string>{"1 asset added to Plimo", "3 errors"})) << pushed.dump();
    EXPECT_EQ(assetIDs().size(), 1u);
    const nlohmann::json listed = host.answer("error-list");
    ASSERT_TRUE(listed.value("ok", false)) << listed.dump();
    ASSERT_EQ(listed["result"].size(), 3u) << listed.dump();
    std::set<std::string> titles;
    for (const auto& row : listed["result"]) {
        titles.insert(row.value("title", ""));
        EXPECT_EQ(row["message"], "Its files could not be written for sending to Plimo.");
    }
    EXPECT_TRUE(titles.contains("Buttons/Primary")) << listed.dump();

    // With the colour pushed, nothing else is sent; still no "Up to date".
    const nlohmann::json again = host.answer("push");
    const nlohmann::json ended = again["result"].value("event", "") == "sheet" ? host.answer("confirm") : again;
    ASSERT_EQ(ended["result"].value("event", ""), "ended") << ended.dump();
    EXPECT_EQ(messages(ended), std::vector<std::string>{"3 errors"}) << ended.dump();
}

TEST_F(SketchHostFlowTest, APullOfTwelveSymbolsRunsAtMostFiveDownloadsAtOnce) {
    const auto log = folder / "host.log";
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), iconsDocument(12), log);
    ASSERT_NO_FATAL_FAILURE(pushThenOpenThePullSheetInANewDocument(host));
    const nlohmann::json pulled = host.answer("confirm");
    ASSERT_EQ(pulled["result"].value("event", ""), "ended") << pulled.dump();
    EXPECT_EQ(messages(pulled), std::vector<std::string>{"12 assets added to document"}) << pulled.dump();
    EXPECT_EQ(countLayers(host, "symbolMaster"), 12);

    // The plug-in logs each download as it leaves and each reply (the "url" of the
    // design data) as it arrives, both on the download's worker: their order bounds
    // the downloads in flight, with no clock involved (the five workers need not all
    // be busy at once on a loaded machine).
    std::ifstream lines(log);
    int inFlight = 0;
    int most = 0;
    int started = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Making request") != std::string::npos && line.find("?type=SKETCH") != std::string::npos) {
            ++started;
            most = std::max(most, ++inFlight);
        } else if (line.find(R"(- {"url":")") != std::string::npos && line.ends_with(R"(.json"})")) {
            --inFlight;
        }
    }
    EXPECT_EQ(started, 12);
    EXPECT_GE(most, 1);
    EXPECT_LE(most, 5);
    EXPECT_EQ(inFlight, 0);
}

TEST_F(SketchHostFlowTest, APullsDownloadsKeepTheirConnectionsPastFiveRequests) {
    // Each new connection costs a challenge before it carries a request: sixty
    // downloads over five workers need five proven connections, not one per five
    // requests (twelve or more). Plimo closes a connection idle for a second, so a
    // worker held up that long proves one more; the bound leaves room for six such.
    constexpr int kSymbols = 60;
    const auto log = folder / "host.log";
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), iconsDocument(kSymbols), log);
    const auto hostLog = [&] {
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Each step's count is checked, so a symbol gone missing shows where it went.
    connectToolbar(host);
    ASSERT_EQ(host.answer("push")["result"].value("event", ""), "sheet");
    const nlohmann::json pushed = host.answer("confirm");
    ASSERT_EQ(pushed["result"].value("event", ""), "ended") << pushed.dump();
    ASSERT_EQ(messages(pushed), std::vector<std::string>{"60 assets added to Plimo"}) << pushed.dump() << hostLog();
    ASSERT_EQ(assetIDs().size(), static_cast<std::size_t>(kSymbols));
    ASSERT_TRUE(host.answer("open " + emptyDocument("Pulled.sketch").string()).value("ok", false));
    connectToolbar(host);
    const nlohmann::json sheet = host.answer("pull");
    ASSERT_EQ(sheet["result"].value("event", ""), "sheet") << sheet.dump();
    ASSERT_EQ(sheet["result"]["sheet"]["summary"], "60 assets will be added to this document")
        << sheet.dump() << hostLog();
    const nlohmann::json pulled = host.answer("confirm");
    ASSERT_EQ(pulled["result"].value("event", ""), "ended") << pulled.dump();
    EXPECT_EQ(messages(pulled), std::vector<std::string>{"60 assets added to document"}) << pulled.dump() << hostLog();

    // From the first download on, every connection proven is a download's.
    std::ifstream lines(log);
    int downloads = 0;
    int proven = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Making request") != std::string::npos && line.find("?type=SKETCH") != std::string::npos) {
            ++downloads;
        } else if (downloads > 0 && line.find("Proved a new connection to Plimo") != std::string::npos) {
            ++proven;
        }
    }
    EXPECT_EQ(downloads, kSymbols);
    EXPECT_GE(proven, 1);
    EXPECT_LT(proven, kSymbols / 5);
}

TEST_F(SketchHostFlowTest, APullConfirmedAfterPlimoRestartedDownloadsWithItsNewToken) {
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    ASSERT_NO_FATAL_FAILURE(pushThenOpenThePullSheetInANewDocument(host));
    // While the sheet is open Plimo quits and starts again: the token the plug-in
    // checked is gone, and the downloads go out with the new one.
    const std::string earlier = token;
    LocalAPI::shared().stop();
    LocalAPI::shared().start();
    token = currentToken();
    ASSERT_NE(token, earlier);

    const nlohmann::json pulled = host.answer("confirm");
    ASSERT_EQ(pulled["result"].value("event", ""), "ended") << pulled.dump();
    EXPECT_EQ(messages(pulled), std::vector<std::string>{"4 assets added to document"}) << pulled.dump();
    EXPECT_EQ(countLayers(host, "symbolMaster"), 1);
}

TEST_F(SketchHostFlowTest, APullConfirmedAfterPlimoQuitAddsTheColourAndListsWhatCouldNotBeLoaded) {
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    ASSERT_NO_FATAL_FAILURE(pushThenOpenThePullSheetInANewDocument(host));
    LocalAPI::shared().stop();

    // The colour travels in its asset record; the three others needed a download.
    const nlohmann::json pulled = host.answer("confirm");
    LocalAPI::shared().start();
    token = currentToken();
    ASSERT_EQ(pulled["result"].value("event", ""), "ended") << pulled.dump();
    EXPECT_EQ(messages(pulled), (std::vector<std::string>{"1 asset added to document", "3 assets could not be loaded"}))
        << pulled.dump();
    EXPECT_EQ(countLayers(host, "symbolMaster"), 0);
}

// A .sketch file copied: both documents carry one document id and one sync state,
// yet each is its own. The copy, opened first, pulls what the original pushed
// from the window in front; the copy's toolbar acts on the copy.
TEST_F(SketchHostFlowTest, ACopiedDocumentPullsTheUpdateItsOriginalPushedWhileBothAreOpen) {
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    const std::string syncID = pushEverything(host);
    ASSERT_FALSE(syncID.empty());
    const auto saved = folder / "Saved.sketch";
    ASSERT_TRUE(host.answer("save " + saved.string()).value("ok", false));
    const auto copy = folder / "Copy.sketch";
    std::filesystem::copy_file(saved, copy);
    // The original with its symbol's fill changed, as an edit there leaves it.
    ZipReader archive(saved, {"sketch"});
    const auto entry = [&](const char* name) {
        const std::vector<std::uint8_t> bytes = archive.read(name, 1 << 20);
        return nlohmann::json::parse(bytes.begin(), bytes.end());
    };
    nlohmann::json layers = entry("pages/P1.json")["layers"];
    ASSERT_EQ(layers[0].value("do_objectID", ""), "M1");
    layers[0]["style"]["fills"][0]["color"]["red"] = 0.9;
    const auto edited = writeDocument("Edited.sketch", entry("document.json"), layers);

    ASSERT_TRUE(host.answer("open " + copy.string()).value("ok", false));    // document 1
    ASSERT_TRUE(host.answer("open " + edited.string()).value("ok", false));  // document 2, in front
    connectToolbar(host);
    const nlohmann::json push = host.answer("push");
    ASSERT_EQ(push["result"].value("event", ""), "sheet") << push.dump();
    const nlohmann::json pushed = host.answer("confirm");
    ASSERT_EQ(pushed["result"].value("event", ""), "ended") << pushed.dump();
    EXPECT_TRUE(pushed["result"]["alert"].is_null()) << pushed.dump();

    ASSERT_TRUE(host.answer("drive 1").value("ok", false));
    connectToolbar(host);
    const nlohmann::json sheet = host.answer("pull");
    ASSERT_EQ(sheet["result"].value("event", ""), "sheet") << sheet.dump();
    bool offered = false;
    for (const auto& part : sheet["result"]["sheet"]["rows"]) {
        for (const auto& row : part["objects"]) {
            offered = offered || (row["sync_id"] == syncID && row["change"] == true);
        }
    }
    EXPECT_TRUE(offered) << sheet.dump();
    const nlohmann::json pulled = host.answer("confirm");
    ASSERT_EQ(pulled["result"].value("event", ""), "ended") << pulled.dump();
    EXPECT_EQ(messages(pulled), std::vector<std::string>{"1 asset updated in document"}) << pulled.dump();
    const nlohmann::json again = host.answer("pull");
    EXPECT_EQ(messages(again), std::vector<std::string>{"No changes found"}) << again.dump();
}

TEST_F(SketchHostFlowTest, AColourChangedInTheDocumentIsPushedAsAnUpdate) {
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    ASSERT_FALSE(pushEverything(host).empty());
    const auto saved = folder / "Saved.sketch";
    ASSERT_TRUE(host.answer("save " + saved.string()).value("ok", false));
    // The saved document with its colour made darker, as an edit there leaves it.
    ZipReader archive(saved, {"sketch"});
    const auto entry = [&](const char* name) {
        const std::vector<std::uint8_t> bytes = archive.read(name, 1 << 20);
        return nlohmann::json::parse(bytes.begin(), bytes.end());
    };
    nlohmann::json document = entry("document.json");
    document["assets"]["colorAssets"][0]["color"]["red"] = 0.5;
    const auto recoloured = writeDocument("Recoloured.sketch", document, entry("pages/P1.json")["layers"]);
    const auto storedColour = [&] {
        const Answer fetched = post("/sk1/assets/fetch", {{"kit_uuid", "K12"}, {"version", 0}});
        for (const auto& asset : fetched.body["result"]["assets"]) {
            if (asset.value("type", "") == "COLOR") {
                return asset["color"];
            }
        }
        return nlohmann::json();
    };
    const nlohmann::json before = storedColour();
    ASSERT_FALSE(before.is_null());

    ASSERT_TRUE(host.answer("open " + recoloured.string()).value("ok", false));
    connectToolbar(host);
    nlohmann::json pushed = host.answer("push");
    if (pushed["result"].value("event", "") == "sheet") {
        pushed = host.answer("confirm");
    }
    ASSERT_EQ(pushed["result"].value("event", ""), "ended") << pushed.dump();
    EXPECT_EQ(messages(pushed), std::vector<std::string>{"1 asset updated in Plimo"}) << pushed.dump();
    EXPECT_NE(storedColour(), before);
}

TEST_F(SketchHostFlowTest, CopiedLayersPastedInPlimoArriveAsAnImport) {
    auto delegate = std::make_shared<RecordingImportDelegate>();
    session->setApiDelegate(delegate);
    makeSection(*teamDraft, "SEC-P", 0)->setStatus("active");
    commit();
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    connectToolbar(host);
    ASSERT_TRUE(host.answer("select M1").value("ok", false));
    const nlohmann::json copied = chooseMenuItem(host, "Edit", "Copy", "copy");
    ASSERT_TRUE(copied.value("ok", false)) << copied.dump();
    ASSERT_EQ(copied["result"]["layers"].size(), 1u) << copied.dump();

    // What the application does on a paste into a kit section: the target ids go
    // into the copied data on the clipboard, then the bus hears of the paste.
    nlohmann::json data = host.answer("clipboard-get application/x-plimo-sketch")["result"][0];
    ASSERT_TRUE(data.is_object());
    data["kit_uuid"] = "K12";
    data["section_uuid"] = "SEC-P";
    ASSERT_TRUE(host.answer("clipboard-set application/x-plimo-sketch " + data.dump()).value("ok", false));
    DistributedNotification::post(DistributedNotification::Name::didPasteSketchData);

    drainMainQueueUntil([&] { return !delegate->imports.empty(); }, std::chrono::seconds(60));
    ASSERT_EQ(delegate->imports.size(), 1u);
    EXPECT_EQ(delegate->sections, std::vector<std::string>{"SEC-P"});
    EXPECT_EQ(delegate->imports[0]->sources().size(), 1u) << "the copied master, as a bundle";
}

TEST_F(SketchHostFlowTest, SelectedLayersAreWhatThePushButtonOffersAndSends) {
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    connectToolbar(host);
    ASSERT_TRUE(host.answer("select M1 G1").value("ok", false));
    EXPECT_EQ(host.answer("toolbar")["result"]["push"]["title"], "↑ Push (2)");

    const nlohmann::json sheet = host.answer("push-selected");
    ASSERT_EQ(sheet["result"].value("event", ""), "sheet") << sheet.dump();
    EXPECT_EQ(sheet["result"]["sheet"]["summary"], "2 assets will be added to Plimo") << sheet.dump();
    const nlohmann::json pushed = host.answer("confirm");
    ASSERT_EQ(pushed["result"].value("event", ""), "ended") << pushed.dump();
    EXPECT_EQ(messages(pushed), std::vector<std::string>{"2 assets added to Plimo"}) << pushed.dump();
    // The symbol and the group reached the kit; the styles and the colour did not.
    const nlohmann::json sync = host.answer("sync-state")["result"]["storage"]["sync"];
    for (const auto& [type, sent] : {std::pair{"symbols", "M1"}, std::pair{"layers", "G1"}}) {
        ASSERT_EQ(sync[type].size(), 1u) << sync.dump();
        EXPECT_EQ(sync[type].begin().value(), sent);
        EXPECT_NE(itemIDForSyncID(sync[type].begin().key()), "") << type;
    }
    EXPECT_EQ(main().count(FetchRequest(std::string(Item::entityName))), 2u);

    ASSERT_TRUE(host.answer("select").value("ok", false));
    EXPECT_EQ(host.answer("toolbar")["result"]["push"]["title"], "↑ Push All");
}

// A document last synced by a plug-in that kept each hash as plain text (level 83),
// edited since in the design tool only.
TEST_F(SketchHostFlowTest, AnOlderDocumentIsMigratedOnOpenAndItsOwnEditIsSeenAsSuch) {
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    const std::string syncID = pushEverything(host);
    ASSERT_FALSE(syncID.empty());
    const auto saved = folder / "Saved.sketch";
    ASSERT_TRUE(host.answer("save " + saved.string()).value("ok", false));

    nlohmann::json root = savedEntry(saved, "document.json");
    nlohmann::json& values = root["userInfo"]["com.plimoapp.plimo"];
    values["version"] = 83;
    values["min_version"] = 70;
    for (auto& [type, records] : values["storage"]["hashes"].items()) {
        for (auto& [documentID, record] : records.items()) {
            record = record["hash"];
        }
    }
    const std::string storedHash = values["storage"]["hashes"]["symbols"]["M1"];
    nlohmann::json layers = savedEntry(saved, "pages/P1.json")["layers"];
    ASSERT_EQ(layers[0].value("do_objectID", ""), "M1");
    layers[0]["style"]["fills"][0]["color"]["red"] = 0.9;
    ASSERT_TRUE(host.answer("open " + writeDocument("Older.sketch", root, layers).string()).value("ok", false));

    const nlohmann::json state = host.answer("sync-state")["result"];
    EXPECT_EQ(state["storage"]["hashes"]["symbols"]["M1"], nlohmann::json({{"hash", storedHash}})) << state.dump();
    EXPECT_EQ(state["version"], carriedBuild());
    EXPECT_EQ(state["min_version"], 84);
    // Changed in the document since the last sync, not in the kit: an update to
    // offer, with no warning that both sides changed.
    const nlohmann::json compared = host.answer("compare K12");
    ASSERT_TRUE(compared.value("ok", false)) << compared.dump();
    ASSERT_EQ(count(compared, "updated"), 1u) << compared.dump();
    const nlohmann::json& updated = compared["result"]["updated"][0];
    EXPECT_EQ(updated["sync_id"], syncID);
    EXPECT_EQ(updated["conflict"], 2);
    EXPECT_EQ(updated["resolution"], 1);
    EXPECT_EQ(updated["warnings"], 0) << compared.dump();
}

// The toolbar's pulls and the script's own commands share one sync state of the
// document: what a pull paired is what a comparison and a placed instance find.
TEST_F(SketchHostFlowTest, PulledSymbolsAreKnownToComparisonsAndPlacedAsInstances) {
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    const std::string syncID = pushEverything(host);
    ASSERT_FALSE(syncID.empty());
    const std::string itemID = itemIDForSyncID(syncID);

    ASSERT_TRUE(host.answer("open " + emptyDocument("Placed.sketch").string()).value("ok", false));
    ASSERT_TRUE(host.answer("sync-state").value("ok", false));  // read before anything was pulled
    connectToolbar(host);
    ASSERT_EQ(host.answer("pull")["result"].value("event", ""), "sheet");
    const nlohmann::json pulled = host.answer("confirm");
    EXPECT_EQ(messages(pulled), std::vector<std::string>{"4 assets added to document"}) << pulled.dump();
    const nlohmann::json compared = host.answer("compare K12");
    ASSERT_TRUE(compared.value("ok", false)) << compared.dump();
    EXPECT_EQ(count(compared, "inserted"), 0u) << compared.dump();
    EXPECT_EQ(count(compared, "updated"), 0u) << compared.dump();

    // A teammate renames the symbol and changes it.
    const auto item = Item::fetch(*teamDraft, syncID);
    ASSERT_NE(item, nullptr);
    item->asset()->setName("Main");
    item->asset()->setMetaValue(std::string(40, 'e'), AssetMeta::Key::externalHash);
    commit();
    ASSERT_EQ(host.answer("pull")["result"].value("event", ""), "sheet");
    const nlohmann::json again = host.answer("confirm");
    EXPECT_EQ(messages(again), std::vector<std::string>{"1 asset updated in document"}) << again.dump();
    const nlohmann::json listed = host.answer("list");
    EXPECT_EQ(listed["result"]["pages"][0]["layers"][0].value("name", ""), "Buttons/Main") << listed.dump();

    const nlohmann::json items = nlohmann::json::array(
        {{{"uri", "plimo://item/" + itemID}, {"id", itemID}, {"version", 0}, {"type", "SKETCH_SYMBOL"}}});
    ASSERT_TRUE(host.answer("clipboard-set application/x-plimo-item " + items.dump()).value("ok", false));
    const nlohmann::json placed = host.answer("+shift paste");
    ASSERT_EQ(placed["result"].value("event", ""), "ended") << placed.dump();
    EXPECT_EQ(countLayers(host, "symbolInstance"), 1);
    EXPECT_EQ(host.answer("sync-state")["result"]["storage"]["sync"]["symbols"].size(), 1u);
}

// A colour the document knows by its name alone (it has no id of its own).
TEST_F(SketchHostFlowTest, APulledColourChangeReplacesTheColourItIsPairedWith) {
    const nlohmann::json document = {
        {"assets",
         {{"colorAssets",
           {{{"_class", "MSImmutableColorAsset"},
             {"name", "Accent"},
             {"color", {{"_class", "color"}, {"red", 0}, {"green", 0}, {"blue", 1}, {"alpha", 1}}}}}}}}};
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()),
                         writeDocument("Colours.sketch", document, nlohmann::json::array()));
    connectToolbar(host);
    ASSERT_EQ(host.answer("push")["result"].value("event", ""), "sheet");
    ASSERT_EQ(messages(host.answer("confirm")), std::vector<std::string>{"1 asset added to Plimo"});
    const nlohmann::json colours = host.answer("sync-state")["result"]["storage"]["sync"]["colors"];
    ASSERT_EQ(colours.size(), 1u) << colours.dump();
    const std::string syncID = colours.begin().key();

    // Green in the kit now.
    const auto item = Item::fetch(*teamDraft, syncID);
    ASSERT_NE(item, nullptr);
    ASSERT_FALSE(item->asset()->colors().empty());
    item->asset()->colors().front()->setHue(120);
    commit();
    const nlohmann::json sheet = host.answer("pull");
    ASSERT_EQ(sheet["result"].value("event", ""), "sheet") << sheet.dump();
    const nlohmann::json pulled = host.answer("confirm");
    EXPECT_EQ(messages(pulled), std::vector<std::string>{"1 asset updated in document"}) << pulled.dump();

    const auto saved = folder / "Saved.sketch";
    ASSERT_TRUE(host.answer("save " + saved.string()).value("ok", false));
    const nlohmann::json assets = savedEntry(saved, "document.json")["assets"]["colorAssets"];
    ASSERT_EQ(assets.size(), 1u) << assets.dump();
    EXPECT_EQ(assets[0]["name"], "Accent");
    EXPECT_NEAR(assets[0]["color"]["red"].get<double>(), 0.0, 0.01) << assets.dump();
    EXPECT_NEAR(assets[0]["color"]["green"].get<double>(), 1.0, 0.01) << assets.dump();
    EXPECT_NEAR(assets[0]["color"]["blue"].get<double>(), 0.0, 0.01) << assets.dump();
    EXPECT_EQ(messages(host.answer("pull")), std::vector<std::string>{"No changes found"});
}

// Copy a group in the design tool, paste it into a kit section in Plimo: the item
// is made after the plug-in has removed its folders, from Plimo's own copy.
TEST_F(SketchHostFlowTest, AGroupCopiedIntoAKitSectionBecomesAnItemThere) {
    auto delegate = std::make_shared<HeldImportDelegate>();
    session->setApiDelegate(delegate);
    makeSection(*teamDraft, "SEC-P", 0)->setStatus("active");
    commit();
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    connectToolbar(host);
    ASSERT_NO_FATAL_FAILURE(pasteSelectionInto(host, "G1", "SEC-P"));

    drainMainQueueUntil([&] { return !delegate->held.empty(); }, kHostHangs);
    ASSERT_EQ(delegate->held.size(), 1u);
    // The plug-in had Plimo's answer, and removed its folders, before the items are made.
    const std::filesystem::path batches = std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) / "SKPlimoPlugin";
    const auto deadline = std::chrono::steady_clock::now() + kHostHangs;
    while (std::filesystem::exists(batches) && !std::filesystem::is_empty(batches) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(!std::filesystem::exists(batches) || std::filesystem::is_empty(batches));
    delegate->createFirst();
    drainMainQueueUntil([&] { return delegate->ended; }, kHostHangs);
    EXPECT_EQ(delegate->failure, "");

    const auto section = Section::fetch("SEC-P", 0, &main());
    ASSERT_NE(section, nullptr);
    std::vector<std::string> placed;
    for (const auto& item : section->activeItems()) {
        placed.push_back(item->asset() ? item->asset()->name() + " " + std::string(rawValue(item->asset()->assetType()))
                                       : "");
    }
    EXPECT_NE(std::find(placed.begin(), placed.end(), "Card SKETCH_LAYER"), placed.end())
        << testing::PrintToString(placed);
}

TEST_F(SketchHostFlowTest, APasteThatPlimoRefusesShowsItsErrorInTheDesignTool) {
    auto delegate = std::make_shared<HeldImportDelegate>();
    session->setApiDelegate(delegate);
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    connectToolbar(host);
    // The section was deleted in Plimo meanwhile, as another member's sync leaves it.
    ASSERT_NO_FATAL_FAILURE(pasteSelectionInto(host, "G1", "SEC-GONE"));
    nlohmann::json outcome;
    EXPECT_TRUE(host.waitForOutcome([&](const nlohmann::json& shown) {
        outcome = shown;
        return !shown["alert"].is_null();
    }));
    EXPECT_EQ(outcome["alert"].value("message", ""), "The section you attempted to paste in could not be found")
        << outcome.dump();
    EXPECT_TRUE(delegate->held.empty());
}

// The document's side of each object in the open push sheet, by sync id: its
// name, and the preview's width, height and pixels that show (null while none).
nlohmann::json sheetPreviews(SketchHostChild& host) {
    const nlohmann::json previews = host.answer("sheet-previews");
    EXPECT_TRUE(previews.value("ok", false)) << previews.dump();
    return previews.value("result", nlohmann::json::object());
}

TEST_F(SketchHostFlowTest, ThePushSheetShowsTheDocumentsPreviewOfEveryObjectStylesToo) {
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    connectToolbar(host);
    ASSERT_EQ(host.answer("push")["result"].value("event", ""), "sheet");
    const nlohmann::json previews = sheetPreviews(host);
    ASSERT_EQ(previews.size(), 3u) << previews.dump();  // the colour shows as a swatch
    for (const auto& [syncID, sides] : previews.items()) {
        SCOPED_TRACE(syncID);
        ASSERT_TRUE(sides["document"].is_object()) << previews.dump();
        EXPECT_GT(sides["document"].value("shown", 0), 0) << previews.dump();
    }
}

TEST_F(SketchHostFlowTest, ThePushSheetDrawsItsOwnDocumentWhileAnotherIsInFront) {
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()), designDocument());
    // A copy of the document, its symbol made larger, opened in front of it: the
    // same ids, other content.
    nlohmann::json larger = {
        {"_class", "symbolMaster"},
        {"do_objectID", "M1"},
        {"symbolID", "SYM1"},
        {"name", "Buttons/Primary"},
        {"frame", {{"x", 10}, {"y", 10}, {"width", 200}, {"height", 100}}},
        {"style",
         {{"fills", {{{"isEnabled", true}, {"color", {{"red", 1}, {"green", 0}, {"blue", 0}, {"alpha", 1}}}}}}}}};
    const auto copy = writeDocument("Copy.sketch", nlohmann::json::object(), nlohmann::json::array({larger}));
    ASSERT_TRUE(host.answer("open " + copy.string()).value("ok", false));
    // The clicks go to the first document's toolbar, behind the copy.
    ASSERT_TRUE(host.answer("drive 0").value("ok", false));
    connectToolbar(host);
    ASSERT_EQ(host.answer("push")["result"].value("event", ""), "sheet");
    const nlohmann::json previews = sheetPreviews(host);
    bool sawSymbol = false;
    for (const auto& [syncID, sides] : previews.items()) {
        if (sides.value("type", "") == "SKETCH_SYMBOL") {
            sawSymbol = true;
            ASSERT_TRUE(sides["document"].is_object()) << previews.dump();
            EXPECT_EQ(sides["document"]["width"], 80) << previews.dump();
            EXPECT_EQ(sides["document"]["height"], 32) << previews.dump();
        }
    }
    EXPECT_TRUE(sawSymbol) << previews.dump();
}

// A symbol holding an image that the document keeps as a file of its own.
nlohmann::json photoMaster(const std::string& imageFile) {
    return {{"_class", "symbolMaster"},
            {"do_objectID", "M1"},
            {"symbolID", "SYM1"},
            {"name", "Photos/Portrait"},
            {"frame", {{"x", 0}, {"y", 0}, {"width", 40}, {"height", 40}}},
            {"layers",
             {{{"_class", "bitmap"},
               {"do_objectID", "PIC"},
               {"name", "Picture"},
               {"frame", {{"x", 0}, {"y", 0}, {"width", 40}, {"height", 40}}},
               {"image", {{"_class", "MSJSONFileReference"}, {"_ref_class", "MSImageData"}, {"_ref", imageFile}}}}}}};
}

TEST_F(SketchHostFlowTest, PicturesThatWouldLeaveSomethingOutKeepThoseThatPlimoHas) {
    const std::map<std::string, std::string> files = {{"images/red.png", [] {
                                                           const Bytes red =
                                                               encodedSolid(ImageFileType::png, 8, 8, 0xffff0000);
                                                           return std::string(red.begin(), red.end());
                                                       }()}};
    SketchHostChild host(sketchPluginsWithVersion(folder.path(), carriedBuild()),
                         writeSketchDocument(folder / "Photo.sketch", nlohmann::json::object(),
                                             nlohmann::json::array({photoMaster("images/red.png")}), files));
    connectToolbar(host);
    ASSERT_EQ(host.answer("push")["result"].value("event", ""), "sheet");
    ASSERT_EQ(messages(host.answer("confirm")), std::vector<std::string>{"1 asset added to Plimo"});
    const std::string syncID = symbolSyncID(host);
    const std::string uuid = assetIDs()[syncID];
    ASSERT_FALSE(uuid.empty());
    const auto cut = [&](const char* type) {
        const Answer answer = get("/v1/asset/" + uuid + "?type=" + type);
        return answer.status == 200 ? readFile(answer.body["result"].value("url", std::string())) : std::string();
    };
    const std::string png = cut("PNG");
    const std::optional<Image> drawn = decodeImage(ImageInput::bytes(bytesOf(png)));
    ASSERT_TRUE(drawn);
    EXPECT_EQ(pixelAt(*drawn, 20, 20), 0xffff0000u) << "the document's own image file, drawn";
    const std::string pdf = cut("PDF");
    const std::string svg = cut("SVG");

    // The symbol now names an image the document has not got: its pictures would
    // show a grey box where the photo was.
    const auto saved = folder / "Saved.sketch";
    ASSERT_TRUE(host.answer("save " + saved.string()).value("ok", false));
    const auto changed = writeDocument("Changed.sketch", savedEntry(saved, "document.json"),
                                       nlohmann::json::array({photoMaster("images/missing.png")}));
    ASSERT_TRUE(host.answer("open " + changed.string()).value("ok", false));
    connectToolbar(host);
    ASSERT_EQ(host.answer("push")["result"].value("event", ""), "sheet");
    ASSERT_EQ(messages(host.answer("confirm")), std::vector<std::string>{"1 asset updated in Plimo"});
    EXPECT_TRUE(cut("PNG") == png) << "the preview Plimo had";
    EXPECT_TRUE(cut("PDF") == pdf);
    EXPECT_TRUE(cut("SVG") == svg);
}

}  // namespace
}  // namespace plimo::test

#endif  // PLIMO_SKETCH_HOST_PATH
