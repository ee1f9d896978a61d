// The Secret Service asks the user before it makes the first keyring. This suite
// starts a session bus and a gnome-keyring of its own that has no keyring yet and
// nobody to show its prompt, as a desktop session where the prompt is dismissed:
// the store must say so rather than fail as a missing object. Its own process: the
// bus that a process's D-Bus connection reaches is chosen once.
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLIMO_LEAK_CHECKED 1
#include <sanitizer/lsan_interface.h>
#endif
#endif
#ifndef PLIMO_LEAK_CHECKED
#define PLIMO_LEAK_CHECKED 0
#endif

#include "Platform/Keychain/KeychainCancel.hpp"
#include "Platform/Keychain/SecretServiceKeychain.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

// The full path of `program` on PATH, or none.
std::optional<std::string> onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
        start = end + 1;
    }
    return std::nullopt;
}

// A child process, ended with the object.
class Child {
public:
    // Runs `arguments` with `environment` added; its standard output goes to `output`
    // (-1: nowhere).
    Child(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, int output = -1) {
        // Everything the child needs is made before the fork: a thread of this
        // process may hold the allocator's lock at that moment.
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& variable : environment) {
            envp.push_back(const_cast<char*>(variable.c_str()));
        }
        for (char** inherited = environ; *inherited != nullptr; ++inherited) {
            envp.push_back(*inherited);  // the added ones come first and win
        }
        envp.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDIN_FILENO);
            ::dup2(output >= 0 ? output : null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

class KeychainPrompt : public testing::Test {
protected:
    void SetUp() override {
        const std::optional<std::string> bus = onPath("dbus-daemon");
        const std::optional<std::string> keyring = onPath("gnome-keyring-daemon");
        if (!bus || !keyring) {
            if (std::getenv("CI") != nullptr) {
                FAIL() << "dbus-daemon and gnome-keyring-daemon are needed: run scripts/setup";
            }
            GTEST_SKIP() << "no dbus-daemon or gnome-keyring-daemon";
        }
        // A bus that starts no service of its own accord: no prompter can appear.
        const std::filesystem::path config = folder_ / "bus.conf";
        test::writeFile(config, R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
        std::array<int, 2> pipe{};
        ASSERT_EQ(::pipe(pipe.data()), 0);
        bus_.emplace(
            std::vector<std::string>{*bus, "--config-file=" + config.string(), "--nofork", "--print-address=1"},
            std::vector<std::string>{}, pipe[1]);
        ::close(pipe[1]);
        std::string address;
        char byte = 0;
        while (::read(pipe[0], &byte, 1) == 1 && byte != '\n') {
            address += byte;
        }
        ::close(pipe[0]);
        ASSERT_FALSE(address.empty()) << "the bus did not start";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

        // Its keyrings in a folder that holds none yet.
        for (const char* made : {"data/keyrings", "config", "run"}) {
            std::filesystem::create_directories(folder_ / made);
        }
        std::filesystem::permissions(folder_ / "run", std::filesystem::perms::owner_all);
        keyring_.emplace(
            std::vector<std::string>{*keyring, "--foreground", "--components=secrets"},
            std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + address, "HOME=" + folder_.path().string(),
                                     "XDG_DATA_HOME=" + (folder_ / "data").string(),
                                     "XDG_CONFIG_HOME=" + (folder_ / "config").string(),
                                     "XDG_RUNTIME_DIR=" + (folder_ / "run").string()});
        ASSERT_TRUE(keyring_->started());
        // Up once it answers a search (with nothing found).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!keychain_.items(service_).ok() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(keychain_.items(service_).ok()) << "the keyring did not start";
    }

    test::TempDir folder_;
    std::optional<Child> bus_;
    std::optional<Child> keyring_;
    SecretServiceKeychain keychain_;
    const std::string service_ = "Plimo Authentication (prompt-test)";
};

// libsecret loses a few bytes of each prompt it follows (its D-Bus proxy), on the
// calling thread: those are not this test's to find.
class PromptLeaksIgnored {
public:
    PromptLeaksIgnored() {
#if PLIMO_LEAK_CHECKED
        __lsan_disable();
#endif
    }
    ~PromptLeaksIgnored() {
#if PLIMO_LEAK_CHECKED
        __lsan_enable();
#endif
    }
    PromptLeaksIgnored(const PromptLeaksIgnored&) = delete;
    PromptLeaksIgnored& operator=(const PromptLeaksIgnored&) = delete;
};

// The prompt to make the first keyring goes unanswered: the store reports a
// dismissed prompt, stores nothing, and a call cancelled beforehand never asks.
TEST_F(KeychainPrompt, ANewKeyringThatIsNotMadeIsADismissedPromptPerProcess) {
    const KeychainResult<bool> refused = [&] {
        const PromptLeaksIgnored ignored;
        return keychain_.setSecret(service_, R"({"token":"t","secret":"s"})");
    }();
    EXPECT_FALSE(refused.ok());
    ASSERT_TRUE(refused.error.has_value());
    EXPECT_EQ(refused.error->kind, KeychainError::Kind::dismissed) << refused.error->description;
    EXPECT_TRUE(keychain_.items(service_).value.value_or(std::vector<std::string>{"?"}).empty());

    KeychainCancel cancel;
    cancel.cancel();
    const KeychainResult<bool> cancelled = keychain_.setSecret(service_, "s", &cancel);
    ASSERT_TRUE(cancelled.error.has_value());
    EXPECT_EQ(cancelled.error->kind, KeychainError::Kind::cancelled) << cancelled.error->description;
}

}  // namespace
}  // namespace plimo
