/*
 * Checks how a purchase record is read from a kit's JSON, stored as bytes and read back. The two
 * directions have different rules: reading from the service is lenient about numbers and answers
 * bad data with an empty optional and a log message, while decoding the stored form is strict
 * about types and throws JSONError. The fixture registers a recording log destination, so tests
 * can also check what was logged and what was kept out of the log. Most tests start from fullKit
 * and vary one part of it.
 */
#include "PlimoCore/Models/Accounts/Purchase.hpp"

#include <gtest/gtest.h>

#include "PlimoCore/JSON/JSONError.hpp"
#include "PlimoCore/Models/General/ServerDate.hpp"
#include "tests/support/RecordingDestination.hpp"

namespace plimo::test {
namespace {

using nlohmann::json;

Binary bytes(std::string_view text) { return Binary(text.begin(), text.end()); }

std::string text(const Binary& data) { return std::string(data.begin(), data.end()); }

class PurchaseTest : public testing::Test {
protected:
    // Runs after both members below are initialised, so logged already points to a destination
    // when it is registered. loggerReset is declared first and is therefore destroyed last.
    PurchaseTest() { Logger::addDestination(logged); }

    // Takes any JSON for the two parts, so a test can pass null or a plain string where an object
    // belongs. The token is there to be searched for in log messages.
    static json kit(json purchase, json publisher) {
        return {{"kit_uuid", "K1"},
                {"token", "share-secret"},
                {"purchase", std::move(purchase)},
                {"publisher", std::move(publisher)}};
    }

    static json fullKit() {
        return kit({{"purchased_at", "2023-04-05 06:07:08.250000Z"}, {"purchased_by", "Ann"}},
                   {{"id", "P9"}, {"name", "Studio"}, {"avatar", "https://cdn.example/p9.png"}});
    }

    LoggerReset loggerReset;
    std::shared_ptr<RecordingDestination> logged = std::make_shared<RecordingDestination>();
};

TEST_F(PurchaseTest, ReadsTheKitsPurchaseAndPublisher) {
    const std::optional<Purchase> purchase = Purchase::fromJSON(fullKit());
    ASSERT_TRUE(purchase.has_value());
    EXPECT_EQ(purchase->purchasedAt, parseServerDate("2023-04-05 06:07:08.250000Z"));
    EXPECT_EQ(purchase->purchasedBy, "Ann");
    EXPECT_EQ(purchase->creatorID, "P9");
    EXPECT_EQ(purchase->creatorName, "Studio");
    EXPECT_EQ(purchase->creatorAvatar, "https://cdn.example/p9.png");
    EXPECT_EQ(logged->count(), 0U);
}

TEST_F(PurchaseTest, AKitWithoutBothObjectsHasNoPurchaseAndLogsNothing) {
    // In turn: both parts missing, a null publisher, a purchase that is a string, and a kit that
    // is no object at all. These count as "no purchase", not as damaged data, hence the empty log.
    const json kits[] = {
        json{{"kit_uuid", "K1"}},
        kit({{"purchased_at", "2023-04-05 06:07:08Z"}, {"purchased_by", "Ann"}}, nullptr),
        kit("purchase", {{"id", "P9"}, {"name", "Studio"}}),
        json::array(),
    };
    for (const json& object : kits) {
        SCOPED_TRACE(object.dump());
        EXPECT_FALSE(Purchase::fromJSON(object).has_value());
    }
    EXPECT_EQ(logged->count(), 0U);
}

TEST_F(PurchaseTest, NumbersServeAsTexts) {
    // The 7 and the 12 become the texts "7" and "12". The avatar is optional, so leaving it out
    // does not fail the record.
    const auto purchase = Purchase::fromJSON(
        kit({{"purchased_at", "2023-04-05 06:07:08Z"}, {"purchased_by", 7}}, {{"id", 12}, {"name", "Studio"}}));
    ASSERT_TRUE(purchase.has_value());
    EXPECT_EQ(purchase->purchasedBy, "7");
    EXPECT_EQ(purchase->creatorID, "12");
    EXPECT_EQ(purchase->creatorAvatar, std::nullopt);
}

TEST_F(PurchaseTest, IncompleteDataIsLoggedByKitAndFieldWithoutTheRecord) {
    // Two faults at once: purchased_at is a number, which is not accepted for a date, and the
    // publisher has no name. Both must appear in a single message, as paths within the kit.
    const auto purchase = Purchase::fromJSON(
        kit({{"purchased_at", 1700000000}, {"purchased_by", "Ann"}}, {{"id", "P9"}, {"avatar", "x"}}));
    EXPECT_FALSE(purchase.has_value());
    const auto messages = logged->messages();
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages[0],
              "Purchase json has invalida data: kit K1, missing or unreadable purchase.purchased_at, publisher.name");
    // The message names the kit and the fields but must not quote the record, because the record
    // carries the share token.
    EXPECT_EQ(messages[0].find("share-secret"), std::string::npos);
}

TEST_F(PurchaseTest, StoredFormKeepsTheFractionAndCountsFrom2001) {
    // The stored date counts seconds from the start of 2001, which lies 978307200 s after 1970, so
    // the expected number is 702367628.25.
    const Purchase purchase = *Purchase::fromJSON(fullKit());
    const json stored = json::parse(text(purchase.encoded()));
    // 2023-04-05 06:07:08.25 UTC is 1680674828.25 s after 1970.
    EXPECT_DOUBLE_EQ(stored.at("purchasedAt").get<double>(), 1680674828.25 - 978307200.0);
    EXPECT_EQ(stored.at("purchasedBy"), "Ann");
    EXPECT_EQ(stored.at("creatorID"), "P9");
    EXPECT_EQ(stored.at("creatorName"), "Studio");
    EXPECT_EQ(stored.at("creatorAvatar"), "https://cdn.example/p9.png");
    EXPECT_EQ(Purchase::decoded(purchase.encoded()), purchase);

    Purchase precise = purchase;
    // This date ends in a single microsecond digit that matters: it is 1234567890.123457 s after
    // 1970, and the round trip must bring back exactly that value.
    precise.purchasedAt = dateFromMicroseconds(1'234'567'890'123'457);
    precise.creatorAvatar.reset();
    // An avatar that is not set is left out of the stored object instead of being written as null;
    // decoding accepts both forms.
    EXPECT_EQ(json::parse(text(precise.encoded())).count("creatorAvatar"), 0U);
    EXPECT_EQ(Purchase::decoded(precise.encoded()), precise);
}

TEST_F(PurchaseTest, DecodingFollowsTheStoredForm) {
    struct Case {
        std::string_view stored;
        bool decodes;
    };
    // Unknown keys and a null avatar are accepted, but a missing required key or a wrong type is
    // not, so here the number 2 does not serve as text. The value 1e300 is a valid JSON number but
    // far too large for a date in microseconds, and it must be refused instead of overflowing.
    const Case cases[] = {
        {R"({"purchasedAt":1.5,"purchasedBy":"a","creatorID":"b","creatorName":"c"})", true},
        {R"({"purchasedAt":1,"purchasedBy":"a","creatorID":"b","creatorName":"c","creatorAvatar":null})", true},
        {R"({"purchasedAt":1,"purchasedBy":"a","creatorID":"b","creatorName":"c","extra":[1]})", true},
        {R"({"purchasedAt":1,"purchasedBy":"a","creatorID":"b"})", false},
        {R"({"purchasedAt":"1","purchasedBy":"a","creatorID":"b","creatorName":"c"})", false},
        {R"({"purchasedAt":1,"purchasedBy":2,"creatorID":"b","creatorName":"c"})", false},
        {R"({"purchasedAt":1,"purchasedBy":"a","creatorID":"b","creatorName":"c","creatorAvatar":3})", false},
        {R"({"purchasedAt":1e300,"purchasedBy":"a","creatorID":"b","creatorName":"c"})", false},
        {R"(["purchasedAt"])", false},
        {"not json", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        if (c.decodes) {
            EXPECT_NO_THROW((void)Purchase::decoded(bytes(c.stored)));
        } else {
            // Text that does not parse at all must surface as the same exception type as a wrong
            // field, so a caller needs to catch only one.
            EXPECT_THROW((void)Purchase::decoded(bytes(c.stored)), JSONError);
        }
    }
    const Purchase purchase = Purchase::decoded(
        bytes(R"({"purchasedAt":1.5,"purchasedBy":"a","creatorID":"b","creatorName":"c","creatorAvatar":null})"));
    // The LL suffix makes the multiplication run in 64 bits; the product does not fit in 32. The
    // stored 1.5 adds 1'500'000 microseconds.
    EXPECT_EQ(toMicroseconds(purchase.purchasedAt), (978307200LL * 1'000'000) + 1'500'000);
    EXPECT_EQ(purchase.creatorAvatar, std::nullopt);
}

TEST_F(PurchaseTest, OnlyWebAddressesBecomeAvatarURLs) {
    Purchase purchase = *Purchase::fromJSON(fullKit());
    EXPECT_EQ(purchase.creatorAvatarURL(), "https://cdn.example/p9.png");
    // Any text may be stored as the avatar; the check happens in creatorAvatarURL, which returns
    // nothing for a file URL.
    purchase.creatorAvatar = "file:///etc/passwd";
    EXPECT_EQ(purchase.creatorAvatarURL(), std::nullopt);
    purchase.creatorAvatar.reset();
    EXPECT_EQ(purchase.creatorAvatarURL(), std::nullopt);
}

}  // namespace
}  // namespace plimo::test
