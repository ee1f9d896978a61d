// How the maintenance runner reads a command text, and the lines it reports.
#include <gtest/gtest.h>

#include "PlimoCore/Session/DebugAction.hpp"
#include "PlimoCore/Session/MaintenanceCommand.hpp"
#include "PlimoCore/Session/Session.hpp"

#include "tests/support/CatalogFixture.hpp"

namespace plimo {

// Has to stay in the namespace of MaintenanceCommand, where GoogleTest finds it by
// argument-dependent lookup; without it, a failed comparison would print raw bytes.
void PrintTo(const MaintenanceCommand& command, std::ostream* out) {
    *out << "{" << command.name << " " << MaintenanceCommand::describe(command.params) << "}";
}

namespace test {
namespace {

struct ParseCase {
    std::string text;
    std::vector<MaintenanceCommand> expected;
};

TEST(MaintenanceCommand, ParsesNamesAndParameters) {
    // The text is cut at each ";" and the names are trimmed, and an empty piece still yields a
    // command with an empty name. Parameters are cut at "," and at their first "=", so "fix=1=2"
    // gives the value "1=2"; a part without "=" is dropped. They are not trimmed: "kit=a, kit=b"
    // has the two keys "kit" and " kit", while without the space b replaces a. The list runs to
    // the last ")", which is why "a)trailing" is a value.
    const std::vector<ParseCase> cases = {
        {"", {{"", {}}}},
        {"sync.run", {{"sync.run", {}}}},
        {"sync.run;", {{"sync.run", {}}, {"", {}}}},
        {" caches.clear ; sync.run\n", {{"caches.clear", {}}, {"sync.run", {}}}},
        {"sync.run()", {{"sync.run", {}}}},
        {"sync.run ()", {{"sync.run", {}}}},
        {"(sync.run)", {{"", {}}}},
        {"recovery.reset(code=3106)", {{"recovery.reset", {{"code", "3106"}}}}},
        {"recovery.reset(code = 3106)", {{"recovery.reset", {{"code ", " 3106"}}}}},
        {"sync.reset(kit=a, kit=b)", {{"sync.reset", {{"kit", "a"}, {" kit", "b"}}}}},
        {"sync.reset(kit=a,kit=b)", {{"sync.reset", {{"kit", "b"}}}}},
        {"sync.reset(kit=all,,type)", {{"sync.reset", {{"kit", "all"}}}}},
        {"sync.fix-asset-last-sync(fix=1=2)", {{"sync.fix-asset-last-sync", {{"fix", "1=2"}}}}},
        {"sync.reset(kit=a)trailing)", {{"sync.reset", {{"kit", "a)trailing"}}}}},
        {"Sync.Run", {{"Sync.Run", {}}}},
    };
    for (const ParseCase& test : cases) {
        EXPECT_EQ(MaintenanceCommand::parse(test.text), test.expected) << "text: " << test.text;
    }
}

TEST(MaintenanceCommand, PrintsParametersQuotedAndEscaped) {
    EXPECT_EQ(MaintenanceCommand::describe({}), "[:]");
    EXPECT_EQ(MaintenanceCommand::describe({{"code", "3106"}}), "[\"code\": \"3106\"]");
    // The value holds a quote, a backslash and a real tab; the printed text has a backslash before
    // the first two and shows the tab as a backslash and a "t".
    EXPECT_EQ(MaintenanceCommand::describe({{"k", "a\"b\\c\td"}}), "[\"k\": \"a\\\"b\\\\c\\td\"]");
}

TEST(MaintenanceCommand, TheTableHoldsFourteenNamesMatchedExactly) {
    EXPECT_EQ(DebugAction::commands().size(), 14u);
    // Two names may share one action, so find() gives the same pointer for both.
    EXPECT_EQ(DebugAction::find("migrate.inactive-permission"), DebugAction::find("validate.accounts"));
    // Near misses: other letter case, a longer name, a plural and the empty name.
    for (const char* unknown : {"Sync.Run", "sync.run.now", "migrate.inactive-permissions", ""}) {
        EXPECT_EQ(DebugAction::find(unknown), nullptr) << unknown;
    }
    EXPECT_TRUE((MaintenanceCommand{"caches.clear", {}}.known()));
}

// Blanks around a number are allowed, blanks inside it are not. Hexadecimal has to be refused
// expressly, since strtod() would read "0x10" as 16.
TEST(MaintenanceCommand, ReadsNumberParametersWhole) {
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"3106", 3106.0},      {" 3106", 3106.0}, {"3106\n", 3106.0}, {"31 06", std::nullopt},
        {"abc", std::nullopt}, {"2.5", 2.5},      {"", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(DebugAction::numberParam({{"code", text}}, "code"), expected) << text;
    }
    // A missing parameter gives the same result as an unreadable one.
    EXPECT_EQ(DebugAction::numberParam({}, "code"), std::nullopt);
    EXPECT_EQ(DebugAction::describeNumber(2.0), "2");
    EXPECT_EQ(DebugAction::describeNumber(2.5), "2.5");
}

class MaintenanceRunner : public CatalogFixture {
protected:
    std::vector<std::string> run(const std::string& text) {
        std::vector<std::string> lines;
        // The callback fills a local vector by reference, so the lines must all be reported before
        // runAction() returns.
        session->runAction(text, [&](const std::string& line) { lines.push_back(line); });
        return lines;
    }
};

TEST_F(MaintenanceRunner, ReportsEachCommandAndSavesAfterIt) {
    EXPECT_EQ(run(""), std::vector<std::string>{"Command not found - "});
    // The unknown name in the middle is reported in its turn and does not keep the third command
    // from running.
    EXPECT_EQ(run(" caches.clear ;Sync.Run; sync.fix-asset-last-sync(print=1)"),
              (std::vector<std::string>{"Running command caches.clear with params [:]", "Cleared image caches.",
                                        "Command not found - Sync.Run",
                                        "Running command sync.fix-asset-last-sync with params [\"print\": \"1\"]",
                                        "Found 0 assets with invalid data."}));

    // A found command saves the context it worked in, also what was pending there.
    insert(main(), "Meta", {{"group", "AppUsage"}, {"key", "probe"}, {"value", "1"}});
    run("recovery.update-permission-denied-error");
    EXPECT_FALSE(main().hasChanges());
    // The command above saved the first row, so a new one is needed to have a pending change.
    insert(main(), "Meta", {{"group", "AppUsage"}, {"key", "probe2"}, {"value", "1"}});
    run("no.such-command");
    EXPECT_TRUE(main().hasChanges()) << "an unknown command saves nothing";
}

}  // namespace
}  // namespace test
}  // namespace plimo
