// Told by the login form when a user has logged in or signed up. GUI thread only.
#pragma once

#include "PlimoCore/Session/SessionConfig.hpp"

namespace plimo::app {

class LoginController;

class LoginControllerDelegate {
public:
    virtual ~LoginControllerDelegate() = default;
    // `config` is the configuration of the user who logged in; nothing is open yet.
    virtual void loginControllerDidLogIn(LoginController& controller, const SessionConfig& config) = 0;
};

}  // namespace plimo::app
