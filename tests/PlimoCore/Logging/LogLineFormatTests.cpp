/*
 * Checks the text that destinations make of a log record: which parts appear, in what order, and
 * where the message is cut. Most of this goes through formattedMessage, which returns the line
 * without sending it, so the tests need neither a file nor a service. lineWith sets up a plain
 * destination for one line, and the later tests cover what the console, file and error-report
 * destinations change about it.
 */
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Logging/BaseDestination.hpp"
#include "PlimoCore/Logging/ConsoleDestination.hpp"
#include "PlimoCore/Logging/ErrorReportDestination.hpp"
#include "PlimoCore/Logging/FileDestination.hpp"
#include "PlimoCore/Logging/LogRecord.hpp"

#include "tests/support/RecordingDestination.hpp"

namespace plimo {
namespace {

using Level = Logger::Level;
using Options = BaseDestination::Options;

// The defaults give the line "WARNING", "[MAIN]" and "Session @ 212", so a test names only the
// part it is about.
LogRecord lineRecord(std::string message, Level level = Level::warning, std::string thread = "main",
                     std::string_view file = "/src/PlimoCore/Session/Session.cpp") {
    LogRecord result;
    result.level = level;
    result.message = std::move(message);
    result.thread = std::move(thread);
    result.file = file;
    result.function = "void plimo::Session::upload()";
    result.line = 212;
    return result;
}

// The default of -1 is also what a new BaseDestination starts with, and it means no cut.
std::string lineWith(unsigned options, const LogRecord& logged, int maxMessageLength = -1) {
    BaseDestination destination;
    destination.setOptions(options);
    destination.setMaxMessageLength(maxMessageLength);
    return destination.formattedMessage(logged);
}

TEST(LogLineFormat, OptionBitsSwitchTheOptionalParts) {
    struct Case {
        const char* name;
        unsigned options;
        std::string thread;
        std::string line;
    };
    // The parts keep one order: level, date, thread marker, thread name, file and line, function,
    // then the colon and the message. The marker goes by the recorded thread name alone: "main"
    // gives [MAIN] even for a background thread, and another name, such as "w", gives [ASYN].
    const Case cases[] = {
        {"no options", 0, "main", "WARNING ⚠️ : Upload failed"},
        {"main marker", Options::threadLevel, "main", "WARNING ⚠️ [MAIN] : Upload failed"},
        {"background marker", Options::threadLevel, "sync-queue", "WARNING ⚠️ [ASYN] : Upload failed"},
        {"a background thread named main", Options::threadLevel, "main", "WARNING ⚠️ [MAIN] : Upload failed"},
        {"thread name", Options::threadName, "sync-queue", "WARNING ⚠️ <sync-queue> : Upload failed"},
        {"file and line", Options::file, "main", "WARNING ⚠️ Session @ 212 : Upload failed"},
        {"function", Options::function, "main", "WARNING ⚠️ void plimo::Session::upload() : Upload failed"},
        {"console options", Options::threadLevel | Options::file, "main",
         "WARNING ⚠️ [MAIN] Session @ 212 : Upload failed"},
        {"all but the date", Options::threadLevel | Options::threadName | Options::file | Options::function, "w",
         "WARNING ⚠️ [ASYN] <w> Session @ 212 void plimo::Session::upload() : Upload failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lineWith(c.options, lineRecord("Upload failed", Level::warning, c.thread)), c.line);
    }
}

TEST(LogLineFormat, StandardOptionsShowTheLocalDateToTheMinute) {
    BaseDestination destination;
    // 11 is the console's 10, which stands for thread marker plus file and line, with 1 added for
    // the date.
    EXPECT_EQ(destination.options(), 11U);
    EXPECT_EQ(destination.maxMessageLength(), -1);
    EXPECT_EQ(destination.minLevel(), Level::verbose);
    const std::string line = destination.formattedMessage(lineRecord("Upload failed"));
    // The date is the current one, so only its form can be checked: year to minute, without
    // seconds.
    EXPECT_TRUE(std::regex_match(line, std::regex("WARNING ⚠️ \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2} \\[MAIN\\] "
                                                  "Session @ 212 : Upload failed")))
        << line;
}

TEST(LogLineFormat, FileNameIsTheLastComponentCutBeforeItsFirstDot) {
    // The first dot counts, not the last, so a.b.c becomes "a" and not "a.b". An empty path gives
    // an empty name.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/src/Models/Item.cpp", "Item"},
        {"Item.cpp", "Item"},
        {"/src/tools/Makefile", "Makefile"},
        {"/src/a.b.c", "a"},
        {"", ""},
    };
    for (const auto& [path, name] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(logFileName(path), name);
    }
}

TEST(LogLineFormat, ExtraIsAppendedWithoutSeparator) {
    LogRecord withObject = lineRecord("Rejected section ");
    // The space before the extra belongs to the message, since formatting adds none. An object is
    // appended as compact JSON, while a plain string, as in the second half, goes in without its
    // quotes.
    withObject.extra = nlohmann::json{{"uuid", "S1"}};
    EXPECT_EQ(lineWith(0, withObject), R"(WARNING ⚠️ : Rejected section {"uuid":"S1"})");
    LogRecord withText = lineRecord("Reason: ");
    withText.extra = "quota";
    EXPECT_EQ(lineWith(0, withText), "WARNING ⚠️ : Reason: quota");
}

TEST(LogLineFormat, MessageIsCutOnlyByACapAbove100) {
    const std::string message(150, 'x');
    struct Case {
        int cap;
        std::size_t kept;
    };
    // A cap of 100 or less is ignored, so 100 keeps all 150 characters; 101 is the smallest that
    // cuts. A cap of 200 is longer than the message and changes nothing.
    const Case cases[] = {{-1, 150}, {0, 150}, {100, 150}, {101, 101}, {120, 120}, {200, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cap);
        const std::string line = lineWith(0, lineRecord(message), c.cap);
        EXPECT_EQ(line, "WARNING ⚠️ : " + std::string(c.kept, 'x'));
    }
}

TEST(LogLineFormat, CapCountsUserPerceivedCharactersIncludingTheExtra) {
    // "é" written as e + combining acute (3 bytes) and a family emoji joined by
    // zero-width joiners (18 bytes) are one character each.
    const std::string combining = "e\xCC\x81";
    const std::string family = "👨‍👩‍👧";
    std::string message;
    for (int i = 0; i < 60; ++i) {
        message += combining + family;
    }
    LogRecord logged = lineRecord(message);
    logged.extra = "tail";
    // The 60 pairs make 120 characters and the extra 4 more. A cap of 101 keeps 50 pairs, which is
    // 100, and then one more accented letter, so the emoji after it and the whole extra are
    // dropped. Counting bytes or code points would cut much earlier.
    const std::string line = lineWith(0, logged, 101);
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        expected += combining + family;
    }
    expected += combining;
    EXPECT_EQ(line, "WARNING ⚠️ : " + expected);

    LogRecord shortOne = lineRecord(std::string(100, 'm'));
    shortOne.extra = "0123456789";
    // 100 letters and 10 digits make 110 characters, so a cap of 105 leaves the first five digits:
    // the extra is joined on before the cut.
    EXPECT_EQ(lineWith(0, shortOne, 105), "WARNING ⚠️ : " + std::string(100, 'm') + "01234");
}

TEST(LogLineFormat, DestinationsStartWithTheirOwnSettings) {
    ConsoleDestination console;
    EXPECT_EQ(console.options(), 10U) << "no date on the console";
    // Only its settings are read here; no line is sent to this path.
    FileDestination file("/tmp/unused-log");
    EXPECT_EQ(file.options(), 11U);
    EXPECT_EQ(file.maxMessageLength(), 2'000);
    EXPECT_EQ(file.maxFileLength(), 500'000);
    BaseDestination named("abc");
    EXPECT_EQ(named.identifier(), "abc");
    EXPECT_EQ(named.queue().label(), "logger-queue-abc");
    BaseDestination unnamed;
    // 32 hexadecimal digits and four hyphens.
    EXPECT_EQ(unnamed.identifier().size(), 36U) << "a new UUID";
    EXPECT_NE(unnamed.identifier(), BaseDestination().identifier());
}

TEST(LogLineFormat, ConsolePrintsOneLinePerRecordOnStandardOutput) {
    ConsoleDestination console;
    testing::internal::CaptureStdout();
    // The marker follows the thread named in the record, although the test's own thread does the
    // sending.
    console.send(lineRecord("Upload failed", Level::error, "sync-queue"));
    console.send(lineRecord("Second"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR ❌ [ASYN] Session @ 212 : Upload failed\nWARNING ⚠️ [MAIN] Session @ 212 : Second\n");
}

TEST(LogLineFormat, ErrorReportLineIsFileLineAndMessageCutTo100) {
    // Adds nothing to the base class. It is enough because the test only formats lines and never
    // sends one.
    struct NoClient : ErrorReportClient {};
    Config::setup(Config({.api = "", .www = "", .identifier = "", .catalogName = "LineFormat", .name = "local"},
                         {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 1},
                         "com.plimoapp.Plimo"));
    ErrorReportDestination destination(std::make_shared<NoClient>());
    EXPECT_EQ(destination.options(), 0U);
    EXPECT_EQ(destination.minLevel(), Level::error);
    LogRecord logged = lineRecord("Upload failed");
    logged.extra = "not shown";
    // This destination has a line format of its own: neither the level nor the extra appears in
    // it.
    EXPECT_EQ(destination.formattedMessage(logged), "Session @ 212 : Upload failed");
    // Here a cap of 100 does cut, although the plain line ignores caps up to 100. The prefix is
    // not counted, so 100 of the 150 letters follow it. A cap of 0, set below, turns the cut off.
    EXPECT_EQ(destination.formattedMessage(lineRecord(std::string(150, 'z'))),
              "Session @ 212 : " + std::string(100, 'z'));
    destination.setMaxMessageLength(0);
    EXPECT_EQ(destination.formattedMessage(lineRecord(std::string(150, 'z'))),
              "Session @ 212 : " + std::string(150, 'z'));
}

}  // namespace
}  // namespace plimo
