#include "PlimoCore/Session/AccessTokenKeeper.hpp"

#include <utility>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Keychain/KeychainCancel.hpp"

namespace plimo {
namespace {

Mutex keeperMutex;
std::shared_ptr<AccessTokenKeeper> installedKeeper PLIMO_GUARDED_BY(keeperMutex);

}  // namespace

void setAccessTokenKeeper(std::shared_ptr<AccessTokenKeeper> keeper) {
    std::shared_ptr<AccessTokenKeeper> replaced;  // let go of outside the lock
    const MutexLock lock(keeperMutex);
    replaced = std::exchange(installedKeeper, std::move(keeper));
}

std::shared_ptr<AccessTokenKeeper> accessTokenKeeper() {
    const MutexLock lock(keeperMutex);
    return installedKeeper;
}

void keepAccessToken(const AccessToken& token) {
    if (const std::shared_ptr<AccessTokenKeeper> keeper = accessTokenKeeper()) {
        keeper->keep(token);
        return;
    }
    (void)saveAccessToken(token);
}

void abandonKeepingAccessToken() {
    if (const std::shared_ptr<AccessTokenKeeper> keeper = accessTokenKeeper()) {
        keeper->abandon();
    }
}

BackgroundAccessTokenKeeper::BackgroundAccessTokenKeeper(Ended ended)
    : ended_(std::make_shared<const Ended>(std::move(ended))), queue_(DispatchQueue::make("AccessTokenKeeping")) {}

BackgroundAccessTokenKeeper::~BackgroundAccessTokenKeeper() {
    abandon();
    // The abandoned saves still queued only look at this object and end: let them,
    // before its members go.
    queue_->waitForQueuedBlocks();
}

void BackgroundAccessTokenKeeper::keep(const AccessToken& token) {
    std::uint64_t round = 0;
    {
        const MutexLock lock(mutex_);
        round = round_;
        ++waiting_;
    }
    queue_->async([this, token, round] { save(token, round); });
}

void BackgroundAccessTokenKeeper::save(const AccessToken& token, std::uint64_t round) {
    std::shared_ptr<KeychainCancel> cancel;
    {
        const MutexLock lock(mutex_);
        if (round != round_) {
            --waiting_;
            return;  // abandoned before it started
        }
        cancel = std::make_shared<KeychainCancel>();
        running_ = cancel;
    }
    AccessTokenSave outcome = AccessTokenSave::cancelled;
    {
        const MutexLock writing(writing_);
        if (!cancel->isCancelled()) {
            outcome = saveAccessToken(token, cancel.get());
        }
    }
    bool current = false;
    {
        const MutexLock lock(mutex_);
        if (running_ == cancel) {
            running_.reset();
        }
        --waiting_;
        current = round == round_;
    }
    if (current) {
        DispatchQueue::main().async([ended = ended_, token, outcome] { (*ended)(token, outcome); });
    }
}

void BackgroundAccessTokenKeeper::abandon() {
    std::shared_ptr<KeychainCancel> running;
    {
        const MutexLock lock(mutex_);
        ++round_;
        running = running_;
    }
    if (running) {
        running->cancel();
    }
    // A save that took its place before the new round writes nothing more once this
    // returns: the cancelled call comes back as soon as the keychain has dismissed
    // its prompt.
    const MutexLock waitForWrite(writing_);
}

bool BackgroundAccessTokenKeeper::isKeeping() const {
    const MutexLock lock(mutex_);
    return waiting_ > 0;
}

}  // namespace plimo
