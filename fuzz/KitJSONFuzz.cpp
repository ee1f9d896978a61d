// Feeds arbitrary bytes, read as JSON, to the readers of the service's kit, kit
// version, kit member and space objects (and the purchase record inside kits), on
// a signed-in session over a fresh store in memory, then saves. Whatever the text
// holds, the readers must neither crash nor leave changes that refuse to save.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/StoreError.hpp"
#include "PlimoCore/JSON/JSONError.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Purchase.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace {

// A session over its own store, current while it lives, so inputs stay independent.
struct Environment {
    Environment()
        : stack(plimo::ManagedObjectContext::make({}, plimo::ManagedObjectContext::StoreType::inMemory,
                                                  plimo::currentModel())),
          session(std::make_shared<plimo::Session>("42", std::nullopt, stack)) {
        plimo::Session::setCurrent(session);
    }
    ~Environment() { plimo::Session::setCurrent(nullptr); }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    std::shared_ptr<plimo::ManagedObjectContext> stack;
    std::shared_ptr<plimo::Session> session;
};

// Every reader on `value`, and on each element when it is an array (a pull page).
void applyEverywhere(const nlohmann::json& value, plimo::ObjectContext& context) {
    // A space and the user's account first, so the kit readers also reach their
    // insertion paths.
    plimo::Account::insertOrUpdate({{"id", "42"}}, &context);
    plimo::Scope::insertOrUpdate({{"uuid", "S1"}, {"id", "S1"}, {"access", {{"permissions", {"create_kit"}}}}},
                                 &context);
    const auto apply = [&context](const nlohmann::json& object) {
        (void)plimo::Purchase::fromJSON(object);
        if (auto scope = plimo::Scope::insertOrUpdate(object, &context)) {
            (void)scope->pushJSON();
            (void)scope->theme();
        }
        if (auto kit = plimo::ScopeKit::insertOrUpdate(object, &context, false)) {
            (void)kit->purchase();
            (void)kit->availableVersions();
            (void)kit->allMembers();
        }
        if (auto version = plimo::KitVersion::insertOrUpdate(object, &context, false)) {
            (void)version->pushJSON();
            (void)version->isAccessible();
        }
        (void)plimo::KitVersion::insertOrUpdate(object, &context, true);
        (void)plimo::KitMember::insertOrUpdate(object, &context, false);
        (void)plimo::KitMember::insertOrUpdate(object, &context, true);
    };
    apply(value);
    if (value.is_array()) {
        for (const nlohmann::json& element : value) {
            apply(element);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nlohmann::json value;
    try {
        value = plimo::readJSON(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const plimo::JSONError&) {
        return 0;  // refused cleanly
    }
    const Environment environment;
    plimo::ObjectContext& context = *environment.session->mainMOC();
    applyEverywhere(value, context);
    try {
        context.save();
    } catch (const plimo::StoreError& error) {
        std::fprintf(stderr, "KitJSONFuzz: the readers left a store that does not save: %s\n", error.what());
        std::abort();
    }
    return 0;
}
