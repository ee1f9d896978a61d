// The README's first command as a new user meets it: scripts/start (what scripts/run
// ends with, after the build) on a fresh home, with nothing on the local service's
// port and another program on the stand-in's usual web port. The stand-in must start,
// Plimo must come up, keep the settings others wrote while it ran, and the demo user
// must sign in through the window against that stand-in.
//
// This program holds this one test, so its home (tests/support/TestHome.hpp) is as
// fresh as a new user's when the test begins: nothing has read or written a setting.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Login/LoginController.hpp"
#include "PlimoApp/UI/Shell/AppDelegate.hpp"
#include "PlimoApp/UI/Shell/PlimoWindowController.hpp"
#include "tests/support/ClosedPort.hpp"
#include "tests/support/app/AppCloudFlow.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kServicePort = 9000;  // the "local" service's address without settings
constexpr std::uint16_t kWebPort = 8080;      // the stand-in's usual web port

bool waitFor(const std::function<bool()>& condition) {
    return waitRunningDueTimers(condition, kFlowDeadlineMilliseconds);
}

nlohmann::json readSettings(const fs::path& file) {
    std::ifstream in(file);
    nlohmann::json settings = nlohmann::json::parse(in, nullptr, false);
    return settings.is_object() ? settings : nlohmann::json::object();
}

// A socket listening on 127.0.0.1:`port`, closed when it goes; none when the port is taken.
class Listener {
public:
    explicit Listener(std::uint16_t port) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        listening_ = socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(socket_, 16) == 0;
    }
    ~Listener() {
        if (socket_ >= 0) {
            ::close(socket_);
        }
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    bool listening() const { return listening_; }

private:
    int socket_;
    bool listening_ = false;
};

void writeSettings(const fs::path& file, const nlohmann::json& settings) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << settings.dump(2) << "\n";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
}

class StartPath : public ::testing::Test {
protected:
    void SetUp() override {
        const QByteArray source = qgetenv("PLIMO_TEST_SOURCE_DIR");
        if (source.isEmpty()) {
            GTEST_SKIP() << "PLIMO_TEST_SOURCE_DIR is not set";
        }
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "needs the session bus that scripts/with-services starts";
        }
        script_ = QString::fromLocal8Bit(source) + QStringLiteral("/scripts/start");
        ASSERT_TRUE(runFolder_.isValid());
    }

    void TearDown() override {
        delegate_.reset();
        if (start_.state() != QProcess::NotRunning) {
            start_.kill();
            start_.waitForFinished(-1);
        }
        // The stand-in outlives the script by design; this test started it, so it ends it.
        std::ifstream pidFile(runFolder_.filePath(QStringLiteral("cloud.pid")).toStdString());
        if (pid_t standIn = 0; pidFile >> standIn && standIn > 0) {
            ::kill(standIn, SIGTERM);
        }
    }

    // What `plimo info --script` says under `key`, read as scripts/start reads it.
    std::string info(const std::string& key) {
        QProcess plimo;
        plimo.start(programs() + QStringLiteral("/tools/plimo"), {QStringLiteral("info"), QStringLiteral("--script")});
        EXPECT_TRUE(plimo.waitForFinished(-1));
        for (const QByteArray& line : plimo.readAllStandardOutput().split('\n')) {
            if (line.startsWith(QByteArray::fromStdString(key + "="))) {
                return line.mid(static_cast<int>(key.size()) + 1).toStdString();
            }
        }
        ADD_FAILURE() << "plimo info --script says nothing under " << key;
        return {};
    }

    // The build folder this program belongs to: its programs are where scripts/run
    // finds them in build/release.
    static QString programs() {
        return QString::fromStdString(fs::read_symlink("/proc/self/exe").parent_path().parent_path().string());
    }

    // The output of the script and of the Plimo it became, for a failure message.
    std::string output() { return (output_ += start_.readAll()).toStdString(); }

    QString script_;
    QTemporaryDir runFolder_;
    QProcess start_;
    QByteArray output_;
    std::unique_ptr<AppDelegate> delegate_;
};

TEST_F(StartPath, AFreshHomeStartsTheStandInWhoseDemoUserSignsInAndPlimoKeepsTheSettingsOthersWrote) {
    const fs::path settingsFile = info("settings-file");
    ASSERT_FALSE(fs::exists(settingsFile)) << "a new user has no settings yet";
    // Nothing on the service's port, as on a new user's machine. When another program
    // of this machine holds it, the service moves to a free port: the path is the same.
    if (!Listener(kServicePort).listening()) {
        writeSettings(settingsFile, {{"service-local-api", "http://127.0.0.1:" + std::to_string(test::closedPort())}});
    }
    const std::string serviceAddress = info("service-api");
    // Another program serves the stand-in's usual web port (or already did).
    const Listener webPortHolder(kWebPort);

    start_.setProcessChannelMode(QProcess::MergedChannels);
    start_.start(QStringLiteral("bash"), {script_, programs(), runFolder_.path()});
    ASSERT_TRUE(start_.waitForStarted(-1));

    // Plimo is up once it owns its name on the bus and its event loop answers there.
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    const QString name = QStringLiteral("com.plimoapp.Plimo");
    ASSERT_TRUE(waitFor([&] {
        return start_.state() != QProcess::Running ||
               (bus->isServiceRegistered(name).value() && bus->servicePid(name).value() == start_.processId());
    }));
    ASSERT_EQ(start_.state(), QProcess::Running) << "Plimo ended at once:\n" << output();
    QDBusInterface application(name, QStringLiteral("/com/plimoapp/Plimo"),
                               QStringLiteral("com.plimoapp.Plimo.Application"));
    ASSERT_TRUE(QDBusReply<void>(application.call(QStringLiteral("Activate"))).isValid()) << output();

    const nlohmann::json written = readSettings(settingsFile);
    EXPECT_EQ(written.value("service-local-api", ""), serviceAddress) << written.dump();
    EXPECT_EQ(written.value("service-local-www", ""), serviceAddress)
        << "with the web port taken, the stand-in serves its pages on the service's own port\n"
        << written.dump();
    EXPECT_TRUE(written.contains("oauth-consumer-key")) << written.dump();

    // A setting added while Plimo runs (as by a stand-in started by hand) survives its quit.
    nlohmann::json added = written;
    added["added-while-running"] = true;
    writeSettings(settingsFile, added);
    ::kill(static_cast<pid_t>(start_.processId()), SIGTERM);
    ASSERT_TRUE(start_.waitForFinished(-1));
    EXPECT_EQ(start_.exitStatus(), QProcess::NormalExit) << output();
    EXPECT_EQ(start_.exitCode(), 0) << output();
    const nlohmann::json afterQuit = readSettings(settingsFile);
    EXPECT_TRUE(afterQuit.contains("DashboardWindowFrame")) << "Plimo wrote its window frame: " << afterQuit.dump();
    for (const char* key : {"added-while-running", "oauth-consumer-key", "service-local-api"}) {
        EXPECT_TRUE(afterQuit.contains(key)) << key << " was dropped: " << afterQuit.dump();
    }

    // The demo user signs in through the window against the stand-in that was started.
    delegate_ = std::make_unique<AppDelegate>(AppDelegate::Options{.useInstanceBus = false});
    ASSERT_FALSE(delegate_->launch({QStringLiteral("Plimo")}).has_value());
    auto login = [&] { return qobject_cast<LoginController*>(delegate_->windowController()->rootController()); };
    ASSERT_NE(login(), nullptr);
    QTest::keyClicks(login()->emailField(), QStringLiteral("demo@plimo.local"));
    QTest::keyClicks(login()->passwordField(), QStringLiteral("demo"));
    QTest::mouseClick(login()->submitButton(), Qt::LeftButton);
    auto* dashboard = static_cast<DashboardController*>(nullptr);
    ASSERT_TRUE(waitFor([&] {
        dashboard = qobject_cast<DashboardController*>(delegate_->windowController()->rootController());
        return dashboard != nullptr && dashboard->scope() != nullptr;
    })) << (login() != nullptr ? login()->errorText().toStdString() : std::string("no sign-in form"));
    EXPECT_EQ(dashboard->scope()->name(), "Demo");
    Session::logOut();
}

}  // namespace
}  // namespace plimo::app::testing
