#include "PlimoCore/Models/Catalog/Search.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "tests/support/CloudFixture.hpp"
#include "tests/support/RecordingMetrics.hpp"
#include "tests/support/SyncFixture.hpp"

namespace plimo {
namespace {

using nlohmann::json;
using test::CloudStandIn;
using namespace std::chrono_literals;
using SpaceGroups = std::vector<SearchResultContainer<KitVersion>>;
using KitGroups = std::vector<SearchResultContainer<Section>>;

// Turns a completion into something a test can block on. The callback captures a plain pointer to
// this object, so the object must stay in place and alive until the search has ended. A second
// completion would replace the first outcome unnoticed.
template <typename Value>
class Awaited {
public:
    std::function<void(Result<Value>)> completion() {
        return [this](Result<Value> value) { value_.emplace(std::move(value)); };
    }
    // Keeps the main queue going while it waits, so a completion delivered there can run. After 30
    // seconds without one it records a failure but still returns, with an empty optional, which is
    // why error() and value() test the optional before looking inside.
    const std::optional<Result<Value>>& wait() {
        EXPECT_TRUE(drainMainQueueUntil([this] { return value_.has_value(); }, 30s)) << "no completion";
        return value_;
    }
    bool arrived() const { return value_.has_value(); }
    // The error's code; a test failure when the search succeeded or never ended.
    SyncError error() {
        const auto& outcome = wait();
        if (!outcome || outcome->ok()) {
            ADD_FAILURE() << "the search did not fail";
            return {};
        }
        return *outcome->error();
    }
    // The value; a test failure (and an empty value) when the search failed.
    Value value() {
        const auto& outcome = wait();
        if (!outcome || !outcome->ok()) {
            ADD_FAILURE() << "the search failed: " << (outcome ? outcome->error()->logDescription() : "no answer");
            return {};
        }
        return *outcome->value();
    }

private:
    std::optional<Result<Value>> value_;
};

// Returns the first value under the name. The marker keeps a missing item apart from one sent
// empty, a difference the suggestion test relies on for its empty query.
std::string queryItem(const CloudStandIn::RecordedRequest& request, const std::string& name) {
    for (const auto& [key, value] : request.query) {
        if (key == name) {
            return value;
        }
    }
    return "<absent>";
}

class SearchTest : public test::SyncFixture {
protected:
    // The order matters: the pull runs before the section exists, and the record is cleared last
    // so that request counts in the tests cover just the searches. If the pull fails, the fatal
    // assertion ends the set-up and GoogleTest skips the test body.
    void SetUp() override {
        ASSERT_TRUE(run(PullTask::make(session)).isCompleted());
        section = data().addSection(demo.iconsKitID, 0, "Found");
        for (const char* text : {"Needle one", "needle two", "Needle three"}) {
            needles.push_back(data().addTextItem(demo.iconsKitID, 0, section, "heading", text));
        }
        cloud().clearRecord();
    }

    std::string spaceRoute() const { return "/v4/spaces/" + demo.spaceID + "/search"; }
    std::string kitRoute() const { return "/v4/kits/" + demo.iconsKitID + "/search"; }

    // The version object of the icons kit's draft, as a search answer carries it.
    json draftObject() const {
        return {{"kit_uuid", demo.iconsKitID}, {"version", 0}, {"space_id", demo.spaceID}, {"status", "active"}};
    }

    // Reads the item through the background context, not from objects a search handed out. The
    // block can fill the local by reference because performAndWait returns after it has run.
    std::optional<std::string> storedContent(const std::string& itemID) {
        std::optional<std::string> content;
        background().performAndWait([&] {
            const auto items = background().fetch(FetchRequest("Item", equal("id", Value(itemID))));
            if (!items.empty()) {
                content = std::dynamic_pointer_cast<Item>(items.front())->content();
            }
        });
        return content;
    }

    std::string section;
    std::vector<std::string> needles;
};

TEST_F(SearchTest, SpaceSearchWritesTheAnswerAndHandsOverMainContextObjects) {
    test::RecordingMetrics metrics;
    // With a limit of two the service sends two of the three matches but still reports a total of
    // 3, so the count and the number of results must differ below.
    data().setSearchGroupLimit(2);
    Awaited<SpaceGroups> found;
    Search::itemsInSpace("needle", demo.spaceID, found.completion());
    const SpaceGroups groups = found.value();
    ASSERT_EQ(groups.size(), 1U);
    EXPECT_EQ(groups[0].container->kitID(), demo.iconsKitID);
    EXPECT_EQ(groups[0].container->managedObjectContext(), session->mainMOC().get());
    EXPECT_EQ(groups[0].count, 3);  // the service's total, though it sent two
    ASSERT_EQ(groups[0].results.size(), 2U);
    for (const auto& item : groups[0].results) {
        EXPECT_EQ(item->managedObjectContext(), session->mainMOC().get());
        EXPECT_NE(std::find(needles.begin(), needles.end(), item->id()), needles.end());
    }
    EXPECT_GE(count("Item"), 2U);

    const auto sent = cloud().requests("GET", spaceRoute());
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(queryItem(sent[0], "query"), "needle");
    EXPECT_EQ(queryItem(sent[0], "suggestions"), "<absent>");
    EXPECT_EQ(metrics.events(), (std::vector<test::RecordingMetrics::Event>{{"Search", {{"context", "space"}}}}));
}

TEST_F(SearchTest, KitSearchGroupsBySectionAndSendsTheVersionUntrimmed) {
    test::RecordingMetrics metrics;
    Awaited<KitGroups> found;
    // The blanks around the word must reach the service as typed, although a query made of blanks
    // alone is treated as empty, as the next test shows.
    Search::itemsInKit(" needle ", demo.iconsKitID, 0, found.completion());
    const KitGroups groups = found.value();
    ASSERT_EQ(groups.size(), 1U);
    EXPECT_EQ(groups[0].container->id(), section);
    EXPECT_EQ(groups[0].results.size(), 3U);

    const auto sent = cloud().requests("GET", kitRoute());
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(queryItem(sent[0], "query"), " needle ");
    EXPECT_EQ(queryItem(sent[0], "v"), "0");
    EXPECT_EQ(metrics.events(), (std::vector<test::RecordingMetrics::Event>{{"Search", {{"context", "space"}}}}));
}

TEST_F(SearchTest, ABlankItemQueryEndsAtOnceWithoutRequestOrMetric) {
    test::RecordingMetrics metrics;
    Awaited<SpaceGroups> space;
    Search::itemsInSpace("  \n", demo.spaceID, space.completion());
    Awaited<KitGroups> kit;
    Search::itemsInKit("", demo.iconsKitID, 0, kit.completion());
    // Checked before value() is called, because value() waits and would also accept a completion
    // that came later.
    ASSERT_TRUE(space.arrived());  // on the calling thread
    ASSERT_TRUE(kit.arrived());
    EXPECT_TRUE(space.value().empty());
    EXPECT_TRUE(kit.value().empty());
    EXPECT_TRUE(cloud().requests().empty());
    EXPECT_TRUE(metrics.events().empty());
}

TEST_F(SearchTest, SuggestionsSendEveryQueryAndReadTheTokens) {
    Awaited<Search::Suggestions> empty;
    // Unlike an item search, a suggestion search with an empty query still goes out, so one
    // request must be on record.
    Search::suggestionsInKit("", demo.iconsKitID, 0, empty.completion());
    EXPECT_TRUE(empty.value().terms.empty());
    const auto sent = cloud().requests("GET", kitRoute());
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(queryItem(sent[0], "query"), "");
    EXPECT_EQ(queryItem(sent[0], "suggestions"), "true");
    EXPECT_EQ(queryItem(sent[0], "v"), "0");

    Awaited<Search::Suggestions> served;
    Search::suggestionsInSpace("need", demo.spaceID, served.completion());
    EXPECT_EQ(served.value().terms.size(), 0U);  // text items carry no asset names

    // Of the five filters two survive. A numeric token, a missing display text and a bare string
    // each drop their own entry and leave the rest intact. t1 has no key and gets an empty
    // optional, while t3 keeps its key.
    const json good = {{"token", "t1"}, {"display", "One"}, {"type", "term"}};
    cloud().injectFault(
        "GET", spaceRoute(),
        CloudStandIn::successResult(
            {{"filters",
              json::array({good,
                           {{"token", 1}, {"display", "x"}, {"type", "term"}},
                           {{"token", "t2"}, {"type", "term"}},
                           "not an object",
                           {{"token", "t3"}, {"display", "Three"}, {"type", "filter"}, {"key", "type"}}})}}));
    Awaited<Search::Suggestions> odd;
    Search::suggestionsInSpace("x", demo.spaceID, odd.completion());
    const Search::Suggestions tokens = odd.value();
    EXPECT_TRUE(tokens.terms.empty());
    EXPECT_EQ(tokens.filters,
              (std::vector<Search::Token>{{"t1", "One", "term", std::nullopt}, {"t3", "Three", "filter", "type"}}));
}

TEST_F(SearchTest, TotalsAndEntriesAsTheServiceMaySendThem) {
    const json items = json::array();
    struct Case {
        const char* name;
        json total;
        std::int64_t expected;
    };
    // Totals are read leniently: " 7 " gives 7, true gives 1, and 4.9 is cut to 4, not rounded to
    // 5. The null in the last case means that the key is left out of the entry.
    const std::vector<Case> totals = {{"text", "12", 12}, {"padded text", " 7 ", 7}, {"no number", "x", 0},
                                      {"true", true, 1},  {"fraction", 4.9, 4},      {"missing", nullptr, 0}};
    json entries = json::array();
    for (const Case& test : totals) {
        json entry = {{"kit", draftObject()}, {"items", items}};
        if (!test.total.is_null()) {
            entry["total"] = test.total;
        }
        entries.push_back(entry);
    }
    // A malformed entry in the middle is skipped; the others keep their order.
    entries.insert(entries.begin() + 2, json{{"kit", "text"}, {"items", items}, {"total", 99}});
    cloud().injectFault("GET", spaceRoute(), CloudStandIn::successResult({{"kits", entries}}));
    Awaited<SpaceGroups> found;
    Search::itemsInSpace("x", demo.spaceID, found.completion());
    const SpaceGroups groups = found.value();
    // Seven entries went out and six groups must come back. The six share one kit and have no
    // items, so neither a repeated kit nor an empty item list may merge or drop a group.
    ASSERT_EQ(groups.size(), totals.size());
    for (std::size_t i = 0; i < totals.size(); ++i) {
        SCOPED_TRACE(totals[i].name);
        EXPECT_EQ(groups[i].count, totals[i].expected);
    }
}

TEST_F(SearchTest, AnswersWithoutTheirListFailAndAnEmptyListSucceeds) {
    struct Case {
        const char* name;
        json result;
        bool fails;
    };
    // An empty list means no matches. A missing list, or an object in its place, is an error and
    // must not pass for an empty result.
    const std::vector<Case> cases = {
        {"empty list", {{"kits", json::array()}}, false},
        {"list as object", {{"kits", json::object()}}, true},
        {"empty result", json::object(), true},
        {"wrong key", {{"sections", json::array()}}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        cloud().injectFault("GET", spaceRoute(), CloudStandIn::successResult(test.result));
        Awaited<SpaceGroups> found;
        Search::itemsInSpace("x", demo.spaceID, found.completion());
        if (test.fails) {
            const SyncError error = found.error();
            EXPECT_EQ(error.code, SyncError::Code::serverError);
            EXPECT_EQ(error.message, "An error occured");
        } else {
            EXPECT_TRUE(found.value().empty());
        }
    }
}

TEST_F(SearchTest, BrokenAnswersFailClearlyAndLoseNothing) {
    Awaited<KitGroups> first;
    Search::itemsInKit("needle", demo.iconsKitID, 0, first.completion());
    ASSERT_EQ(first.value().size(), 1U);
    const std::size_t items = count("Item");
    // One second is shorter than the delayed answer's three, so that case ends in a timeout. The
    // setting outlives the test object and has to be reset at the end; the checks in the loop are
    // non-fatal, as a fatal one would return before the reset.
    Request::overrideRequestTimeout(1.0);
    for (const CloudStandIn::Fault& fault :
         {CloudStandIn::html502(), CloudStandIn::truncatedJSON(), CloudStandIn::delayed(3s)}) {
        cloud().injectFault("GET", kitRoute(), fault);
        Awaited<KitGroups> found;
        Search::itemsInKit("needle", demo.iconsKitID, 0, found.completion());
        EXPECT_FALSE(found.error().message.empty());
        EXPECT_EQ(count("Item"), items);
    }
    Request::overrideRequestTimeout(std::nullopt);
}

TEST_F(SearchTest, AnAnswerAfterTheSessionEndedWritesNothing) {
    const std::size_t items = count("Item");
    cloud().injectFault("GET", spaceRoute(), CloudStandIn::delayed(400ms));
    Awaited<SpaceGroups> found;
    Search::itemsInSpace("needle", demo.spaceID, found.completion());
    // The session has to end between the start of the search and its answer, and the 400 ms delay
    // leaves room for that.
    Session::setCurrent(nullptr);  // another account signs in meanwhile
    const SyncError error = found.error();
    EXPECT_EQ(error.code, SyncError::Code::unauthorized);
    EXPECT_EQ(error.message, "You must be logged in to do this");
    Session::setCurrent(session);
    ASSERT_TRUE(test::CloudFixture::waitForRequestsAnswered());  // the late answer is in
    // The empty block lets work queued earlier on the background context finish, so a write begun
    // by the late answer would show in the count.
    background().performAndWait([] {});
    EXPECT_EQ(count("Item"), items);
}

TEST_F(SearchTest, AnOlderCopyLeavesALocalEditInPlace) {
    Awaited<KitGroups> first;
    Search::itemsInKit("needle one", demo.iconsKitID, 0, first.completion());
    ASSERT_EQ(first.value().size(), 1U);
    // The client reads the service's clock from a Date header to the second, so the
    // edit must be clearly later than the service's copy.
    std::this_thread::sleep_for(1200ms);
    background().performAndWait([&] {
        auto item = std::dynamic_pointer_cast<Item>(
            background().fetch(FetchRequest("Item", equal("id", Value(needles[0])))).front());
        item->setContent("Needle one, edited");
        item->markModified();
        background().save();
    });
    // The service still holds the unedited text, so this answer would undo the edit if the later
    // local change did not win.
    Awaited<KitGroups> again;
    Search::itemsInKit("needle one", demo.iconsKitID, 0, again.completion());
    ASSERT_EQ(again.value().size(), 1U);
    EXPECT_EQ(storedContent(needles[0]), "Needle one, edited");
}

}  // namespace
}  // namespace plimo
