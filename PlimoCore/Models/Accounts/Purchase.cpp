/*
 * Builds a purchase value from the service's kit object, and turns that value into stored JSON
 * bytes and back. The two readers fail differently: an unusable kit object yields none, while
 * unusable stored bytes throw JSONError. Dates pass between microseconds since 1970 and fractional
 * seconds since 2001 through one pair of helpers, which must use the same offset or a round trip
 * would shift the date.
 */
#include "PlimoCore/Models/Accounts/Purchase.hpp"

#include <chrono>
#include <cmath>
#include <string_view>
#include <vector>

#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/JSON/JSONError.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "PlimoCore/Utilities/URLExtensions.hpp"

namespace plimo {
namespace {

// Seconds from 1970 to the stored form's epoch, 1 January 2001 UTC.
constexpr std::int64_t kReferenceDateOffset = 978307200;
constexpr double kMicrosecondsPerSecond = 1e6;

double secondsSinceReferenceDate(Date date) {
    // The offset is taken off in whole microseconds, before the division, so the subtraction is
    // exact. One second into 2001 is 978307201000000 - 978307200000000 = 1000000, which gives 1.0;
    // earlier dates come out negative.
    const std::int64_t micros = toMicroseconds(date) - kReferenceDateOffset * 1'000'000;
    return static_cast<double>(micros) / kMicrosecondsPerSecond;
}

std::optional<Date> dateFromSecondsSinceReferenceDate(double seconds) {
    // Beyond about 292,000 years the microseconds no longer fit 64 bits.
    constexpr double kLimit = 9.0e12;
    // NaN needs its own test, as it compares false with the limit. At the limit the product is
    // 9.0e18, and the offset of about 9.8e14 added below still leaves it under the 64-bit maximum
    // of about 9.22e18.
    if (!std::isfinite(seconds) || std::fabs(seconds) > kLimit) {
        return std::nullopt;
    }
    // Rounds instead of cutting, because a decimal fraction is seldom exact in binary: a product
    // just below a whole microsecond would otherwise lose one on reading back.
    const auto micros = static_cast<std::int64_t>(std::llround(seconds * kMicrosecondsPerSecond));
    return dateFromMicroseconds(micros + kReferenceDateOffset * 1'000'000);
}

const std::string& requiredText(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) {
        throw JSONError(std::string("No value for the key \"") + key + "\"", {key});
    }
    // A null value lands here and is refused as the wrong type, not treated as a missing key.
    if (!found->is_string()) {
        throw JSONError(std::string("Expected text for the key \"") + key + "\"", {key});
    }
    // The reference points into `object`, which must outlive its use; decoded() copies the text
    // into the record while its parsed object is still alive.
    return found->get_ref<const std::string&>();
}

}  // namespace

std::optional<Purchase> Purchase::fromJSON(const nlohmann::json& kit) {
    const nlohmann::json* purchase = JSON::field(kit, "purchase").objectValue();
    const nlohmann::json* publisher = JSON::field(kit, "publisher").objectValue();
    if (purchase == nullptr || publisher == nullptr) {
        return std::nullopt;
    }
    const std::optional<Date> purchasedAt = PMObject::date(JSON::field(*purchase, "purchased_at"));
    std::optional<std::string> purchasedBy = JSON::field(*purchase, "purchased_by").string();
    std::optional<std::string> creatorID = JSON::field(*publisher, "id").string();
    std::optional<std::string> creatorName = JSON::field(*publisher, "name").string();
    std::optional<std::string> creatorAvatar = JSON::field(*publisher, "avatar").string();

    // The avatar is left out of this test because a publisher may have none. The four fields
    // tested here are dereferenced below without another check.
    if (!purchasedAt || !purchasedBy || !creatorID || !creatorName) {
        // Name the kit and the fields only: the kit object also carries its share
        // token and the user's access, which have no place in a log.
        std::vector<std::string_view> faults;
        if (!purchasedAt) faults.push_back("purchase.purchased_at");
        if (!purchasedBy) faults.push_back("purchase.purchased_by");
        if (!creatorID) faults.push_back("publisher.id");
        if (!creatorName) faults.push_back("publisher.name");
        std::string line = "Purchase json has invalida data: kit " +
                           JSON::field(kit, "kit_uuid").string().value_or("(no id)") + ", missing or unreadable";
        // The first fault follows a space and later ones a comma, so two missing publisher fields
        // end the line with "missing or unreadable publisher.id, publisher.name".
        for (std::size_t i = 0; i < faults.size(); ++i) {
            line += (i == 0 ? " " : ", ");
            line += faults[i];
        }
        log::error(line);
        return std::nullopt;
    }
    // The values are matched to the fields by position, so they must follow the declaration order.
    // Swapping the buyer and the publisher's id would still compile, since both are texts.
    return Purchase{*purchasedAt, std::move(*purchasedBy), std::move(*creatorID), std::move(creatorAvatar),
                    std::move(*creatorName)};
}

Binary Purchase::encoded() const {
    nlohmann::json object = nlohmann::json::object();
    object["purchasedAt"] = secondsSinceReferenceDate(purchasedAt);
    object["purchasedBy"] = purchasedBy;
    object["creatorID"] = creatorID;
    if (creatorAvatar) {
        object["creatorAvatar"] = *creatorAvatar;
    }
    object["creatorName"] = creatorName;
    const std::string text = writeJSON(object);
    return Binary(text.begin(), text.end());
}

Purchase Purchase::decoded(const Binary& data) {
    const nlohmann::json object = readJSON(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!object.is_object()) {
        throw JSONError("Expected an object for a purchase record");
    }
    const auto at = object.find("purchasedAt");
    if (at == object.end()) {
        throw JSONError("No value for the key \"purchasedAt\"", {"purchasedAt"});
    }
    // Integers pass as well as fractions, so a stored 0 reads as the start of 2001.
    if (!at->is_number()) {
        throw JSONError("Expected a number for the key \"purchasedAt\"", {"purchasedAt"});
    }
    const std::optional<Date> purchasedAt = dateFromSecondsSinceReferenceDate(at->get<double>());
    if (!purchasedAt) {
        throw JSONError("The date under \"purchasedAt\" is out of range", {"purchasedAt"});
    }
    std::optional<std::string> creatorAvatar;
    if (const auto avatar = object.find("creatorAvatar"); avatar != object.end() && !avatar->is_null()) {
        if (!avatar->is_string()) {
            throw JSONError("Expected text for the key \"creatorAvatar\"", {"creatorAvatar"});
        }
        creatorAvatar = avatar->get<std::string>();
    }
    return Purchase{*purchasedAt, requiredText(object, "purchasedBy"), requiredText(object, "creatorID"),
                    std::move(creatorAvatar), requiredText(object, "creatorName")};
}

std::optional<std::string> Purchase::creatorAvatarURL() const {
    return creatorAvatar ? remoteResourceURL(*creatorAvatar) : std::nullopt;
}

}  // namespace plimo
