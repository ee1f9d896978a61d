// Feeds arbitrary bytes, read as JSON, to the decoders of the service's kit, kit
// version, kit member, space member and space objects (and the purchase record
// inside kits), without a store. Whatever the text holds, the decoders must not
// crash, and every identifier they accept must be a plain name.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "PlimoCore/Models/Accounts/KitRecord.hpp"
#include "PlimoCore/Models/Accounts/MemberRecord.hpp"
#include "PlimoCore/Models/Accounts/ScopeRecord.hpp"

#include "fuzz/support/JSONInput.hpp"
#include "fuzz/support/Require.hpp"
#include "fuzz/support/RequirePlain.hpp"

namespace {

using plimo::fuzz::require;
using plimo::fuzz::requirePlain;

// Runs `check` only when the decoder accepted the object; a refusal is passed over without a look
// at its reason. `Value` is deduced from the decoding result, so callers can pass a lambda or a
// plain function such as checkVersion.
template <typename Value, typename Check>
void ifAccepted(const plimo::Decoded<Value>& decoded, Check check) {
    if (const Value* value = std::get_if<Value>(&decoded)) {
        check(*value);
    }
}

// Shared by the versions listed inside a kit and by an object decoded directly as a version.
void checkVersion(const plimo::KitVersionRecord& version) {
    requirePlain(version.kitID, "a version took a kit id that is no plain name");
    requirePlain(version.scopeID, "a version took a space id that is no plain name");
}

void decodeObject(const nlohmann::json& object) {
    ifAccepted(plimo::decodeKitRecord(object), [](const plimo::KitRecord& kit) {
        requirePlain(kit.kitID, "a kit took an id that is no plain name");
        requirePlain(kit.scopeID, "a kit took a space id that is no plain name");
        // A kit without a version list and one with an empty list both pass, with no version
        // checked.
        if (kit.versions) {
            for (const auto& version : *kit.versions) {
                // Each version was accepted or refused by itself, so a kit may hold both sorts.
                // With three versions of which one is refused, checkVersion runs twice and the kit
                // still passes.
                ifAccepted(version, checkVersion);
            }
        }
    });
    ifAccepted(plimo::decodeKitVersionRecord(object), checkVersion);
    ifAccepted(plimo::decodeKitMemberRecord(object), [](const plimo::KitMemberRecord& member) {
        requirePlain(member.kitID, "a kit member took a kit id that is no plain name");
        requirePlain(member.accountID, "a kit member took a user id that is no plain name");
    });
    ifAccepted(plimo::decodeScopeMemberRecord(object), [](const plimo::ScopeMemberRecord& member) {
        requirePlain(member.scopeID, "a space member took a space id that is no plain name");
        requirePlain(member.accountID, "a space member took a user id that is no plain name");
    });
    // The space's `uuid` is held to the same plain-name rule as its `id`, not to the form of a
    // UUID.
    ifAccepted(plimo::decodeScopeRecord(object), [](const plimo::ScopeRecord& scope) {
        requirePlain(scope.id, "a space took an id that is no plain name");
        requirePlain(scope.uuid, "a space took a uuid that is no plain name");
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<nlohmann::json> input = plimo::fuzz::jsonInput(data, size);
    if (!input) {
        return 0;
    }
    const nlohmann::json& value = *input;
    // The whole value goes to the decoders even when it is a list, so they also meet input that is
    // not an object. Elements follow one level deep: [a, b] makes three decodeObject calls, for
    // the list, a and b, while [] makes one.
    decodeObject(value);
    if (value.is_array()) {
        for (const nlohmann::json& element : value) {
            decodeObject(element);
        }
    }
    return 0;
}
