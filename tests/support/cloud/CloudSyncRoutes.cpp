/*
 * Binds the sync URLs to the catalogue in `data`: GET routes read a feed or one kit version, POST
 * routes push a list of records. Two small factories, `feed` and `push`, build most handlers, and
 * `route` wraps each one before it is registered. Every route is registered as signed, since the
 * handlers dereference `recorded.userID` without checking it. They keep a reference to `data`,
 * which must therefore outlive the server's use of them.
 */
#include "tests/support/cloud/CloudSyncRoutes.hpp"

namespace plimo::test {

void registerSyncRoutes(httplib::Server& server, const CloudRouteMaker& route, CloudSyncData& data) {
    using Feed = CloudSyncData::Feed;
    const auto feed = [&data](Feed which) {
        return [&data, which](const httplib::Request& request, const std::string&,
                              CloudStandIn::RecordedRequest& recorded) {
            // Match 0 is the whole path, so a pattern without a group leaves the kit id empty.
            const std::string kitID = request.matches.size() > 1 ? request.matches[1].str() : std::string();
            return data.page(which, *recorded.userID, recorded.path, recorded.query, kitID);
        };
    };
    // The fixed routes first: "members" is no kit id.
    server.Get("/v4/sync/spaces", route(true, feed(Feed::spaces)));
    server.Get("/v4/sync/spaces/members", route(true, feed(Feed::spaceMembers)));
    server.Get("/v4/sync/kits", route(true, feed(Feed::kits)));
    server.Get("/v4/sync/kits/members", route(true, feed(Feed::kitMembers)));
    server.Get("/v4/sync/kits/([^/]+)/sections", route(true, feed(Feed::sections)));
    server.Get("/v4/sync/kits/([^/]+)/items", route(true, feed(Feed::items)));
    // Must stay after the two routes above: the first matching pattern wins, and this one would
    // take /v4/sync/kits/k1/items as version "items" of kit k1.
    server.Get("/v4/sync/kits/([^/]+)/([^/]+)", route(true, [&data](const httplib::Request& request, const std::string&,
                                                                    CloudStandIn::RecordedRequest& recorded) {
                   return data.kitVersions(request.matches[1].str(), request.matches[2].str(), *recorded.userID);
               }));

    using Kind = CloudSyncData::PushKind;
    // `key` is kept as a bare pointer, so pass a string literal.
    const auto push = [&data](Kind kind, const char* key) {
        return
            [&data, kind, key](const httplib::Request&, const std::string&, CloudStandIn::RecordedRequest& recorded) {
                // Each test guards the next; a body of [] or {} ends in failure 103 and never
                // reaches the catalogue.
                if (!recorded.json || !recorded.json->is_object() || !recorded.json->contains(key)) {
                    return Outcome::failure(103, std::string("Expected a list under \"") + key + "\"");
                }
                return data.push(kind, *recorded.userID, (*recorded.json)[key]);
            };
    };
    server.Post("/v4/sync/spaces", route(true, push(Kind::spaces, "spaces")));
    server.Post("/v4/sync/kits/members", route(true, push(Kind::kitMembers, "members")));
    server.Post("/v4/sync/kits", route(true, push(Kind::kits, "kits")));
    server.Post("/v4/sync/sections", route(true, push(Kind::sections, "sections")));
    server.Post("/v4/sync/items", route(true, push(Kind::items, "items")));
    server.Post("/v4/sync/assets", route(true, push(Kind::assets, "assets")));
}

}  // namespace plimo::test
