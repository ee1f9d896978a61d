// One entity's share of the push: selects the objects with local changes, sends
// them as one list to the entity's sync route, and applies the element answers, in
// the order sent, on the session's background context.
//
// A refused element never fails the operation; a failed request or an answer
// without the list does, and writes nothing. A refusal that the answers record on
// the refused object is kept as the operation's refusal (the first of the run), so
// that the push can tell it. Elements without an answer stay pending for the next
// push. Items and assets go in batches of 200: a full batch is followed by another
// pass, which leaves out the ids already sent in this run, so refused elements that
// record nothing neither repeat for ever nor hold back the ones behind them.
//
// Made with std::make_shared; the hooks run on the background context's queue.
#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Threading/Mutex.hpp"
#include "PlimoCore/Errors/Result.hpp"
#include "PlimoCore/Sync/SyncAction.hpp"
#include "PlimoCore/Sync/SyncTask.hpp"

namespace plimo {

class EntityPushTask : public SyncTask {
public:
    // The most elements that one request of the item and asset pushes carries.
    static constexpr std::size_t kBatchSize = 200;

    // "push_" + `name` on the route of `type`.
    EntityPushTask(const std::shared_ptr<Session>& session, SyncAction type, const std::string& name);

    SyncAction type() const { return type_; }
    // The number of elements that the latest request carried.
    std::size_t pushCount() const { return pushCount_; }
    // Whether any request of this run carried elements.
    bool hasSent() const;
    // The first refusal of this run that an answer recorded on its object; none
    // without one.
    std::optional<SyncError> refusal() const;

    // The elements to send now (possibly none).
    virtual std::vector<nlohmann::json> prepareChanges(ObjectContext& context) = 0;
    // Applies the answer `result` to the element `sent`.
    virtual void processResult(const nlohmann::json& sent, const Result<nlohmann::json>& result,
                               ObjectContext& context) = 0;
    // Runs after each applied answer: ends the operation (items and assets: unless
    // the batch was full, when the next pass follows).
    virtual void finishBatch();

protected:
    void executeIn(ObjectContext& context) override;

    // The session's account id, or none when the operation may no longer send.
    std::optional<std::string> liveAccountID() const;
    // Keeps `error`, just recorded on the object it refused, as the run's refusal
    // unless one is kept already.
    void noteRefusal(const SyncError& error);

    // For the batched pushes: the ids sent so far in this run (touched only on the
    // background context's queue), and the next pass when the batch was full.
    std::set<std::string>& sentIDs() { return sentIDs_; }
    void nextBatchOrFinish();

private:
    void handleAnswer(Result<nlohmann::json> result, std::vector<nlohmann::json> sent);
    void applyAnswer(const nlohmann::json& answers, const std::vector<nlohmann::json>& sent, ObjectContext& context);

    const SyncAction type_;
    std::size_t pushCount_ = 0;
    std::set<std::string> sentIDs_;
    mutable Mutex mutex_;
    bool sent_ PLIMO_GUARDED_BY(mutex_) = false;
    std::optional<SyncError> refusal_ PLIMO_GUARDED_BY(mutex_);
};

}  // namespace plimo
