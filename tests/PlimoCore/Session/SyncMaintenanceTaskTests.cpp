// The "sync." and "recovery." maintenance tasks over a small store.
#include <filesystem>

#include <gtest/gtest.h>

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/Meta.hpp"
#include "PlimoCore/Session/Session.hpp"

#include "tests/support/KitFixture.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Runs maintenance commands by their text, as a user would type them, and gives the tests the
// printed lines together with the sync state that the commands change.
class MaintenanceTask : public KitFixture {
protected:
    MaintenanceTask() {
        // The tasks work in the given session's store even when no session is current.
        Session::setCurrent(nullptr);
    }

    // Drops the line that echoes the command, so tests compare only what the task itself prints,
    // in order. The lines are read as soon as runAction returns, so the task must have finished by
    // then.
    Lines run(const std::string& text) {
        Lines lines;
        session->runAction(text, [&](const std::string& line) {
            if (!line.starts_with("Running command ")) {
                lines.push_back(line);
            }
        });
        return lines;
    }

    // The four global tokens, each "t" + its key; the versions' own tokens set.
    void storeTokens() {
        for (const SyncTokenKey key :
             {SyncTokenKey::spaces, SyncTokenKey::spaceMembers, SyncTokenKey::kits, SyncTokenKey::kitMembers}) {
            // The stored value is the bare "t" for each of the four keys, which is what the
            // expected maps in the tests list.
            Meta::set("t", key, MetaGroup::SyncToken, &main());
        }
        // Gives every version both tokens and the synced status, so isReset is false for each of
        // them until a command changes all three.
        for (const auto& version : PMObject::_query<KitVersion>(std::nullopt, {}, 0, &main())) {
            version->setItemsToken("items");
            version->setSectionsToken("sections");
            version->setInstallStatus(KitVersion::InstallStatus::synced);
        }
        session->saveMainMOC();
    }

    std::map<std::string, std::string> tokens() { return Meta::metaForGroup(MetaGroup::SyncToken, &main()); }

    // All three parts must be back at their start: a version that lost its tokens but still counts
    // as synced is not reset.
    static bool isReset(const KitVersion& version) {
        return !version.itemsToken() && !version.sectionsToken() &&
               version.installStatus() == KitVersion::InstallStatus::new_;
    }
};

TEST_F(MaintenanceTask, SyncResetChoosesItsModeAndReportsIt) {
    const std::map<std::string, std::string> all = {{"project_permission_sync_token", "t"},
                                                    {"project_sync_token", "t"},
                                                    {"scope_member_sync_token", "t"},
                                                    {"scope_sync_token", "t"}};
    // Resetting one type keeps its key with an empty value, while a global reset removes all the
    // entries. The two results therefore differ in the map, not just in the printed line.
    std::map<std::string, std::string> kitsEmptied = all;
    kitsEmptied["project_sync_token"] = "";
    struct Case {
        std::string command;
        Lines lines;
        std::map<std::string, std::string> tokens;
        bool versionsReset;
    };
    // An unknown type such as "anything" is echoed in the line but acts like a global reset. With
    // kit=all the type no longer matters: the versions are reset and the four global tokens stay.
    const std::vector<Case> cases = {
        {"sync.reset", {"Reset sync for global"}, {}, false},
        {"sync.reset(type=kits)", {"Reset sync for kits"}, kitsEmptied, false},
        {"sync.reset(type=anything)", {"Reset sync for anything"}, {}, false},
        {"sync.reset(kit=all,type=kits)", {"Reset content sync for all kits"}, all, true},
    };
    for (const Case& test : cases) {
        // Filled again for each case, since the case before has cleared some of the tokens.
        storeTokens();
        EXPECT_EQ(run(test.command), test.lines) << test.command;
        EXPECT_EQ(tokens(), test.tokens) << test.command;
        EXPECT_EQ(isReset(*draft), test.versionsReset) << test.command;
    }
}

TEST_F(MaintenanceTask, SyncResetOfOneKitNamesEachVersion) {
    auto released = makeVersion("K1", 2);
    released->setVersionIdentifier("v2");
    storeTokens();
    // The space before the 2 is accepted. Only version 2 is reset, so the draft still has its
    // tokens for the steps below.
    EXPECT_EQ(run("sync.reset(kit=K1,version= 2)"),
              (Lines{"Resetting sync in kit: K1", "Resetting sync in version 2 v2"}));
    EXPECT_TRUE(isReset(*released));
    EXPECT_FALSE(isReset(*draft));

    EXPECT_EQ(run("sync.reset(kit=K1,version=3)"),
              (Lines{"Resetting sync in kit: K1", "Version 3 of kit K1 not found"}));
    // 2.5 is not cut down to 2: the number is reported as given and no version matches it.
    EXPECT_EQ(run("sync.reset(kit=K1,version=2.5)"),
              (Lines{"Resetting sync in kit: K1", "Version 2.5 of kit K1 not found"}));
    // A version that is not a number counts as none given, so the whole kit is reset: one line for
    // the kit and one for each of its two versions make three.
    const Lines all = run("sync.reset(kit=K1,version=two)");
    EXPECT_EQ(all.size(), 3u);
    EXPECT_TRUE(isReset(*draft));
    EXPECT_EQ(run("sync.reset(kit=current)"), Lines{"Open a kit to reset"});
    EXPECT_EQ(tokens().size(), 4u) << "kit mode leaves the global tokens";
}

TEST_F(MaintenanceTask, FixAssetLastSyncDatesAssetsThatSyncedItemsPlace) {
    // The item carries a sync date but its asset has none, which is the mismatch the task looks
    // for.
    auto item = placeAsset(*draft, "I1", "Logo");
    item->setLastSync(at(1));
    session->saveMainMOC();
    const std::string id = item->asset()->id();

    // Without `fix` the task only counts, and `print` adds the asset's ID before the count. The
    // asset must still have no date after both runs.
    EXPECT_EQ(run("sync.fix-asset-last-sync"), Lines{"Found 1 assets with invalid data."});
    EXPECT_EQ(run("sync.fix-asset-last-sync(print=1)"), (Lines{id, "Found 1 assets with invalid data."}));
    EXPECT_FALSE(item->asset()->lastSync());
    // The presence of `fix` decides, not its value: fix=0 still dates the asset. In this mode
    // `print` adds no ID.
    EXPECT_EQ(run("sync.fix-asset-last-sync(fix=0,print=1)"), Lines{"Fixed 1 assets"});
    EXPECT_TRUE(item->asset()->lastSync());
    EXPECT_EQ(run("sync.fix-asset-last-sync"), Lines{"Found 0 assets with invalid data."});
}

TEST_F(MaintenanceTask, ResetVersionUpdatesTouchesReleasedContentOnly) {
    auto released = makeVersion("K1", 1);
    released->setValue("hasUpdates", true);
    draft->setValue("hasUpdates", true);
    makeSection(*released, "S")->setValue("hasUpdates", true);
    makeItem(*released, "I1")->setValue("hasUpdates", true);
    makeItem(*released, "I2")->setValue("hasUpdates", true);
    // The test marks versions, not the kit, so the "1 kits" in this line is the released version.
    // The draft has the same mark but is neither counted nor changed.
    EXPECT_EQ(run("sync.reset-version-updates"),
              Lines{"Reset 1 kits, 1 sections 2 items in release kits with updates"});
    EXPECT_FALSE(released->boolean("hasUpdates"));
    EXPECT_TRUE(draft->boolean("hasUpdates"));
}

TEST_F(MaintenanceTask, RefreshDownloadStatusChecksEveryAssetInBatches) {
    std::vector<std::shared_ptr<Asset>> assets;
    // Files of even indexes stay and those of odd ones are deleted, so asset 0 must end as
    // downloaded and asset 1 must not. That leaves 500 of the 1000.
    for (int index = 0; index < 1000; ++index) {
        auto asset = makeAsset("A" + std::to_string(index), AssetType::png);
        const fs::path file = storeFile(*asset);
        if (index % 2 == 1) {
            fs::remove(file);  // still marked downloaded
        }
        assets.push_back(std::move(asset));
    }
    session->saveMainMOC();
    EXPECT_EQ(run("sync.refresh-download-status"), Lines{});
    std::size_t downloaded = 0;
    for (std::size_t index = 0; index < assets.size(); ++index) {
        EXPECT_EQ(assets[index]->isDownloaded(), index % 2 == 0) << index;
        downloaded += assets[index]->isDownloaded() ? 1 : 0;
    }
    EXPECT_EQ(downloaded, 500u);
    // Nothing is left pending in the main context, so the corrected states do not depend on a
    // later save.
    EXPECT_FALSE(main().hasChanges());
}

// Kit K1 (3106) with a failed section (3300) and item (3106, with its asset at
// 3106) in its draft; kit K2 in another space (3300) with a failed item (3300).
class RecoveryTask : public MaintenanceTask {
protected:
    RecoveryTask() {
        section = makeSection(*draft, "SE1");
        item = placeAsset(*draft, "I1", "Logo");
        otherKit = makeKit("K2", makeScope("S2"));
        otherItem = makeItem(*makeVersion("K2", 0, "S2"), "I2");
        fail();
    }

    // Puts all six errors back and saves them. Tests call it again after a command has cleared
    // some, so each case starts from the same state.
    void fail() {
        kit->setSyncError(3106);
        section->setSyncError(3300);
        item->setSyncError(3106);
        item->asset()->setValue("syncError", 3106);
        otherKit->setSyncError(3300);
        otherItem->setSyncError(3300);
        session->saveMainMOC();
    }

    // Counts the rows with a nonzero error over all four entities. Right after fail() that is 2
    // kits, 1 section, 2 items and 1 asset, so 6.
    std::size_t failed() {
        std::size_t count = 0;
        for (const std::string_view entity : {"ScopeKit", "Section", "Item", "Asset"}) {
            count += main().count(FetchRequest(std::string(entity), notEqual("syncError", Value(std::int64_t{0}))));
        }
        return count;
    }

    std::shared_ptr<Section> section;
    std::shared_ptr<Item> item;
    std::shared_ptr<ScopeKit> otherKit;
    std::shared_ptr<Item> otherItem;
};

TEST_F(RecoveryTask, ResetClearsTheChosenErrors) {
    struct Case {
        std::string command;
        Lines lines;
        std::size_t failedAfter;
    };
    // With kit=K1 the `all` option stays inside that kit: its four errors go, and K2 and I2 keep
    // theirs, which leaves 2. Code 3106 clears K1, I1 and its asset, which leaves the three errors
    // of 3300. An empty "all=" counts as given, and `all` also outweighs a code that cannot be
    // read. A space before the code is accepted but one inside it is not, and an unknown kit
    // prints nothing and clears nothing.
    const std::vector<Case> cases = {
        {"recovery.reset(kit=K1,all=1)", {"Ran recovery reset: 1 kits, 1 sections 1 items 1 assets were reset"}, 2},
        {"recovery.reset(code= 3106)", {"Ran recovery reset: 1 kits, 0 sections 1 items 1 assets were reset"}, 3},
        {"recovery.reset(all=)", {"Ran recovery reset: 2 kits, 1 sections 2 items 1 assets were reset"}, 0},
        {"recovery.reset(code=abc)", {"Invalid options. provide a kit, code, or all"}, 6},
        {"recovery.reset(code=31 06)", {"Invalid options. provide a kit, code, or all"}, 6},
        {"recovery.reset(code=abc,all=1)", {"Ran recovery reset: 2 kits, 1 sections 2 items 1 assets were reset"}, 0},
        {"recovery.reset(kit=NONE)", {}, 6},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.command);
        EXPECT_EQ(run(test.command), test.lines);
        EXPECT_EQ(failed(), test.failedAfter);
        fail();
    }
}

TEST_F(RecoveryTask, LogReportsTheCountsOfEachKind) {
    EXPECT_EQ(run("recovery.log"),
              (Lines{"Logging recovered content", "Recovered kits: 2", "Recovered sections: 1", "Recovered items: 2",
                     "Recovered assets: 1", "Logged recovery data, please send the report."}));
}

TEST_F(RecoveryTask, PermissionCodesRewriteOnlyTheOldNumbers) {
    kit->setSyncError(4100);
    section->setSyncError(4200);
    // Already the new number, so it must come through unchanged, while 4100 and 4200 both become
    // 403.
    otherItem->setSyncError(403);
    EXPECT_EQ(run("recovery.update-permission-denied-error"), Lines{"Updated permission error codes"});
    EXPECT_EQ(kit->syncError(), 403);
    EXPECT_EQ(section->syncError(), 403);
    // The item I1 and its asset still have 3106, which shows that other error codes are left
    // alone.
    EXPECT_EQ(main().count(FetchRequest("Item", equal("syncError", Value(std::int64_t{3106})))), 1u);
    EXPECT_EQ(main().count(FetchRequest("Asset", equal("syncError", Value(std::int64_t{3106})))), 1u);
}

}  // namespace
}  // namespace plimo::test
