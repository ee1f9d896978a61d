// A fault in the middle of a multi-page pull or kit sync fails the task with the
// mapped error, writes no token beyond what was applied, loses nothing stored, and
// the next run completes with every object of the service exactly once.
#include <gtest/gtest.h>

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/General/Meta.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Sync/KitSyncOperation.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "tests/support/SyncFixture.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;
using test::CloudStandIn;

struct FaultCase {
    const char* name;
    CloudStandIn::Fault fault;
    SyncError::Code code;
};

// Broken or refusing answers map to serverError, while no answer in time or a dropped connection
// maps to connectionFailed. Each call builds a new list, so a change one test makes to a fault
// doesn't reach the other.
std::vector<FaultCase> faultCases() {
    return {
        {"error envelope", CloudStandIn::errorEnvelope(99, "Busy"), SyncError::Code::serverError},
        {"HTML 502", CloudStandIn::html502(), SyncError::Code::serverError},
        {"JSON cut off", CloudStandIn::truncatedJSON(), SyncError::Code::serverError},
        {"closed connection", CloudStandIn::closeConnection(), SyncError::Code::connectionFailed},
        {"time-out", CloudStandIn::delayed(3s), SyncError::Code::connectionFailed},
    };
}

class SyncFaultTest : public test::SyncFixture {
protected:
    // The shortened time-out lies below the 3 s delay of the "time-out" case, so that case fails
    // without a long wait.
    SyncFaultTest() { Request::overrideRequestTimeout(1.0); }
    // Clears the override, which would otherwise carry over into tests that run later in the same
    // process.
    ~SyncFaultTest() override { Request::overrideRequestTimeout(std::nullopt); }

    std::size_t tokenRows() {
        std::size_t rows = 0;
        // The rows are read and counted inside the context's block; only the number leaves it.
        background().performAndWait([&] { rows = Meta::fetchGroup(MetaGroup::SyncToken, &background()).size(); });
        return rows;
    }
    std::size_t countWhere(const std::string& entity, const std::string& kitID, std::int64_t version) {
        std::size_t found = 0;
        background().performAndWait([&] {
            found = background().count(
                FetchRequest(entity, equal("kitID", Value(kitID)) && equal("versionNumber", Value(version))));
        });
        return found;
    }
};

TEST_F(SyncFaultTest, AFaultMidPullWritesNoTokenAndTheNextPullCompletes) {
    // With one object a page, the two kits of the account take two pages, so a fault on the second
    // page falls mid-pull.
    data().setPageSize(1);
    for (FaultCase& faultCase : faultCases()) {
        SCOPED_TRACE(faultCase.name);
        faultCase.fault.after = 1;  // the second page of kits
        cloud().injectFault("GET", "/v4/sync/kits", faultCase.fault);
        const Task::Status failed = run(PullTask::make(session));
        ASSERT_TRUE(failed.isFailed());
        EXPECT_EQ(failed.error()->code, faultCase.code);
        // Token rows are expected only from a pull that completes: none here although a page of
        // kits is already stored, four after the next run.
        EXPECT_EQ(tokenRows(), 0U);
        EXPECT_GE(count("ScopeKit"), 1U);  // the first page stays

        cloud().clearFaults();
        ASSERT_TRUE(run(PullTask::make(session)).isCompleted());
        EXPECT_EQ(count("Scope"), 1U);
        EXPECT_EQ(count("ScopeMember"), 2U);
        // The failed run had already stored at least one kit, so an exact 2 also shows that
        // reading it again made no duplicate.
        EXPECT_EQ(count("ScopeKit"), 2U);
        EXPECT_EQ(count("KitVersion"), 3U);
        EXPECT_EQ(count("KitMember"), 4U);
        EXPECT_EQ(tokenRows(), 4U);
        // Start over for the next fault: the tokens go, the objects stay.
        background().performAndWait([&] {
            // Without tokens the next round's pull starts from the beginning, over objects that
            // are already there.
            for (const auto& row : Meta::fetchGroup(MetaGroup::SyncToken, &background())) {
                background().deleteObject(*row);
            }
            background().save();
        });
    }
}

TEST_F(SyncFaultTest, AFaultMidKitSyncKeepsWhatWasAppliedAndTheNextRunCompletes) {
    // This pull stores the KitVersion row that the fetches below dereference. It runs before the
    // page size changes, so only the kit syncs use pages of 3.
    ASSERT_TRUE(run(PullTask::make(session)).isCompleted());
    data().setPageSize(3);
    const std::string& kit = demo.brandKitID;
    const std::size_t items = data().itemIDs(kit, 1).size();
    for (FaultCase& faultCase : faultCases()) {
        SCOPED_TRACE(faultCase.name);
        faultCase.fault.after = 1;  // the second page of items
        cloud().injectFault("GET", "/v4/sync/kits/" + kit + "/items", faultCase.fault);
        // Each run gets a new operation; the failed one is not queued again.
        const auto first = std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{kit, 1}, session);
        const Task::Status failed = run(first);
        ASSERT_TRUE(failed.isFailed());
        EXPECT_EQ(failed.error()->code, faultCase.code);
        std::optional<std::string> itemsToken;
        // Unlike the pull, a kit sync keeps its progress on the version page by page, so a token
        // is expected even after a failure.
        background().performAndWait([&] { itemsToken = KitVersion::fetch(kit, 1, &background())->itemsToken(); });
        ASSERT_TRUE(itemsToken);  // the first page's token, not "synced"
        EXPECT_NE(itemsToken, "synced");
        // One applied page gives 3 items. The check is a lower bound because items from an earlier
        // round may still be stored.
        EXPECT_GE(countWhere("Item", kit, 1), 3U);

        cloud().clearFaults();
        const auto again = std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{kit, 1}, session);
        ASSERT_TRUE(run(again).isCompleted());
        // The second run must add the remaining items without doubling the page applied before the
        // fault.
        EXPECT_EQ(countWhere("Item", kit, 1), items);
        EXPECT_EQ(countWhere("Section", kit, 1), data().sectionIDs(kit, 1).size());
        background().performAndWait([&] {
            // Resets the version's content sync and saves it, so that the next fault meets a sync
            // that fetches pages again, not one already marked "synced".
            KitVersion::fetch(kit, 1, &background())->resetContentSync();
            background().save();
        });
    }
}

}  // namespace
}  // namespace plimo
