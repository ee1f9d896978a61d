// The signed-in user's session. Only the members that the foundation needs exist
// so far: which session is open, whose it is, and the credentials that sign the
// requests made for it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Threading/Mutex.hpp"
#include "PlimoCore/Session/AccessToken.hpp"

namespace plimo {

class Session {
public:
    Session(std::string accountID, std::optional<std::string> email);
    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The one open session, or nullptr. Any thread.
    static std::shared_ptr<Session> current();
    static void setCurrent(std::shared_ptr<Session> session);

    const std::string& accountID() const { return accountID_; }
    const std::optional<std::string>& email() const { return email_; }

    // The credentials issued at login; none until then. Any thread.
    std::optional<AccessToken> accessToken() const;
    void setAccessToken(std::optional<AccessToken> token);

private:
    const std::string accountID_;
    const std::optional<std::string> email_;

    mutable Mutex mutex_;
    std::optional<AccessToken> accessToken_ PLIMO_GUARDED_BY(mutex_);
};

}  // namespace plimo
