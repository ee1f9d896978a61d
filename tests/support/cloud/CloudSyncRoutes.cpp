#include "tests/support/cloud/CloudSyncRoutes.hpp"

namespace plimo::test {

void registerSyncRoutes(httplib::Server& server, const CloudRouteMaker& route, CloudSyncData& data) {
    using Feed = CloudSyncData::Feed;
    const auto feed = [&data](Feed which) {
        return [&data, which](const httplib::Request& request, const std::string&,
                              CloudStandIn::RecordedRequest& recorded) {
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
}

}  // namespace plimo::test
