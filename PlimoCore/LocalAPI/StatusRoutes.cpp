/*
 * Builds the JSON answers to the plug-in's two simple requests from Plugin, Config and the current
 * Session, keeping no state of its own between calls.
 */
#include "PlimoCore/LocalAPI/StatusRoutes.hpp"

#include <exception>
#include <string>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Plugins/Plugin.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {

APIResponse StatusRoutes::ping() {
    nlohmann::json result = {
        {"running", true}, {"current_sketch_build", Plugin::resourceVersion()}, {"bundle_id", Config::bundleID()}};
    // Without a session the key "current_user" is absent rather than null, so a reader must test
    // for its presence.
    if (const auto session = Session::current()) {
        result["current_user"] = session->accountID();
    }
    return APIResponse::success(std::move(result));
}

APIResponse StatusRoutes::installSketch() {
    try {
        (void)Plugin::installSketchPlugin();
    } catch (const std::exception& error) {
        // The exception's text goes to the log alone; the answer carries a fixed sentence that
        // tells the user what to try.
        log::error(std::string("Installing the plug-in failed: ") + error.what());
        return APIResponse::error(SyncError::Code::unknown, "Error",
                                  "An error occured while updating. In Plimo go Preferences > Advanced to try "
                                  "manually.");
    }
    return APIResponse::success({{"running", true}, {"current_sketch_build", Plugin::resourceVersion()}});
}

}  // namespace plimo
