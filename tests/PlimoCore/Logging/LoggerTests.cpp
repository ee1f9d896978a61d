#include <any>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <pthread.h>

#include "Platform/Diagnostics/Debugger.hpp"
#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Logging/ConsoleDestination.hpp"
#include "PlimoCore/Logging/ErrorReportDestination.hpp"
#include "PlimoCore/Logging/FileDestination.hpp"
#include "PlimoCore/Logging/LogSetup.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Session/StandardLogs.hpp"

#include "tests/support/RecordingDestination.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

using Level = Logger::Level;
using test::LoggerReset;
using test::RecordingDestination;

Config loggerConfig(std::string dsn = {}) {
    Config config({.api = "http://127.0.0.1:9000",
                   .www = "http://127.0.0.1:8080",
                   .identifier = "com.plimoapp.plimo.local",
                   .catalogName = "LoggerTests",
                   .name = "local"},
                  {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 7},
                  "com.plimoapp.Plimo");
    config.errorReportDSN = std::move(dsn);
    return config;
}

std::shared_ptr<RecordingDestination> addRecorder(Level minLevel = Level::verbose) {
    auto recorder = std::make_shared<RecordingDestination>(minLevel);
    Logger::addDestination(recorder);
    return recorder;
}

template <typename T>
std::vector<T*> destinationsOfType() {
    std::vector<T*> found;
    for (const auto& destination : *Logger::destinations()) {
        if (auto* typed = dynamic_cast<T*>(destination.get())) {
            found.push_back(typed);
        }
    }
    return found;
}

std::filesystem::path logFilePath() { return Config::current()->contentDirectory() / "log"; }

TEST(Logger, CallsBelowTheLowestLevelEvaluateNothing) {
    const LoggerReset reset;
    int evaluated = 0;
    const auto message = [&] {
        ++evaluated;
        return std::string("text");
    };
    const auto condition = [&] {
        ++evaluated;
        return true;
    };
    Logger::verbose(message);
    Logger::verbose(condition, message);
    Logger::debug(message);
    EXPECT_EQ(evaluated, 0) << "no destination: every level-checked call stops at the check";

    const auto recorder = addRecorder(Level::info);
    Logger::verbose(condition, message);
    Logger::debug(message);
    EXPECT_EQ(evaluated, 0);
    Logger::info("kept");
    EXPECT_EQ(recorder->messages(), std::vector<std::string>{"kept"});
}

TEST(Logger, DeferredConditionFalseDeliversNothing) {
    const LoggerReset reset;
    const auto recorder = addRecorder();
    Logger::verbose([] { return false; }, [] { return std::string("hidden"); });
    Logger::verbose([] { return true; }, [] { return std::string("shown"); });
    EXPECT_EQ(recorder->messages(), std::vector<std::string>{"shown"});
}

TEST(Logger, EmptyMessageReachesNoDestinationEvenWithExtra) {
    const LoggerReset reset;
    const auto recorder = addRecorder();
    Logger::info("", nlohmann::json{{"id", 1}});
    Logger::warn(true, "");
    EXPECT_EQ(recorder->count(), 0U);
}

TEST(Logger, EachDestinationGetsTheLevelsAtOrAboveItsMinimum) {
    const LoggerReset reset;
    const auto infoAndUp = addRecorder(Level::info);
    const auto errorsOnly = addRecorder(Level::error);
    Logger::debug("d");
    Logger::info("i");
    Logger::warning("w");
    Logger::error("e");
    EXPECT_EQ(infoAndUp->messages(), (std::vector<std::string>{"i", "w", "e"}));
    EXPECT_EQ(errorsOnly->messages(), std::vector<std::string>{"e"});
}

TEST(Logger, RecordCarriesLevelExtraThreadAndCallingSite) {
    const LoggerReset reset;
    const auto recorder = addRecorder();
    const auto line = __LINE__ + 1;
    Logger::warning("Upload failed", nlohmann::json{{"kit", "K1"}});
    const auto records = recorder->records();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].level, Level::warning);
    EXPECT_EQ(records[0].extra, (nlohmann::json{{"kit", "K1"}}));
    EXPECT_EQ(records[0].thread, "main");
    EXPECT_TRUE(records[0].file.ends_with("LoggerTests.cpp")) << records[0].file;
    EXPECT_EQ(records[0].line, line);
    EXPECT_NE(records[0].function.find("TestBody"), std::string_view::npos) << records[0].function;
}

TEST(Logger, SyncErrorIsAWarningOnlyForConnectionFailures) {
    struct Case {
        SyncError::Code code;
        Level level;
        std::string text;
    };
    const Case cases[] = {
        {SyncError::Code::connectionFailed, Level::warning, "SyncError [connectionFailed] offline"},
        {SyncError::Code::serverError, Level::error, "SyncError [serverError] offline"},
        {SyncError::Code::none, Level::error, "SyncError [none] offline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LoggerReset reset;
        const auto recorder = addRecorder();
        Logger::error(SyncError(c.code, "offline"));
        const auto records = recorder->records();
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(records[0].level, c.level);
        EXPECT_EQ(records[0].message, c.text);
        EXPECT_FALSE(records[0].extra.has_value()) << "an error without info has no extra value";
    }
}

TEST(Logger, SyncErrorInfoBecomesTheExtraValue) {
    const LoggerReset reset;
    const auto recorder = addRecorder();
    SyncError error(SyncError::Code::assetNotFound, "gone");
    error.setInfo(std::any(InfoDictionary{{"kept", std::any(2)}, {"token", std::any(std::string("abc"))}}),
                  SyncError::kRecoveryResultKey);
    error.setInfo(std::any(SyncError(SyncError::Code::unauthorized, "expired")), SyncError::kTranslatedErrorKey);
    Logger::error(error);
    const auto records = recorder->records();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].extra, (nlohmann::json{
                                    {"RecoveryResult", {{"kept", 2}, {"token", "[redacted]"}}},
                                    {"TanslatedError", "SyncError [unauthorized] expired"},
                                }));
}

TEST(Logger, WarnAndSyncErrorSkipTheEarlyCheck) {
    const LoggerReset reset;
    const auto recorder = addRecorder(Level::error);
    // Lowered directly: the cached lowest level stays at error until the next change.
    recorder->setMinLevel(Level::verbose);
    EXPECT_EQ(Logger::lowestLevel(), static_cast<int>(Level::error));

    Logger::info("dropped by the early check");
    Logger::warn(false, "condition held");
    Logger::warn(true, "condition failed");
    Logger::error(SyncError(SyncError::Code::connectionFailed, "offline"));
    const auto records = recorder->records();
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].level, Level::warningFailure);
    EXPECT_EQ(records[0].message, "condition failed");
    EXPECT_EQ(records[1].level, Level::warning);
}

TEST(Logger, LowestLevelChangesOnlyWithTheRegistry) {
    const LoggerReset reset;
    EXPECT_EQ(Logger::lowestLevel(), Logger::kNoDestinationLevel);
    const auto first = addRecorder(Level::info);
    EXPECT_EQ(Logger::lowestLevel(), 2);
    first->setMinLevel(Level::verbose);
    EXPECT_EQ(Logger::lowestLevel(), 2);
    addRecorder(Level::error);
    EXPECT_EQ(Logger::lowestLevel(), 0) << "adding recomputes over every destination";
    EXPECT_EQ(Logger::countDestinations(), 2U);
    Logger::removeAllDestinations();
    EXPECT_EQ(Logger::lowestLevel(), Logger::kNoDestinationLevel);
    EXPECT_EQ(Logger::countDestinations(), 0U);
    Logger::error("nobody listens");
}

TEST(Logger, LevelsHaveFixedLabelsAndRawValues) {
    const std::pair<Level, std::string_view> labels[] = {
        {Level::verbose, "VERBOSE 🔔"},
        {Level::debug, "DEBUG 🐛"},
        {Level::info, "INFO ℹ️"},
        {Level::warning, "WARNING ⚠️"},
        {Level::warningFailure, "Condition Failed ⁉️"},
        {Level::error, "ERROR ❌"},
    };
    for (const auto& [level, label] : labels) {
        SCOPED_TRACE(label);
        EXPECT_EQ(Logger::label(level), label);
        EXPECT_EQ(Logger::levelFromRawValue(static_cast<int>(level)), level);
    }
    EXPECT_EQ(Logger::levelFromRawValue(-1), std::nullopt);
    EXPECT_EQ(Logger::levelFromRawValue(6), std::nullopt);
}

TEST(Logger, RedactsSecretsInMessageAndExtra) {
    const LoggerReset reset;
    const auto recorder = addRecorder();
    Logger::info("GET /v4/me?oauth_token=abc123&x=1", nlohmann::json{{"user", {{"password", "hunter2"}, {"id", 4}}}});
    const auto records = recorder->records();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].message, "GET /v4/me?oauth_token=[redacted]&x=1");
    EXPECT_EQ(records[0].extra, (nlohmann::json{{"user", {{"password", "[redacted]"}, {"id", 4}}}}));
}

TEST(Logger, SetupLogsInstallsTheStandardDestinations) {
    struct Case {
        const char* name;
        bool debugger;
        bool debugMode;
        bool synchronous;
        int lowestLevel;
    };
    const Case cases[] = {
        {"debugger attached", true, false, true, 1},
        {"no debugger", false, false, false, 2},
        {"no debugger, debug mode", false, true, true, 2},
    };
    Config::setup(loggerConfig());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoggerReset reset;
        Config::setDebugMode(c.debugMode);
        setupStandardLogs(c.debugger);
        EXPECT_EQ(Logger::isSynchronous(), c.synchronous);
        EXPECT_EQ(Logger::lowestLevel(), c.lowestLevel);
        const auto consoles = destinationsOfType<ConsoleDestination>();
        const auto files = destinationsOfType<FileDestination>();
        EXPECT_TRUE(destinationsOfType<ErrorReportDestination>().empty()) << "no error-report address is set";
        if (c.debugger) {
            ASSERT_EQ(Logger::countDestinations(), 1U);
            ASSERT_EQ(consoles.size(), 1U);
            EXPECT_EQ(consoles[0]->minLevel(), Level::debug);
        } else {
            ASSERT_EQ(Logger::countDestinations(), 1U);
            ASSERT_EQ(files.size(), 1U);
            EXPECT_EQ(files[0]->minLevel(), Level::info);
            EXPECT_EQ(files[0]->logFileURL(), logFilePath());
            EXPECT_EQ(files[0]->maxFileLength(), 5'000'000);
            EXPECT_EQ(files[0]->maxMessageLength(), 50'000);
        }
        Config::setDebugMode(false);
    }
}

TEST(Logger, SetupWithAFolderAndNoReportAddressWritesOnlyTheLogFile) {
    const LoggerReset reset;
    test::TempDir folder;
    LogSetup setup;
    setup.contentDirectory = folder.path();
    Logger::setupLogs(setup);
    ASSERT_EQ(Logger::countDestinations(), 1U);
    const auto files = destinationsOfType<FileDestination>();
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(files[0]->logFileURL(), folder.path() / "log");
}

TEST(Logger, SetupLogsTwiceReplacesRatherThanDuplicates) {
    const LoggerReset reset;
    Config::setup(loggerConfig());
    setupStandardLogs(false);
    setupStandardLogs(false);
    EXPECT_EQ(Logger::countDestinations(), 1U);
}

TEST(Logger, ErrorReportDestinationNeedsAValidAddress) {
    struct Case {
        const char* name;
        std::string dsn;
        bool installed;
        std::string logged;  // the one line about it, when not installed
    };
    const std::string key = "0123456789abcdef0123456789abcdef";
    const Case cases[] = {
        {"no address", "", false, "Error reports are off: no address is configured"},
        {"plain http to another host", "http://" + key + "@reports.example.com/1", false, "must use https"},
        {"not a URL", "reports please", false, "Error reports are off: "},
        {"valid", "https://" + key + "@reports.example.com/42", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoggerReset reset;
        Config::setup(loggerConfig(c.dsn));
        std::filesystem::remove(logFilePath());
        setupStandardLogs(false);
        ASSERT_TRUE(Logger::flush(10));
        EXPECT_EQ(destinationsOfType<ErrorReportDestination>().size(), c.installed ? 1U : 0U);
        const std::string log = test::readFile(logFilePath());
        if (c.installed) {
            EXPECT_EQ(log, "");
        } else {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
            EXPECT_EQ(log.find(key), std::string::npos) << "the key never reaches the log";
        }
    }
}

// A destination taken out of the list still writes what it was given before, and
// does so before the call that replaced it returns: a log read (or a new file
// destination on the same file) after a setup never meets a late line.
TEST(Logger, AReplacedDestinationFinishesWhatItHoldsBeforeTheReplacementReturns) {
    class SlowRecorder : public RecordingDestination {
    protected:
        void write(const LogRecord& record) override {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a slow disk
            RecordingDestination::write(record);
        }
    };
    const LoggerReset reset;
    Logger::setSynchronous(false);
    const auto slow = std::make_shared<SlowRecorder>();
    Logger::addDestination(slow);
    log::info("first");
    log::info("second");
    Logger::removeAllDestinations();
    EXPECT_EQ(slow->messages(), (std::vector<std::string>{"first", "second"}));
}

TEST(Logger, DebugModeRetunesFileAndConsoleDestinations) {
    const LoggerReset reset;
    test::TempDir folder;
    const auto file = std::make_shared<FileDestination>(folder / "log");
    const auto console = std::make_shared<ConsoleDestination>();
    const auto other = std::make_shared<RecordingDestination>(Level::error);
    Logger::addDestination(file);
    Logger::addDestination(console);
    Logger::addDestination(other);

    Config::setDebugMode(true);  // the setter re-tunes the logger
    EXPECT_TRUE(Logger::isSynchronous());
    EXPECT_EQ(file->minLevel(), Level::verbose);
    EXPECT_EQ(console->minLevel(), Level::verbose);
    EXPECT_EQ(other->minLevel(), Level::error);
    EXPECT_EQ(Logger::lowestLevel(), 0);

    Config::setDebugMode(false);
    EXPECT_EQ(Logger::isSynchronous(), isDebuggerConnected());
    EXPECT_EQ(file->minLevel(), Level::info);
    EXPECT_EQ(console->minLevel(), Level::debug);
    EXPECT_EQ(other->minLevel(), Level::error);
    EXPECT_EQ(Logger::lowestLevel(), 1);
}

TEST(Logger, LeavingDebugModeStaysSynchronousUnderADebugger) {
    const LoggerReset reset;
    Config::setup(loggerConfig());
    setupStandardLogs(true);
    Logger::applyDebugMode(true);
    Logger::applyDebugMode(false);
    EXPECT_TRUE(Logger::isSynchronous());
    EXPECT_EQ(destinationsOfType<ConsoleDestination>().at(0)->minLevel(), Level::debug);
    setupStandardLogs(false);
    Logger::applyDebugMode(false);
    EXPECT_FALSE(Logger::isSynchronous());
}

TEST(Logger, AsynchronousDeliveryRunsOnTheDestinationQueue) {
    const LoggerReset reset;
    const auto recorder = addRecorder();
    Logger::setSynchronous(false);
    Logger::info("queued");
    ASSERT_TRUE(Logger::flush(10));
    const auto records = recorder->records();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].thread, "main") << "the thread is the logging thread, not the queue";
}

TEST(Logger, FlushReportsATimeOutWhileAQueueIsBusy) {
    const LoggerReset reset;
    EXPECT_TRUE(Logger::flush(0)) << "nothing registered: nothing to wait for";

    const auto recorder = addRecorder();
    Logger::setSynchronous(false);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    recorder->queue().async([released] { released.wait(); });
    Logger::info("behind the blocked block");
    EXPECT_FALSE(Logger::flush(0));
    EXPECT_EQ(recorder->count(), 0U);
    release.set_value();
    EXPECT_TRUE(Logger::flush(10));
    EXPECT_EQ(recorder->count(), 1U);
}

TEST(Logger, ThreadNameFallsBackFromQueueToThreadToAddress) {
    EXPECT_EQ(Logger::threadName(), "main");

    const auto queue = DispatchQueue::make("named-queue");
    std::string onQueue;
    queue->sync([&] { onQueue = Logger::threadName(); });
    EXPECT_EQ(onQueue, "named-queue");

    const auto nameOfThreadCalled = [](const char* name) {
        std::string seen;
        std::thread thread([&] {
            pthread_setname_np(pthread_self(), name);
            seen = Logger::threadName();
        });
        thread.join();
        return seen;
    };
    EXPECT_EQ(nameOfThreadCalled("  worker \t"), "worker");
    const std::string blank = nameOfThreadCalled("   ");
    EXPECT_TRUE(blank.starts_with("0x")) << blank;
}

TEST(LoggerDeathTest, FatalErrorReachesTheLogFileBeforeTheProgramStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dying child runs this test again from the start in a fresh process whose
    // folders are new temporary ones, so the parent hands it the file to write
    // through the environment.
    constexpr const char* kVariable = "PLIMO_FATAL_TEST_LOG";
    Config::setup(loggerConfig());
    if (std::getenv(kVariable) == nullptr) {
        setenv(kVariable, (Config::current()->contentDirectory() / "fatal-log").c_str(), 1);
    }
    const std::filesystem::path log = std::getenv(kVariable);
    std::filesystem::remove(log);
    EXPECT_DEATH(
        {
            setupStandardLogs(false);  // installs the fatal-error handler
            Logger::addDestination(std::make_shared<FileDestination>(log));
            Logger::setSynchronous(false);
            Logger::info("queued before the failure");
            fatal("impossible section state password=hunter2");
        },
        "impossible section state");
    unsetenv(kVariable);
    const std::string written = test::readFile(log);
    const std::size_t queued = written.find("queued before the failure");
    const std::size_t fatalLine = written.find("ERROR ❌");
    EXPECT_NE(queued, std::string::npos) << written;
    EXPECT_NE(written.find("Fatal error: impossible section state password=[redacted]"), std::string::npos) << written;
    EXPECT_LT(queued, fatalLine) << "lines queued earlier come first";
}

}  // namespace
}  // namespace plimo
