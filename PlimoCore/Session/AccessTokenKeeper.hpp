// Where a new sign-in's token goes to be remembered. Session::setCurrent() hands it
// to the installed keeper; without one (the command-line tool, tests) the token is
// saved at once on the calling thread. A Secret Service may hold a save until the
// user answers its prompt (to unlock a keyring, or to make the first one), so the
// application installs a BackgroundAccessTokenKeeper, which saves on a thread of
// its own and leaves the window free meanwhile.
//
// Signing out abandons what a keeper has not finished before the credentials are
// deleted, so a late save never leaves a signed-out user's token behind.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Threading/Mutex.hpp"
#include "PlimoCore/Requests/AccessToken.hpp"
#include "PlimoCore/Session/Credentials.hpp"

namespace plimo {

class DispatchQueue;
class KeychainCancel;

class AccessTokenKeeper {
public:
    virtual ~AccessTokenKeeper() = default;
    // Remembers `token` as the signed-in user's, replacing what was kept before.
    virtual void keep(const AccessToken& token) = 0;
    // Gives up every keep that has not ended: a save waiting for the user's answer
    // is cancelled (its prompt dismissed) and one not started never starts. Returns
    // once none of them can still write.
    virtual void abandon() = 0;
};

// Installs `keeper` (nullptr: saving at once again). Any thread.
void setAccessTokenKeeper(std::shared_ptr<AccessTokenKeeper> keeper);
std::shared_ptr<AccessTokenKeeper> accessTokenKeeper();
// Hands `token` to the installed keeper, or saves it at once without one.
void keepAccessToken(const AccessToken& token);
// The installed keeper's abandon(); nothing without one.
void abandonKeepingAccessToken();

// Saves one token at a time on a serial queue of its own, in the order they were
// handed over, and tells `ended` on the main queue how each save ended (not for a
// save that was abandoned before it ended). Any thread.
class BackgroundAccessTokenKeeper : public AccessTokenKeeper {
public:
    using Ended = std::function<void(const AccessToken& token, AccessTokenSave outcome)>;

    explicit BackgroundAccessTokenKeeper(Ended ended);
    // Abandons what has not ended, then stops its queue.
    ~BackgroundAccessTokenKeeper() override;
    BackgroundAccessTokenKeeper(const BackgroundAccessTokenKeeper&) = delete;
    BackgroundAccessTokenKeeper& operator=(const BackgroundAccessTokenKeeper&) = delete;

    void keep(const AccessToken& token) override;
    void abandon() override;
    // Whether a save is queued or running.
    bool isKeeping() const;

private:
    // One save, unless abandoned since it was handed over as number `round`.
    void save(const AccessToken& token, std::uint64_t round);

    const std::shared_ptr<const Ended> ended_;
    const std::shared_ptr<DispatchQueue> queue_;
    mutable Mutex mutex_;
    std::uint64_t round_ PLIMO_GUARDED_BY(mutex_) = 0;  // abandon() starts a new round
    int waiting_ PLIMO_GUARDED_BY(mutex_) = 0;          // saves queued or running
    // The save running now, which abandon() cancels.
    std::shared_ptr<KeychainCancel> running_ PLIMO_GUARDED_BY(mutex_);
    // Held while a save writes, so that abandon() can wait for its end.
    Mutex writing_;
};

}  // namespace plimo
