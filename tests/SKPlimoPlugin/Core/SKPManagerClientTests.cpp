/*
 * Runs an SKPManager against a FakePlimo server over real connections and looks at three things:
 * the outcome a request completes with, the plug-in status afterwards, and what the server
 * received. The manager learns the port and token from the file the fake writes, so a test steers
 * it by rewriting or spoiling that file, or by putting a RawListener on the port it names. Replies
 * are set before the request that needs them. Where timing matters, the request is held at the
 * server until the test has changed the token or stopped Plimo. Tests that start from a working
 * plug-in first let the start-up check be answered, so a later change of status comes from the
 * test's own step.
 */
#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Core/SKPManager.hpp"
#include "tests/SKPlimoPlugin/Core/PluginTestHost.hpp"

namespace skp {
namespace {

using test::FakePlimo;
using test::PluginTestHost;
using test::waitForPlugin;

// What a completion handler was given, plus a flag that it ran. A wait that timed out leaves done
// false with both optionals empty, so tests look for a result or an error rather than for the
// absence of the other alone.
struct RequestOutcome {
    bool done = false;
    std::optional<nlohmann::json> result;
    std::optional<SKPError> error;
};

class SKPManagerClientTest : public testing::Test {
protected:
    // A manager whose start-up check has been answered.
    std::unique_ptr<SKPManager> startedManager() {
        auto manager = std::make_unique<SKPManager>(host, plimo.tokenFile());
        // A hit on "/ping" shows only that the manager's own check reached the server. The second
        // check below has a callback, and that is what tells that an answer has been handled.
        EXPECT_TRUE(waitForPlugin([&] { return plimo.hits("/ping") >= 1; }));
        bool checked = false;
        manager->checkPlimoStatus([&](int) { checked = true; });
        EXPECT_TRUE(waitForPlugin([&] { return checked; }));
        return manager;
    }
    RequestOutcome request(SKPManager& manager, const std::string& path) {
        // Shared with the callback, so a completion that comes after the wait below has given up
        // still writes to a living object and not to a stack frame that is gone.
        auto outcome = std::make_shared<RequestOutcome>();
        manager.makeDataRequest(
            "GET", path, std::nullopt,
            [outcome](const std::optional<nlohmann::json>& result, const std::optional<SKPError>& error) {
                // Looked at before the assignment, which itself sets done; in the other order the
                // first completion would already count as a second one.
                EXPECT_FALSE(outcome->done) << "completed twice";
                *outcome = {true, result, error};
            });
        // A timeout marks the test as failed but does not stop it, so the caller then gets the
        // untouched, empty outcome.
        EXPECT_TRUE(waitForPlugin([&] { return outcome->done; }));
        return *outcome;
    }

    // The folder comes before the server because the server's directory lies inside it. Members
    // are destroyed in reverse order, so the server goes before the folder is removed. Managers
    // are locals of the tests and so go before all three.
    plimo::test::TempDir folder;
    PluginTestHost host;
    FakePlimo plimo{folder / "run"};
};

// Expected when the reply has an error object that lacks a message of its own.
const char* const kDefaultErrorMessage =
    "Make sure Plimo is open and you are logged in. If the problem continues, check that you have the latest "
    "version of Plimo.";
// Expected when the reply cannot be read as an envelope at all: text that is not JSON, an empty
// body, or JSON with neither a result nor an error.
const char* const kLatestVersionMessage = "Make sure you have the latest version of Plimo.";

// One reply body and what the caller must get for it. An empty result means that the error is
// compared instead. The name becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct EnvelopeCase {
    const char* name;
    std::string body;
    std::optional<nlohmann::json> result;
    SKPError error;  // when no result
};

// Takes the fixture's server and helpers and adds the case as a parameter, so each reply runs with
// a fresh server and manager.
class SKPManagerEnvelopeTest : public SKPManagerClientTest, public testing::WithParamInterface<EnvelopeCase> {};

TEST_P(SKPManagerEnvelopeTest, CompletesOnceWithResultOrError) {
    plimo.answer("/v1/thing", {200, GetParam().body});
    const auto manager = startedManager();
    const RequestOutcome outcome = request(*manager, "/v1/thing");
    if (GetParam().result) {
        ASSERT_TRUE(outcome.result);
        // Compared as JSON values, so an empty object is a real result and differs from having
        // none.
        EXPECT_EQ(*outcome.result, *GetParam().result);
        EXPECT_FALSE(outcome.error);
    } else {
        EXPECT_FALSE(outcome.result);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code, GetParam().error.code);
        EXPECT_EQ(outcome.error->title, GetParam().error.title);
        EXPECT_EQ(outcome.error->message, GetParam().error.message);
    }
    // Even an unreadable reply leaves the status at ready: the server did answer the challenge, so
    // only this one request failed.
    EXPECT_EQ(manager->pluginStatus(), ready);
}

// The error object alone decides for failure: the login and the two huge-code cases carry no
// "success" key. A bare error object is filled with code 0, the title "Error" and the default
// message. The code 1e300 ends as 9223372036854775807, the largest signed 64-bit value, and -1e300
// ends as 0, while title and message pass through unchanged in both.
INSTANTIATE_TEST_SUITE_P(
    Replies, SKPManagerEnvelopeTest,
    testing::Values(
        EnvelopeCase{"EmptyResult", R"({"success": true, "result": {}})", nlohmann::json::object(), {}},
        EnvelopeCase{
            "BareError", R"({"success": false, "error": {}})", std::nullopt, {0, "Error", kDefaultErrorMessage}},
        EnvelopeCase{"LoginRequired",
                     R"({"error": {"code": 401, "title": "Login Required", "message": "You need to login."}})",
                     std::nullopt,
                     {401, "Login Required", "You need to login."}},
        // Codes past the integer range saturate; a negative one is no code.
        EnvelopeCase{"HugeCode",
                     R"({"error": {"code": 1e300, "title": "Big", "message": "Huge."}})",
                     std::nullopt,
                     {9223372036854775807u, "Big", "Huge."}},
        EnvelopeCase{"HugeNegativeCode",
                     R"({"error": {"code": -1e300, "title": "Small", "message": "Tiny."}})",
                     std::nullopt,
                     {0, "Small", "Tiny."}},
        EnvelopeCase{"NotJSON", "<html>oops</html>", std::nullopt, {0, "Error", kLatestVersionMessage}},
        EnvelopeCase{"EmptyBody", "", std::nullopt, {0, "Error", kLatestVersionMessage}},
        EnvelopeCase{
            "NeitherResultNorError", R"({"success": true})", std::nullopt, {0, "Error", kLatestVersionMessage}}),
    [](const testing::TestParamInfo<EnvelopeCase>& info) { return std::string(info.param.name); });

TEST_F(SKPManagerClientTest, AResultIsLoggedAsItsSummaryAndWholeOnlyInDebugMode) {
    nlohmann::json assets = nlohmann::json::array();
    // Enough entries that the whole result and its summary differ plainly: the summary must say
    // "[600 items]" and name no asset.
    for (int n = 0; n < 600; ++n) {
        assets.push_back({{"uuid", "asset-" + std::to_string(n)}, {"name", "Symbol " + std::to_string(n)}});
    }
    const nlohmann::json result = {{"assets", assets}, {"kit_uuid", "K1"}};
    plimo.answer("/v1/thing", {200, nlohmann::json{{"success", true}, {"result", result}}.dump()});
    const auto manager = startedManager();
    std::vector<std::string> lines;
    // Guards the lines, since the sink may be called on another thread while the test counts them.
    std::mutex linesMutex;
    // Takes the sink away when the test ends, also when an ASSERT returns early. It is declared
    // after the lines and their mutex, so it is destroyed before them and no log call can reach
    // them once they are gone. The manager is declared earlier still and may log while it shuts
    // down.
    struct SinkRemoval {
        ~SinkRemoval() { setLogSink(nullptr); }
    } sinkRemoval;
    // Set only once the manager has started, so the lines of the start-up check are not collected.
    setLogSink([&](const std::string& line) {
        std::lock_guard lock(linesMutex);
        lines.push_back(line);
    });
    // Counts the lines that contain the text, not its occurrences, so a line that holds it twice
    // counts once.
    const auto logged = [&](const std::string& text) {
        std::lock_guard lock(linesMutex);
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    // The same request runs once in each mode. The counts below are therefore totals over both
    // runs, and each form of the result must turn up in exactly one of them.
    for (const bool debug : {false, true}) {
        manager->setDebugMode(debug);
        const RequestOutcome outcome = request(*manager, "/v1/thing");
        ASSERT_TRUE(outcome.result);
        EXPECT_EQ(*outcome.result, result);
    }
    manager->setDebugMode(false);
    // One, not two: in debug mode the whole result is written in place of the summary, not next to
    // it.
    EXPECT_EQ(logged(R"([MAIN] - {"assets":[600 items],"kit_uuid":"K1"})"), 1);
    EXPECT_EQ(logged("[MAIN] - " + result.dump()), 1);
    // The last asset's name stands in one line over both runs, so the raw reply is not logged by
    // some other path either.
    EXPECT_EQ(logged("Symbol 599"), 1);
}

TEST_F(SKPManagerClientTest, RefusedTokenRereadsTheFileAndRetriesOnce) {
    const auto manager = startedManager();
    // Plimo restarts with a new token while the request, sent with the old one, is
    // on its way: refused, the file (rewritten by then) is read again.
    plimo.hold("/v1/thing");
    RequestOutcome outcome;
    manager->makeDataRequest("GET", "/v1/thing", std::nullopt,
                             [&](const std::optional<nlohmann::json>& result, const std::optional<SKPError>& error) {
                                 outcome = {true, result, error};
                             });
    // The token may change only once the server has the request in hand. Changed earlier, the
    // request could go out with the new token and no refusal would take place.
    ASSERT_TRUE(waitForPlugin([&] { return plimo.holding() == 1; }));
    // The server's token and the file both change before the release, so when the refusal arrives,
    // a re-read of the file already finds the new token.
    plimo.changeToken("ffee0011ffee0011");
    plimo.writeTokenFile(plimo.port(), "ffee0011ffee0011");
    plimo.release();
    ASSERT_TRUE(waitForPlugin([&] { return outcome.done; }));
    ASSERT_TRUE(outcome.result) << (outcome.error ? outcome.error->description() : "");
    // Both sends, in order: the old token first, then the one read again from the file. A third
    // entry would mean that the retry is not limited to one.
    EXPECT_EQ(plimo.tokensSeen("/v1/thing"), (std::vector<std::string>{"00aa11bb22cc33dd", "ffee0011ffee0011"}));
}

TEST_F(SKPManagerClientTest, RefusalWithAStaleTokenFileIsAnError) {
    const auto manager = startedManager();
    plimo.changeToken("ffee0011ffee0011");  // the file keeps the old token
    const RequestOutcome outcome = request(*manager, "/v1/thing");
    ASSERT_TRUE(outcome.error);
    // Sent once over a connection kept since the start (refused), or not at all over
    // a new one; re-read, the file's token no longer answers the challenge: no second
    // send.
    EXPECT_LE(plimo.hits("/v1/thing"), 1);
    // Something still listens on the port, but it cannot be shown to be the Plimo of the token
    // file, and that counts the same as no connection.
    EXPECT_EQ(manager->pluginStatus(), plimoUnreachable);
}

TEST_F(SKPManagerClientTest, RefusedConnectionMovesReadyToUnreachableOnly) {
    const auto manager = startedManager();
    // The real server keeps running. Rewriting the file is enough to lead the next request to the
    // dead port.
    plimo.writeTokenFile(1, "00aa11bb22cc33dd");  // nothing listens on port 1
    const RequestOutcome first = request(*manager, "/v1/thing");
    ASSERT_TRUE(first.error);
    EXPECT_EQ(first.error->title, "Plimo is not running");
    EXPECT_EQ(first.error->message, "The plugin could not reach Plimo. Open Plimo, then try again.");
    EXPECT_EQ(manager->pluginStatus(), plimoUnreachable);
    // A second failure starts from a status that is already unreachable and must leave it there.
    request(*manager, "/v1/thing");
    EXPECT_EQ(manager->pluginStatus(), plimoUnreachable);
    // Plimo back: the next check makes the plug-in ready again.
    plimo.writeTokenFile(plimo.port(), "00aa11bb22cc33dd");
    bool checked = false;
    manager->checkPlimoStatus([&](int) { checked = true; });
    ASSERT_TRUE(waitForPlugin([&] { return checked; }));
    EXPECT_EQ(manager->pluginStatus(), ready);
}

// Plimo goes while it holds a request: what was sent may or may not have been
// taken, and the error says so for what the user was doing.
TEST_F(SKPManagerClientTest, AConnectionLostMidRequestSaysPlimoStoppedAnsweringAndWhatMayNotHaveArrived) {
    // The message is the part that differs between cases; the title is the same for all of them
    // and is compared in the loop.
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        std::optional<nlohmann::json> body;
        const char* message;
    };
    // The push and the paste share the HTTP method and the path and differ only in the body's
    // "method" field, so that field must choose the wording. The read has no body and gets the
    // general message, which does not speak of anything that may have been lost.
    const Case cases[] = {
        {"push", "POST", "/sk1/assets", nlohmann::json{{"method", "push"}, {"objects", nlohmann::json::array()}},
         "Plimo stopped answering during the push, so the push may not have arrived. Open Plimo and push again."},
        {"paste", "POST", "/sk1/assets", nlohmann::json{{"method", "paste"}, {"objects", nlohmann::json::array()}},
         "Plimo stopped answering while it took the pasted objects, so they may not have arrived. Open Plimo and "
         "look in the section before you paste again."},
        {"a read", "GET", "/v1/thing", std::nullopt,
         "Plimo stopped answering before it replied. Open Plimo, then try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A server of its own for each case, in a subfolder named after it, because goAway ends
        // the server and the next case needs a live one.
        FakePlimo going{folder / c.name};
        const auto manager = std::make_unique<SKPManager>(host, going.tokenFile());
        ASSERT_TRUE(waitForPlugin([&] { return going.hits("/ping") >= 1; }));
        going.hold(c.path);
        auto outcome = std::make_shared<RequestOutcome>();
        manager->makeDataRequest(
            c.method, c.path, c.body,
            [outcome](const std::optional<nlohmann::json>& result, const std::optional<SKPError>& error) {
                *outcome = {true, result, error};
            });
        // Plimo may go only after the request has arrived. Gone earlier, the connection would be
        // refused, which is reported under another title, "Plimo is not running".
        ASSERT_TRUE(waitForPlugin([&] { return going.holding() == 1; }));
        going.goAway();
        ASSERT_TRUE(waitForPlugin([&] { return outcome->done; }));
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->title, "Plimo stopped answering");
        EXPECT_EQ(outcome->error->message, c.message);
    }
}

TEST_F(SKPManagerClientTest, ForeignListenerNeverSeesTheToken) {
    plimo.actForeign();
    const auto manager = std::make_unique<SKPManager>(host, plimo.tokenFile());
    // Waits for the verdict of the start-up check, so the request below comes from a manager that
    // has already turned this listener down once.
    ASSERT_TRUE(waitForPlugin([&] { return manager->pluginStatus() == plimoUnreachable; }));
    const RequestOutcome outcome = request(*manager, "/v1/thing");
    EXPECT_TRUE(outcome.error);
    EXPECT_TRUE(plimo.tokensSeen().empty());
}

// Whom the plug-in trusts, with its request workers and the listeners' threads at work.
class SKPManagerTrustConcurrency : public SKPManagerClientTest {};

// Plimo killed: its token file stays, naming a port that another program then takes.
TEST_F(SKPManagerTrustConcurrency, AfterPlimoIsKilledTheListenerOnItsPortGetsNoTokenAndIsNotBelieved) {
    plimo.answer("/v1/spaces", {200, R"({"success": true, "result": {"spaces": []}})"});
    const auto manager = startedManager();
    // A success first, so that what follows also covers a manager that has had an answer from this
    // port before and must not carry that belief over to a new connection.
    ASSERT_TRUE(request(*manager, "/v1/spaces").result);  // proven; the connection stays open
    // Read before Plimo goes, because the listener below has to take over this very port.
    const int port = plimo.port();
    plimo.goAway();
    // A well-formed success envelope, so it cannot be turned down for its shape: were it believed,
    // the request would complete with the space "Fake".
    const std::string fake =
        R"({"success": true, "result": {"spaces": [{"id": "S9", "name": "Fake", "kits": [{"kit_uuid": "FAKE"}]}]},)"
        R"( "hmac": "00"})";
    // The length is taken from the body, so this is a complete HTTP answer that a client can read
    // to its end without waiting for more.
    test::RawListener listener(port, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                         std::to_string(fake.size()) + "\r\n\r\n" + fake);
    const RequestOutcome outcome = request(*manager, "/v1/spaces");
    EXPECT_FALSE(outcome.result) << outcome.result->dump();
    EXPECT_TRUE(outcome.error);
    // Without at least one connection the two searches below would pass on empty text and prove
    // nothing.
    EXPECT_GE(listener.connections(), 1);
    EXPECT_EQ(listener.received().find("00aa11bb22cc33dd"), std::string::npos) << listener.received();
    // Not only the token is kept back: the listener does not even learn which path was wanted,
    // since the request waits until the challenge is answered.
    EXPECT_EQ(listener.received().find("/v1/spaces"), std::string::npos) << listener.received();
    EXPECT_EQ(manager->pluginStatus(), plimoUnreachable);
}

TEST_F(SKPManagerTrustConcurrency, AChallengeLeftUnansweredIsTriedAgainThenSaysPlimoIsNotAnswering) {
    test::RawListener silent;  // takes connections and reads, never answers
    plimo.writeTokenFile(silent.port(), "00aa11bb22cc33dd");
    // The listener stays silent for good: the outcome does not depend on the limit.
    PlimoConnection::Limits limits;
    // Short, because each attempt has to run into this limit before the next one starts.
    limits.challenge = std::chrono::milliseconds(20);
    {
        // No status check at start (a host too old), so the request's own attempts count alone.
        PluginTestHost oldHost(51);
        SKPManager manager(oldHost, plimo.tokenFile(), limits);
        const RequestOutcome outcome = request(manager, "/v1/thing");
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->title, "Plimo is not answering");
        EXPECT_NE(outcome.error->message, kLatestVersionMessage);
        // Three attempts in all, each over a connection of its own, before the request gives up.
        EXPECT_EQ(silent.connections(), 3);
        EXPECT_EQ(silent.received().find("00aa11bb22cc33dd"), std::string::npos) << silent.received();
    }
    // A status check that is not answered leaves a ready plug-in ready: slow is not old.
    SKPManager manager(host, plimo.tokenFile(), limits);
    bool checked = false;
    manager.checkPlimoStatus([&](int) { checked = true; });
    ASSERT_TRUE(waitForPlugin([&] { return checked; }));
    EXPECT_EQ(manager.pluginStatus(), ready);
}

TEST_F(SKPManagerTrustConcurrency, AnAnswerPastTheCapEndsItsRequestWithAClearError) {
    // Starts from the manager's usual limits and changes only the cap, so no other limit can be
    // what ends the request.
    PlimoConnection::Limits limits = SKPManager::connectionLimits();
    // The padding below is 5000 characters long, so the answer passes 4096 bytes before its
    // envelope is even counted.
    limits.maxAnswerBytes = 4096;
    plimo.answer("/v1/big", {200, R"({"success": true, "result": {"pad": ")" + std::string(5000, 'x') + R"("}})"});
    SKPManager manager(host, plimo.tokenFile(), limits);
    const RequestOutcome outcome = request(manager, "/v1/big");
    EXPECT_FALSE(outcome.result);
    ASSERT_TRUE(outcome.error);
    EXPECT_NE(outcome.error->message.find("larger than"), std::string::npos) << outcome.error->message;
    // Too long an answer is a fault of that one request and says nothing about whether Plimo can
    // be reached.
    EXPECT_EQ(manager.pluginStatus(), ready);
    // The manager stays usable after cutting an answer short: the next request gets its result
    // from the same server.
    EXPECT_TRUE(request(manager, "/v1/thing").result);
}

TEST_F(SKPManagerTrustConcurrency, AnEndlessAnswerToTheChallengeIsCutOffAndNotBelieved) {
    // A head that never ends; the plug-in waits for it without a deadline of its own.
    test::RawListener endless(0, "HTTP/1.1 200 OK\r\nX-Padding: ", true);
    // Written before the manager is made, so its start-up check meets the endless answer as well
    // as the request.
    plimo.writeTokenFile(endless.port(), "00aa11bb22cc33dd");
    const auto manager = std::make_unique<SKPManager>(host, plimo.tokenFile());
    const RequestOutcome outcome = request(*manager, "/v1/thing");
    // Getting an error at all shows that the head was cut off: a client that read on to its end
    // would never complete the request.
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(manager->pluginStatus(), plimoUnreachable);
    EXPECT_EQ(endless.received().find("00aa11bb22cc33dd"), std::string::npos);
}

// A way to make a good token file unacceptable. It runs after the manager has become ready and
// gets the test's folder for cases that need a second file.
struct TokenFileCase {
    const char* name;
    std::function<void(FakePlimo&, const std::filesystem::path& folder)> spoil;
};

class SKPManagerTokenFileTest : public SKPManagerClientTest, public testing::WithParamInterface<TokenFileCase> {};

TEST_P(SKPManagerTokenFileTest, UntrustedFileCountsAsRefusedConnection) {
    const auto manager = startedManager();
    ASSERT_EQ(manager->pluginStatus(), ready);
    GetParam().spoil(plimo, folder.path());
    const RequestOutcome outcome = request(*manager, "/v1/thing");
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(manager->pluginStatus(), plimoUnreachable);
    // Plimo itself still runs with its old token, so a hit here would mean that the manager used a
    // file it should have turned down, or went on with what it had read before.
    EXPECT_EQ(plimo.hits("/v1/thing"), 0);
}

// The first four cases leave the port and token right and change only how they are stored: behind
// a link, readable by the group (0640), in a folder others can enter (0755), or in a file that is
// too large. The last two keep the storage as it was and spoil one value each.
INSTANTIATE_TEST_SUITE_P(
    TokenFiles, SKPManagerTokenFileTest,
    testing::Values(
        TokenFileCase{"SymbolicLink",
                      [](FakePlimo& plimo, const std::filesystem::path& folder) {
                          // The content stays reachable under the old path, so the link itself is
                          // the only reason to refuse it.
                          std::filesystem::rename(plimo.tokenFile(), folder / "real.json");
                          std::filesystem::create_symlink(folder / "real.json", plimo.tokenFile());
                      }},
        TokenFileCase{"GroupReadable",
                      [](FakePlimo& plimo, const std::filesystem::path&) { ::chmod(plimo.tokenFile().c_str(), 0640); }},
        TokenFileCase{"OpenFolder",
                      [](FakePlimo& plimo, const std::filesystem::path&) {
                          ::chmod(plimo.tokenFile().parent_path().c_str(), 0755);
                      }},
        TokenFileCase{"Oversized",
                      [](FakePlimo& plimo, const std::filesystem::path&) {
                          // The padding makes the file more than 5000 bytes long while the port
                          // and token in it remain valid.
                          plimo::test::writeFile(plimo.tokenFile(), nlohmann::json{{"port", plimo.port()},
                                                                                   {"token", "00aa11bb22cc33dd"},
                                                                                   {"pad", std::string(5000, ' ')}}
                                                                        .dump());
                      }},
        TokenFileCase{"PortZero", [](FakePlimo& plimo,
                                     const std::filesystem::path&) { plimo.writeTokenFile(0, "00aa11bb22cc33dd"); }},
        TokenFileCase{
            "TokenNotHex",
            [](FakePlimo& plimo, const std::filesystem::path&) { plimo.writeTokenFile(plimo.port(), "not hex"); }}),
    [](const testing::TestParamInfo<TokenFileCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace skp
