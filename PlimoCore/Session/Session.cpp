#include "PlimoCore/Session/Session.hpp"

#include <mutex>

namespace plimo {
namespace {

std::mutex currentMutex;
std::shared_ptr<Session> currentSession;  // guarded by currentMutex

}  // namespace

Session::Session(std::string accountID, std::optional<std::string> email)
    : accountID_(std::move(accountID)), email_(std::move(email)) {}

Session::~Session() = default;

std::optional<AccessToken> Session::accessToken() const {
    const MutexLock lock(mutex_);
    return accessToken_;
}

void Session::setAccessToken(std::optional<AccessToken> token) {
    const MutexLock lock(mutex_);
    accessToken_ = std::move(token);
}

std::shared_ptr<Session> Session::current() {
    const std::lock_guard lock(currentMutex);
    return currentSession;
}

void Session::setCurrent(std::shared_ptr<Session> session) {
    const std::lock_guard lock(currentMutex);
    currentSession = std::move(session);
}

}  // namespace plimo
