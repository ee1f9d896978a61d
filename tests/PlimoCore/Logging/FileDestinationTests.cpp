/*
 * Checks the log file byte by byte: what a line adds, when the file is cut back and what remains
 * if writing fails. The fixture's destination writes into a temporary folder with all optional
 * parts off, so a test can build the whole expected file from lineOf, kMarker and contentsOfSize.
 * Lost lines show up on standard output, which is captured around the send.
 */
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "PlimoCore/Logging/FileDestination.hpp"
#include "PlimoCore/Logging/LogRecord.hpp"

#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

using test::readFile;
using test::writeFile;

constexpr std::string_view kMarker = "TRUNCATED \n";

// The info level matches the prefix in lineOf. Thread, file and line never show, as the
// destinations here run with options 0.
LogRecord fileRecord(std::string message) {
    LogRecord result;
    result.level = Logger::Level::info;
    result.message = std::move(message);
    result.thread = "main";
    result.file = "Session.cpp";
    result.line = 1;
    return result;
}

// A file destination with bare lines ("INFO ℹ️ : <message>"), so tests know every byte.
class FileDestinationTest : public testing::Test {
protected:
    FileDestinationTest() : destination_(folder_ / "log") { destination_.setOptions(0); }

    std::filesystem::path path() const { return destination_.logFileURL(); }
    static std::string lineOf(const std::string& message) { return "INFO ℹ️ : " + message + "\n"; }

    // Sends `message`; returns what the destination printed on standard output.
    std::string log(const std::string& message) {
        // Reading the output and the file straight after send relies on send finishing its write
        // before it returns.
        testing::internal::CaptureStdout();
        destination_.send(fileRecord(message));
        return testing::internal::GetCapturedStdout();
    }

    // Has to be declared before destination_, whose path is built from it.
    test::TempDir folder_;
    FileDestination destination_;
};

// Old contents of `size` bytes whose bytes tell their own position, so a kept tail
// shows where it was cut.
std::string contentsOfSize(std::size_t size) {
    std::string contents;
    contents.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        // The alphabet repeats every 26 bytes, so a cut that is off by one byte shows as a shifted
        // letter.
        contents += static_cast<char>('a' + i % 26);
    }
    return contents;
}

TEST_F(FileDestinationTest, FirstLineCreatesTheFile) {
    EXPECT_EQ(log("first"), "");
    EXPECT_EQ(log("second"), "");
    EXPECT_EQ(readFile(path()), lineOf("first") + lineOf("second"));
}

TEST_F(FileDestinationTest, TruncatesWhenTheSizeHasReachedTheCap) {
    struct Case {
        const char* name;
        std::size_t oldSize;
        std::int64_t cap;
        bool truncated;
    };
    // The size before the new line decides, not the size after it: 9,999 bytes under a cap of
    // 10,000 are appended to, while exactly 10,000 are cut.
    const Case cases[] = {
        {"one byte short of the cap: appended, and the file passes the cap", 9'999, 10'000, false},
        {"exactly the cap", 10'000, 10'000, true},
        {"above the cap", 12'345, 10'000, true},
        {"cap below the kept tail, file shorter than the tail", 150, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string old = contentsOfSize(c.oldSize);
        writeFile(path(), old);
        destination_.setMaxFileLength(c.cap);
        EXPECT_EQ(log("new line"), "");
        // A cut leaves the marker, the last 5,000 old bytes and the new line, so 12,345 bytes lose
        // their first 7,345. The min covers the 150-byte file, which is shorter than the tail and
        // is kept whole behind the marker.
        const std::string expected =
            c.truncated ? std::string(kMarker) + old.substr(old.size() - std::min<std::size_t>(old.size(), 5'000)) +
                              lineOf("new line")
                        : old + lineOf("new line");
        EXPECT_EQ(readFile(path()), expected);
    }
}

TEST_F(FileDestinationTest, TruncationLeavesNoTemporaryFileBehind) {
    writeFile(path(), contentsOfSize(6'000));
    destination_.setMaxFileLength(6'000);
    log("after");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"log"});
    // 11 bytes of marker, the tail of 5,000 and the new line; the first 1,000 old bytes are gone.
    EXPECT_EQ(std::filesystem::file_size(path()), kMarker.size() + 5'000 + lineOf("after").size());
}

TEST_F(FileDestinationTest, SmallCapRewritesEveryLineUntilTheFileOutgrowsTheTail) {
    destination_.setMaxFileLength(100);
    writeFile(path(), contentsOfSize(100));
    std::string expected = contentsOfSize(100);
    for (int i = 0; i < 3; ++i) {
        log("line " + std::to_string(i));
        // The file is over the cap of 100 but shorter than the 5,000-byte tail, so each line
        // rewrites it without dropping anything and puts one more marker in front. After the third
        // line it begins with three markers.
        expected = std::string(kMarker) + expected + lineOf("line " + std::to_string(i));
        ASSERT_EQ(readFile(path()), expected) << "after line " << i;
    }
}

// A program on a full disk logs on: each lost line printed its report on the
// terminal. A run of lines lost for one reason is reported once; a line written, or
// a new reason, starts a new run.
TEST_F(FileDestinationTest, LostLinesAreReportedOnceForEachRunWithTheSameReason) {
    const std::filesystem::path missing = folder_ / "missing";
    FileDestination lost(missing / "log");
    lost.setOptions(0);
    const std::string noFolder =
        "could not write to file file://" + (missing / "log").string() + ". No such file or directory\n";
    const std::string notAFile = "could not write to file file://" + (missing / "log").string() + ". Is a directory\n";
    struct Step {
        const char* name;
        std::function<void()> before;
        std::string printed;
    };
    // The steps share one destination and one folder, so their order matters. The line written in
    // the fourth step ends the run, which is why the fifth prints the same reason again. In the
    // sixth a folder takes the log's own name, which gives a new reason.
    const Step steps[] = {
        {"the first lost line", [] {}, noFolder},
        {"another for the same reason", [] {}, ""},
        {"and another", [] {}, ""},
        {"a line written", [&] { std::filesystem::create_directories(missing); }, ""},
        {"lost again", [&] { std::filesystem::remove_all(missing); }, noFolder},
        {"lost for another reason", [&] { std::filesystem::create_directories(missing / "log"); }, notAFile},
        {"and again", [] {}, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.before();
        testing::internal::CaptureStdout();
        lost.send(fileRecord("line"));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), step.printed);
    }
}

TEST_F(FileDestinationTest, ALinkInTheLogsPlaceIsNotFollowed) {
    const std::filesystem::path elsewhere = folder_ / "elsewhere";
    writeFile(elsewhere, "kept\n");
    // The line has to be lost rather than written through the link or in its place: the target
    // keeps its contents and the link stays.
    std::filesystem::create_symlink(elsewhere, path());
    EXPECT_NE(log("line"), "") << "the lost line is reported";
    EXPECT_EQ(readFile(elsewhere), "kept\n");
    EXPECT_TRUE(std::filesystem::is_symlink(path()));
}

TEST_F(FileDestinationTest, FailedTruncationKeepsTheOldLog) {
    const std::string old = contentsOfSize(300);
    writeFile(path(), old);
    destination_.setMaxFileLength(100);
    // A file-size limit below the rewritten contents makes the temporary file's
    // write fail, as a full disk would; it holds for the superuser too.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with an error instead, the "File too large" expected below.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // The 300 old bytes with marker and new line cannot fit in 200. Only the soft limit is
    // lowered, so it can be raised again without special rights.
    limited.rlim_cur = 200;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string printed = log("needs a rewrite");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and handler hold for the whole process, so both are put back before the checks. The
    // handler comes second, so that no write meets the low limit with the default action in force.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(printed, "could not write to file file://" + path().string() + ". File too large\n");
    EXPECT_EQ(readFile(path()), old);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
        ++files;
    }
    EXPECT_EQ(files, 1U) << "the temporary file is removed";
}

TEST_F(FileDestinationTest, LineOfAMultiByteMessageIsWrittenWhole) {
    // The ö and the ß take two bytes each in UTF-8 and the emoji four, so a length counted in
    // characters would cut the line short.
    log("Größe 📏 ok");
    EXPECT_EQ(readFile(path()), lineOf("Größe 📏 ok"));
}

}  // namespace
}  // namespace plimo
