// Crashes for real: each case starts this test program again as a child that
// starts reporting and then faults, and a later child ("the next start") sends
// what the crash left. The children run the disabled test ReporterChild.Run.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Defaults/UserDefaults.hpp"
#include "PlimoCore/Reporting/AnalyticsReporter.hpp"
#include "PlimoCore/Reporting/Debug.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "tests/PlimoCore/Reporting/ReportingTestSupport.hpp"
#include "tests/support/FileAccessOverrides.hpp"
#include "tests/support/ReporterServer.hpp"
#include "tests/support/SpawnSelf.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The parent passes the kind of crash in this variable; the child test refuses to run when it is
// empty.
constexpr const char* kModeVariable = "PLIMO_REPORTER_CHILD";
// Made by the parent in the child's data folder when the child may go on and abort.
constexpr const char* kAbortNowFile = "abort-now";

// ---- the child ----

std::string environment(const char* name) {
    // getenv returns null for an unset name, and building a std::string from null is undefined, so
    // unset reads as empty.
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The sanitizers would catch the fault first and end the process their own way.
[[noreturn]] __attribute__((noinline, no_sanitize("undefined", "address"))) void writeThroughNull() {
    *static_cast<volatile int*>(nullptr) = 1;
    // Reached only if the write did not fault; it keeps the [[noreturn]] promise.
    std::abort();
}

// Out of line and without the sanitizer's check, so that the division by zero is carried out and
// raises SIGFPE.
__attribute__((noinline, no_sanitize("undefined"))) int divide(int a, int b) { return a / b; }

// Turns a mode into a fault. "null", "readonly" and "full" all end in the write through null at
// the bottom, the last two after making the report impossible to store, so all three are expected
// to die of SIGSEGV. A mode that matches nothing ends there too.
[[noreturn]] void crashAs(const std::string& mode) {
    if (mode == "abort") {
        std::abort();
    }
    if (mode == "fpe") {
        // Volatile, so the compiler cannot know the divisor and work out or drop the division;
        // passing the result to exit keeps it in use.
        static volatile int zero = 0;
        std::exit(divide(1, zero));
    }
    if (mode == "thread") {
        // Faults on a second thread while this one waits in join, which does not return because
        // the signal ends the whole process.
        std::thread(writeThroughNull).join();
    }
    if (mode == "trap") {
        Debug::crash();
    }
    // Mode 0500 lets the owner list and enter the folder but not create files in it. Root would
    // ignore that, hence the override object, which is static so that it still holds when the
    // fault comes.
    if (mode == "readonly") {
        // For the rest of the child's life: it crashes on this thread.
        static const WithoutFileAccessOverrides asAUser;
        ::chmod(crashFolder().c_str(), 0500);
    }
    if (mode == "full") {
        // Ignoring SIGXFSZ makes a write past the 64-byte limit fail with an error; otherwise that
        // signal would end the process in place of the fault under test.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit tiny{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &tiny);
    }
    writeThroughNull();
}

// The body of every child process. It takes on the parent's folders and names, starts reporting,
// tracks one event, and then waits or faults as the mode says. The DISABLED_ prefix keeps it out
// of ordinary runs; the parent asks for it by filter and flag.
TEST(ReporterChild, DISABLED_Run) {
    const std::string mode = environment(kModeVariable);
    ASSERT_FALSE(mode.empty());
    ::setenv("XDG_DATA_HOME", environment("PLIMO_REPORTER_DATA").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", environment("PLIMO_REPORTER_CONFIG").c_str(), 1);
    installReportingConfig(environment("PLIMO_REPORTER_CONTAINER"), environment("PLIMO_REPORTER_BUNDLE"));
    Metrics::startReporting();
    Metrics::startReporting();  // a second call does nothing
    Metrics::track("Child started", {{"mode", mode}});
    // A child nobody kills within ten minutes goes on to crashAs, where "start" matches no case,
    // and dies of the null write.
    if (mode == "start") {
        std::this_thread::sleep_for(10min);  // the parent ends it
    }
    if (mode == "track-then-abort") {
        // With a reporter, the event goes first: the parent says when the service has
        // it. Without one nothing can be sent, so there is nothing to wait for.
        if (std::dynamic_pointer_cast<AnalyticsReporter>(Metrics::reporter())) {
            // The parent creates this file once the server has the event, so the abort cannot
            // overtake the sending.
            const std::string go = environment("PLIMO_REPORTER_DATA") + "/" + kAbortNowFile;
            while (!fs::exists(go)) {
                std::this_thread::sleep_for(10ms);
            }
        }
        // Not a fault: the sanitizers leave SIGABRT to the default action, so a
        // child without handlers dies of it in every build.
        std::abort();
    }
    crashAs(mode);
}

// ---- the parent ----

class Crash : public testing::Test {
protected:
    // The container is named after the running test, which keeps the tests' crash folders apart,
    // and what an earlier run left there is deleted. Secrets exist for two bundle names only,
    // which the last test relies on.
    void SetUp() override {
        container_ = std::string("crash-") + testing::UnitTest::GetInstance()->current_test_info()->name();
        installReportingConfig(container_);
        std::error_code ignored;
        fs::remove_all(Config::current()->contentDirectory(), ignored);
        setServices(server.crashesURL(), server.eventsURL());
        Config::settings()->set("reporter-app-secrets",
                                {{"com.plimoapp.Plimo", "release-secret"}, {"com.plimoapp.Plimo.beta", "beta-secret"}});
    }

    // A "readonly" child leaves the crash folder at 0500; its rights are given back so that later
    // cleaning can delete what is in it.
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(crashFolder(), fs::perms::owner_all, ignored);
    }

    static void setServices(const std::string& crashURL, const std::string& analyticsURL) {
        Config::settings()->set("reporter-crash-url", crashURL);
        Config::settings()->set("reporter-analytics-url", analyticsURL);
    }

    // Returns while the child is still running, so the caller has to collect it with deathSignal
    // or kill. All that the child needs to find the same folders travels in its environment.
    pid_t start(const std::string& mode, const std::string& bundle = "com.plimoapp.Plimo") {
        const pid_t child =
            spawnSelf({std::string(kModeVariable) + "=" + mode, "PLIMO_REPORTER_DATA=" + environment("XDG_DATA_HOME"),
                       "PLIMO_REPORTER_CONFIG=" + environment("XDG_CONFIG_HOME"),
                       "PLIMO_REPORTER_CONTAINER=" + container_, "PLIMO_REPORTER_BUNDLE=" + bundle},
                      {"--gtest_also_run_disabled_tests", "--gtest_filter=ReporterChild.DISABLED_Run"});
        EXPECT_GT(child, 0);
        return child;
    }

    // The signal that ended `child`, or 0 when it exited.
    static int deathSignal(pid_t child) {
        // Blocks until the child has ended. An exit gives 0 whatever its code, so a child that
        // failed an assertion and exited does not pass for one that died of a signal.
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

    static void kill(pid_t child) {
        ::kill(child, SIGKILL);
        // Collects the child, so it is certainly gone before the test looks at the files. SIGKILL
        // cannot be caught, so this death adds no report of its own.
        deathSignal(child);
    }

    // The files of the crash folder by name.
    static std::vector<std::string> crashFiles() {
        std::vector<std::string> names;
        std::error_code error;
        // A folder that does not exist sets the error code and gives an empty list instead of
        // throwing.
        for (fs::directory_iterator it(crashFolder(), error), end; !error && it != end; it.increment(error)) {
            names.push_back(it->path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static bool eventually(const std::function<bool()>& condition) {
        // 600 rounds of 50 ms allow about 30 seconds; the condition is asked once more after the
        // last sleep.
        for (int i = 0; i < 600 && !condition(); ++i) {
            std::this_thread::sleep_for(50ms);
        }
        return condition();
    }

    ReporterServer server;
    std::string container_;
};

TEST_F(Crash, EachFaultLeavesOneReportAndTheProcessDiesOfIt) {
    const std::pair<const char*, int> cases[] = {
        {"null", SIGSEGV}, {"abort", SIGABRT}, {"fpe", SIGFPE}, {"thread", SIGSEGV}, {"trap", SIGILL},
    };
    for (const auto& [mode, signal] : cases) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(deathSignal(start(mode)), signal);
        const std::vector<std::string> files = crashFiles();
        // Stops here when the count is wrong, since files[0] is read next. The report is removed
        // at the end of the round, so the next mode starts from an empty folder.
        ASSERT_EQ(files.size(), 1U);
        ASSERT_TRUE(files[0].ends_with(".crash"));
        const fs::path report = crashFolder() / files[0];
        struct stat info {};
        ASSERT_EQ(::stat(report.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600U);
        ASSERT_EQ(::stat(crashFolder().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700U);
        const std::string text = readFile(report);
        // The id inside the report must equal the file's name without its extension.
        EXPECT_TRUE(text.starts_with("Plimo crash report\nreport-id: " + report.stem().string() + "\n")) << text;
        EXPECT_NE(text.find("\nsignal: " + std::to_string(signal) + " "), std::string::npos) << text;
        EXPECT_NE(text.find("\nbuild: 7\n"), std::string::npos);
        EXPECT_NE(text.find("\nbacktrace:\n"), std::string::npos);
        // The closing line shows that the report was written to its end and not cut short.
        EXPECT_TRUE(text.ends_with("\nend\n")) << text;
        fs::remove(report);
    }
}

TEST_F(Crash, TheNextStartSendsTheReportOnceAndKeepsItAfterAFailure) {
    ASSERT_EQ(deathSignal(start("null")), SIGSEGV);
    ASSERT_EQ(crashFiles().size(), 1U);
    // Lines written raw, not through the logger, with secrets in them.
    writeFile(logFile(),
              "GET /v4/me?oauth_token=tok-111 HTTP/1.1\nx-plimo-local-token: loc-222\n"
              "oauth_token_secret=sec-333&oauth_verifier=v\nplain line\n");

    // The first upload is answered with status 500 but still recorded by the server, which is why
    // the second start waits for a count of 2.
    server.failNext(500);
    pid_t child = start("start");
    ASSERT_TRUE(server.waitFor([&] { return server.crashUploads().size() == 1; }));
    // Leaves the child time to handle the failed answer before it is killed; a report deleted
    // wrongly at that point would otherwise go unnoticed.
    std::this_thread::sleep_for(300ms);
    kill(child);
    EXPECT_EQ(crashFiles().size(), 1U) << "kept after the failure";

    child = start("start");
    ASSERT_TRUE(server.waitFor([&] { return server.crashUploads().size() == 2; }));
    EXPECT_TRUE(eventually([] { return crashFiles().empty(); }));
    // The child must live until its event has arrived as well, because the headers of the first
    // event upload are read below.
    ASSERT_TRUE(server.waitFor([&] { return !server.events().empty(); }));
    kill(child);

    const std::vector<ReporterServer::Upload> uploads = server.crashUploads();
    ASSERT_EQ(uploads.size(), 2U) << "sent once after success";
    const ReporterServer::Upload& sent = uploads[1];
    EXPECT_EQ(sent.headers.at("x-plimo-app-secret"), "release-secret");
    EXPECT_EQ(sent.parts.at("report_id").content, uploads[0].parts.at("report_id").content);
    EXPECT_NE(sent.parts.at("report").content.find("report-id: " + sent.parts.at("report_id").content),
              std::string::npos);
    ASSERT_EQ(sent.parts.count("usage_log"), 1U);
    EXPECT_NE(sent.parts.at("usage_log").content.find("plain line"), std::string::npos);
    // The first three were planted in the log file; the app secret belongs in a header and must
    // not turn up in the uploaded text.
    for (const char* secret : {"tok-111", "loc-222", "sec-333", "release-secret"}) {
        EXPECT_EQ(sent.text().find(secret), std::string::npos) << secret;
    }
    EXPECT_EQ(server.eventUploads().at(0).headers.at("x-plimo-app-secret"), "release-secret");
}

TEST_F(Crash, AReportCutOffByAKillDuringTheUploadGoesAgainWithTheSameID) {
    ASSERT_EQ(deathSignal(start("abort")), SIGABRT);
    // The server holds back its answer, so the kill lands after the upload arrived but before the
    // child could learn that it succeeded.
    server.holdNext();
    pid_t child = start("start");
    ASSERT_TRUE(server.waitFor([&] { return server.crashUploads().size() == 1; }));
    kill(child);
    EXPECT_EQ(crashFiles().size(), 1U);

    child = start("start");
    ASSERT_TRUE(server.waitFor([&] { return server.crashUploads().size() == 2; }));
    EXPECT_TRUE(eventually([] { return crashFiles().empty(); }));
    kill(child);
    const auto uploads = server.crashUploads();
    // Equal ids show that the second upload is the same crash sent again and not a new one.
    EXPECT_EQ(uploads[0].parts.at("report_id").content, uploads[1].parts.at("report_id").content);
}

TEST_F(Crash, AnUnwritableFolderOrAFullDiskLeavesNoReportAndTheSignalStands) {
    for (const char* mode : {"readonly", "full"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(deathSignal(start(mode)), SIGSEGV);
        EXPECT_EQ(crashFiles(), std::vector<std::string>{});
        std::error_code ignored;
        // Undoes the 0500 of "readonly", so that in the next round "full" meets a writable folder
        // and only the size limit can stop the report.
        fs::permissions(crashFolder(), fs::perms::owner_all, ignored);
    }
}

TEST_F(Crash, ServicesStayOffWithoutAddressOrSecret) {
    struct Case {
        const char* bundle;
        bool addresses;
        bool reports;
    };
    // The first row has addresses and a secret. The second differs by one capital letter, enough
    // to find no secret. The third has its secret but gets empty addresses.
    const Case cases[] = {
        {"com.plimoapp.Plimo.beta", true, true},
        {"com.plimoapp.Plimo.Beta", true, false},  // not a flavour: no secret
        {"com.plimoapp.Plimo", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bundle) + (c.addresses ? " with addresses" : " without addresses"));
        setServices(c.addresses ? server.crashesURL() : "", c.addresses ? server.eventsURL() : "");
        // The server keeps its events from row to row, so a row is judged by what it adds.
        const std::size_t eventsBefore = server.events().size();
        const pid_t child = start("track-then-abort", c.bundle);
        if (c.reports) {
            EXPECT_TRUE(server.waitFor([&] { return server.events().size() == eventsBefore + 1; }));
        }
        // Written in every row, though a child without a reporter does not wait for it. It is
        // removed once the child is dead, or the next child would find it and abort before its
        // event was sent.
        writeFile(fs::path(environment("XDG_DATA_HOME")) / kAbortNowFile, "");
        EXPECT_EQ(deathSignal(child), SIGABRT);
        fs::remove(fs::path(environment("XDG_DATA_HOME")) / kAbortNowFile);
        // Without a reporter the abort leaves no file, yet the process still dies of SIGABRT.
        EXPECT_EQ(crashFiles().size(), c.reports ? 1U : 0U);
        EXPECT_EQ(server.events().size(), eventsBefore + (c.reports ? 1U : 0U));
        if (c.reports) {
            EXPECT_EQ(server.eventUploads().back().headers.at("x-plimo-app-secret"), "beta-secret");
        }
        std::error_code ignored;
        fs::remove_all(crashFolder(), ignored);
    }
}

}  // namespace
}  // namespace plimo::test
