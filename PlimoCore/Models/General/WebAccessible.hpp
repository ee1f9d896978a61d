// The web pages of catalog objects, so the application can offer "open in the
// browser", "settings" and "invite" for any object that has them without knowing
// its class. Addresses are absolute URL texts under the configured service's web
// base; building them requires an installed Config. Called on the queue of the
// object's context.
#pragma once

#include <string>

namespace plimo {

// An object with a page of its own on the service's web site.
class WebAccessible {
public:
    virtual ~WebAccessible() = default;
    virtual std::string webURL() const = 0;
};

// An object whose settings can be changed on the web site.
class WebConfigurable : public virtual WebAccessible {
public:
    virtual std::string settingsURL() const = 0;
};

// An object that people join: its invitation page and its member list.
class Joinable : public virtual WebAccessible {
public:
    virtual std::string inviteURL() const = 0;
    virtual std::string memberURL() const = 0;
};

}  // namespace plimo
