// The signed-in user's session. Only the members that the foundation needs exist
// so far: which session is open, and whose it is.
#pragma once

#include <memory>
#include <optional>
#include <string>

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

private:
    const std::string accountID_;
    const std::optional<std::string> email_;
};

}  // namespace plimo
