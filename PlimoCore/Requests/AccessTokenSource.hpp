// What a signed request needs of the account it is made for: the access token to
// sign with. The session provides it; the request layer knows no session.
//
// Any thread may call any member.
#pragma once

#include <memory>
#include <optional>

#include "PlimoCore/Requests/AccessToken.hpp"

namespace plimo {

class AccessTokenSource {
public:
    virtual ~AccessTokenSource() = default;

    // The credentials to sign with now; none until login.
    virtual std::optional<AccessToken> accessToken() const = 0;

    // The provider that signs a request made for no one in particular (the open
    // session), or nullptr while none is open or no lookup is installed.
    static std::shared_ptr<const AccessTokenSource> current();
    // Where current() looks. The layer that owns the open session installs it; a
    // plain function, so that installing it again is harmless.
    using CurrentLookup = std::shared_ptr<const AccessTokenSource> (*)();
    static void setCurrentLookup(CurrentLookup lookup);
};

}  // namespace plimo
