// The demo content that the stand-in service seeds, brought into a design document
// by the plug-in through a Plimo that synced it: what the plug-in pulled and pushes
// straight back is what the kit holds.
#ifdef PLIMO_SKETCH_HOST_PATH

#include <chrono>
#include <string>
#include <vector>

#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Sync/KitSyncOperation.hpp"
#include "tests/PlimoCore/LocalAPI/SketchHostChild.hpp"
#include "tests/PlimoCore/LocalAPI/SyncedPlimoFixture.hpp"

namespace plimo::test {
namespace {

using namespace std::chrono_literals;

// The demo user's Plimo with the brand kit's draft and its files in place.
class SketchHostDemoTest : public SyncedPlimoFixture {
protected:
    void prepareStore() override {
        ASSERT_TRUE(run(std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{demo.brandKitID, 0}, session))
                        .isCompleted());
        // The sync queued the draft's files; the plug-in is offered only those in place.
        ASSERT_TRUE(session->downloadQueue()->waitUntilAllOperationsAreFinished(60s));
        background().performAndWait([] {});
    }
};

TEST_F(SketchHostDemoTest, TheDemoKitPulledAndPushedStraightBackHasNoChanges) {
    SketchHostChild host(
        sketchPluginsWithVersion(folder.path(), carriedBuild()),
        writeSketchDocument(folder / "Demo.sketch", nlohmann::json::object(), nlohmann::json::array()));
    ASSERT_TRUE(host.connectKit(demo.spaceID, demo.brandKitID, "Brand Basics"));
    // The shared draft, where the user's own changes go.
    ASSERT_TRUE(host.answer("version 0").value("ok", false));
    ASSERT_TRUE(host.waitForToolbar([](const nlohmann::json& state) { return state["push"]["enabled"] == true; }));

    const nlohmann::json sheet = host.answer("pull");
    ASSERT_EQ(sheet["result"].value("event", ""), "sheet") << sheet.dump();
    const nlohmann::json pulled = host.answer("confirm");
    ASSERT_EQ(pulled["result"].value("event", ""), "ended") << pulled.dump();
    // The symbol, the layer and text styles and the colour.
    EXPECT_EQ(statusMessages(pulled), std::vector<std::string>{"4 assets added to document"}) << pulled.dump();

    // The layer, which a pull of the kit leaves out, pasted from Plimo.
    std::string layerID;
    background().performAndWait([&] {
        for (const auto& item : Item::query(std::nullopt, {}, 0, &background())) {
            if (item->kitID() == demo.brandKitID && item->versionNumber() == 0 && item->asset() &&
                item->asset()->type() == "SKETCH_LAYER") {
                layerID = item->id();
            }
        }
    });
    ASSERT_FALSE(layerID.empty());
    const nlohmann::json items = nlohmann::json::array(
        {{{"uri", "plimo://item/" + layerID}, {"id", layerID}, {"version", 0}, {"type", "SKETCH_LAYER"}}});
    ASSERT_TRUE(host.answer("clipboard-set application/x-plimo-item " + items.dump()).value("ok", false));
    const nlohmann::json pasted = host.answer("paste");
    EXPECT_EQ(statusMessages(pasted), std::vector<std::string>{"1 asset added to document"}) << pasted.dump();

    const nlohmann::json pushed = host.answer("push");
    ASSERT_EQ(pushed["result"].value("event", ""), "ended") << pushed.dump();
    EXPECT_EQ(statusMessages(pushed), std::vector<std::string>{"No changes found"}) << pushed.dump();
}

}  // namespace
}  // namespace plimo::test

#endif  // PLIMO_SKETCH_HOST_PATH
