// The command-line front of the framework. It sets up the process configuration
// as the desktop application will, and signs a user in and out against the
// chosen cloud service environment:
//
//   plimo [--service NAME] [info [--script] | login [EMAIL] | logout | status | sync | start-over]
//
// The environment is --service NAME, else the setting "service", else "local"
// (the addresses of plimo-cloud). Exit codes: 0 done, 1 failed, 2 usage.
//
// `info --script` prints "key=value" lines for scripts (scripts/start reads them):
// service, service-api, service-www, settings-file, content-directory and version,
// in that order.
// Keys are only ever added; a script reads the ones it knows and skips the rest.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Files/UserFolders.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Migrations/ModelMigrations.hpp"
#include "PlimoCore/Session/LibraryLock.hpp"
#include "PlimoCore/Session/OrderlyShutdown.hpp"
#include "PlimoCore/Session/StandardLogs.hpp"
#include "tools/plimo/AccountCommands.hpp"
#include "tools/plimo/StoreMigration.hpp"
#include "tools/plimo/SyncCommand.hpp"

namespace {

constexpr const char* kUsage =
    "usage: plimo [--service NAME] [info [--script] | login [EMAIL] | logout | status | sync | start-over]\n"
    "  NAME: production, staging, test or local (default: the setting \"service\", else local)\n";

int usage() {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
}

plimo::Config::Host host() {
    return plimo::Config::Host::fromInfo({{"name", "Plimo"},
                                          {"identifier", "com.plimoapp.Plimo"},
                                          {"version", PLIMO_VERSION},
                                          {"build", PLIMO_BUILD_NUMBER}});
}

struct Arguments {
    std::optional<std::string> service;
    bool script = false;               // info: lines for scripts rather than people
    std::vector<std::string> command;  // the command and its operands
};

std::optional<Arguments> parse(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--service") {
            if (i + 1 >= argc) {
                return std::nullopt;
            }
            arguments.service = argv[++i];
        } else if (argument.starts_with("--service=")) {
            arguments.service = std::string(argument.substr(std::string_view("--service=").size()));
        } else if (argument == "--script") {
            arguments.script = true;
        } else if (argument.starts_with("-")) {
            return std::nullopt;
        } else {
            arguments.command.emplace_back(argument);
        }
    }
    if (arguments.command.empty()) {
        arguments.command.emplace_back("info");
    }
    if (arguments.script && arguments.command.front() != "info") {
        return std::nullopt;
    }
    return arguments;
}

// The commands that change the library; each holds its lock for the whole run.
bool writes(const std::string& name) {
    return name == "login" || name == "logout" || name == "sync" || name == "start-over";
}

int printInfo(bool forScripts) {
    const auto config = plimo::Config::current();
    if (forScripts) {
        std::printf("service=%s\n", config->service().name.c_str());
        std::printf("service-api=%s\n", config->service().api.c_str());
        std::printf("service-www=%s\n", config->service().www.c_str());
        std::printf("settings-file=%s\n", plimo::Config::settings()->file().c_str());
        std::printf("content-directory=%s\n", config->contentDirectory().c_str());
        std::printf("version=%s\n", config->host().versionText().c_str());
    } else {
        std::printf("Plimo %s, service %s\n", config->host().versionText().c_str(), config->service().name.c_str());
        std::printf("service address: %s\n", config->service().api.c_str());
        std::printf("content directory: %s\n", config->contentDirectory().c_str());
    }
    plimo::log::info("Started the command-line front");
    return 0;
}

int run(const std::vector<std::string>& command, bool script) {
    const std::string& name = command.front();
    const std::size_t operands = command.size() - 1;
    std::unique_ptr<plimo::LibraryLock> lock;
    if (writes(name)) {
        plimo::LibraryLock::Attempt attempt;
        try {
            attempt = plimo::LibraryLock::tryAcquire(plimo::Config::current()->contentDirectory(),
                                                     plimo::LibraryLock::Role::tool);
        } catch (const std::system_error& error) {
            std::fprintf(stderr, "plimo: the library cannot be locked: %s\n", error.what());
            return 1;
        }
        if (!attempt.lock) {
            std::fprintf(stderr, "plimo: %s\n", plimo::LibraryLock::inUseMessage(attempt.holder).c_str());
            return 1;
        }
        lock = std::move(attempt.lock);
    }
    if (name == "info" && operands == 0) {
        return printInfo(script);
    }
    if (name == "login" && operands <= 1) {
        return plimo::cli::login(operands == 1 ? std::optional<std::string>(command[1]) : std::nullopt);
    }
    if (name == "logout" && operands == 0) {
        return plimo::cli::logout();
    }
    if (name == "status" && operands == 0) {
        return plimo::cli::status();
    }
    if (name == "sync" && operands == 0) {
        return plimo::cli::sync();
    }
    if (name == "start-over" && operands == 0) {
        return plimo::cli::runStartOver();
    }
    return usage();
}

int runProgram(int argc, char** argv) {
    const std::optional<Arguments> arguments = parse(argc, argv);
    if (!arguments) {
        return usage();
    }
    const std::string serviceName =
        arguments->service.value_or(plimo::Config::settings()->string("service").value_or("local"));
    std::optional<plimo::Config::Service> service = plimo::Config::Service::named(serviceName);
    if (!service) {
        std::fprintf(stderr, "plimo: no service environment is named \"%s\"\n", serviceName.c_str());
        return usage();
    }
    plimo::Config::setup(plimo::Config::make(plimo::Config::Flavour::release, std::move(*service), host()));
    plimo::setupStandardLogs();
    plimo::registerModelMigrations();
    const int status = run(arguments->command, arguments->script);
    plimo::Logger::flush(2);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const plimo::OrderlyShutdown shutdown;  // a session left open is closed before the statics go
    try {
        return runProgram(argc, argv);
    } catch (const plimo::NoHomeFolder& error) {
        // The user's session is set up wrongly: say so, without a crash report.
        std::fprintf(stderr, "plimo: %s\n", error.what());
        return 1;
    }
}
