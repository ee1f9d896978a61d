/*
 * Pulls one entity's objects page by page into the store. executeIn() signs and sends a request
 * with the provider's parameters, processResult() checks the answer and moves to the background
 * context, and apply() stores the page, advances the token and either ends the operation or runs
 * executeIn() again. The token lives with the provider, so a round picks up where the page before
 * left it, while sentToken_ remembers what was asked for so that a token that stands still can be
 * noticed.
 */
#include "PlimoCore/Sync/EntityPullOperation.hpp"

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Accounts/ScopeMember.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {
namespace {

// Both member pulls get "pull_member", so the identifier alone does not tell them apart; type()
// does.
std::string identifierOf(SyncAction type) {
    switch (type) {
    case SyncAction::spaces: return "pull_space";
    case SyncAction::kits: return "pull_kit";
    default: return "pull_member";  // both member operations
    }
}

}  // namespace

EntityPullOperation::EntityPullOperation(SyncAction type, std::weak_ptr<TokenProvider> provider,
                                         const std::shared_ptr<Session>& session)
    : SyncTask(identifierOf(type), session), type_(type), provider_(std::move(provider)) {}

SyncTokenKey EntityPullOperation::tokenKey() const {
    switch (type_) {
    case SyncAction::spaceMembers: return SyncTokenKey::spaceMembers;
    case SyncAction::kits: return SyncTokenKey::kits;
    case SyncAction::kitMembers: return SyncTokenKey::kitMembers;
    default: return SyncTokenKey::spaces;
    }
}

void EntityPullOperation::executeIn(ObjectContext&) {
    const std::shared_ptr<TokenProvider> provider = provider_.lock();
    const std::shared_ptr<Session> owner = session();
    if (!provider || !owner || !isValid()) {
        cancel();  // nothing goes out for a cancelled operation or a closed session
        return;
    }
    const nlohmann::json parameters = provider->parameters(tokenKey());
    sentToken_ = PageEnd::token(parameters);
    std::optional<HttpRequest> request =
        Request::signedURLRequest(owner, HTTPMethod::GET, std::string(rawValue(type_)), parameters);
    if (!request) {
        processResult(SyncError(SyncError::Code::unauthorized, "You must be logged in to do this"));
        return;
    }
    // The callback holds the operation weakly: a request under way does not keep it alive, and an
    // answer that comes after it is gone is dropped.
    const std::weak_ptr<EntityPullOperation> weak = std::static_pointer_cast<EntityPullOperation>(shared_from_this());
    Request::send(std::move(*request), [weak](Result<nlohmann::json> result) {
        if (const std::shared_ptr<EntityPullOperation> self = weak.lock()) {
            self->processResult(std::move(result));
        }
    });
}

void EntityPullOperation::processResult(Result<nlohmann::json> result) {
    const std::string key(resultKey(type_));
    try {
        // objects() throws when the result is an error or has no list under the key, so past this
        // line result.value() and answer.at(key) need no check of their own.
        const std::size_t count = objects(result, key).size();
        log::info("Found " + std::to_string(count) + " " + key);
        perform([answer = std::move(*result.value()), key, this](ObjectContext& context) {
            apply(answer.at(key), answer, context);
        });
    } catch (const SyncErrorException& failure) {
        // The error names what went wrong; the answer's objects are left out of the
        // log, as they hold people's names and addresses.
        log::warning(std::string(name(type_)) + " error : " + failure.error().logDescription());
        finishWith(failure.error());
    }
}

void EntityPullOperation::apply(const nlohmann::json& objects, const nlohmann::json& result, ObjectContext& context) {
    for (const nlohmann::json& object : objects) {
        process(object, context);
    }
    // Saved before hasMore() hands the new token to the provider; the other way round, a failed
    // save would leave the token past objects that were not stored.
    saveContext(context);
    const bool more = hasMore(result);
    const std::shared_ptr<TokenProvider> provider = provider_.lock();
    // Read after hasMore(), so this is the token the next request would carry. If "a" was sent and
    // the answer brought "b", next() gets "a" and "b"; if the answer brought no token, it gets "a"
    // twice.
    const std::optional<std::string> held =
        provider ? PageEnd::token(provider->parameters(tokenKey())) : std::optional<std::string>();
    switch (pageEnd_.next(sentToken_, held, more)) {
    case PageEnd::Next::done: finish(); return;
    case PageEnd::Next::stuck:
        log::warning(std::string(name(type_)) + " kept answering more pages without a new token; stopping");
        finishWith(SyncError(SyncError::Code::serverError, "The service kept sending the same page"));
        return;
    case PageEnd::Next::more: break;
    }
    if (!isValid()) {
        return;
    }
    if (session()) {
        perform([this](ObjectContext& in) { executeIn(in); });
    } else {
        cancel();
    }
}

// Stores the token even when no page follows, so the pull ends up holding the last one; an answer
// without a token leaves the held one as it was.
bool EntityPullOperation::hasMore(const nlohmann::json& result) {
    if (const std::optional<std::string> token = PageEnd::token(result)) {
        if (const std::shared_ptr<TokenProvider> provider = provider_.lock()) {
            provider->setToken(*token, tokenKey());
        }
    }
    return PageEnd::hasMore(result);
}

void SpacePullOperation::process(const nlohmann::json& object, ObjectContext& context) {
    (void)Scope::insertOrUpdate(object, &context);
}

void SpaceMemberPullOperation::process(const nlohmann::json& object, ObjectContext& context) {
    (void)ScopeMember::insertOrUpdate(object, &context);
}

void KitPullOperation::process(const nlohmann::json& object, ObjectContext& context) {
    (void)ScopeKit::insertOrUpdate(object, &context);
}

void KitMemberPullOperation::process(const nlohmann::json& object, ObjectContext& context) {
    (void)KitMember::insertOrUpdate(object, &context, false);
}

}  // namespace plimo
