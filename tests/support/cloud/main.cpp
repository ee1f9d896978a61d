// Serves the stand-in cloud service by hand, so the application can be tried on
// one machine: `plimo-cloud [--port 9000] [--web-port 8080] [--user email:password]
// [--page-size N] [--no-demo] [--store-kit] [--settings-file PATH] [--notice FILE]`.
// Each user, and each account made by sign-up, finds the demo space unless
// --no-demo; with --store-kit the users given on the command line also find a kit
// from the kit store there ("Store Icons"). Sign-up wants passwords of six
// characters or more. --settings-file points the "local" service environment here
// in the settings file at PATH: it sets the two addresses, which must be this
// stand-in's, and adds the keys and other settings it needs where the file has none,
// keeping every other value there. --notice makes the HTML in FILE every user's
// notice.
// Each feedback report received prints a line. Runs until interrupted.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/cloud/CloudStandIn.hpp"
#include "tests/support/cloud/DemoSeed.hpp"

namespace {

// Sets the entries of `addresses` in the settings file at `path` and adds those of
// `defaults` that it lacks, writing a temporary file beside it (mode 0600: it holds
// the consumer secret) and renaming it over the old one.
bool writeSettings(const std::filesystem::path& path, const nlohmann::json& addresses, const nlohmann::json& defaults) {
    nlohmann::json file = nlohmann::json::object();
    if (std::ifstream in(path); in) {
        file = nlohmann::json::parse(in, nullptr, false);
        if (!file.is_object()) {
            std::fprintf(stderr, "plimo-cloud: %s is not a JSON object; left alone\n", path.c_str());
            return false;
        }
    }
    for (const auto& [key, value] : defaults.items()) {
        if (!file.contains(key)) {
            file[key] = value;
        }
    }
    file.update(addresses);
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::string temporary = (path.parent_path() / (path.filename().string() + ".XXXXXX")).string();
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        std::fprintf(stderr, "plimo-cloud: cannot write beside %s\n", path.c_str());
        return false;
    }
    const std::string text = file.dump(2) + "\n";
    const bool written = fchmod(descriptor, S_IRUSR | S_IWUSR) == 0 &&
                         write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                         fsync(descriptor) == 0;
    close(descriptor);
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "plimo-cloud: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 9000;
    int webPort = 8080;
    std::vector<std::string> users;
    bool demo = true;
    bool storeKit = false;
    int pageSize = 0;
    std::string settingsFile;
    std::string noticeFile;
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--no-demo") {
            demo = false;
            --i;
        } else if (option == "--store-kit") {
            storeKit = true;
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
        } else if (option == "--settings-file") {
            settingsFile = argv[i + 1];
        } else if (option == "--notice") {
            noticeFile = argv[i + 1];
        } else {
            std::fprintf(stderr,
                         "usage: plimo-cloud [--port N] [--web-port N] [--user email:password]... [--page-size N] "
                         "[--no-demo] [--store-kit] [--settings-file PATH] [--notice FILE]\n");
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
    if (!noticeFile.empty()) {
        std::ifstream in(noticeFile, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "plimo-cloud: cannot read %s\n", noticeFile.c_str());
            return 2;
        }
        service.setNoticeForAllUsers(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    service.setFeedbackObserver([](const plimo::test::CloudStandIn::FeedbackReport& report) {
        std::printf("feedback: %s (log: %zu bytes)\n", report.subject.c_str(), report.body.size());
        std::fflush(stdout);
    });
    if (pageSize > 0) {
        service.data().setPageSize(pageSize);
    }
    service.setDemoForNewUsers(demo);
    service.setMinimumPasswordLength(6);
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
        const std::int64_t id = service.addUser(user.substr(0, colon), user.substr(colon + 1));
        if (demo) {
            const plimo::test::DemoContent content = service.seedDemo(user.substr(0, colon));
            if (storeKit) {
                plimo::test::addDemoStoreKit(service.data(), content, {id, user.substr(0, colon), "Tester"});
            }
        }
        std::printf("user: %s\n", user.substr(0, colon).c_str());
    }
    const int webBase = webPort != 0 ? webPort : port;
    std::printf("serving on http://127.0.0.1:%d (web: %d)\n", port, webBase);
    const nlohmann::json addresses = {{"service-local-api", "http://127.0.0.1:" + std::to_string(port)},
                                      {"service-local-www", "http://127.0.0.1:" + std::to_string(webBase)}};
    const nlohmann::json defaults = {{"oauth-consumer-key", plimo::test::CloudStandIn::kConsumerKey},
                                     {"oauth-consumer-secret", plimo::test::CloudStandIn::kConsumerSecret},
                                     {"support-email", "support@plimo.local"}};
    if (!settingsFile.empty()) {
        if (!writeSettings(settingsFile, addresses, defaults)) {
            service.stop();
            return 1;
        }
        std::printf("settings written to %s\n", settingsFile.c_str());
    } else {
        // A whole settings file, so it can be pasted (or redirected) as it is.
        nlohmann::json settings = defaults;
        settings.update(addresses);
        std::printf("settings for $XDG_CONFIG_HOME/com.plimoapp.Plimo.json:\n%s\n", settings.dump(2).c_str());
    }
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    service.stop();
    return 0;
}
