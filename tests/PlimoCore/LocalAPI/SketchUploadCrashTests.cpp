// A push of design-tool objects killed at any moment leaves a whole store, and
// pushing the same objects again leaves exactly one item per object: the ones the
// killed push stored are found again by their sync ids and updated, the rest made.
//
// The child is this test program started again: it pushes the objects twice (the
// second time every object is an update) through the route's handler on its
// session's background context. One child is stopped at random moments of that
// work and the content folder copied at each stop (what a kill there would leave);
// a few more children are killed outright.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/LocalAPI/UpdateAssets.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"

#include "tests/PlimoCore/Session/MigrationTestSteps.hpp"
#include "tests/support/KillableChild.hpp"
#include "tests/support/SketchBundleFolder.hpp"
#include "tests/support/SpaceKitDraft.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChildTest = "SketchUploadCrashChild.Pushes";
constexpr int kColours = 12;
constexpr int kBundles = 6;

fs::path content() { return Config::current()->contentDirectory(); }
fs::path storeOf42() { return content() / "user_42.sqlite"; }

std::shared_ptr<ManagedObjectContext> openStack() {
    return ManagedObjectContext::make(storeOf42(), ManagedObjectContext::StoreType::sqlite, currentModel());
}

// The request: colours and symbols whose folders lie in the content folder, so a
// copy of that folder keeps them beside the store.
APIRequest pushRequest() {
    nlohmann::json objects = nlohmann::json::array();
    for (int i = 0; i < kColours; ++i) {
        objects.push_back({{"type", "COLOR"},
                           {"sync_id", "C" + std::to_string(i)},
                           {"name", "Colour " + std::to_string(i)},
                           {"color", {{"hue", i / 16.0}, {"saturation", 1}, {"brightness", 1}, {"alpha", 1}}}});
    }
    for (int i = 0; i < kBundles; ++i) {
        const std::string syncID = "B" + std::to_string(i);
        objects.push_back({{"type", "SKETCH_SYMBOL"},
                           {"sync_id", syncID},
                           {"hash", "h-" + syncID},
                           {"hashing_version", "2"},
                           {"bundle_url", (content() / "bundles" / syncID).string()},
                           {"name", "Icons/" + syncID}});
    }
    return {.path = "/sk1/assets", .query = {}, .body = nlohmann::json{{"kit_uuid", "K1"}, {"objects", objects}}};
}

APIResponse push(Session& session) {
    ObjectContext& background = *session.backgroundMOC();
    std::optional<APIResponse> answer;
    const APIRequest request = pushRequest();
    background.performAndWait([&] { answer = UpdateAssets::process(request, background, session); });
    return *answer;
}

// Only in the child: pushes twice, then ends without tearing anything down.
TEST(SketchUploadCrashChild, Pushes) {
    if (!KillableChild::role()) {
        return;
    }
    KillableChild::enterParentContainer();
    auto session = std::make_shared<Session>("42", std::nullopt, openStack());
    Session::setCurrent(session);
    KillableChild::markStarted();
    for (int round = 0; round < 2; ++round) {
        if (!push(*session).isSuccess()) {
            std::_Exit(1);
        }
    }
    std::_Exit(0);
}

class SketchUploadCrash : public testing::Test {
protected:
    SketchUploadCrash() { child_.useOwnContainer(); }

    // A store holding the kit's draft without items, and the objects' folders.
    void reset() {
        fs::remove_all(content());
        fs::create_directories(content());
        for (int i = 0; i < kBundles; ++i) {
            writeSketchBundle(content() / "bundles" / ("B" + std::to_string(i)));
        }
        const auto stack = openStack();
        addSpaceKitDraft(*stack->mainContext(), "S1");
        stack->mainContext()->save();
        stack->invalidate();
    }

    // The number of items of each object in the store, by sync id.
    static std::map<std::string, int> itemsByObject(Session& session) {
        std::map<std::string, int> found;
        ObjectContext& background = *session.backgroundMOC();
        background.performAndWait([&] {
            for (const auto& item : Item::query(std::nullopt, {}, 0, &background)) {
                const auto asset = item->asset();
                const nlohmann::json syncID = asset ? asset->metaValue(AssetMeta::Key::externalID) : nullptr;
                ++found[syncID.is_string() ? syncID.get<std::string>() : "(none)"];
            }
        });
        return found;
    }

    // The store a killed push left: whole; after one more push, one item per object.
    void checkAfterKill() {
        ASSERT_EQ(integrity(storeOf42()), "ok");
        auto session = std::make_shared<Session>("42", std::nullopt, openStack());
        Session::setCurrent(session);
        const std::map<std::string, int> left = itemsByObject(*session);
        for (const auto& [syncID, count] : left) {
            EXPECT_EQ(count, 1) << syncID << " after the kill";
        }
        killsLeftItems += left.empty() ? 0 : 1;
        const APIResponse answer = push(*session);
        ASSERT_TRUE(answer.isSuccess()) << answer.body();
        EXPECT_EQ(answer.result()["errors"], nlohmann::json::array());
        const std::map<std::string, int> after = itemsByObject(*session);
        EXPECT_EQ(after.size(), static_cast<std::size_t>(kColours + kBundles));
        for (const auto& [syncID, count] : after) {
            EXPECT_EQ(count, 1) << syncID;
        }
        Session::setCurrent(nullptr);
        drainMainQueue();  // the pushes the route asked for
        session->managedContext()->invalidate();
    }

    KillableChild child_{"sketch-upload-kill"};
    int killsLeftItems = 0;
};

TEST_F(SketchUploadCrash, AKilledPushLeavesAWholeStoreAndPushingAgainGivesOneItemPerObject) {
    reset();
    const auto window = child_.timeOfWholeRun(kChildTest, "push");
    {
        SCOPED_TRACE("the whole run");
        checkAfterKill();
    }

    reset();
    const std::vector<fs::path> left = child_.foldersLeftByKills(kChildTest, "push", window, 16, content());
    ASSERT_FALSE(left.empty()) << "the child failed";
    for (std::size_t point = 0; point < left.size(); ++point) {
        SCOPED_TRACE("point " + std::to_string(point));
        KillableChild::restoreFolder(left[point], content());
        checkAfterKill();
        if (HasFatalFailure()) {
            return;
        }
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        reset();
        const pid_t child = child_.start(kChildTest, "push");
        ASSERT_GT(child, 0);
        KillableChild::kill(child, child_.randomMoment(window));
        checkAfterKill();
    }
    std::printf("%d of %zu stops and kills left items (a whole run took %lld us)\n", killsLeftItems, left.size() + 4,
                static_cast<long long>(window.count()));
}

}  // namespace
}  // namespace plimo::test
