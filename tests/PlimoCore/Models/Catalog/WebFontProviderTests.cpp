// The web font catalogue, listed by the stand-in cloud service: the request sent,
// the reply shapes read, and where the completion runs.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"

#include "PlimoCore/Models/Catalog/WebFontProvider.hpp"

#include "tests/support/CloudFixture.hpp"

namespace plimo::test {
namespace {

using Families = Result<std::vector<FontFamily>>;

// The current session is shared by the whole process, so the fixture logs a user in before each
// test and clears the session after it. Without the clearing, a later test would start with this
// test's user.
class WebFontProviderTest : public testing::Test {
protected:
    // The body runs once the members are built, so `cloud` can be used here although it is
    // declared further down.
    WebFontProviderTest() { Session::setCurrent(cloud.login("fonts@example.com")); }
    ~WebFontProviderTest() override { Session::setCurrent(nullptr); }

    // The provider's answer for `query`, once it arrived on the main thread.
    Families families(const std::string& query) {
        std::optional<Families> answer;
        provider.families(query, [&](Families result) {
            EXPECT_TRUE(isMainThread());
            answer = std::move(result);
        });
        // The completion is expected on the main thread, which is the one waiting here. The test
        // therefore has to run the main queue itself; merely blocking would keep the completion
        // from ever running.
        if (!drainMainQueueUntil([&] { return answer.has_value(); }, std::chrono::seconds(30))) {
            // ASSERT macros return without a value and so cannot be used in this function. The
            // failure is recorded and an error returned, so that the caller's own check on the
            // result ends the test.
            ADD_FAILURE() << "no answer";
            return SyncError(SyncError::Code::unknown, "no answer");
        }
        return std::move(*answer);
    }

    CloudFixture cloud;
    WebFontProvider provider;
};

// The variants key is written even for an empty list, because the provider drops an entry that
// lacks it (see ReplyShapes).
nlohmann::json family(const std::string& name, nlohmann::json variants = nlohmann::json::array()) {
    return {{"family", name}, {"source", "google"}, {"variants", std::move(variants)}};
}

TEST_F(WebFontProviderTest, SendsTheQueryAsTypedAndReadsFamiliesInReplyOrder) {
    cloud.cloud().setFontCatalogue(
        nlohmann::json::array({family("Roboto", {{{"display_name", "Regular"}, {"font_name", "Roboto-Regular"}},
                                                 {{"display_name", "Bold"}, {"font_name", "Roboto-Bold"}}}),
                               family("Roboto Mono"), family("Inter")}));
    // Neither side trims: with its spaces the query is contained in no family name, so the answer
    // is a successful empty list, not an error.
    const Families answer = families(" ROBO ");
    ASSERT_TRUE(answer.ok()) << answer.error()->logDescription();
    ASSERT_EQ(answer.value()->size(), 0U);  // the service matched " robo " as sent: nothing

    const Families robo = families("ROBO");
    ASSERT_TRUE(robo.ok());
    const std::vector<FontFamily>& found = *robo.value();
    // Case is ignored, so "ROBO" finds Roboto and Roboto Mono but not Inter, in the order of the
    // catalogue.
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0].name, "Roboto");
    EXPECT_EQ(found[0].source, "google");
    EXPECT_EQ(found[0].variants, (std::vector<FontVariant>{{"Regular", "Roboto-Regular"}, {"Bold", "Roboto-Bold"}}));
    EXPECT_EQ(found[1].name, "Roboto Mono");
    EXPECT_TRUE(found[1].variants.empty());  // a family without faces stays

    const auto sent = cloud.cloud().requests("GET", WebFontProvider::kRoute);
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0].query, (std::vector<std::pair<std::string, std::string>>{{"query", " ROBO "}}));
    // `query` holds the decoded pair, `target` the text that was sent. A space must go out as %20
    // there.
    EXPECT_NE(sent[0].target.find("query=%20ROBO%20"), std::string::npos) << sent[0].target;
    EXPECT_TRUE(sent[0].userID.has_value());  // signed as the session's user

    // The faces of a catalogue family are the ones it came with; nothing is sent.
    std::optional<Result<std::vector<FontVariant>>> faces;
    // The main queue is not run between this call and the check, so the completion must have been
    // called before `variants` returned.
    provider.variants(found[0], [&](Result<std::vector<FontVariant>> result) { faces = result; });
    ASSERT_TRUE(faces.has_value());
    EXPECT_EQ(*faces->value(), found[0].variants);
    EXPECT_EQ(cloud.cloud().requests("GET", WebFontProvider::kRoute).size(), 2U);
}

// A reply of an unexpected shape is no error: an unusable list reads as no families, and an
// unusable entry costs only itself.
TEST_F(WebFontProviderTest, ReplyShapes) {
    struct Case {
        const char* name;
        std::optional<nlohmann::json> fonts;
        std::vector<std::string> families;
    };
    // The objects in the last case each miss or mistype one of family, source and variants. An
    // empty variants array is fine, as A and B show.
    const Case cases[] = {
        {"empty list", nlohmann::json::array(), {}},
        {"no fonts", std::nullopt, {}},
        {"fonts not a list", nlohmann::json{{"family", "Roboto"}}, {}},
        {"fonts a text", "Roboto", {}},
        {"bad entries skipped, neighbours kept",
         nlohmann::json::array(
             {family("A"),
              {{"family", "No Source"}, {"variants", nlohmann::json::array()}},
              {{"family", "Number Source"}, {"source", 7}, {"variants", nlohmann::json::array()}},
              {{"family", "No Variants"}, {"source", "google"}},
              {{"family", "Variants Object"}, {"source", "google"}, {"variants", nlohmann::json::object()}},
              {{"source", "google"}, {"variants", nlohmann::json::array()}},
              "not an object",
              family("B")}),
         {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One provider serves all cases, so an answer kept from an earlier catalogue would show
        // here as wrong names.
        cloud.cloud().setFontCatalogue(c.fonts);
        const Families answer = families("");
        ASSERT_TRUE(answer.ok());
        std::vector<std::string> names;
        for (const FontFamily& found : *answer.value()) {
            names.push_back(found.name);
        }
        EXPECT_EQ(names, c.families);
    }
}

TEST_F(WebFontProviderTest, VariantsWithoutBothNamesAreSkippedAndTheFamilyStays) {
    // A face needs both names as texts, and the number 400 is not converted. Of the six entries
    // the first and the last remain, in their order.
    cloud.cloud().setFontCatalogue(
        nlohmann::json::array({family("Roboto", {{{"display_name", "Regular"}, {"font_name", "Roboto-Regular"}},
                                                 {{"display_name", "No Font Name"}},
                                                 {{"font_name", "NoDisplayName"}},
                                                 {{"display_name", 400}, {"font_name", "Roboto-400"}},
                                                 "not an object",
                                                 {{"display_name", "Bold"}, {"font_name", "Roboto-Bold"}}})}));
    const Families answer = families("roboto");
    ASSERT_TRUE(answer.ok());
    ASSERT_EQ(answer.value()->size(), 1U);
    EXPECT_EQ(answer.value()->front().variants,
              (std::vector<FontVariant>{{"Regular", "Roboto-Regular"}, {"Bold", "Roboto-Bold"}}));
}

TEST_F(WebFontProviderTest, ErrorsArriveUnchangedOnTheMainThread) {
    // Code 1100 in the service's error envelope becomes `kitNotFound`, and the message is passed
    // on word for word.
    cloud.cloud().injectFault("GET", WebFontProvider::kRoute, CloudStandIn::errorEnvelope(1100, "Kit not found"));
    const Families refused = families("x");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error()->code, SyncError::Code::kitNotFound);
    EXPECT_EQ(refused.error()->message, "Kit not found");

    // Signed out, the provider answers with an error of its own. `families` still checks that this
    // answer, too, arrives on the main thread.
    Session::setCurrent(nullptr);
    const Families signedOut = families("x");
    ASSERT_FALSE(signedOut.ok());
    EXPECT_EQ(signedOut.error()->code, SyncError::Code::unauthorized);
    EXPECT_EQ(signedOut.error()->message, "You must be logged in to do this");
    // The one request is the refused one above.
    EXPECT_EQ(cloud.cloud().requests("GET", WebFontProvider::kRoute).size(), 1U);  // nothing sent
}

}  // namespace
}  // namespace plimo::test
