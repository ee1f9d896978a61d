// A process killed at random points while it creates assets and saves them, or
// replaces an asset's file and saves it, leaves a store in which every downloaded
// asset names a whole file. At most files that no asset names stay behind. The
// child is this test program running the child test below.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "tests/support/AssetBundleStub.hpp"
#include "tests/support/ImageFixtures.hpp"
#include "tests/support/KillableChild.hpp"
#include "tests/support/SpawnSelf.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kChildTest = "AssetCreationCrashChild.WorksUntilKilled";

const Bytes& pngBytes() {
    static const Bytes bytes = encodedSolid(ImageFileType::png, 256, 256);
    return bytes;
}

std::shared_ptr<AssetBundleStub> bigBundle() {
    auto bundle = std::make_shared<AssetBundleStub>(512 * 1024);
    bundle->archive = std::string(512 * 1024, 'z');
    return bundle;
}

// Only in the child: creates ("create") or replaces ("replace"), saving after each
// round, until killed.
TEST(AssetCreationCrashChild, WorksUntilKilled) {
    const std::optional<std::string> role = KillableChild::role();
    if (!role) {
        GTEST_SKIP() << "runs only as the child of AssetCreationCrash";
    }
    KillableChild::enterParentContainer();
    auto stack = ManagedObjectContext::make(KillableChild::variable("STORE"), ManagedObjectContext::StoreType::sqlite,
                                            currentModel());
    auto session = std::make_shared<Session>("42", std::nullopt, stack);
    Session::setCurrent(session);
    ObjectContext& context = *session->mainMOC();
    // An earlier child may have stored the draft: the store keeps one row per version.
    std::shared_ptr<KitVersion> version = KitVersion::fetch("K1", 0, &context);
    if (!version) {
        version = context.insertNewObject<KitVersion>(KitVersion::entityName);
        version->setKitID("K1");
        version->setScopeID("S1");
    }
    const auto pngItem =
        ImportItem::make(ImportSource::Data{pngBytes(), ContentType::raster(ContentType::RasterType::png)});
    const auto bundleItem = ImportItem::make(bigBundle());
    const bool replacing = *role == "replace";
    std::shared_ptr<Asset> replaced;
    if (replacing) {
        replaced = Asset::create(*pngItem, *version);
        replaced->createItem(*version);
        context.save();
    }
    KillableChild::markStarted();
    for (int round = 0;; ++round) {
        ImportItem& item = round % 2 == 0 ? *bundleItem : *pngItem;
        if (replacing) {
            replaced->replaceFile(item);
        } else {
            Asset::create(item, *version)->createItem(*version);
        }
        context.save();
    }
}

class AssetCreationCrash : public testing::TestWithParam<std::string> {
protected:
    AssetCreationCrash() { children.useOwnContainer(); }

    KillableChild children{"asset-crash"};
};

TEST_P(AssetCreationCrash, NoAssetLacksItsFileOrNamesAHalfWrittenOne) {
    const TempDir folder;
    const fs::path store = folder / "user_42.sqlite";
    const fs::path assets = Config::current()->assetDirectory();
    const std::string whole[] = {std::string(pngBytes().begin(), pngBytes().end()), bigBundle()->archive};
    for (int run = 0; run < 4; ++run) {
        const pid_t child = children.start(kChildTest, GetParam(), {{"STORE", store.string()}});
        ASSERT_GT(child, 0);
        // Creating adds files run after run: the child is killed once this run has
        // added some. Replacing keeps about one file per asset, so its child is
        // killed at a moment picked from its start on.
        const auto ready = [&] {
            std::error_code ignored;
            return GetParam() == "replace" ||
                   (fs::exists(assets, ignored) &&
                    std::distance(fs::directory_iterator(assets, ignored), fs::directory_iterator()) > 2 + run);
        };
        ASSERT_TRUE(killWhenReady(child, ready, 60s, children.randomMoment(300ms))) << "the child ended by itself";

        auto stack = ManagedObjectContext::make(store, ManagedObjectContext::StoreType::sqlite, currentModel());
        ObjectContext& context = *stack->mainContext();
        const auto all = Asset::query(std::nullopt, {}, 0, &context);
        EXPECT_FALSE(all.empty());
        for (const auto& asset : all) {
            SCOPED_TRACE(asset->id());
            ASSERT_TRUE(asset->isDownloaded());
            const fs::path file = *asset->fileURL();
            ASSERT_TRUE(fs::exists(file)) << "an asset lost its file";
            const std::string contents = readFile(file);
            EXPECT_TRUE(contents == whole[0] || contents == whole[1]) << "an asset names a half-written file";
        }
        stack->invalidate();
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, AssetCreationCrash, testing::Values("create", "replace"));

}  // namespace
}  // namespace plimo::test
