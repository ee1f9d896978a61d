/*
 * Checks how a local object and a server copy of it are reconciled, along with the modified stamp,
 * the default display order and run_main. The fixture opens a session on a one-entity model and
 * saves a section, then tests give it a local change and pass server JSON to _updateIfNeeded. The
 * outcome depends on the two dates, the server status, the force flag and whether the object was
 * ever saved. ServerClock and the main queue are shared by the whole process, so the tests that
 * use them have to leave them settled.
 */
#include "PlimoCore/Models/General/UpdateRules.hpp"

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"
#include "PlimoCore/Models/General/ServerDate.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Requests/ServerClock.hpp"
#include "tests/support/RecordingDestination.hpp"
#include "tests/support/SessionFixture.hpp"

namespace plimo::test {
namespace {

// A minimal synced object, which lets the rules be tested without the attributes and relations of
// a real model class.
class TestSection : public PMObject, public CatalogType<TestSection> {
public:
    static constexpr std::string_view entityName = "Section";
};

// The defaults matter to the tests: a new section starts as "active" with displayOrder 0, and the
// sort test uses that 0 to filter out the fixture's own section.
std::shared_ptr<const Model> sectionModel() {
    auto model = std::make_shared<Model>(kCurrentModelVersion);
    model->entity("Section", [] { return std::make_shared<TestSection>(); })
        .attribute("status", AttributeType::text, "active")
        .attribute("createdAt", AttributeType::date)
        .attribute("updatedAt", AttributeType::date)
        .attribute("hasUpdates", AttributeType::boolean, false)
        .attribute("lastSync", AttributeType::date)
        .attribute("syncError", AttributeType::integer, 0)
        .attribute("displayOrder", AttributeType::real, 0.0);
    model->finalize();
    return model;
}

const Date tenOClock = *parseServerDate("2018-03-04 10:00:00.000000Z");

class UpdateRulesTest : public SessionFixture {
protected:
    UpdateRulesTest() : SessionFixture(sectionModel()) {
        section = main().insertNewObject<TestSection>("Section");
        section->setValue("createdAt", tenOClock - std::chrono::hours(1));
        // An object that was never saved takes any server copy, so without this save the refusals
        // tested below could not happen.
        main().save();  // no longer temporary
    }

    // A section with a local change stamped 10:00:00.000 and a sync error.
    void localChange() {
        // Run again before each case, because an applied copy clears the flag, replaces the date
        // and resets the error.
        section->setHasUpdates(true);
        section->setUpdatedAt(tenOClock);
        section->setValue("syncError", 403);
    }

    LoggerReset loggerReset;
    std::shared_ptr<RecordingDestination> logged = std::make_shared<RecordingDestination>();
    std::shared_ptr<TestSection> section;
};

TEST_F(UpdateRulesTest, TheServerCopyWinsWhenItIsNotOlderThanTheLocalChange) {
    struct Case {
        const char* name;
        const char* serverDate;
        const char* status;  // nullptr: no "status" key
        bool force;
        bool applied;
    };
    // The comparison allows for a small difference in precision: a copy 500 microseconds older
    // than the local stamp still wins, while one 2 milliseconds older loses. A "deleted" status or
    // the force flag overrides an hour's lag.
    const Case cases[] = {
        {"equal dates", "2018-03-04 10:00:00.000000Z", "active", false, true},
        {"a millisecond older", "2018-03-04T09:59:59.999500", "trashed", false, true},
        {"two milliseconds older", "2018-03-04 09:59:59.998000Z", "active", false, false},
        {"older but deleted on the server", "2018-03-04 09:00:00Z", "deleted", false, true},
        {"older but forced", "2018-03-04 09:00:00Z", "trashed", true, true},
        {"newer without a status", "2018-03-04 11:00:00Z", nullptr, false, true},
    };
    Logger::addDestination(logged);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        localChange();
        nlohmann::json server = {{"date_updated", c.serverDate}};
        if (c.status != nullptr) {
            server["status"] = c.status;
        }
        EXPECT_EQ(section->_updateIfNeeded(server, c.force), c.applied);
        // The error is cleared and the sync time set whether or not the copy was applied, since
        // the server did answer.
        EXPECT_EQ(section->integer("syncError"), 0);
        EXPECT_TRUE(section->dateValue("lastSync"));
        if (c.applied) {
            EXPECT_FALSE(section->hasUpdates());
            EXPECT_EQ(section->updatedAt(), parseServerDate(c.serverDate));
            // The cases share one section, so it enters the last case as "trashed" from the one
            // before. A copy without a status therefore has to set "active" and not keep the old
            // word.
            EXPECT_EQ(section->string("status"), c.status ? c.status : "active");
        } else {
            EXPECT_TRUE(section->hasUpdates());
            EXPECT_EQ(section->updatedAt(), tenOClock);
        }
    }
    // Just one case, the copy two milliseconds older, is refused, so there is one message.
    EXPECT_EQ(logged->messages(), std::vector<std::string>{"Not updating Section becuase newer data is available"});
}

TEST_F(UpdateRulesTest, ACopyWithoutADateIsRefusedButRecorded) {
    localChange();
    // Cleared so that the check below can pass only if the refused call stamps it again.
    section->setValue("lastSync", Value());
    // Even with force set, a copy without "date_updated" is not applied, yet its "date_added" is
    // still taken over as createdAt. The local change stays marked for sending.
    EXPECT_FALSE(section->_updateIfNeeded({{"date_added", "2017-01-01 00:00:00Z"}}, true));
    EXPECT_EQ(section->dateValue("createdAt"), parseServerDate("2017-01-01 00:00:00Z"));
    EXPECT_TRUE(section->dateValue("lastSync"));
    EXPECT_EQ(section->integer("syncError"), 0);
    EXPECT_TRUE(section->hasUpdates());

    const auto created = section->dateValue("createdAt");
    EXPECT_FALSE(section->_updateIfNeeded(nlohmann::json::object(), false));
    EXPECT_EQ(section->dateValue("createdAt"), created);
    EXPECT_FALSE(section->_updateIfNeeded({{"date_updated", 1520157600}}, false));  // a number is no date
}

TEST_F(UpdateRulesTest, ANeverSavedObjectAlwaysTakesTheServerCopy) {
    auto fresh = main().insertNewObject<TestSection>("Section");
    fresh->setHasUpdates(true);
    fresh->setUpdatedAt(tenOClock);
    // The copy is two hours older than the local stamp and is not forced, but it is applied
    // because the object has no saved state to protect.
    EXPECT_TRUE(fresh->_updateIfNeeded({{"date_updated", "2018-03-04 08:00:00Z"}}, false));
}

TEST_F(UpdateRulesTest, MarkModifiedStampsTheServiceClock) {
    // Tells the clock that the server is one hour ahead, in seconds since 1970. A stamp taken from
    // the local clock would then fail the check at the end.
    ServerClock::update(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() +
                        3600);
    section->markModified();
    // Sets the shared clock back to the present, so that later tests do not inherit the hour. The
    // stamp was already taken.
    ServerClock::update(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
    EXPECT_TRUE(section->hasUpdates());
    ASSERT_TRUE(section->updatedAt());
    // The stamp should be about 60 minutes ahead; the spare minute absorbs the time that passes
    // between the calls.
    EXPECT_GT(*section->updatedAt(), localNow() + std::chrono::minutes(59));
}

TEST_F(UpdateRulesTest, DefaultDisplaySortOrdersByDisplayOrderThenNewestFirst) {
    for (const auto& [order, minutes] : {std::pair{2.0, 0}, {1.0, 0}, {1.0, 5}}) {
        auto extra = main().insertNewObject<TestSection>("Section");
        extra->setValue("displayOrder", order);
        extra->setValue("createdAt", tenOClock + std::chrono::minutes(minutes));
    }
    // Leaves out the fixture's section, whose displayOrder is 0. Of the three left, the two with
    // order 1 come first, the one created five minutes later leading, and order 2 comes last.
    FetchRequest request("Section", greater("displayOrder", 0));
    request.sortDescriptors = defaultDisplaySort();
    const auto sorted = main().fetch(request);
    ASSERT_EQ(sorted.size(), 3U);
    EXPECT_EQ(sorted[0]->dateValue("createdAt"), tenOClock + std::chrono::minutes(5));
    EXPECT_EQ(sorted[2]->real("displayOrder"), 2.0);
}

TEST(RunMain, RunsAtOnceOnTheMainThreadAndLaterFromElsewhere) {
    bool ran = false;
    run_main([&] { ran = true; });
    EXPECT_TRUE(ran);
    std::atomic<bool> ranLater{false};
    // The join guarantees that the work was handed over before the check, so a false flag means it
    // is waiting in the main queue and not that the thread was slow. The flag is captured by
    // reference and must outlive the drain.
    std::thread([&] { run_main([&] { ranLater = true; }); }).join();
    EXPECT_FALSE(ranLater);
    drainMainQueue();
    EXPECT_TRUE(ranLater);
}

}  // namespace
}  // namespace plimo::test
