// A user's flow in the design tool's stand-in, scripted, with the plug-in of this
// build against the running local API: a document opens, lists, selects, saves and
// reopens, and the plug-in's status follows Plimo's start, stop and build.
#ifdef PLIMO_SKETCH_HOST_PATH

#include <chrono>
#include <functional>
#include <map>

#include "Platform/Archive/ZipWriter.hpp"
#include "PlimoCore/LocalAPI/LocalAPI.hpp"
#include "tests/PlimoCore/LocalAPI/LocalAPIFixture.hpp"
#include "tests/PlimoCore/LocalAPI/SketchHostChild.hpp"

namespace plimo::test {
namespace {

class SketchHostStatusTest : public LocalAPIFixture {
protected:
    // The plug-in folder holding this build's bundle, its version file saying `version`.
    std::filesystem::path pluginsWithVersion(int version) { return sketchPluginsWithVersion(folder.path(), version); }
    // The kit "Brand" (K12), which the user may edit, in the space "Twelve", whose
    // id is a number as the service gives them.
    void storeBrandKit() {
        auto space = makeScope("12");
        space->setName("Twelve");
        space->setStatus("active");
        space->setAccessStatus("active");
        // The edit right is what lets the plug-in push to this kit; the toolbar test expects it
        // back as the badge "sk_read_write".
        auto kit = makeKit("K12", space, "view,edit_content");
        kit->setName("Brand");
        kit->setStatus("active");
        kit->setAccessStatus("active");
        kit->setAccessRole("admin");
        // Version 0 is the kit's draft. Its last argument repeats the space's id, so it must match
        // the "12" above.
        makeVersion("K12", 0, "12")->setStatus("active");
        commit();
    }
    std::filesystem::path fixtureDocument() {
        const auto file = folder / "Card.sketch";
        ZipWriter writer(file);
        // addEntry takes bytes, so the JSON text is held in a local and viewed as uint8_t for the
        // length of the call.
        const auto add = [&](const std::string& name, const nlohmann::json& value) {
            const std::string text = value.dump();
            writer.addEntry(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        };
        add("meta.json", {{"version", 112}});
        // "_ref" leaves out the extension: "pages/P1" stands for the entry pages/P1.json written
        // below. The outermost braces around the reference make nlohmann build an array with one
        // object.
        add("document.json", {{"_class", "document"},
                              {"do_objectID", "D1"},
                              {"pages", {{{"_class", "MSJSONFileReference"}, {"_ref", "pages/P1"}}}}});
        add("pages/P1.json", {{"_class", "page"},
                              {"do_objectID", "P1"},
                              {"name", "Page 1"},
                              {"layers",
                               {{{"_class", "group"},
                                 {"do_objectID", "G1"},
                                 {"name", "Card"},
                                 {"layers", {{{"_class", "text"}, {"do_objectID", "T1"}, {"name", "Title"}}}}}}}});
        // A zip keeps its directory at the end of the file, so the archive has to be finished
        // before the host opens it.
        writer.finish();
        return file;
    }
};

TEST_F(SketchHostStatusTest, DocumentFlowAndStatusFollowPlimo) {
    SketchHostChild host(pluginsWithVersion(carriedBuild()), fixtureDocument());
    const nlohmann::json listed = host.answer("list");
    ASSERT_TRUE(listed.value("ok", false)) << listed.dump();
    // The page has one direct child, yet two rows come back: the list is flat, the group G1 at
    // index 0 and its text T1 at index 1.
    EXPECT_EQ(listed["result"]["pages"][0]["layers"].size(), 2u);
    EXPECT_EQ(host.answer("select T1")["result"], nlohmann::json::array({"T1"}));
    const auto saved = folder / "Copy.sketch";
    ASSERT_TRUE(host.answer("save " + saved.string()).value("ok", false));
    ASSERT_TRUE(host.answer("open " + saved.string()).value("ok", false));
    EXPECT_EQ(host.answer("list")["result"]["pages"][0]["layers"][1]["id"], "T1");

    const nlohmann::json ready = host.answer("status");
    // The status numbers these tests rely on: 5 is ready, 4 is Plimo stopped, 3 is a plug-in of
    // another build.
    EXPECT_EQ(ready["result"]["status"], 5);
    EXPECT_EQ(ready["result"]["signedIn"], true);
    // The same host stays open through stop and start, so one plug-in has to go from 5 to 4 and
    // back to 5.
    LocalAPI::shared().stop();
    EXPECT_EQ(host.status(), 4);
    LocalAPI::shared().start();
    // The server's start signal alone brings the plug-in back.
    EXPECT_TRUE(host.sawStatusEvent(5));
}

// The toolbar's state until `done` accepts it; null after the child's minute.
nlohmann::json toolbarUntil(SketchHostChild& host, const std::function<bool(const nlohmann::json&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // No sleep is needed, as each turn waits for a reply. The deadline is checked between replies,
    // so a slow one can overrun it.
    while (std::chrono::steady_clock::now() < deadline) {
        const nlohmann::json reply = host.answer("toolbar");
        // A refused command ends the wait at once, so null means either a refusal or time run out;
        // callers test for it before indexing.
        if (!reply.value("ok", false)) {
            return nullptr;
        }
        // The reply is const, and nlohmann does not allow [] with a missing key there, so `done`
        // may index just the keys that the toolbar sends.
        if (done(reply["result"])) {
            return reply["result"];
        }
    }
    return nullptr;
}

TEST_F(SketchHostStatusTest, TheToolbarConnectsAKitThatStaysAcrossSaveAndReopen) {
    storeBrandKit();
    SketchHostChild host(pluginsWithVersion(carriedBuild()), fixtureDocument());
    ASSERT_EQ(host.status(), 5);
    const nlohmann::json first = host.answer("toolbar");
    ASSERT_TRUE(first.value("ok", false)) << first.dump();
    EXPECT_EQ(first["result"]["kit"]["title"], "Choose a Kit");
    EXPECT_EQ(first["result"]["disabled"]["message"], "Connect a Plimo kit to sync with");

    const nlohmann::json kits = host.answer("kits");
    ASSERT_TRUE(kits.value("ok", false)) << kits.dump();
    std::map<std::string, std::string> badges;
    for (const nlohmann::json& row : kits["result"]) {
        // Keys join space and kit, as in "12/K12". The ids must arrive as strings: value() with a
        // string default throws on a number.
        badges[row.value("space_id", "") + "/" + row.value("kit_uuid", "")] = row.value("badge", "");
    }
    EXPECT_EQ(badges["12/K12"], "sk_read_write");

    ASSERT_TRUE(host.answer("connect 12 K12").value("ok", false));
    // The reply to "connect" does not show the finished state, so the toolbar is polled until the
    // title has changed and the kit button is enabled.
    const nlohmann::json connected = toolbarUntil(host, [](const nlohmann::json& state) {
        return state["kit"]["title"] != "Choose a Kit" && state["kit"]["enabled"] == true;
    });
    ASSERT_FALSE(connected.is_null());
    EXPECT_TRUE(connected["pull"]["enabled"]);
    EXPECT_TRUE(connected["push"]["shown"]);
    EXPECT_FALSE(connected["disabled"]["shown"]);

    const auto saved = folder / "Connected.sketch";
    ASSERT_TRUE(host.answer("save " + saved.string()).value("ok", false));
    ASSERT_TRUE(host.answer("open " + saved.string()).value("ok", false));
    // No "connect" is sent after the reopening, so the title "Brand" has to come from what was
    // saved with the document.
    const nlohmann::json reopened =
        toolbarUntil(host, [&](const nlohmann::json& state) { return state["kit"]["title"] == "Brand"; });
    ASSERT_FALSE(reopened.is_null());
    EXPECT_TRUE(reopened["kit"]["enabled"]);
}

TEST_F(SketchHostStatusTest, PluginsMenuBringsBackAClosedToolbarAndTheKitMenuOpensTheKit) {
    storeBrandKit();
    SketchHostChild host(pluginsWithVersion(carriedBuild()), fixtureDocument());
    ASSERT_EQ(host.status(), 5);
    // Before a kit is connected there is nothing to open.
    const nlohmann::json unconnected = host.answer("kit-menu");
    ASSERT_TRUE(unconnected.value("ok", false)) << unconnected.dump();
    // The whole object is compared, so an extra key in the menu row would fail too.
    EXPECT_EQ(unconnected["result"][0], (nlohmann::json{{"title", "Open Kit in Plimo"}, {"enabled", false}}));
    ASSERT_TRUE(host.connectKit("12", "K12", "Brand"));

    // Its ✕ takes the toolbar down; Plugins ▸ Plimo brings the same one back.
    EXPECT_EQ(host.answer("close-toolbar")["result"]["shown"], false);
    // Asking for the toolbar's state must not bring it back.
    EXPECT_EQ(host.answer("toolbar")["result"]["shown"], false);
    const nlohmann::json chosen = host.answer("menu Plugins Plimo");
    ASSERT_TRUE(chosen.value("ok", false)) << chosen.dump();
    ASSERT_TRUE(host.waitForToolbar([](const nlohmann::json& state) { return state["shown"] == true; }));
    EXPECT_EQ(host.answer("toolbar")["result"]["kit"]["title"], "Brand");

    // The kit button's menu opens the kit without Alt, which window managers often take.
    const nlohmann::json menu = host.answer("kit-menu");
    ASSERT_TRUE(menu.value("ok", false)) << menu.dump();
    EXPECT_EQ(menu["result"][0], (nlohmann::json{{"title", "Open Kit in Plimo"}, {"enabled", true}}));
    ASSERT_TRUE(host.answer("kit-menu Open Kit in Plimo").value("ok", false));
    // The opened link arrives as an event line of its own, apart from the reply to the menu
    // command.
    const nlohmann::json opened = host.nextLine(
        [](const nlohmann::json& json) { return json.contains("event") && json["event"].contains("opened"); });
    ASSERT_FALSE(opened.is_null());
    // rfind with position 0 matches at the start alone, which makes this a prefix test; whatever
    // follows "v=" is left open.
    EXPECT_EQ(opened["event"]["opened"].get<std::string>().rfind("plimo://open?space=12&kit=K12&v=", 0), 0u)
        << opened.dump();
}

TEST_F(SketchHostStatusTest, AnotherCarriedBuildIsNotSupported) {
    // One build ahead of the running one is enough for a mismatch.
    SketchHostChild host(pluginsWithVersion(carriedBuild() + 1), fixtureDocument());
    EXPECT_EQ(host.status(), 3);
}

TEST_F(SketchHostStatusTest, RefusedDocumentOpensNothing) {
    writeFile(folder / "bad.sketch", "not a zip");
    SketchHostChild host(pluginsWithVersion(carriedBuild()), folder / "bad.sketch");
    // The host opens its document on starting, without a command from the test, so the refusal is
    // picked out of its lines by the action "open".
    const nlohmann::json refused =
        host.nextLine([](const nlohmann::json& json) { return json.value("action", "") == "open"; });
    ASSERT_FALSE(refused.is_null());
    EXPECT_FALSE(refused["ok"]);
    EXPECT_EQ(refused["error"]["title"], "Document refused");
}

}  // namespace
}  // namespace plimo::test

#endif  // PLIMO_SKETCH_HOST_PATH
