// A page of the service's web site that belongs to a catalog object: the page of an
// item, kit, space or account; a kit's shareable address (its page carrying the
// kit's share token); the member and invitation pages of a kit or space; the
// settings of a space or account; and the kit store. Each can be given as an
// address, opened in the browser or copied as plain text.
//
// The objects supply their own addresses, except a kit's shareable address and the
// store's, which are built here. Addresses need an installed Config.
//
// A value holding its object. Used on the main thread with objects of the main
// context: reading an object belongs to its context's queue, and the browser and
// the pasteboard to the application's main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace plimo {

class Joinable;
class Pasteboard;
class ScopeKit;
class WebAccessible;
class WebConfigurable;

class Link {
public:
    enum class Kind { web, share, members, invite, settings, store };

    static Link web(std::shared_ptr<const WebAccessible> object);
    static Link share(std::shared_ptr<const ScopeKit> kit);
    static Link members(std::shared_ptr<const Joinable> object);
    static Link invite(std::shared_ptr<const Joinable> object);
    static Link settings(std::shared_ptr<const WebConfigurable> object);
    // The store's front page, or a kit's page in it when `kit`'s version in use is stored.
    static Link store(std::shared_ptr<const ScopeKit> kit = nullptr);

    Kind kind() const { return kind_; }

    // The page's address; none only when the link was made without its object.
    std::optional<std::string> url() const;
    // Tracks "Opened in Browser" and opens the address (Browser); whether the
    // browser accepted it. False, tracking nothing, without an address.
    bool open() const;
    // Tracks "Copied Link" and puts the address on `pasteboard` as plain text, in
    // place of what it held; whether the pasteboard took it. False, tracking
    // nothing and leaving the pasteboard alone, without an address.
    bool copy(Pasteboard& pasteboard) const;

private:
    Link(Kind kind, std::shared_ptr<const void> object) : kind_(kind), object_(std::move(object)) {}

    Kind kind_;
    // The object, of the type the kind names (null for the store without a kit).
    std::shared_ptr<const void> object_;
};

}  // namespace plimo
