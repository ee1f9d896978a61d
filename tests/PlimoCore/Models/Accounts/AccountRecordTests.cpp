// The decoders of the service's kit, kit version, member and space objects,
// without a store: each object gives a plain value or the reason it is refused.
#include <gtest/gtest.h>

#include "PlimoCore/Models/Accounts/KitRecord.hpp"
#include "PlimoCore/Models/Accounts/KitVersionRecord.hpp"
#include "PlimoCore/Models/Accounts/MemberRecord.hpp"
#include "PlimoCore/Models/Accounts/ScopeRecord.hpp"

#include "tests/support/DecodedRecord.hpp"

namespace plimo::test {
namespace {

using json = nlohmann::json;

// What a decoder answers for an object: "ok" or the refusal's level and line.
template <typename Value>
std::string answer(const Decoded<Value>& decoded) {
    // An empty optional means the decoder produced a value; otherwise it holds the refusal.
    const std::optional<RecordRefusal> refusal = refusalOf(decoded);
    if (!refusal) {
        return "ok";
    }
    // A silent refusal is reduced to the word "silent", so its message is not compared.
    return refusal->level == RecordRefusal::Level::silent ? "silent" : refusal->message;
}

// The warning of a record that no usable identifier names: it says which kind of
// record, never what the record holds.
std::string unnamed(const char* entity, const char* fields) {
    return std::string("Refused ") + entity + " record without a usable " + fields;
}

// The object is taken by value, so the base record stays intact for the next row. Only top-level
// keys are replaced, and each one whole: passing a new "user" discards the old user object instead
// of merging into it.
json changed(json object, const json& changes) {
    object.update(changes);
    return object;
}

// Starts from one usable object per decoder and spoils a single identifier in each refused row, so
// the expected line can be traced to that field.
TEST(AccountRecords, UnusableIdentifiersRefuseTheObject) {
    const json kit = {{"kit_uuid", "K1"}, {"space_id", "S1"}};
    const json version = {{"kit_uuid", "K1"}, {"version", 1}, {"space_id", "S1"}};
    const json member = {{"kit_uuid", "K1"}, {"space_id", "S1"}, {"user", {{"id", 7}}}};
    const json space = {{"uuid", "U1"}, {"id", 12}};
    // Unlike the lines built by unnamed, this one goes on to quote the received values. It says
    // "missing" even when kit_uuid is present but unusable, as with "../K1", and also when the
    // user id is the bad one.
    const std::string memberLine = "Skipping kit member insert because data is missing kit_uuid ";
    struct Case {
        const char* name;
        std::string answer;
        std::string expected;
    };
    // Refused identifiers here are blank, hold a slash or a space, or begin with a dash. An absent
    // kit_uuid and a Boolean space id still decode, so "ok" does not promise that an identifier is
    // there. A kit version has separate lines for its two ids, while a kit shares one line for
    // both. The answers are computed while the table is built, before the loop starts.
    const Case cases[] = {
        {"a usable kit", answer(decodeKitRecord(kit)), "ok"},
        {"a kit id that climbs", answer(decodeKitRecord(changed(kit, {{"kit_uuid", "../K1"}}))),
         unnamed("a kit", "kit_uuid or space_id")},
        {"a kit id with a space", answer(decodeKitRecord(changed(kit, {{"kit_uuid", "k 1"}}))),
         unnamed("a kit", "kit_uuid or space_id")},
        {"a kit's space id", answer(decodeKitRecord(changed(kit, {{"space_id", "S/1"}}))),
         unnamed("a kit", "kit_uuid or space_id")},
        {"a blank kit id", answer(decodeKitRecord(changed(kit, {{"kit_uuid", ""}}))),
         unnamed("a kit", "kit_uuid or space_id")},
        {"a missing kit id is left to the reader", answer(decodeKitRecord({{"space_id", "S1"}})), "ok"},
        {"a usable version", answer(decodeKitVersionRecord(version)), "ok"},
        {"a version's kit id", answer(decodeKitVersionRecord(changed(version, {{"kit_uuid", "K1/.."}}))),
         unnamed("a kit version", "kit_uuid")},
        {"a version's space id", answer(decodeKitVersionRecord(changed(version, {{"space_id", " S1"}}))),
         "Space ID not found when inserting new kit version"},
        {"a usable kit member", answer(decodeKitMemberRecord(member)), "ok"},
        {"a kit member's kit id", answer(decodeKitMemberRecord(changed(member, {{"kit_uuid", "../K1"}}))),
         memberLine + "../K1, space_id S1, user.id 7"},
        {"a kit member's user id", answer(decodeKitMemberRecord(changed(member, {{"user", {{"id", "a b"}}}}))),
         memberLine + "K1, space_id S1, user.id a b"},
        {"a usable space member", answer(decodeScopeMemberRecord(member)), "ok"},
        {"a space member's space id", answer(decodeScopeMemberRecord(changed(member, {{"space_id", "-S1"}}))),
         unnamed("a space member", "user id or space_id")},
        {"a usable space", answer(decodeScopeRecord(space)), "ok"},
        {"a space uuid that climbs", answer(decodeScopeRecord(changed(space, {{"uuid", "../U1"}}))),
         unnamed("a space", "uuid or id")},
        {"a space id with a slash", answer(decodeScopeRecord(changed(space, {{"id", "1/2"}}))),
         unnamed("a space", "uuid or id")},
        {"a Boolean space id is left to the reader", answer(decodeScopeRecord(changed(space, {{"id", true}}))), "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.answer, c.expected);
    }
}

TEST(AccountRecords, KitObjectsDecodeWithTheirVersionsAndAccess) {
    // Mixes loosely typed values on purpose: the number 42 becomes the id "42", " 3 " becomes 3,
    // the text "2" becomes 2 invites, true becomes 1 member and "TRUE" sets the favorite flag. The
    // numeric role is not converted and is left empty.
    const json object = {{"kit_uuid", 42},
                         {"space_id", "S1"},
                         {"use_version", " 3 "},
                         {"images", {{"cover", "c.png"}}},
                         {"counts", {{"invites", "2"}, {"members", true}}},
                         {"versions", {{{"kit_uuid", "42"}, {"version", 0}}, {{"kit_uuid", "../x"}, {"version", 1}}}},
                         {"access", {{"is_favorite", "TRUE"}, {"permissions", {"view"}}, {"role", 3}}}};
    // std::get throws if the decoder answered with a refusal, so a refused kit fails the test here
    // and not at a later expectation.
    const KitRecord kit = std::get<KitRecord>(decodeKitRecord(object));
    EXPECT_EQ(kit.kitID, "42");
    EXPECT_EQ(kit.useVersion, 3);
    EXPECT_EQ(kit.media, (StringMap{{"cover", "c.png"}}));
    EXPECT_EQ(kit.invites, 2);
    EXPECT_EQ(kit.members, 1);
    ASSERT_TRUE(kit.versions.has_value());
    ASSERT_EQ(kit.versions->size(), 2U);
    EXPECT_EQ(std::get<KitVersionRecord>(kit.versions->front()).versionNumber, 0);
    // A version object with a bad kit id stays in the list as a refusal, so the size is still 2
    // and the usable version next to it survives.
    EXPECT_TRUE(refusalOf(kit.versions->back()).has_value());
    ASSERT_TRUE(kit.access.has_value());
    EXPECT_TRUE(kit.access->isFavorite);
    EXPECT_EQ(kit.access->permissions, std::vector<std::string>{"view"});
    EXPECT_EQ(kit.access->role, std::nullopt);

    // The stray text is not an object at all, which costs the whole version list, not just one
    // entry. In the same way one numeric value empties the whole media map, while the kit itself
    // still decodes.
    const KitRecord spoiled = std::get<KitRecord>(decodeKitRecord(
        {{"kit_uuid", "K1"}, {"versions", {{{"kit_uuid", "K1"}}, "stray"}}, {"images", {{"cover", 1}}}}));
    EXPECT_EQ(spoiled.versions, std::nullopt);  // one stray value spoils the list
    EXPECT_EQ(spoiled.media, std::nullopt);
    EXPECT_EQ(spoiled.access, std::nullopt);
}

TEST(AccountRecords, VersionCountsAreTakenOnlyWhenAllAreWholeNumbers) {
    // The record holds nothing but counts; absent ids do not make this decoder refuse, so std::get
    // finds a value.
    const auto countsOf = [](const json& counts) {
        return std::get<KitVersionRecord>(decodeKitVersionRecord({{"counts", counts}})).counts;
    };
    // The absent groups count becomes 0 and does not void the others.
    EXPECT_EQ(countsOf({{"filesize", 1000}, {"assets", 7}}),
              (KitVersionCounts{.fileSize = 1000, .groups = 0, .assets = 7}));
    // The fraction 10.5 discards all the counts, including the valid groups value of 3.
    EXPECT_EQ(countsOf({{"filesize", 10.5}, {"groups", 3}}), std::nullopt);
    // Text is not converted here, whereas a kit's own invites count accepts "2".
    EXPECT_EQ(countsOf({{"groups", "3"}}), std::nullopt);
}

}  // namespace
}  // namespace plimo::test
