// The command-line front of the framework. It sets up the process configuration
// as the desktop application will and reports where the user's data lives.
#include <cstdio>
#include <string_view>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Session/OrderlyShutdown.hpp"
#include "PlimoCore/Session/StandardLogs.hpp"
#include "tools/plimo/StoreMigration.hpp"

namespace {

plimo::Config productionConfig() {
    return plimo::Config({.api = "https://api.plimoapp.com",
                          .www = "https://plimoapp.com",
                          .identifier = "com.plimoapp.plimo",
                          .catalogName = "Catalog",
                          .name = "production"},
                         plimo::Config::Host::fromInfo({{"name", "Plimo"},
                                                        {"identifier", "com.plimoapp.Plimo"},
                                                        {"version", PLIMO_VERSION},
                                                        {"build", PLIMO_BUILD_NUMBER}}),
                         "com.plimoapp.Plimo");
}

}  // namespace

int main(int argc, char** argv) {
    const plimo::OrderlyShutdown shutdown;  // a session left open is closed before the statics go
    const std::string_view command = argc > 1 ? argv[1] : "info";
    plimo::Config::setup(productionConfig());
    plimo::setupStandardLogs();
    if (command == "info") {
        const auto config = plimo::Config::current();
        std::printf("Plimo %s (%s)\n", config->host().version.c_str(), config->service().name.c_str());
        std::printf("content directory: %s\n", config->contentDirectory().c_str());
        plimo::log::info("Started the command-line front");
        plimo::Logger::flush(2);
        return 0;
    }
    if (command == "start-over") {
        const int code = plimo::cli::runStartOver();
        plimo::Logger::flush(2);
        return code;
    }
    std::fprintf(stderr, "usage: plimo [info | start-over]\n");
    return 2;
}
