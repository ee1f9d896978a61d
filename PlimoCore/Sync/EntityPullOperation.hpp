// One of the pull's four operations: pages through one sync route, from the token
// its pull holds, applying each page's objects with the entity's reader and saving
// them, until the service says no more pages follow. The token advances in the
// pull's memory after every page; the pull writes it when all four have completed.
//
// Requests are signed with the operation's own session only. A failed answer, an
// answer without the route's list, a page that cannot be saved, or a service that
// keeps answering "more" without moving its token fails the operation.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "PlimoCore/Errors/Result.hpp"
#include "PlimoCore/Models/General/MetaKey.hpp"
#include "PlimoCore/Sync/PageEnd.hpp"
#include "PlimoCore/Sync/SyncAction.hpp"
#include "PlimoCore/Sync/SyncTask.hpp"
#include "PlimoCore/Sync/TokenProvider.hpp"

namespace plimo {

class EntityPullOperation : public SyncTask {
public:
    // `provider` is held weakly: the pull owns its operations, not the reverse.
    EntityPullOperation(SyncAction type, std::weak_ptr<TokenProvider> provider,
                        const std::shared_ptr<Session>& session);

    SyncAction type() const { return type_; }
    SyncTokenKey tokenKey() const;

    // Handles a page's answer: fails on an error or a missing list, otherwise
    // applies the page on the background context.
    void processResult(Result<nlohmann::json> result);
    // Applies and saves one page, then asks for the next or finishes.
    // Requires: the background context's queue.
    void apply(const nlohmann::json& objects, const nlohmann::json& result, ObjectContext& context);
    // Keeps the page's "token" with the provider; whether another page follows.
    bool hasMore(const nlohmann::json& result);

protected:
    // Sends the request for the next page.
    void executeIn(ObjectContext& context) override;
    // Applies one object with the entity's reader.
    virtual void process(const nlohmann::json& object, ObjectContext& context) = 0;

private:
    const SyncAction type_;
    const std::weak_ptr<TokenProvider> provider_;
    // Touched only on the background context's queue.
    std::optional<std::string> sentToken_;
    PageEnd pageEnd_;
};

// The four operations, by entity.
class SpacePullOperation : public EntityPullOperation {
public:
    SpacePullOperation(std::weak_ptr<TokenProvider> provider, const std::shared_ptr<Session>& session)
        : EntityPullOperation(SyncAction::spaces, std::move(provider), session) {}

protected:
    void process(const nlohmann::json& object, ObjectContext& context) override;
};

class SpaceMemberPullOperation : public EntityPullOperation {
public:
    SpaceMemberPullOperation(std::weak_ptr<TokenProvider> provider, const std::shared_ptr<Session>& session)
        : EntityPullOperation(SyncAction::spaceMembers, std::move(provider), session) {}

protected:
    void process(const nlohmann::json& object, ObjectContext& context) override;
};

class KitPullOperation : public EntityPullOperation {
public:
    KitPullOperation(std::weak_ptr<TokenProvider> provider, const std::shared_ptr<Session>& session)
        : EntityPullOperation(SyncAction::kits, std::move(provider), session) {}

protected:
    void process(const nlohmann::json& object, ObjectContext& context) override;
};

class KitMemberPullOperation : public EntityPullOperation {
public:
    KitMemberPullOperation(std::weak_ptr<TokenProvider> provider, const std::shared_ptr<Session>& session)
        : EntityPullOperation(SyncAction::kitMembers, std::move(provider), session) {}

protected:
    void process(const nlohmann::json& object, ObjectContext& context) override;
};

}  // namespace plimo
