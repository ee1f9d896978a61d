// The two local-API routes that need no signed-in user and answer at once on the
// server's thread: GET "/ping" (is the application running, which plug-in build it
// carries, who is signed in) and POST "/install_sketch" (install the carried
// plug-in again). Any thread.
#pragma once

#include "PlimoCore/LocalAPI/APIResponse.hpp"

namespace plimo {

struct StatusRoutes {
    // {"running": true, "current_sketch_build": the carried plug-in's version,
    // "bundle_id", "current_user": the signed-in account's id (left out without one)}.
    static APIResponse ping();
    // Installs the carried plug-in (which posts "DidInstallPlugin"):
    // {"running": true, "current_sketch_build"}; code 1 when that fails.
    static APIResponse installSketch();
};

}  // namespace plimo
