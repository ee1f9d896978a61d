// The plug-in's sessions against the running local API, driven through the
// design tool's stand-in in scripted mode: a document's objects are compared with
// the kit, pushed as bundles, found up to date again (also after save and
// reopen), and pulled into another document.
#ifdef PLIMO_SKETCH_HOST_PATH

#include "Platform/Archive/ZipWriter.hpp"
#include "tests/PlimoCore/LocalAPI/LocalAPIFixture.hpp"
#include "tests/PlimoCore/LocalAPI/SketchHostChild.hpp"

namespace plimo::test {
namespace {

class SketchHostSyncTest : public LocalAPIFixture {
protected:
    void SetUp() override { commit(); }

    std::filesystem::path writeDocument(const std::string& name, const nlohmann::json& document,
                                        const nlohmann::json& layers) {
        const auto file = folder / name;
        ZipWriter writer(file);
        const auto add = [&](const std::string& entry, const nlohmann::json& value) {
            const std::string text = value.dump();
            writer.addEntry(entry, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        };
        nlohmann::json root = document;
        root["_class"] = "document";
        root["do_objectID"] = "DOC-" + name;
        root["pages"] = {{{"_class", "MSJSONFileReference"}, {"_ref", "pages/P1"}}};
        add("meta.json", {{"version", 112}});
        add("document.json", root);
        add("pages/P1.json", {{"_class", "page"}, {"do_objectID", "P1"}, {"name", "Page 1"}, {"layers", layers}});
        writer.finish();
        return file;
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

}  // namespace
}  // namespace plimo::test

#endif  // PLIMO_SKETCH_HOST_PATH
