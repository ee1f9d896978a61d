/*
 * Exercises the local HTTP API over real sockets: which requests are let in, what the routes
 * answer with and without a session, how starting and stopping treat the port and the token file,
 * and what happens to requests while the writing context is busy. The fixture supplies a running
 * server together with the port, token, session and request helpers, so a test that restarts the
 * server has to refresh the token, and the port if it moved, before it sends again. Helper objects
 * keep awkward conditions alive for a scope: a foreign listener, half-sent requests, an occupied
 * context. The server is one shared instance, so the tests that change its wait limit set it to
 * fifty seconds afterwards.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Crypto/Digest.hpp"
#include "Platform/Crypto/Hmac.hpp"
#include "Platform/Defaults/UserDefaults.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/LocalAPI/Challenge.hpp"
#include "PlimoCore/LocalAPI/LocalAPI.hpp"
#include "PlimoCore/LocalAPI/TokenFile.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "tests/PlimoCore/LocalAPI/LocalAPIFixture.hpp"
#include "tests/support/BusListener.hpp"
#include "tests/support/BusyContext.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;

using LocalAPIServer = LocalAPIFixture;

// Header names are case-insensitive, so each is lowercased before its prefix is compared; a match
// on the prefix catches the whole family, such as Access-Control-Allow-Origin.
bool hasCORSHeader(const httplib::Headers& headers) {
    return std::any_of(headers.begin(), headers.end(),
                       [](const auto& header) { return lowercased(header.first).starts_with("access-control"); });
}

// Runs 14 cases against 3 paths, 42 requests in all. The path without a route matters: it gives
// 403 to a refused request and 200 to an accepted one, which shows that the gate is applied before
// the route is looked up.
TEST_F(LocalAPIServer, OnlyTheRightHostTokenAndNoBrowserPass) {
    const std::string here = "127.0.0.1:" + std::to_string(port);
    std::string nearlyToken = token;
    // A last character of '0' becomes '1' and any other becomes '0', so the result differs from
    // the token in exactly one place and keeps its length. The token must not be empty, because
    // back() on an empty string is undefined.
    nearlyToken.back() = nearlyToken.back() == '0' ? '1' : '0';
    struct Case {
        const char* name;
        std::string method;
        httplib::Headers headers;
        // Names of headers to leave out. The first case passes with no headers of its own, so the
        // fixture adds the token itself, and a case that must go without it has to name it here.
        std::vector<std::string> omit;
        bool passes;
    };
    const Case cases[] = {
        {"the plug-in's request", "GET", {}, {}, true},
        {"localhost in capitals", "GET", {{"Host", "LOCALHOST:" + std::to_string(port)}}, {}, true},
        {"the plug-in's own origin", "GET", {{"Origin", "http://localhost:" + std::to_string(port)}}, {}, true},
        {"typed into the address bar", "GET", {{"Sec-Fetch-Site", "none"}}, {}, true},
        {"a foreign host (a rebound name)", "GET", {{"Host", "evil.example:" + std::to_string(port)}}, {}, false},
        {"the right name on another port", "GET", {{"Host", "localhost:1"}}, {}, false},
        {"the right name without a port", "GET", {{"Host", "127.0.0.1"}}, {}, false},
        {"a foreign origin", "GET", {{"Origin", "http://evil.example"}}, {}, false},
        {"an https origin", "GET", {{"Origin", "https://localhost:" + std::to_string(port)}}, {}, false},
        {"a cross-site fetch", "GET", {{"Sec-Fetch-Site", "cross-site"}}, {}, false},
        {"no token", "GET", {}, {"x-plimo-local-token"}, false},
        {"a wrong token", "GET", {{"x-plimo-local-token", "0"}}, {}, false},
        {"the token but its last byte", "GET", {{"x-plimo-local-token", nearlyToken}}, {}, false},
        {"a preflight", "OPTIONS", {{"Origin", "http://localhost:" + std::to_string(port)}}, {}, false},
    };
    for (const Case& c : cases) {
        for (const std::string path : {"/ping", "/v1/spaces", "/nothing"}) {
            SCOPED_TRACE(std::string(c.name) + " " + path);
            const Answer answer = request(c.method, path, "", c.headers, c.omit);
            // Checked for accepted requests too: without these headers a browser does not let a
            // page of another origin read the answer.
            EXPECT_FALSE(hasCORSHeader(answer.headers));
            if (c.passes) {
                EXPECT_EQ(answer.status, 200);
                // Looks for the key and not its value, because the path without a route also
                // answers 200 but with success false.
                EXPECT_TRUE(answer.body.contains("success"));
            } else {
                EXPECT_EQ(answer.status, 403);
                EXPECT_EQ(answer.body["success"], false);
                // An exact match on two keys works because failure() leaves out the message, whose
                // wording is not fixed here; the next check asks just that there is one.
                EXPECT_EQ(failure(answer), (nlohmann::json{{"code", 403}, {"title", "Forbidden"}}));
                EXPECT_FALSE(outcome(answer)["message"].get<std::string>().empty());
            }
        }
    }
    EXPECT_EQ(request("POST", "/sk1/assets/populate", R"({"kit_uuid":"K1","objects":[]})", {}, {"x-plimo-local-token"})
                  .status,
              403)
        << "a write is refused before its body is read";
}

// Besides a path that does not exist, the list has known paths with the wrong method and a kit
// path with one segment too few. They all get status 200, with the failure told in the JSON body.
TEST_F(LocalAPIServer, UnknownRoutesAnswerTheSameWithOrWithoutASession) {
    const nlohmann::json unknown = {
        {"code", 1}, {"title", "Error"}, {"message", "Make sure you have the latest version of Plimo."}};
    for (const bool signedIn : {true, false}) {
        SCOPED_TRACE(signedIn ? "signed in" : "signed out");
        Session::setCurrent(signedIn ? session : nullptr);
        for (const auto& [method, path] :
             {std::pair{"GET", "/nothing"}, std::pair{"POST", "/nothing"}, std::pair{"POST", "/v1/spaces"},
              std::pair{"GET", "/sk1/assets/fetch"}, std::pair{"GET", "/v1/kit/12"}}) {
            SCOPED_TRACE(std::string(method) + " " + path);
            const Answer answer = request(method, path);
            EXPECT_EQ(answer.status, 200);
            EXPECT_EQ(answer.body, (nlohmann::json{{"success", false}, {"error", unknown}}));
        }
    }
}

// The HTTP status stays 200 and the 401 stands inside the body. The two POST routes get an empty
// object and still answer with the login error, so the session is judged ahead of whatever the
// route would say about its fields.
TEST_F(LocalAPIServer, DataRoutesNeedASessionTheOthersDoNot) {
    Session::setCurrent(nullptr);
    for (const auto& [method, path] :
         {std::pair{"GET", "/v1/spaces"}, std::pair{"GET", "/v1/kit/0/K1"}, std::pair{"GET", "/v1/asset/A1?preview=1"},
          std::pair{"POST", "/sk1/assets/populate"}, std::pair{"POST", "/sk1/assets/fetch"}}) {
        SCOPED_TRACE(path);
        const Answer answer = request(method, path, "{}");
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(outcome(answer),
                  (nlohmann::json{{"code", 401},
                                  {"title", "Login Required"},
                                  {"message", "You need to login to Plimo before using this plugin."}}));
    }
    EXPECT_EQ(get("/ping").body["success"], true);
}

TEST_F(LocalAPIServer, ThePortSettingIsAPortNumberOrTheDefault) {
    struct Case {
        const char* name;
        // No value removes the key altogether, which is a different case from a stored 0, though
        // both end at the default port.
        std::optional<nlohmann::json> value;
        int port;
        bool warns;
    };
    // 72662 is chosen with care: 72662 - 65536 = 7126, so a value cut down to 16 bits would give
    // the default port by accident. The expected warning is what tells a rejected value from a
    // wrapped one. Zero and an unset key fall back without a warning.
    const Case cases[] = {
        {"unset", std::nullopt, 7126, false},
        {"zero", 0, 7126, false},
        {"a port", 8123, 8123, false},
        {"a port as text", "8123", 8123, false},
        {"the highest port", 65535, 65535, false},
        {"beyond the ports", 72662, 7126, true},
        {"negative", -1, 7126, true},
        {"a fraction", 8123.5, 7126, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value) {
            Config::settings()->set("localapi-port", *c.value);
        } else {
            Config::settings()->remove("localapi-port");
        }
        // Marks the end of the log before the call, so that lines from earlier cases are not
        // counted for this one.
        const std::size_t mark = loggedCount();
        EXPECT_EQ(LocalAPI::configuredPort(), c.port);
        const auto lines = loggedSince(mark);
        EXPECT_EQ(std::any_of(lines.begin(), lines.end(),
                              [](const std::string& line) { return line.find("localapi-port") != std::string::npos; }),
                  c.warns);
    }
}

TEST_F(LocalAPIServer, ASecondStartChangesNothingAndALiveServerIsLeftAlone) {
    // Must listen before the second start() below, or a message posted by it would be missed.
    BusListener bus;
    LocalAPI::shared().start();
    EXPECT_EQ(currentToken(), token) << "the running server keeps its token";
    EXPECT_EQ(get("/ping").status, 200);

    // Taken after the shared server's repeated start, so the exact match below covers the second
    // instance alone: it must log this one line and nothing else.
    const std::size_t mark = loggedCount();
    LocalAPI other;  // another instance of the application
    other.start();
    EXPECT_FALSE(other.isRunning()) << "the live server answered the challenge";
    EXPECT_EQ(currentToken(), token) << "its token file stays";
    EXPECT_EQ(loggedSince(mark), (std::vector<std::string>{"Another Plimo serves the local API on port " +
                                                           std::to_string(port) + "; this one starts none"}));
    EXPECT_EQ(get("/ping").status, 200);
    if (bus.available()) {
        // An absence can only be shown by waiting a while, here 300 milliseconds for a single
        // message.
        EXPECT_TRUE(bus.received(1, std::chrono::milliseconds(300)).empty()) << "neither start posted";
    }
}

// A listener of another user on 127.0.0.1: it knows no token of ours, so whatever
// it answers to the challenge is wrong.
class ForeignListener {
public:
    // Binds first, so that the port is known before the thread starts, then waits until the server
    // runs. A stop() that came before the listening loop began could be missed, and join() in the
    // destructor would then hang.
    ForeignListener() {
        server_.Get(".*", [](const httplib::Request&, httplib::Response& res) {
            // Answers any GET this way, the challenge included. An HMAC-SHA256 is 64 hex digits
            // long, so "00" is wrong for every token and nonce.
            res.set_content(R"({"hmac": "00"})", "application/json");
        });
        // The system picks a free port, so parallel test runs do not collide.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // stop() makes listen_after_bind() return, which lets join() finish. The join is required:
    // destroying a std::thread that is still joinable ends the program.
    ~ForeignListener() {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// Two things go wrong at once: the token file names a port where somebody else answers, and the
// configured port is that same one. start() has to see from the wrong challenge answer that no
// live instance owns the file, replace it, and serve on another port.
TEST_F(LocalAPIServer, AKilledRunsFileIsReplacedAndATakenPortGivesWayToAFreeOne) {
    LocalAPI::shared().stop();
    const ForeignListener foreign;
    // What a killed run left: its port, now held by another user's listener.
    writeFile(TokenFile::location(), nlohmann::json{{"port", foreign.port()}, {"token", std::string(32, 'a')}}.dump());
    Config::settings()->set("localapi-port", foreign.port());

    LocalAPI::shared().start();
    ASSERT_TRUE(LocalAPI::shared().isRunning());
    // Read back from the server, since the configured port was taken and the one bound cannot be
    // known beforehand.
    const int served = LocalAPI::shared().port();
    EXPECT_NE(served, foreign.port());
    const std::optional<TokenFile::Contents> file = TokenFile::read();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->port, served) << "the file names the port bound";
    EXPECT_NE(file->token, std::string(32, 'a'));
    // get() sends to the fixture's port with the fixture's token, so both must follow the new
    // server before the next request.
    port = served;
    token = file->token;
    EXPECT_EQ(get("/ping").status, 200);
    EXPECT_TRUE(Challenge::answeredOn(served, token));
    // The counterpart of the check above: with the same token, the listener that merely answers is
    // not accepted as proof.
    EXPECT_FALSE(Challenge::answeredOn(foreign.port(), token));
}

// The answer is the HMAC-SHA256 of the nonce keyed with the token, so a client holding the token
// can recognise the server without sending it. Only the token is waived on this route; host,
// origin and method are still checked and give 403.
TEST_F(LocalAPIServer, TheChallengeProvesTheTokenWithoutAskingForIt) {
    const std::string nonce = "00112233445566778899aabbccddeeff";
    struct Case {
        const char* name;
        std::string method;
        std::string query;
        httplib::Headers headers;
        int status;
    };
    // The 400 cases are no nonce, 4 digits, 32 characters that are not hex, and 130 digits; the
    // accepted nonce has 32. The exact limits between those lengths are not pinned down here.
    const Case cases[] = {
        {"without a token", "GET", "?nonce=" + nonce, {}, 200},
        {"with a wrong token", "GET", "?nonce=" + nonce, {{"x-plimo-local-token", "0"}}, 200},
        {"upper-case digits", "GET", "?nonce=" + uppercased(nonce), {}, 200},
        {"a foreign host", "GET", "?nonce=" + nonce, {{"Host", "evil.example:" + std::to_string(port)}}, 403},
        {"a web page", "GET", "?nonce=" + nonce, {{"Origin", "http://evil.example"}}, 403},
        {"a post", "POST", "?nonce=" + nonce, {}, 403},
        {"no nonce", "GET", "", {}, 400},
        {"too short", "GET", "?nonce=0011", {}, 400},
        {"not hex", "GET", "?nonce=" + std::string(32, 'z'), {}, 400},
        {"too long", "GET", "?nonce=" + std::string(130, 'a'), {}, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = request(c.method, "/challenge" + c.query, "", c.headers, {"x-plimo-local-token"});
        EXPECT_EQ(answer.status, c.status);
        if (c.status == 200) {
            // The HMAC covers the nonce as the text that was sent, not the bytes it encodes. The
            // upper-case case therefore expects a different value from the lower-case one, and a
            // server that normalised the digits first would fail it.
            const std::string sent = c.query.substr(std::string("?nonce=").size());
            EXPECT_EQ(answer.body, (nlohmann::json{{"hmac", hexString(hmacSha256(token, sent))}}));
        }
    }
}

// Sockets that each send one byte of a request head now and then and never finish
// it, as a hostile local user would.
class Trickle {
public:
    // Connects every socket before the thread starts. The list does not change after that, which
    // is why the thread and allClosedWithin() may both read it without agreeing on a lock. Failed
    // connections are reported with EXPECT because gtest's ASSERT macros cannot be used in a
    // constructor.
    Trickle(int port, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(static_cast<std::uint16_t>(port));
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            EXPECT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
            sockets_.push_back(socket);
        }
        thread_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (!stopping_) {
                // Once the server has closed a socket, sending to it fails. MSG_NOSIGNAL turns the
                // SIGPIPE that would end the test program into an error code, which is ignored so
                // that the other sockets still get their byte.
                for (const int socket : sockets_) {
                    (void)::send(socket, "G", 1, MSG_NOSIGNAL);
                }
                // The attacker's pace: well within the server's time-out for one read.
                changed_.wait_for(lock, std::chrono::milliseconds(500), [&] { return stopping_; });
            }
        });
    }
    ~Trickle() {
        {
            // The flag is set under the mutex the thread holds while it tests the flag. Without it
            // the change could fall between that test and the wait, and the wake-up would be lost
            // until the 500 milliseconds run out.
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        // Joined before the sockets are closed, because a closed descriptor number can be reused
        // and the thread would then write into something else.
        thread_.join();
        for (const int socket : sockets_) {
            ::close(socket);
        }
    }
    // Whether the server closed every socket within `limit`.
    bool allClosedWithin(std::chrono::seconds limit) const {
        // One deadline for all sockets together, so 50 of them get no more time than 8.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (const int socket : sockets_) {
            for (;;) {
                char byte = 0;
                const ssize_t got = ::recv(socket, &byte, 1, MSG_DONTWAIT);
                // Zero means that the server closed the connection in order; an error other than
                // "nothing to read yet" means that it is gone too, for example by a reset. A byte
                // received counts as still open, and the loop reads on until the end shows.
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                    break;
                }
                if (std::chrono::steady_clock::now() > deadline) {
                    return false;
                }
                // Returns as soon as there is data or a hang-up and otherwise after 100
                // milliseconds, so the loop does not spin. The deadline can be overrun by about
                // that much.
                pollfd watched{.fd = socket, .events = POLLIN, .revents = 0};
                (void)::poll(&watched, 1, 100);
            }
        }
        return true;
    }

private:
    std::vector<int> sockets_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_.
    bool stopping_ = false;
};

// The pings are sent while the half-open connections are still being fed, so idle sockets must not
// use up what serves real requests. As a byte keeps arriving every 500 milliseconds, a limit on a
// single read would not close them; it takes a limit on the head as a whole.
TEST_F(LocalAPIServer, HalfOpenConnectionsNeitherStopTheAnswersNorStayOpen) {
    for (const std::size_t count : {std::size_t{8}, std::size_t{50}}) {
        SCOPED_TRACE(count);
        const Trickle trickle(port, count);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(get("/ping").status, 200) << "the plug-in is answered beside them";
        }
        EXPECT_TRUE(trickle.allClosedWithin(std::chrono::seconds(60))) << "an unfinished head has a deadline";
    }
}

// Only the token is refreshed after the restart, so the test also relies on the server coming back
// on the same port.
TEST_F(LocalAPIServer, AStartAfterAStopServesEveryRouteWithANewToken) {
    BusListener bus;
    const std::string first = token;
    LocalAPI::shared().stop();
    EXPECT_FALSE(fs::exists(TokenFile::location()));
    // Status 0 is how the fixture reports that no HTTP answer came at all.
    EXPECT_EQ(get("/ping").status, 0) << "nothing listens";
    LocalAPI::shared().start();
    token = currentToken();
    EXPECT_NE(token, first);
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(get("/ping").body["success"], true);
    EXPECT_EQ(get("/v1/spaces").body["success"], true);
    EXPECT_EQ(outcome(get("/v1/kit/0/K1"))["kit"]["kit_uuid"], "K1");
    // The explicit header carries the previous token, while the fixture's own is already the new
    // one.
    EXPECT_EQ(request("GET", "/ping", "", {{"x-plimo-local-token", first}}).status, 403) << "the old token is dead";
    if (bus.available()) {
        // The listener was created when the server already ran, so the first message is that of
        // the stop; the order of the two is part of the check.
        EXPECT_EQ(bus.received(2), (std::vector<std::string>{"PlimoLocalServerDidStop com.plimoapp.Plimo",
                                                             "PlimoLocalServerDidStart com.plimoapp.Plimo"}));
    }
}

// Needs no fixture, because nothing is started: the stop message is posted even though no server
// ran.
TEST(LocalAPIStop, PostsEvenWhenNeverStarted) {
    BusListener bus;
    if (!bus.available()) {
        GTEST_SKIP() << "no session bus";
    }
    LocalAPI never;
    never.stop();
    EXPECT_EQ(bus.received(1), (std::vector<std::string>{"PlimoLocalServerDidStop com.plimoapp.Plimo"}));
}

TEST_F(LocalAPIServer, TheTokenFileIsTheUsersAloneAndGoesWithTheServer) {
    const fs::path file = TokenFile::location();
    EXPECT_EQ(file, folder / "runtime" / "com.plimoapp.Plimo" / "local-api.json");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask keeps the nine permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(readJSON(readFile(file)), (nlohmann::json{{"port", port}, {"token", token}}));

    // Only root may take on another user's identity, so for an ordinary user this part does not
    // run.
    if (::geteuid() == 0) {
        // The child reports through its exit code: 0 when the file could not be opened, 1 when it
        // could, 2 when the change of identity failed. The group is changed first, since after
        // setuid() the right to change it is gone. _exit() keeps the child from running the
        // parent's exit handlers or flushing its buffers a second time.
        const pid_t child = ::fork();
        if (child == 0) {
            // As "nobody": another account of the machine.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(2);
            }
            ::_exit(::open(file.c_str(), O_RDONLY) < 0 ? 0 : 1);
        }
        int result = 0;
        ::waitpid(child, &result, 0);
        EXPECT_TRUE(WIFEXITED(result) && WEXITSTATUS(result) == 0) << "another user opened the token file";
    }

    LocalAPI::shared().stop();
    EXPECT_FALSE(fs::exists(file));
    // The server is already stopped here and the file holds a token that is not its own, so a
    // second stop() must not delete it.
    writeFile(file, R"({"port": 1, "token": "another instance's"})");
    LocalAPI::shared().stop();
    EXPECT_TRUE(fs::exists(file)) << "a file of another run stays";
    // Nothing on port 1 can prove the token in that file, so start() treats it as a leftover and
    // writes its own over it.
    LocalAPI::shared().start();
    EXPECT_EQ(currentToken().size(), 32u) << "replaced at the start";
}

TEST_F(LocalAPIServer, AFolderThatIsNotOursRefusesTheStart) {
    LocalAPI::shared().stop();
    const fs::path ours = TokenFile::location().parent_path();
    // The real folder has to go first, as a symbolic link cannot be created over an existing path.
    fs::remove_all(ours);
    fs::create_directories(folder / "elsewhere");
    fs::create_directory_symlink(folder / "elsewhere", ours);
    EXPECT_THROW(LocalAPI::shared().start(), std::system_error);
    EXPECT_FALSE(LocalAPI::shared().isRunning());
    // Looked for at the target of the link, which is where a write that followed the link would
    // have ended up.
    EXPECT_FALSE(fs::exists(folder / "elsewhere" / "local-api.json"));
    EXPECT_EQ(get("/ping").status, 0) << "a server that wrote no token file does not listen";
}

// Whether a TCP connection to `address` on `port` is accepted.
bool accepts(int family, const void* address, int port) {
    // The address must be an in_addr for AF_INET and an in6_addr for any other family, because the
    // pointer is cast without a check. If the socket cannot be created, for example on a machine
    // without IPv6, connect() fails on the invalid descriptor and the answer is false.
    const int socket = ::socket(family, SOCK_STREAM, 0);
    bool connected = false;
    if (family == AF_INET) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        to.sin_addr = *static_cast<const in_addr*>(address);
        connected = ::connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    } else {
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        to.sin6_port = htons(static_cast<std::uint16_t>(port));
        to.sin6_addr = *static_cast<const in6_addr*>(address);
        connected = ::connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ::close(socket);
    return connected;
}

TEST_F(LocalAPIServer, ListensOnTheIPv4LoopbackOnly) {
    in_addr loopback{};
    ::inet_pton(AF_INET, "127.0.0.1", &loopback);
    EXPECT_TRUE(accepts(AF_INET, &loopback, port));
    EXPECT_FALSE(accepts(AF_INET6, &in6addr_loopback, port));
    ifaddrs* addresses = nullptr;
    ASSERT_EQ(::getifaddrs(&addresses), 0);
    for (const ifaddrs* entry = addresses; entry != nullptr; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr, which must be tested before its
        // family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        const in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        if ((ntohl(address.s_addr) >> 24) == 127) {
            continue;
        }
        SCOPED_TRACE(entry->ifa_name);
        EXPECT_FALSE(accepts(AF_INET, &address, port));
    }
    ::freeifaddrs(addresses);
}

TEST_F(LocalAPIServer, OversizedAndMalformedBodiesGetClearAnswersAndChangeNothing) {
    // Counted beforehand and compared at the end, so that a refused body which still stored
    // something would show.
    const std::size_t items = main().count(FetchRequest(std::string(Item::entityName)));
    for (const std::string path : {"/sk1/assets/populate", "/sk1/assets/fetch"}) {
        SCOPED_TRACE(path);
        // One byte over the limit is the smallest size that has to be refused.
        const Answer tooLarge = announceBody(path, LocalAPI::kMaxBodySize + 1);
        ASSERT_EQ(tooLarge.status, 413);
        EXPECT_EQ(tooLarge.status, 413);
        EXPECT_EQ(tooLarge.body["success"], false);
        EXPECT_EQ(failure(tooLarge)["code"], 413);
        // The array and the string are valid JSON but not objects, and get the same error as
        // broken or empty text. Unlike the oversized body, which gets a real 413, these keep
        // status 200 and carry code 103 inside.
        for (const std::string body : {"{not json", "[1, 2]", "\"text\"", ""}) {
            SCOPED_TRACE(body);
            const Answer malformed = request("POST", path, body);
            EXPECT_EQ(malformed.status, 200);
            EXPECT_EQ(failure(malformed), (nlohmann::json{{"code", 103}, {"title", "Error"}}));
        }
    }
    EXPECT_EQ(main().count(FetchRequest(std::string(Item::entityName))), items);
}

using test::BusyContext;

// Waits until `count` data requests wait for their context.
bool requestsWaitForTheContext(std::size_t count) {
    // Compares for equality, so more waiting requests than expected also count as not there yet. A
    // request leaves the count when its wait limit ends, so the caller must set a limit longer
    // than the time all of them need to arrive. False after 60 seconds lets the caller fail
    // instead of hang.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (LocalAPI::shared().requestsWaitingForContext() != count) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST_F(LocalAPIServer, StopAnswersARequestInFlightWithoutWaitingForItsContext) {
    // A stop() that let the request wait out its limit would take an hour.
    LocalAPI::shared().setHandlerWaitLimit(std::chrono::hours(1));
    // Occupies the background context until it is freed, so the request below cannot get its turn.
    auto busy = std::make_unique<BusyContext>(background());
    // The kit route queues sync work, so it runs on the one writer: the background context.
    auto late = std::async(std::launch::async, [this] { return get("/v1/kit/0/K1"); });
    ASSERT_TRUE(requestsWaitForTheContext(1));
    // The context stays busy until stop() has returned: a stop() that waited for it
    // would never return.
    auto stopped = std::async(std::launch::async, [] { LocalAPI::shared().stop(); });
    // Sixty seconds is far below the one-hour wait limit, so being ready in time means that stop()
    // cut the request's wait short.
    const bool returned = stopped.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // It has to come before the ASSERT: the destructor of a future from std::async waits for its
    // task, so leaving the test with the context still occupied would block there.
    busy->free();  // in any case, so that a stop() that waits cannot hang the program
    ASSERT_TRUE(returned) << "stop() waited for the busy context";
    // The request gets a complete answer and not a dropped connection.
    const Answer answer = late.get();
    EXPECT_EQ(failure(answer), (nlohmann::json{{"code", 401}, {"title", "Login Required"}}));
    LocalAPI::shared().setHandlerWaitLimit(std::chrono::seconds(50));
}

TEST_F(LocalAPIServer, ASessionClosedBeforeTheBlockRunsIsNotTouched) {
    auto busy = std::make_unique<BusyContext>(background());
    auto late = std::async(std::launch::async, [this] { return get("/v1/kit/0/K1"); });
    ASSERT_TRUE(requestsWaitForTheContext(1));
    // The wait above guarantees that the request had already passed the first look at the session.
    // The answer can then only come from a second look, made when its turn on the context arrives.
    Session::setCurrent(nullptr);  // the user signs out while the request waits
    busy->free();
    EXPECT_EQ(failure(late.get()), (nlohmann::json{{"code", 401}, {"title", "Login Required"}}));
}

TEST_F(LocalAPIServer, ABusyContextAnswersBusyAfterTheWaitLimit) {
    LocalAPI::shared().setHandlerWaitLimit(std::chrono::milliseconds(200));
    {
        // The scope frees the context at its end, so the last request of the test finds it
        // available again.
        BusyContext busy(background());
        const Answer answer = get("/v1/kit/0/K1");
        EXPECT_EQ(answer.status, 503);
        EXPECT_EQ(failure(answer), (nlohmann::json{{"code", 1}, {"title", "Busy"}}));
    }
    LocalAPI::shared().setHandlerWaitLimit(std::chrono::seconds(50));
    EXPECT_EQ(get("/v1/kit/0/K1").status, 200);
}

// The plug-in takes a push answered "Busy" for not done: it is not stored when the
// context comes free later either. The same push in time is.
TEST_F(LocalAPIServer, APushAnsweredBusyIsNeverStored) {
    const nlohmann::json colour = {{"type", "COLOR"},
                                   {"sync_id", "C1"},
                                   {"name", "Late"},
                                   {"color", {{"hue", 0.5}, {"saturation", 1}, {"brightness", 1}, {"alpha", 1}}}};
    const nlohmann::json push = {{"kit_uuid", "K1"}, {"objects", nlohmann::json::array({colour})}};
    // Asks for the kit's changes since version 0, meaning all of them, and counts the assets that
    // come back.
    const auto storedAssets = [this] {
        return outcome(post("/sk1/assets/fetch", {{"kit_uuid", "K1"}, {"version", 0}}))["assets"].size();
    };
    LocalAPI::shared().setHandlerWaitLimit(std::chrono::milliseconds(200));
    auto busy = std::make_unique<BusyContext>(background());
    EXPECT_EQ(post("/sk1/assets", push).status, 503);
    LocalAPI::shared().setHandlerWaitLimit(std::chrono::seconds(50));
    busy->free();
    // An empty block queued behind the push's own: when this call returns, that one has had its
    // turn, so the count that follows is not taken too early.
    background().performAndWait([] {});  // the push's turn has come and gone
    EXPECT_EQ(storedAssets(), 0u);

    // The control: the same push is stored when the context is free, so the zero above is due to
    // the time-out and not to a push that would be refused anyway.
    EXPECT_EQ(post("/sk1/assets", push).status, 200);
    EXPECT_EQ(storedAssets(), 1u);
}

// The server's threads that serve requests, by the name they give themselves.
std::size_t serverThreads() {
    // Linux keeps one folder per thread under /proc/self/task, and its comm file holds the
    // thread's name followed by a newline. Names are cut at 15 characters; this one has 14 and
    // stays whole.
    std::size_t count = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        count += readFile(task.path() / "comm") == "LocalAPIWorker\n" ? 1 : 0;
    }
    return count;
}

// A burst of requests that wait for their context holds a thread each; once the
// burst is answered those threads end in time: a flood no longer leaves a hundred
// idle threads for the life of the application.
TEST_F(LocalAPIServer, TheThreadsOfABurstEndOnceIdle) {
    constexpr std::size_t kBurst = 24;
    // Long enough for all 24 requests to pile up; with a short limit the first would be answered
    // as busy before the last arrived.
    LocalAPI::shared().setHandlerWaitLimit(std::chrono::seconds(60));
    {
        auto busy = std::make_unique<BusyContext>(background());
        std::vector<std::future<Answer>> answers;
        for (std::size_t i = 0; i < kBurst; ++i) {
            answers.push_back(std::async(std::launch::async, [this] { return get("/v1/kit/0/K1"); }));
        }
        ASSERT_TRUE(requestsWaitForTheContext(kBurst));
        EXPECT_GE(serverThreads(), kBurst) << "a thread for each request waiting";
        // Must come before the answers are collected, since each get() waits for a request that is
        // itself waiting for this context.
        busy->free();
        for (auto& answer : answers) {
            EXPECT_EQ(answer.get().status, 200);
        }
    }
    LocalAPI::shared().setHandlerWaitLimit(std::chrono::seconds(50));
    // Waits for the threads to end; the limit only ends a test that fails.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    // Polls because the threads end some time after their last request and not with it.
    while (serverThreads() > 0 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(serverThreads(), 0U);
    EXPECT_EQ(get("/ping").status, 200) << "a new request starts a thread again";
}

TEST_F(LocalAPIServer, RoutesThatOnlyReadAnswerWhileTheWriterIsBusy) {
    // The writer stays busy until freed, so a read that waited for it would run into
    // the limit; the limit is generous so that a slow read on a loaded machine is not
    // taken for one that waited.
    LocalAPI::shared().setHandlerWaitLimit(std::chrono::seconds(60));
    BusyContext busy(background());
    // All three requests are sent here, while the context is occupied, and judged afterwards.
    const std::vector<std::pair<std::string, Answer>> reads = {
        {"spaces", get("/v1/spaces")},
        {"fetch", post("/sk1/assets/fetch", {{"kit_uuid", "K1"}, {"version", 0}})},
        {"populate", post("/sk1/assets/populate", {{"kit_uuid", "K1"}, {"objects", nlohmann::json::array()}})},
    };
    for (const auto& [name, answer] : reads) {
        SCOPED_TRACE(name);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body["success"], true);
    }
    // The routes that write, or start work that writes, wait for the one writer.
    LocalAPI::shared().setHandlerWaitLimit(std::chrono::milliseconds(300));
    // A GET, but it waits like a write because it queues sync work; with the limit now at 300
    // milliseconds it gives up soon.
    EXPECT_EQ(get("/v1/kit/0/K1").status, 503);
    // Even a push without objects needs the writer.
    EXPECT_EQ(post("/sk1/assets", {{"kit_uuid", "K1"}, {"objects", nlohmann::json::array()}}).status, 503);
    busy.free();
    LocalAPI::shared().setHandlerWaitLimit(std::chrono::seconds(50));
}

TEST_F(LocalAPIServer, EveryReadSeesWhatWasSavedSinceTheEarlierReads) {
    const auto spaceName = [this] { return outcome(get("/v1/spaces"))["spaces"].at(0)["name"]; };
    // More reads than read contexts: each of them has read the space once.
    for (int i = 0; i < 10; ++i) {
        // Makes the read contexts load the space under its old name; otherwise the reads after the
        // rename could be right merely because nothing had been cached.
        ASSERT_EQ(spaceName(), "Space One");
    }
    space->setName("Renamed");
    commit();
    // Ten reads again, so that the contexts which saw the old name take their turn; one that kept
    // its copy would answer "Space One".
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(spaceName(), "Renamed");
    }
}

using LocalAPIReadConcurrency = LocalAPIFixture;

// More clients than read contexts read side by side while the store saves again and
// again: every read sees at least the last save that had ended when it was sent,
// whichever context serves it.
TEST_F(LocalAPIReadConcurrency, ReadsSideBySideSeeEverySaveThatEndedBeforeThem) {
    // Two clients more than contexts, so some reads have to share a context or wait for one.
    constexpr int kClients = ManagedObjectContext::kReadContexts + 2;
    constexpr int kReadsEach = 12;
    const auto named = [](int save) { return "Space " + std::to_string(save); };
    space->setName(named(0));
    commit();
    // Number of the last save that has ended. It is raised after commit() returns, so a client
    // that sees 4 can rely on save 4 being in the store, while save 5 may or may not be visible
    // yet.
    std::atomic<int> saved{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&] {
            for (int read = 0; read < kReadsEach; ++read) {
                // Must be read before the request is sent. Read afterwards, it could already count
                // a save that ended after the answer was made, and a correct answer would fail.
                const int before = saved.load();
                const Answer answer = get("/v1/spaces");
                if (answer.body.value("success", false) != true) {
                    ADD_FAILURE() << answer.status << " " << answer.body.dump();
                    // Leaves the reading loop but not the thread, so the client still reports
                    // itself finished; without that the saving loop below would not end.
                    break;
                }
                const std::string name = outcome(answer)["spaces"].at(0).value("name", "");
                // "Space 0" has 7 characters, so the number starts at index 6: "Space 12" gives
                // 12. At least, and not equal, because further saves may end while the request is
                // on its way.
                EXPECT_GE(std::stoi(name.substr(named(0).size() - 1)), before) << name;
            }
            ++finished;
        });
    }
    // Keeps saving until every client has finished, so that the reads overlap with saves however
    // fast either side is.
    for (int save = 1; finished.load() < kClients; ++save) {
        space->setName(named(save));
        commit();
        saved = save;
    }
    // The threads hold references to the local counters, so they are joined before those go out of
    // scope.
    for (std::thread& client : clients) {
        client.join();
    }
}

}  // namespace
}  // namespace plimo::test
