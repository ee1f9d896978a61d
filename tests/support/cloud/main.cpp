// Serves the stand-in cloud service by hand, so the application can be tried on
// one machine: `plimo-cloud [--port 9000] [--web-port 8080] [--user email:password]
// [--page-size N] [--no-demo]`. Each user finds the demo space unless --no-demo.
// Runs until interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/cloud/CloudStandIn.hpp"

int main(int argc, char** argv) {
    int port = 9000;
    int webPort = 8080;
    std::vector<std::string> users;
    bool demo = true;
    int pageSize = 0;
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--no-demo") {
            demo = false;
            --i;
        } else if (i + 1 >= argc) {
            std::fprintf(stderr, "plimo-cloud: %s needs a value\n", option.c_str());
            return 2;
        } else if (option == "--page-size") {
            pageSize = std::atoi(argv[i + 1]);
        } else if (option == "--port") {
            port = std::atoi(argv[i + 1]);
        } else if (option == "--web-port") {
            webPort = std::atoi(argv[i + 1]);
        } else if (option == "--user") {
            users.emplace_back(argv[i + 1]);
        } else {
            std::fprintf(stderr,
                         "usage: plimo-cloud [--port N] [--web-port N] [--user email:password]... [--page-size N] "
                         "[--no-demo]\n");
            return 2;
        }
    }
    if (users.empty()) {
        users.emplace_back("demo@plimo.local:demo");
    }

    // Block the stop signals before any thread starts, so sigwait() below gets them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    plimo::test::CloudStandIn service;
    if (pageSize > 0) {
        service.data().setPageSize(pageSize);
    }
    int binding = port;  // the port being bound, for the message when it is taken
    try {
        port = service.start(port);
        if (webPort != 0 && webPort != port) {
            binding = webPort;
            service.start(webPort);
        }
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::address_in_use) {
            std::fprintf(stderr, "Port %d is in use: is another plimo-cloud running?\n", binding);
        } else {
            std::fprintf(stderr, "plimo-cloud: %s\n", error.what());
        }
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "plimo-cloud: %s\n", error.what());
        return 1;
    }
    for (const std::string& user : users) {
        const std::size_t colon = user.find(':');
        if (colon == std::string::npos) {
            std::fprintf(stderr, "plimo-cloud: --user needs email:password\n");
            return 2;
        }
        service.addUser(user.substr(0, colon), user.substr(colon + 1));
        if (demo) {
            service.seedDemo(user.substr(0, colon));
        }
        std::printf("user: %s\n", user.substr(0, colon).c_str());
    }
    std::printf("serving on http://127.0.0.1:%d (web: %d)\n", port, webPort);
    // A whole settings file, so it can be pasted (or redirected) as it is.
    const int webBase = webPort != 0 ? webPort : port;
    std::printf(
        "settings for $XDG_CONFIG_HOME/com.plimoapp.Plimo.json:\n"
        "{\n  \"oauth-consumer-key\": \"%s\",\n  \"oauth-consumer-secret\": \"%s\",\n"
        "  \"service-local-api\": \"http://127.0.0.1:%d\",\n  \"service-local-www\": \"http://127.0.0.1:%d\"\n}\n",
        plimo::test::CloudStandIn::kConsumerKey, plimo::test::CloudStandIn::kConsumerSecret, port, webBase);
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    service.stop();
    return 0;
}
