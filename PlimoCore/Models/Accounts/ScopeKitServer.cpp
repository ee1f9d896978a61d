// ScopeKit's requests to the service outside sync: cover, public share link,
// removal of a store kit and the fetch of its versions.
#include <utility>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Net/PercentEncoding.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/StoreError.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Requests/PendingCompletion.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {
namespace {

using nlohmann::json;

// Built on the first call and kept for the rest of the run, so callers may hold the reference.
const SyncError& loggedOut() {
    static const SyncError error(SyncError::Code::unauthorized, "You must be logged in to do this");
    return error;
}

const SyncError& kitGone() {
    static const SyncError error(SyncError::Code::objectNotFound, "The kit is no longer available");
    return error;
}

// What a reply does with the kit, on the queue of the kit's context.
using ReplyStep = std::function<void(ScopeKit& kit, const Result<json>& reply)>;

// A request completion that carries the reply into the kit's context and runs
// `step` with the kit looked up again there. `pending` ends the caller's wait
// with objectNotFound when that is no longer possible.
Request::Completion intoKitContext(const ScopeKit& kit, std::shared_ptr<PendingCompletion> pending, ReplyStep step) {
    // The completion holds a weak reference and the object ID, so a slow request keeps neither the
    // context nor the kit alive. The kit must have a context at this point.
    std::weak_ptr<ObjectContext> context = kit.managedObjectContext()->shared_from_this();
    return [context = std::move(context), id = kit.objectID(), pending = std::move(pending),
            step = std::move(step)](const Result<json>& reply) {
        const std::shared_ptr<ObjectContext> target = context.lock();
        if (!target) {
            return;  // pending answers objectNotFound as it goes
        }
        // The weak pointer goes into the block, not target, so waiting on the queue does not keep
        // the context alive; that is why it is locked a second time inside.
        target->perform([context, id, pending, step, reply] {
            const std::shared_ptr<ObjectContext> here = context.lock();
            if (!here) {
                return;
            }
            std::shared_ptr<ScopeKit> found;
            try {
                found = std::dynamic_pointer_cast<ScopeKit>(here->existingObject(id));
            } catch (const StoreError&) {
                // Deleted and saved meanwhile: found stays null.
            }
            // take() has to come last. If the kit is gone, pending stays untaken and answers
            // objectNotFound itself; once it is taken, the caller's answer is left entirely to
            // step, which must call the completion on each of its paths.
            if (!found || found->isDeleted() || !pending->take()) {
                return;
            }
            step(*found, reply);
        });
    };
}

// "/v4/kits/<space>/<kit>", each id one path segment, then `suffix`.
std::string kitRoute(const ScopeKit& kit, std::string_view suffix = {}) {
    const std::shared_ptr<Scope> space = kit.scope();
    std::string route = "/v4/kits/" + pathSegment(space ? space->id() : std::string()) + "/" + pathSegment(kit.kitID());
    route += suffix;
    return route;
}

// Sends a signed request for `kit` on behalf of the session whose store holds it;
// the reply (or unauthorized without that session) reaches `step` in the kit's context.
void sendForKit(const ScopeKit& kit, HTTPMethod method, const std::string& route, const std::optional<json>& params,
                const std::shared_ptr<PendingCompletion>& pending, ReplyStep step) {
    // Made before the session is looked up, so that a missing session travels the same way as a
    // real reply: step sees loggedOut() as the reply's error, in the kit's context, and needs no
    // separate case.
    Request::Completion deliver = intoKitContext(kit, pending, std::move(step));
    const std::shared_ptr<Session> session = Session::ofObject(kit);
    if (!session) {
        // Without its own session the kit's request must not be signed by another account.
        deliver(Result<json>(loggedOut()));
        return;
    }
    Request::executeSecureRequest(session, method, route, params, std::nullopt, std::move(deliver));
}

// Works for both kinds of callback used here, one taking a Result and one an optional error,
// because a SyncError converts to either. Dropping the last reference without take() triggers the
// callback with kitGone(); an empty callback is simply not called.
template <typename Completion>
std::shared_ptr<PendingCompletion> pendingFor(const Completion& completion) {
    return std::make_shared<PendingCompletion>(
        [completion](const SyncError& error) {
            if (completion) {
                completion(error);
            }
        },
        kitGone());
}

// Applies `kit`'s own object from a reply, when the reply holds one; true when it did.
bool applyReplyKit(ScopeKit& kit, const json& result) {
    // find() on a reply that is not a JSON object gives end(), so that case also returns false. A
    // true result says that a kit object was present, not that update() accepted its record.
    const auto found = result.find("kit");
    if (found == result.end() || !found->is_object()) {
        return false;
    }
    kit.update(*found);
    return true;
}

}  // namespace

void ScopeKit::refresh(ErrorCompletion completion) {
    // Captures the completion by reference, which holds while refresh() runs; the queued block
    // outlives the call and takes copies of its own.
    const auto endOnMain = [&completion](const SyncError& error) {
        if (completion) {
            DispatchQueue::main().async([completion, error] { completion(error); });
        }
    };
    if (managedObjectContext() == nullptr || isDeleted()) {
        endOnMain(kitGone());
        return;
    }
    const std::shared_ptr<Session> session = Session::ofObject(*this);
    if (!session) {
        endOnMain(loggedOut());
        return;
    }
    // The session never calls back once it has ended; the pending completion then answers for it.
    const auto pending = std::make_shared<PendingCompletion>(
        [completion](const SyncError& error) {
            if (completion) {
                completion(error);
            }
        },
        loggedOut());
    session->fetchVersionsFor(*this, [pending, completion](std::optional<SyncError> error) {
        // Taking pending here keeps its logged-out answer from following the real one when the
        // block is destroyed.
        if (pending->take() && completion) {
            completion(std::move(error));
        }
    });
}

void ScopeKit::updateCover(const CoverImageAction& action, std::function<void(Result<void>)> completion) {
    const auto pending = pendingFor(completion);
    const ReplyStep step = [completion](ScopeKit& kit, const Result<json>& reply) {
        kit.applyKitReply(reply, completion);
    };
    const std::string route = kitRoute(*this, "/images/cover");
    if (action.kind != CoverImageAction::Kind::image) {
        // An asset is sent as {"asset_uuid": its ID} and the remaining kind as {"reset": true}; an
        // image has no JSON parameters and goes below as the request body.
        const json params =
            action.kind == CoverImageAction::Kind::asset ? json{{"asset_uuid", action.assetID}} : json{{"reset", true}};
        sendForKit(*this, HTTPMethod::PUT, route, params, pending, step);
        return;
    }
    const std::optional<std::vector<std::uint8_t>> png = action.image.representationForType(ImageFileType::png);
    const std::shared_ptr<Session> session = Session::ofObject(*this);
    std::optional<HttpRequest> request =
        session ? Request::signedURLRequest(session, HTTPMethod::PUT, route) : std::nullopt;
    // Nothing has been sent at this point, so the completion is called directly, before
    // updateCover returns. Without take() first, pending would add its objectNotFound when it
    // goes.
    if (!png || !request) {
        (void)pending->take();
        if (completion) {
            completion(SyncError(SyncError::Code::unknown, "An error occured"));
        }
        return;
    }
    request->body.assign(png->begin(), png->end());
    request->setHeader("Content-Type", "image/png");
    Request::send(std::move(*request), intoKitContext(*this, pending, step));
}

void ScopeKit::applyKitReply(const Result<json>& reply, const std::function<void(Result<void>)>& completion) {
    const auto finish = [&completion](Result<void> outcome) {
        if (completion) {
            completion(std::move(outcome));
        }
    };
    if (const SyncError* error = reply.error()) {
        finish(*error);
        return;
    }
    // A reply without a kit object counts as a failure here, while removePurchase accepts one; the
    // kit keeps its old values.
    if (!applyReplyKit(*this, *reply.value())) {
        finish(SyncError(SyncError::Code::serverError, "Something went wrong"));
        return;
    }
    finish(Result<void>());
    save(*this);
}

void ScopeKit::generatePublicLink(std::function<void(Result<std::shared_ptr<ScopeKit>>)> block) {
    sendForKit(*this, HTTPMethod::POST, kitRoute(*this, "/share"), std::nullopt, pendingFor(block),
               [block](ScopeKit& kit, const Result<json>& reply) {
                   const auto finish = [&block](Result<std::shared_ptr<ScopeKit>> outcome) {
                       if (block) {
                           block(std::move(outcome));
                       }
                   };
                   if (const SyncError* error = reply.error()) {
                       log::error(*error);
                       finish(*error);
                       return;
                   }
                   // A token that is missing or is not a string gives null, and the kit then keeps
                   // the access token it had.
                   const std::string* token = JSON::field(*reply.value(), "token")["token"].stringPayload();
                   if (token == nullptr) {
                       finish(SyncError(SyncError::Code::serverError, "There was a problem connecting to the server"));
                       return;
                   }
                   kit.setAccessToken(*token);
                   // Saving comes before the block runs, so the caller is handed the kit after the
                   // store has been asked to keep the token.
                   save(kit);
                   // shared_from_this() is typed for a base class; the unchecked cast holds
                   // because kit is already a ScopeKit.
                   finish(std::static_pointer_cast<ScopeKit>(kit.shared_from_this()));
               });
}

void ScopeKit::revokePublicLink(ErrorCompletion block) {
    sendForKit(*this, HTTPMethod::DELETE, kitRoute(*this, "/share"), std::nullopt, pendingFor(block),
               [block](ScopeKit& kit, const Result<json>& reply) {
                   std::optional<SyncError> error = reply.error() ? std::optional(*reply.error()) : std::nullopt;
                   // On an error the token stays, since the link may still be open at the service;
                   // any reply without an error clears it, whatever its body holds.
                   if (!error) {
                       kit.setAccessToken(std::nullopt);
                       save(kit);
                   }
                   if (block) {
                       block(std::move(error));
                   }
               });
}

void ScopeKit::removePurchase(ErrorCompletion completion) {
    sendForKit(*this, HTTPMethod::DELETE, kitRoute(*this), std::nullopt, pendingFor(completion),
               [completion](ScopeKit& kit, const Result<json>& reply) {
                   std::optional<SyncError> error = reply.error() ? std::optional(*reply.error()) : std::nullopt;
                   // The object is not deleted here. The kit in the reply carries the new state,
                   // and update() applies it, while a reply without one still counts as success
                   // and changes and saves nothing.
                   if (!error && applyReplyKit(kit, *reply.value())) {
                       save(kit);
                   }
                   if (completion) {
                       completion(std::move(error));
                   }
               });
}

}  // namespace plimo
