/*
 * Drives a kit version's sync as a chain of completions: executeIn() loads the stored version with
 * its tokens, pull() sends one request, and handlePage() applies and saves the answer, then either
 * calls pull() again or ends that content. Items are asked for only after the sections have ended.
 * Both tokens advance in memory, page by page, and return to the stored version through
 * saveTokens(), which the success, failure and cancel paths call before they report the end.
 */
#include "PlimoCore/Sync/KitSyncOperation.hpp"

#include <any>
#include <chrono>
#include <cstdio>
#include <map>

#include "Platform/Net/PercentEncoding.hpp"
#include "Platform/Notify/NotificationCenter.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Sync/SyncNotification.hpp"

namespace plimo {
namespace {

// Takes the token's place once a numbered version's content is complete. pull() compares the held
// token with it and skips the request, so the word itself is never sent to the service.
constexpr const char* kSynced = "synced";

// A JSON value as an id text: text as it is, a whole number in decimal.
std::optional<std::string> idText(const JSON& value) {
    if (value.kind() == JSON::Kind::string) {
        return *value.stringPayload();
    }
    // The number 42 and the text "42" give the same id. A number written 42.0 is a float to the
    // JSON library and gives none.
    if (value.kind() == JSON::Kind::number && value.untypedValue().is_number_integer()) {
        return std::to_string(value.intValue());
    }
    return std::nullopt;
}

}  // namespace

// The base is initialised before ref_, so ref.kitID is still intact when the name is built and is
// moved from only afterwards.
KitSyncOperation::KitSyncOperation(VersionRef ref, const std::shared_ptr<Session>& session)
    : SyncTask("Kit " + ref.kitID, session), ref_(std::move(ref)) {}

void KitSyncOperation::executeIn(ObjectContext& context) {
    version_ = KitVersion::fetch(ref_.kitID, ref_.version, &context);
    if (!version_) {
        fail(SyncError(SyncError::Code::kitNotFound, "Kit version not found in local store"));
        return;
    }
    itemToken_ = version_->itemsToken();
    sectionToken_ = version_->sectionsToken();
    postStatus("syncing");
    // The completions capture a bare `this` because the callback of an outstanding request holds
    // them: a strong reference here would defeat the weak one that pull() keeps there.
    pullSections([this](std::optional<SyncError> sectionsError) {
        if (sectionsError) {
            fail(std::move(*sectionsError));
            return;
        }
        pullItems([this](std::optional<SyncError> itemsError) {
            if (itemsError) {
                fail(std::move(*itemsError));
                return;
            }
            // For a numbered version both tokens are "synced" by now, so this write is what lets a
            // later operation skip both requests.
            saveTokens(true);
            postStatus("done");
            finish();
        });
    });
}

void KitSyncOperation::pullSections(Completion completion) { pull(Content::sections, std::move(completion)); }

void KitSyncOperation::pullItems(Completion completion) { pull(Content::items, std::move(completion)); }

void KitSyncOperation::pull(Content content, Completion completion) {
    // Ends without calling the completion: calling it with no error would let the chain run on and
    // mark the version as installed.
    if (!isValid()) {
        cancel();
        return;
    }
    nlohmann::json parameters = {{"v", std::to_string(ref_.version)}};
    const std::optional<std::string>& held = token(content);
    // Completed by an earlier operation. With "synced" held for the sections and "abc" for the
    // items, the operation sends no section request and goes straight to the items with "abc".
    if (held == kSynced) {
        completion(std::nullopt);
        return;
    }
    if (held) {
        parameters["token"] = *held;
    }
    const std::shared_ptr<Session> owner = session();
    if (!owner) {
        cancel();  // nothing goes out without the session that owns the version
        return;
    }
    const std::string route =
        "/v4/sync/kits/" + pathSegment(ref_.kitID) + (content == Content::sections ? "/sections" : "/items");
    std::optional<HttpRequest> request = Request::signedURLRequest(owner, HTTPMethod::GET, route, parameters);
    auto self = std::static_pointer_cast<KitSyncOperation>(shared_from_this());
    // The weak reference lets an operation be released while its request is outstanding; the
    // answer is then dropped.
    const auto deliver = [weak = std::weak_ptr<KitSyncOperation>(self), content,
                          completion = std::move(completion)](Result<nlohmann::json> result) {
        if (const std::shared_ptr<KitSyncOperation> operation = weak.lock()) {
            operation->perform([operation = operation.get(), content, completion,
                                result = std::move(result)](ObjectContext& context) mutable {
                operation->handlePage(content, std::move(result), completion, context);
            });
        }
    };
    // Delivered as an error result, so this failure reaches the completion through perform() and
    // handlePage() just as a failed request does.
    if (!request) {
        deliver(SyncError(SyncError::Code::unauthorized, "You must be logged in to do this"));
        return;
    }
    Request::send(std::move(*request), deliver);
}

void KitSyncOperation::handlePage(Content content, Result<nlohmann::json> result, const Completion& completion,
                                  ObjectContext& context) {
    const auto started = std::chrono::steady_clock::now();
    const bool sections = content == Content::sections;
    if (const SyncError* error = result.error()) {
        log::error(*error);
        completion(*error);
        return;
    }
    const nlohmann::json& answer = *result.value();
    const char* key = sections ? "sections" : "items";
    const auto list = answer.find(key);
    // An answer that is not an object also ends up here, since find() on it returns end().
    if (list == answer.end() || !list->is_array()) {
        // Only the answer's keys go to the log: its objects are whole records.
        nlohmann::json keys = nlohmann::json::array();
        for (const auto& [name, value] : answer.items()) {
            keys.push_back(name);
        }
        log::error(sections ? "Invalid section response" : "Invalid item response", nlohmann::json{{"response", keys}});
        completion(SyncError(SyncError::Code::serverError, "An error occured"));
        return;
    }
    log::info("Found " + std::to_string(list->size()) + (sections ? " section updates" : " updated items"));
    for (const nlohmann::json& object : *list) {
        if (sections) {
            (void)Section::insertOrUpdate(object, &context, false);
        } else {
            (void)Item::insertOrUpdate(object, &context, false);
        }
    }
    try {
        // Saved before hasMore() moves the token: if the save fails, the held token still points
        // before this page and the next operation asks for it again.
        saveContext(context);
    } catch (const SyncErrorException& failure) {
        // A page that could not be stored fails the version's sync: going on would
        // report content as synced that the store never kept.
        completion(failure.error());
        return;
    }
    if (!sections) {
        log::debug([&] {
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.3f", spent.count());
            return std::string("Insert time: ") + seconds;
        });
    }
    // A copy, taken before hasMore() replaces the held token, so that next() can see whether the
    // token moved. Sent "a" and answered "b" with more to come, the next request carries "b"; an
    // answer without a token leaves "a" on both sides and counts as a standstill.
    const std::optional<std::string> sent = token(content);
    const bool more = hasMore(content, answer);
    switch ((sections ? sectionPages_ : itemPages_).next(sent, token(content), more)) {
    case PageEnd::Next::more: pull(content, completion); return;
    // The first standstill repeats the request, a second in a row lands here. The token stays held
    // and fail() writes it back, so the pages before it are not lost.
    case PageEnd::Next::stuck:
        log::warning(std::string(sections ? "Sections" : "Items") + " of kit " + ref_.kitID +
                     " kept answering more pages without a new token; stopping");
        completion(SyncError(SyncError::Code::serverError, "The service kept sending the same page"));
        return;
    case PageEnd::Next::done: break;
    }
    // Version 0 is left out because "synced" would make pull() skip every later sync of the draft.
    if (ref_.version > 0) {
        token(content) = kSynced;
    }
    // Items are the second content, so the sections have already ended when the downloads are
    // queued.
    if (!sections && isValid() && version_) {
        if (const std::shared_ptr<Session> owner = session()) {
            owner->queueDownloads(*version_);
        }
    }
    completion(std::nullopt);
}

bool KitSyncOperation::hasMoreSections(const nlohmann::json& result) { return hasMore(Content::sections, result); }

bool KitSyncOperation::hasMoreItems(const nlohmann::json& result) { return hasMore(Content::items, result); }

// Changes the held token as well as answering, so a caller that needs the token it sent must copy
// it first. A page without a text token leaves the held one as it was.
bool KitSyncOperation::hasMore(Content content, const nlohmann::json& result) {
    if (std::optional<std::string> received = PageEnd::token(result)) {
        token(content) = std::move(received);
    }
    return PageEnd::hasMore(result);
}

void KitSyncOperation::saveTokens(bool synced) {
    const std::shared_ptr<Session> owner = session();
    const std::shared_ptr<ObjectContext> context = owner ? owner->backgroundMOC() : nullptr;
    if (!context) {
        return;
    }
    auto self = std::static_pointer_cast<KitSyncOperation>(shared_from_this());
    // The tokens are read inside the block, on the context's queue, because cancel() may call this
    // from any thread. The captured `self` keeps the operation alive until the block has run; the
    // session is held weakly and checked again, as it may close in between.
    context->perform([self, synced, weakSession = std::weak_ptr<Session>(owner)] {
        const std::shared_ptr<Session> session = weakSession.lock();
        // version_ is null when executeIn() did not find the version, or when the operation was
        // cancelled before it ran; there is then no row to write to.
        if (!self->version_ || !self->version_->managedObjectContext() || !session || !session->valid()) {
            return;
        }
        self->version_->setSectionsToken(self->sectionToken_);
        self->version_->setItemsToken(self->itemToken_);
        // Version 3 that fails midway keeps its install status and only its tokens move; version 0
        // is marked even then.
        if (self->ref_.version == 0 || synced) {
            self->version_->setInstallStatus(KitVersion::InstallStatus::synced);
        }
        session->managedContext()->saveBackgroundContext();
    });
}

void KitSyncOperation::postStatus(std::string_view status, const SyncError* error) const {
    // Copied into a std::string, the exact type a reader's any_cast must name; a stored view could
    // outlive its text.
    std::map<std::string, std::any> info = {{std::string(SyncNotification::statusKey), std::string(status)}};
    if (error != nullptr) {
        info.emplace(std::string(SyncNotification::errorKey), error->message);
        info.emplace(std::string(SyncNotification::errorCodeKey), error->code);
    }
    NotificationCenter::defaultCenter().post(SyncNotification::kitSyncStatus(ref_.kitID, ref_.version),
                                             std::move(info));
}

void KitSyncOperation::applyRecovery(const SyncError& error) {
    if (error.code != SyncError::Code::kitNotFound) {
        return;
    }
    const std::optional<nlohmann::json> recovery = error.recoveryResult();
    if (!recovery) {
        return;
    }
    const JSON spaceKit = JSON::field(*recovery, "space_kit");
    const JSON kitID = spaceKit["kit_uuid"];
    const JSON status = spaceKit["status"];
    const std::optional<std::string> spaceID = idText(spaceKit["space_id"]);
    // All three values are needed, or nothing is applied. With "kit_uuid" "k1", "space_id" 42 and
    // a text "status", the row of kit "k1" in space "42" is looked up.
    if (kitID.kind() != JSON::Kind::string || status.kind() != JSON::Kind::string || !spaceID) {
        return;
    }
    perform(
        [this, kit = *kitID.stringPayload(), space = *spaceID, word = *status.stringPayload()](ObjectContext& context) {
            if (const std::shared_ptr<ScopeKit> found = ScopeKit::fetch(kit, space, &context)) {
                found->setStatus(word);
            }
            // Usually the operation has ended by now: the status then reaches the store
            // with the context's next save.
            saveContext(context);
        });
}

void KitSyncOperation::fail(SyncError error) {
    saveTokens(false);
    applyRecovery(error);
    postStatus("error", &error);
    // Last, because it takes over the error that the two calls above still read.
    finishWith(std::move(error));
}

void KitSyncOperation::cancel() {
    // Without this check, cancelling an operation that has already failed would post "done" after
    // its "error".
    if (!isFinished()) {
        saveTokens(false);
        postStatus("done");
    }
    SyncTask::cancel();
}

}  // namespace plimo
