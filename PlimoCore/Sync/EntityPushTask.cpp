/*
 * Sends an entity's local changes as one list and applies the answers by position. executeIn()
 * asks the subclass for the elements, posts them and carries them along in the callback;
 * handleAnswer() turns down an unusable answer as a whole, and applyAnswer() pairs the answers
 * with their elements, saves once and calls finishBatch(). A subclass that works in batches can go
 * on from there through nextBatchOrFinish(), which runs executeIn() again. The sent flag and the
 * first refusal sit behind a mutex.
 */
#include "PlimoCore/Sync/EntityPushTask.hpp"

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Requests/ResponseHandler.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {

EntityPushTask::EntityPushTask(const std::shared_ptr<Session>& session, SyncAction type, const std::string& name)
    : SyncTask("push_" + name, session), type_(type) {}

bool EntityPushTask::hasSent() const {
    const MutexLock lock(mutex_);
    return sent_;
}

std::optional<SyncError> EntityPushTask::refusal() const {
    const MutexLock lock(mutex_);
    return refusal_;
}

// The first refusal wins: later ones in the run are dropped, so refusal() does not change once it
// is set.
void EntityPushTask::noteRefusal(const SyncError& error) {
    const MutexLock lock(mutex_);
    if (!refusal_) {
        refusal_ = error;
    }
}

std::optional<std::string> EntityPushTask::liveAccountID() const {
    const std::shared_ptr<Session> owner = liveSession();
    return owner ? std::optional(owner->accountID()) : std::nullopt;
}

void EntityPushTask::executeIn(ObjectContext& context) {
    const std::string key(resultKey(type_));
    std::vector<nlohmann::json> elements = prepareChanges(context);
    if (elements.empty()) {
        log::verbose([&] { return "No " + key + " to push"; });
        finish();
        return;
    }
    pushCount_ = elements.size();
    {
        const MutexLock lock(mutex_);
        sent_ = true;
    }
    log::verbose([&] { return "Pushing " + std::to_string(pushCount_) + " " + key; });
    nlohmann::json body = nlohmann::json::object();
    // Copied, not moved: the elements go on to handleAnswer(), where the answers are matched to
    // them.
    body[key] = elements;
    // A cancelled operation signs with no session of its own, and so sends nothing.
    const std::shared_ptr<Session> owner = isValid() ? session() : nullptr;
    std::optional<HttpRequest> request =
        owner ? Request::signedURLRequest(owner, HTTPMethod::POST, std::string(rawValue(type_)), body)
              : std::optional<HttpRequest>();
    if (!request) {
        handleAnswer(SyncError(SyncError::Code::unauthorized, "You must be logged in to do this"), std::move(elements));
        return;
    }
    const std::weak_ptr<EntityPushTask> weak = std::static_pointer_cast<EntityPushTask>(shared_from_this());
    Request::send(std::move(*request), [weak, elements = std::move(elements)](Result<nlohmann::json> result) mutable {
        if (const std::shared_ptr<EntityPushTask> self = weak.lock()) {
            self->handleAnswer(std::move(result), std::move(elements));
        }
    });
}

void EntityPushTask::handleAnswer(Result<nlohmann::json> result, std::vector<nlohmann::json> sent) {
    const std::string key(resultKey(type_));
    try {
        (void)objects(result, key);
    } catch (const SyncErrorException& failure) {
        // The answer's objects stay out of the log: they hold people's names.
        log::error(std::string(name(type_)) + " error [" + failure.error().logDescription() + "]");
        finishWith(failure.error());
        return;
    }
    // Reached only when objects() did not throw, so the value and its list exist.
    perform([this, answer = std::move(*result.value()), key, sent = std::move(sent)](ObjectContext& context) {
        applyAnswer(answer.at(key), sent, context);
    });
}

void EntityPushTask::applyAnswer(const nlohmann::json& answers, const std::vector<nlohmann::json>& sent,
                                 ObjectContext& context) {
    const std::string key(resultKey(type_));
    // The check also keeps the unsigned subtraction below from wrapping. With 3 sent and 5
    // answers, 2 are ignored; with 3 sent and 2 answers, the third element is left unprocessed.
    if (answers.size() > sent.size()) {
        log::warning("Ignoring " + std::to_string(answers.size() - sent.size()) + " " + key +
                     " answers beyond the elements sent");
    }
    const std::size_t answered = std::min(answers.size(), sent.size());
    std::size_t failures = 0;
    for (std::size_t position = 0; position < answered; ++position) {
        const Result<nlohmann::json> element = parseJSON(answers[position]);
        if (element.error() != nullptr) {
            // Counted for the log only: processResult() still gets the refused element, and the
            // task does not fail because of it.
            ++failures;
        }
        processResult(sent[position], element, context);
    }
    log::info("Sent " + std::to_string(answered) + " " + key + " with " + std::to_string(failures) + " error(s)");
    saveContext(context);
    finishBatch();
}

void EntityPushTask::finishBatch() { finish(); }

void EntityPushTask::nextBatchOrFinish() {
    // A full batch may have left more behind: 450 pending elements go as 200, 200 and 50, and the
    // 50 ends the run. With exactly 400, a third pass finds none and executeIn() finishes.
    if (pushCount_ != kBatchSize) {
        finish();
        return;
    }
    if (!isValid()) {
        return;
    }
    if (!session()) {
        cancel();
        return;
    }
    perform([this](ObjectContext& context) { executeIn(context); });
}

}  // namespace plimo
