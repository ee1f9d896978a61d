// The stand-in cloud service's sync routes: the four feeds that the pull pages
// through, the two of one kit version's content, the kit version fetch and the six
// pushes, answered from the catalogue (CloudSyncData) for the user who signed the
// request.
#pragma once

#include <functional>
#include <string>

#include <httplib.h>

#include "tests/support/cloud/CloudOutcome.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"
#include "tests/support/cloud/CloudSyncData.hpp"

namespace plimo::test {

// What a route does once the stand-in has recorded, checked and signed off a request.
using CloudHandler =
    std::function<Outcome(const httplib::Request&, const std::string& body, CloudStandIn::RecordedRequest&)>;
// Wraps a handler in the stand-in's recording, faults, signature check and envelope.
using CloudRouteMaker = std::function<httplib::Server::Handler(bool signedRoute, CloudHandler handler)>;

void registerSyncRoutes(httplib::Server& server, const CloudRouteMaker& route, CloudSyncData& data);

}  // namespace plimo::test
