// A signed-in session (account "42") over a fresh store, with one-line makers of
// spaces, kits, versions, sections, items and accounts in the main context, a log
// destination that records every line, and a record of the uploads the session was
// asked to queue.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Store/Value.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "tests/support/RecordingDestination.hpp"
#include "tests/support/SessionFixture.hpp"

namespace plimo::test {

class SpaceKitFixture : public SessionFixture {
public:
    using Values = std::vector<std::pair<std::string, Value>>;

protected:
    SpaceKitFixture();

    // A space in the main context, active with active access.
    std::shared_ptr<Scope> space(const std::string& id, const std::string& permissions = "create_kit");
    // A kit row of `kitID` in `scope`: active, active access, admin role with
    // `permissions`, default version 0; `values` override.
    std::shared_ptr<ScopeKit> kit(const std::shared_ptr<Scope>& scope, const std::string& kitID,
                                  const std::string& permissions, const Values& values = {});
    // Version `number` of `kitID` in the space `scopeID`, active and saved-looking.
    std::shared_ptr<KitVersion> version(const std::string& kitID, std::int64_t number, const std::string& scopeID,
                                        const Values& values = {});
    std::shared_ptr<Section> section(const std::shared_ptr<KitVersion>& version, const std::string& id,
                                     double displayOrder, const Values& values = {});
    std::shared_ptr<Item> item(const std::shared_ptr<KitVersion>& version, const std::string& id,
                               const Values& values = {});
    // The account with `id` ("42" is the signed-in user).
    std::shared_ptr<Account> account(const std::string& id, const std::string& name = "Someone");
    std::shared_ptr<Account> signedInAccount() { return account(session->accountID(), "Me"); }

    std::size_t count(const std::string& entity) { return main().count(FetchRequest(entity)); }
    std::vector<std::string> logMessages() const { return logged->messages(); }

    // The ids of the items whose uploads the session was asked for, in order.
    std::vector<std::string> uploads;
    LoggerReset loggerReset;
    std::shared_ptr<RecordingDestination> logged = std::make_shared<RecordingDestination>();
};

}  // namespace plimo::test
