// A process killed at random points while it imports folders of files with their
// originals sent to the Trash, or while it moves items back and forth between two
// kit versions and saves, leaves a store that shows each import whole or not at
// all (with every original in place or in the Trash, never lost), and each item
// set in one version or the other with that version's counters. The child is this
// test program running the child tests below.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "tests/support/ImageFixtures.hpp"
#include "tests/support/KillableChild.hpp"
#include "tests/support/SpawnSelf.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kFilesPerImport = 4;
constexpr int kMovedItems = 3;
constexpr std::int64_t kAssetSize = 100;

// The child's session over the parent's store, in the parent's content directory
// and Trash, current, with the space "S1".
std::shared_ptr<Session> openChildSession() {
    KillableChild::enterParentContainer();
    auto stack = ManagedObjectContext::make(KillableChild::variable("STORE"), ManagedObjectContext::StoreType::sqlite,
                                            currentModel());
    auto session = std::make_shared<Session>("42", std::nullopt, stack);
    Session::setCurrent(session);
    // An earlier child may have stored the space: the store keeps one row per space.
    if (!Scope::fetch("S1", session->mainMOC().get())) {
        auto scope = session->mainMOC()->insertNewObject<Scope>(Scope::entityName);
        scope->setId("S1");
        scope->setUuid("S1");
    }
    return session;
}

// The draft of `kitID`: the one an earlier child stored, else a new one.
std::shared_ptr<KitVersion> makeVersion(ObjectContext& context, const std::string& kitID) {
    if (std::shared_ptr<KitVersion> stored = KitVersion::fetch(kitID, 0, &context)) {
        return stored;
    }
    auto version = context.insertNewObject<KitVersion>(KitVersion::entityName);
    version->setKitID(kitID);
    version->setScopeID("S1");
    return version;
}

std::shared_ptr<Section> makeSection(ObjectContext& context, const std::shared_ptr<KitVersion>& version,
                                     const std::string& id) {
    auto section = context.insertNewObject<Section>(Section::entityName);
    section->setID(id);
    section->setKitID(version->kitID());
    section->setVersion(version);
    return section;
}

std::string roundName(int round) { return "r" + std::to_string(round); }
std::string fileName(int round, int index) { return roundName(round) + "-" + std::to_string(index) + ".png"; }

// Only in the child: imports one new folder after another, each made whole by a
// rename before it is imported, its originals going to the Trash.
TEST(AssetImportCrashChild, ImportsUntilKilled) {
    if (KillableChild::role() != "import") {
        GTEST_SKIP() << "runs only as the child of AssetImportCrash";
    }
    const auto session = openChildSession();
    auto version = makeVersion(*session->mainMOC(), "K1");
    session->mainMOC()->save();
    KillableChild::markStarted();
    const fs::path sources = KillableChild::variable("SOURCES");
    int first = 0;  // after the folders of earlier children
    while (fs::exists(sources / roundName(first))) {
        ++first;
    }
    for (int round = first;; ++round) {
        const fs::path staging = sources / ".staging";
        fs::remove_all(staging);
        fs::create_directories(staging);
        for (int index = 0; index < kFilesPerImport; ++index) {
            const Bytes bytes = encodedSolid(ImageFileType::png, 4 + round * kFilesPerImport + index, 2);
            writeFile(staging / fileName(round, index), std::string(bytes.begin(), bytes.end()));
        }
        fs::rename(staging, sources / roundName(round));
        auto import = std::make_shared<AssetImport>(std::vector{sources / roundName(round)});
        import->deleteOriginals = true;
        bool ended = false;
        import->createAll(
            version, nullptr,
            [](AssetImport&, std::int64_t, const AssetImport::ImportWarning&, AssetImport::Reply reply) {
                reply(AssetImport::ImportErrorResponse::create(), false);
    },
            [&ended](AssetImport&, const AssetImport::ProgressState& state) {
        ended = ended || state.kind == AssetImport::ProgressState::Kind::finished ||
                state.kind == AssetImport::ProgressState::Kind::failed;
            });
    ASSERT_TRUE(drainMainQueueUntil([&] { return ended; }, 60s));
}
}  // namespace

// Only in the child: moves the active items of one version into the other's
// section and saves, back and forth.
TEST(AssetImportCrashChild, MovesUntilKilled) {
    if (KillableChild::role() != "move") {
        GTEST_SKIP() << "runs only as the child of AssetImportCrash";
    }
    const auto session = openChildSession();
    ObjectContext& context = *session->mainMOC();
    const std::shared_ptr<KitVersion> versions[] = {makeVersion(context, "K1"), makeVersion(context, "K2")};
    const std::shared_ptr<Section> sections[] = {makeSection(context, versions[0], "A"),
                                                 makeSection(context, versions[1], "B")};
    for (int index = 0; index < kMovedItems; ++index) {
        auto asset = context.insertNewObject<Asset>(Asset::entityName);
        asset->setID("asset-" + std::to_string(index));
        asset->setScopeID("S1");
        asset->setType("PNG");
        asset->setFileSize(kAssetSize);
        auto item = asset->createItem(*versions[0]);
        item->setSection(sections[0]);
        item->setSectionID("A");
    }
    sections[0]->adjustAssetCount(kMovedItems);
    versions[0]->adjustSize(kMovedItems * kAssetSize);
    context.save();
    std::ofstream(KillableChild::variable("STORE") + ".ready") << "saved";
    KillableChild::markStarted();
    for (int round = 0;; ++round) {
        const auto& from = versions[round % 2];
        AssetImport job;
        job.addItems(Item::query(equal("version", from->objectID()) && equal("status", "active"), {}, 0, &context));
        job.moveItems(*sections[(round + 1) % 2], nullptr);
        context.save();
    }
}

// The store left behind, opened by the parent.
class LeftStore {
public:
    explicit LeftStore(const fs::path& path)
        : stack_(ManagedObjectContext::make(path, ManagedObjectContext::StoreType::sqlite, currentModel())) {}
    ~LeftStore() { stack_->invalidate(); }
    ObjectContext& context() { return *stack_->mainContext(); }

private:
    std::shared_ptr<ManagedObjectContext> stack_;
};

class AssetImportCrash : public testing::Test {
protected:
    AssetImportCrash() {
        children.useOwnContainer();
        fs::remove_all(trash());  // only this test's originals are looked for there
    }

    // Starts the child test `name` as `role` with `sources` (none: no such variable)
    // and kills it at a random moment once `ready` holds.
    void killChild(const std::string& name, const std::string& role, const std::optional<fs::path>& sourcesFolder,
                   const std::function<bool()>& ready) {
        std::map<std::string, std::string> variables = {{"STORE", store.string()}};
        if (sourcesFolder) {
            variables["SOURCES"] = sourcesFolder->string();
        }
        const pid_t child = children.start("AssetImportCrashChild." + name, role, variables);
        ASSERT_GT(child, 0);
        ASSERT_TRUE(killWhenReady(child, ready, 120s, children.randomMoment(400ms))) << "the child ended by itself";
    }

    // Where the child's originals go: the Trash of the data folder both share.
    static fs::path trash() { return fs::path(std::getenv("XDG_DATA_HOME")) / "Trash"; }

    // Checks that the store shows the moved items in one version, with its counters.
    void checkPlacement();

    KillableChild children{"import-crash"};
    const TempDir folder;
    const fs::path store = folder / "user_42.sqlite";
};

TEST_F(AssetImportCrash, AnImportIsStoredWholeOrNotAtAllAndNoOriginalIsLost) {
    const fs::path sources = folder / "sources";
    fs::create_directories(sources);
    const fs::path trashed = trash() / "files";
    for (int run = 0; run < 3; ++run) {
        const auto rounds = [&] {
            int count = 0;
            for (const auto& entry : fs::directory_iterator(sources)) {
                count += entry.path().filename().string().starts_with("r") ? 1 : 0;
            }
            return count;
        };
        const int before = rounds();
        killChild("ImportsUntilKilled", "import", sources, [&] { return rounds() >= before + 2; });

        LeftStore left(store);
        std::map<std::string, int> stored;  // assets per import folder
        for (const auto& asset : Asset::query(std::nullopt, {}, 0, &left.context())) {
            SCOPED_TRACE(asset->name());
            ++stored[asset->name().substr(0, asset->name().find('-'))];
            ASSERT_TRUE(fs::exists(*asset->fileURL())) << "an asset lost its file";
            EXPECT_EQ(asset->items().size(), 1U);
        }
        EXPECT_FALSE(stored.empty()) << "no import was stored before the kill";
        for (int round = 0; round < rounds(); ++round) {
            SCOPED_TRACE(roundName(round));
            const int count = stored[roundName(round)];
            EXPECT_TRUE(count == 0 || count == kFilesPerImport) << count << " of an import's items were stored";
            for (int index = 0; index < kFilesPerImport; ++index) {
                const bool inPlace = fs::exists(sources / roundName(round) / fileName(round, index));
                const bool inTrash = fs::exists(trashed / fileName(round, index));
                if (count == 0) {
                    EXPECT_TRUE(inPlace) << "an original left before its item was stored";
                } else {
                    EXPECT_TRUE(inPlace || inTrash) << "an original was lost";
                }
            }
        }
    }
}

TEST_F(AssetImportCrash, MovedItemsAreInOneVersionWithItsCounters) {
    for (int run = 0; run < 3; ++run) {
        const fs::path ready = store.string() + ".ready";
        killChild("MovesUntilKilled", "move", std::nullopt, [&] { return fs::exists(ready); });
        checkPlacement();
        for (const char* suffix : {"", "-wal", "-shm", ".ready"}) {
            fs::remove(store.string() + suffix);  // the next child starts over
        }
    }
}

void AssetImportCrash::checkPlacement() {
    LeftStore left(store);
    ObjectContext& context = left.context();
    std::vector<std::int64_t> active;
    for (const char* kitID : {"K1", "K2"}) {
        const auto version = KitVersion::fetch(kitID, 0, &context);
        ASSERT_NE(version, nullptr);
        SCOPED_TRACE(version->kitID());
        const auto items =
            Item::query(equal("version", version->objectID()) && equal("status", "active"), {}, 0, &context);
        active.push_back(static_cast<std::int64_t>(items.size()));
        EXPECT_EQ(version->count_assets(), active.back());
        EXPECT_EQ(version->count_size(), active.back() * kAssetSize);
        for (const auto& section : version->sections()) {
            EXPECT_EQ(section->count_assets(), active.back());
        }
    }
    EXPECT_TRUE((active == std::vector<std::int64_t>{kMovedItems, 0}) ||
                (active == std::vector<std::int64_t>{0, kMovedItems}))
        << active[0] << " and " << active[1] << " active items";
}

}  // namespace plimo::test
}  // namespace plimo::test
