// Pushes from the design tool's stand-in, through the running local API, into a kit
// that the stand-in cloud service holds: what the plug-in is told, what the library
// keeps and what reaches the service, after a colour changed in the document, on a
// full disk, and after a document was closed unsaved.
#ifdef PLIMO_SKETCH_HOST_PATH

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Archive/ZipReader.hpp"
#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/LocalAPI/LocalAPI.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "tests/PlimoCore/LocalAPI/SketchHostChild.hpp"
#include "tests/support/ClosedPort.hpp"
#include "tests/support/FileSizeLimit.hpp"
#include "tests/support/RecordingDestination.hpp"
#include "tests/support/SyncFixture.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// A signed-in session as the application opens it (its push worker and upload pool),
// with its library synced and the local API running, and a kit of the user's own,
// "Push Target", whose draft is empty.
class SketchHostCloudPush : public SyncFixture {
protected:
    SketchHostCloudPush() {
        ::setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
        fs::create_directories(folder / "runtime");
        fs::permissions(folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        Logger::addDestination(logged);
        stack->setDelegate(session);
        for (const auto& queue : {session->syncQueue(), session->uploadQueue(), session->downloadQueue()}) {
            queue->setDelegate(session);
        }
        session->setPushHandler([](Session& pushing) { pushing.sync(false); });
        session->setUploadHandler(Session::uploadPoolHandler());
        kitID = data().addKit(demo.spaceID, {.id = userID, .email = email, .name = "Ada"}, "Push Target");
        syncLibrary();
        Config::settings()->set("localapi-port", closedPort());
        LocalAPI::shared().start();
    }
    ~SketchHostCloudPush() override {
        LocalAPI::shared().stop();
        Config::settings()->remove("localapi-port");
    }

    // A pull, then the content sync of the kit's draft, as `plimo sync` does.
    void syncLibrary() {
        session->syncQueue()->addOperation(PullTask::make(session));
        ASSERT_TRUE(session->syncQueue()->waitUntilAllOperationsAreFinished(120s));
        background().performAndWait([&] {
            const std::shared_ptr<KitVersion> draft = KitVersion::fetch(kitID, 0, &background());
            ASSERT_NE(draft, nullptr);
            session->syncVersion(*draft);
        });
        ASSERT_TRUE(session->syncQueue()->waitUntilAllOperationsAreFinished(120s));
        background().performAndWait([] {});
    }

    // A document of `symbols` empty symbol masters and `colours` colour assets.
    fs::path designDocument(const std::string& name, int symbols, int colours) {
        json colourAssets = json::array();
        for (int index = 0; index < colours; ++index) {
            colourAssets.push_back(
                {{"_class", "MSImmutableColorAsset"},
                 {"do_objectID", "C" + std::to_string(index)},
                 {"name", "Colour " + std::to_string(index)},
                 {"color", {{"red", 1}, {"green", (index + 1) / (colours + 1.0)}, {"blue", 0.25}, {"alpha", 1}}}});
        }
        return writeSketchDocument(folder / name, {{"assets", {{"colorAssets", colourAssets}}}},
                                   emptySymbolMasters(symbols));
    }
    // The saved document `file` with each colour's red part set to `red`, as an edit
    // in the design tool leaves it.
    fs::path recoloured(const fs::path& file, const std::string& name, double red) {
        ZipReader archive(file, {"sketch"});
        const auto entry = [&](const char* entryName) {
            const std::vector<std::uint8_t> bytes = archive.read(entryName, 1 << 20);
            return json::parse(bytes.begin(), bytes.end());
        };
        json document = entry("document.json");
        for (json& colour : document["assets"]["colorAssets"]) {
            colour["color"]["red"] = red;
        }
        return writeSketchDocument(folder / name, document, entry("pages/P1.json")["layers"]);
    }

    void connect(SketchHostChild& host) {
        ASSERT_TRUE(host.connectKit(demo.spaceID, kitID, "Push Target")) << "the toolbar did not connect";
        ASSERT_EQ(host.answer("toolbar")["result"]["push"]["enabled"], true);
    }
    // Pushes everything in the host's document, confirming the sheet when one opens;
    // the flow's last answer.
    static json pushAll(SketchHostChild& host) {
        json pushed = host.answer("push");
        if (pushed["result"].value("event", "") == "sheet") {
            pushed = host.answer("confirm");
        }
        EXPECT_EQ(pushed["result"].value("event", ""), "ended") << pushed.dump();
        return pushed;
    }

    // Runs the main queue until the session has sent everything it holds.
    void waitUntilSent() {
        const bool sent = drainMainQueueUntil(
            [&] {
                Session::SyncPushStatus status = Session::SyncPushStatus::inProgress;
                background().performAndWait([&] { status = session->checkSyncStatus(&background()); });
                return status == Session::SyncPushStatus::upToDate;
            },
            180s);
        ASSERT_TRUE(sent) << "the pushed objects never left the library";
    }

    // The service's copy of the kit's draft: its live items' assets by asset id.
    std::map<std::string, json> cloudAssets() {
        std::map<std::string, json> assets;
        for (const std::string& itemID : data().itemIDs(kitID, 0)) {
            const std::string assetID = data().itemBody(kitID, 0, itemID).value("asset_uuid", "");
            if (!assetID.empty()) {
                assets[assetID] = data().assetJSON(assetID);
            }
        }
        return assets;
    }
    // What the library's draft holds: each active item's asset as the push sends it,
    // by asset id, with "waiting" telling whether the item shows "Waiting to sync".
    std::map<std::string, json> libraryAssets() {
        std::map<std::string, json> assets;
        background().performAndWait([&] {
            const std::shared_ptr<KitVersion> draft = KitVersion::fetch(kitID, 0, &background());
            for (const auto& item :
                 Item::query(equal("version", draft->objectID()) && equal("status", "active"), {}, 0, &background())) {
                if (const std::shared_ptr<Asset> asset = item->asset()) {
                    json described = asset->uploadInfo();
                    described["waiting"] = item->isNew() || asset->isFileNew();
                    described["hasUpdates"] = asset->hasUpdates();
                    assets[asset->id()] = std::move(described);
                }
            }
        });
        return assets;
    }
    static std::size_t countOfType(const std::map<std::string, json>& assets, const std::string& type) {
        std::size_t count = 0;
        for (const auto& [id, asset] : assets) {
            count += asset.value("type", "") == type ? 1 : 0;
        }
        return count;
    }
    // The plug-in folder that every host of the test loads.
    const fs::path& plugins() {
        if (plugins_.empty()) {
            plugins_ = sketchPluginsWithVersion(folder.path(), carriedBuild());
        }
        return plugins_;
    }

    std::string kitID;
    const std::shared_ptr<RecordingDestination> logged = std::make_shared<RecordingDestination>(Logger::Level::info);

private:
    fs::path plugins_;
};

TEST_F(SketchHostCloudPush, AColourChangedInTheDocumentReachesTheServiceAndLeavesNothingWaiting) {
    const fs::path saved = folder / "Saved.sketch";
    std::map<std::string, json> first;
    {
        SketchHostChild host(plugins(), designDocument("Colours.sketch", 0, 3));
        connect(host);
        EXPECT_EQ(statusMessages(pushAll(host)), std::vector<std::string>{"3 assets added to Plimo"});
        ASSERT_TRUE(host.answer("save " + saved.string()).value("ok", false));
        waitUntilSent();
        first = cloudAssets();
        ASSERT_EQ(countOfType(first, "COLOR"), 3u);
    }

    SketchHostChild host(plugins(), recoloured(saved, "Recoloured.sketch", 0.2));
    connect(host);
    EXPECT_EQ(statusMessages(pushAll(host)), std::vector<std::string>{"3 assets updated in Plimo"});
    waitUntilSent();
    const std::map<std::string, json> library = libraryAssets();
    const std::map<std::string, json> cloud = cloudAssets();
    ASSERT_EQ(library.size(), 3u);
    ASSERT_EQ(cloud.size(), 3u);
    for (const auto& [id, asset] : library) {
        SCOPED_TRACE(asset.value("name", ""));
        ASSERT_TRUE(cloud.contains(id));
        EXPECT_NE(cloud.at(id)["colors"], first.at(id)["colors"]) << "the service still holds the old colour";
        EXPECT_EQ(cloud.at(id)["colors"], asset["colors"]);
        EXPECT_FALSE(asset["hasUpdates"]);
        EXPECT_FALSE(asset["waiting"]) << "the cell would show \"Waiting to sync\" for good";
    }
    EXPECT_EQ(statusMessages(pushAll(host)), std::vector<std::string>{"No changes found"});
}

TEST_F(SketchHostCloudPush, AFullDiskFailsEveryObjectWithItsReasonAndKeepsNothing) {
    // The process's file size limit stands for the full disk: writes past it fail as
    // on a disk without room (EFBIG), which the store reports as out of space. The
    // host, started before, keeps its own limit.
    struct Case {
        const char* name;
        rlim_t room;
    };
    const Case cases[] = {
        {"room for the files, none for the library", 64 * 1024},
        {"room for nothing", 0},
    };
    const fs::path document = designDocument("Full.sketch", 20, 20);
    const auto assetFiles = [] {
        std::error_code ignored;
        return std::distance(fs::directory_iterator(Config::current()->assetDirectory(), ignored),
                             fs::directory_iterator());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SketchHostChild host(plugins(), document);
        connect(host);
        const auto filesBefore = assetFiles();
        json pushed = host.answer("push");
        ASSERT_EQ(pushed["result"].value("event", ""), "sheet") << pushed.dump();
        {
            const FileSizeLimit full(c.room);
            pushed = host.answer("confirm");
        }
        ASSERT_EQ(pushed["result"].value("event", ""), "ended") << pushed.dump();
        EXPECT_EQ(statusMessages(pushed), std::vector<std::string>{"40 errors"}) << pushed.dump();
        const json listed = host.answer("error-list");
        ASSERT_TRUE(listed.value("ok", false)) << listed.dump();
        ASSERT_EQ(listed["result"].size(), 40u) << listed.dump();
        for (const json& row : listed["result"]) {
            EXPECT_EQ(row.value("message", ""), "There is no space left on the disk.") << row.dump();
        }
        EXPECT_EQ(assetFiles(), filesBefore) << "a file written for an object not kept stays behind";
        const std::vector<std::string> lines = logged->messages();
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "The pushed sketch objects could not be stored: There is no space left on the disk."),
                  lines.end());
        waitUntilSent();
        EXPECT_TRUE(libraryAssets().empty());
        EXPECT_TRUE(cloudAssets().empty());
    }

    // With room again the same objects go, once each.
    SketchHostChild host(plugins(), document);
    connect(host);
    EXPECT_EQ(statusMessages(pushAll(host)), std::vector<std::string>{"40 assets added to Plimo"});
    waitUntilSent();
    EXPECT_EQ(libraryAssets().size(), 40u);
    const std::map<std::string, json> cloud = cloudAssets();
    EXPECT_EQ(countOfType(cloud, "SKETCH_SYMBOL"), 20u);
    EXPECT_EQ(countOfType(cloud, "COLOR"), 20u);
}

TEST_F(SketchHostCloudPush, ADocumentClosedUnsavedAfterItsPushUpdatesTheSameItemsWhenPushedAgain) {
    const fs::path document = designDocument("Unsaved.sketch", 20, 20);
    {
        SketchHostChild host(plugins(), document);
        connect(host);
        EXPECT_EQ(statusMessages(pushAll(host)), std::vector<std::string>{"40 assets added to Plimo"});
        // Closed without saving: the document on disk knows nothing of the push.
    }
    waitUntilSent();
    const std::map<std::string, json> first = cloudAssets();
    ASSERT_EQ(first.size(), 40u);

    SketchHostChild host(plugins(), document);
    connect(host);
    EXPECT_EQ(statusMessages(pushAll(host)), std::vector<std::string>{"40 assets updated in Plimo"});
    waitUntilSent();
    EXPECT_EQ(libraryAssets().size(), 40u);
    const std::map<std::string, json> cloud = cloudAssets();
    EXPECT_EQ(cloud.size(), 40u);
    for (const auto& [id, asset] : first) {
        EXPECT_TRUE(cloud.contains(id)) << asset.value("name", "") << " was replaced by a copy";
    }
    // The items now answer to the document's new sync ids.
    EXPECT_EQ(statusMessages(pushAll(host)), std::vector<std::string>{"No changes found"});
}

}  // namespace
}  // namespace plimo::test

#endif  // PLIMO_SKETCH_HOST_PATH
