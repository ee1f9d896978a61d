/*
 * Parks each setSecret() on a condition variable until another thread posts an answer or the
 * caller's cancel action fires. The mutex guards the answer, the asking flag and the counts;
 * allow() and dismiss() set the answer under it and then wake the waiter. At most one answer is
 * kept, and the call that takes it clears it, so it settles a single prompt.
 */
#include "tests/support/app/PromptingKeychain.hpp"

#include <memory>
#include <utility>

#include "Platform/Keychain/KeychainCancel.hpp"

namespace plimo::test {

KeychainResult<bool> PromptingKeychain::setSecret(const std::string& service, const std::string& secret,
                                                  KeychainCancel* cancel) {
    const KeychainResult<bool> dismissed{std::nullopt,
                                         KeychainError{0, "The prompt was dismissed", KeychainError::Kind::dismissed}};
    {
        const MutexLock lock(mutex_);
        ++prompts_;
        if (noWaiting_ == std::this_thread::get_id()) {
            ++promptsOnThatThread_;
            return dismissed;
        }
        asking_ = true;
    }
    // Held by the action too: a cancel on its way may run it after this call ended.
    auto cancelled = std::make_shared<bool>(false);
    // Declared outside the branch so that the registration lasts through the wait below; with a
    // null cancel an answer is the only way out.
    ObservationToken following;
    if (cancel != nullptr) {
        // Registered without the lock, which the action takes (at once when the
        // call was cancelled before it began).
        following = cancel->onCancel([this, cancelled] {
            {
                const MutexLock lock(mutex_);
                *cancelled = true;
            }
            answered_.notify_all();
        });
    }
    Answer answer = Answer::dismiss;
    {
        MutexLock lock(mutex_);
        lock.wait(answered_, [&]() PLIMO_NO_THREAD_SAFETY_ANALYSIS { return answer_.has_value() || *cancelled; });
        asking_ = false;
        // A cancel wins over an answer that came at the same time, and that answer then stays for
        // the next prompt.
        if (*cancelled) {
            return {std::nullopt, KeychainError{0, "Cancelled", KeychainError::Kind::cancelled}};
        }
        answer = *std::exchange(answer_, std::nullopt);
    }
    if (answer == Answer::dismiss) {
        return dismissed;
    }
    // Stored without mutex_ held, so the test can read the counts meanwhile.
    return MemoryKeychain::setSecret(service, secret, cancel);
}

void PromptingKeychain::setNoWaitingOn(std::thread::id thread) {
    const MutexLock lock(mutex_);
    noWaiting_ = thread;
}

bool PromptingKeychain::asking() const {
    const MutexLock lock(mutex_);
    return asking_;
}

int PromptingKeychain::prompts() const {
    const MutexLock lock(mutex_);
    return prompts_;
}

int PromptingKeychain::promptsOnThatThread() const {
    const MutexLock lock(mutex_);
    return promptsOnThatThread_;
}

void PromptingKeychain::allow() {
    {
        const MutexLock lock(mutex_);
        answer_ = Answer::allow;
    }
    answered_.notify_all();
}

void PromptingKeychain::dismiss() {
    {
        const MutexLock lock(mutex_);
        answer_ = Answer::dismiss;
    }
    answered_.notify_all();
}

}  // namespace plimo::test
