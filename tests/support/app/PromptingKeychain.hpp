// A keychain that asks the user before it stores, as a Secret Service does before it
// makes the first keyring or unlocks a locked one: each setSecret() waits until the
// test answers its prompt (allow(): the secret is stored; dismiss(): it fails as
// dismissed) or the caller cancels it. The rest is a MemoryKeychain.
//
// A set made on the thread named by setNoWaitingOn() (the GUI thread of the test)
// does not wait, since nothing there could answer while it waited: it counts in
// promptsOnThatThread() and fails as dismissed at once. Any thread.
#pragma once

#include <condition_variable>
#include <optional>
#include <thread>

#include "Platform/Keychain/MemoryKeychain.hpp"
#include "Platform/Threading/Mutex.hpp"

namespace plimo::test {

class PromptingKeychain : public MemoryKeychain {
public:
    using MemoryKeychain::setSecret;
    KeychainResult<bool> setSecret(const std::string& service, const std::string& secret,
                                   KeychainCancel* cancel) override;

    void setNoWaitingOn(std::thread::id thread);
    // Whether a prompt waits for its answer.
    bool asking() const;
    // The prompts shown so far, and those of them asked on the no-waiting thread.
    int prompts() const;
    int promptsOnThatThread() const;
    // Answers the prompt that waits (none: the next one).
    void allow();
    void dismiss();

private:
    enum class Answer { allow, dismiss };

    mutable Mutex mutex_;
    std::condition_variable answered_;
    std::optional<std::thread::id> noWaiting_ PLIMO_GUARDED_BY(mutex_);
    std::optional<Answer> answer_ PLIMO_GUARDED_BY(mutex_);
    bool asking_ PLIMO_GUARDED_BY(mutex_) = false;
    int prompts_ PLIMO_GUARDED_BY(mutex_) = 0;
    int promptsOnThatThread_ PLIMO_GUARDED_BY(mutex_) = 0;
};

}  // namespace plimo::test
