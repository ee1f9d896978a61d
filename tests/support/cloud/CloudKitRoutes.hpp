// The stand-in cloud service's routes about one kit or space outside sync: the
// kit's cover, its public share link, removing a kit from a space, and the search
// of a space or a kit version, answered from the catalogue (CloudSyncData) for the
// user who signed the request. Tests give the odd answers (no "kit", a token that
// is text, malformed entries) through the stand-in's successResult fault.
#pragma once

#include <httplib.h>

#include "tests/support/cloud/CloudSyncData.hpp"
#include "tests/support/cloud/CloudSyncRoutes.hpp"

namespace plimo::test {

void registerKitRoutes(httplib::Server& server, const CloudRouteMaker& route, CloudSyncData& data);

}  // namespace plimo::test
