/*
 * Feeds made-up responses to handleResponse and envelopes to parseJSON, then checks which result
 * or SyncError comes out and how the ServerClock offset moves. Responses built by answer() go
 * through handled(), which returns the single result that the completion received. The offset is
 * in seconds, positive when the service is ahead, and is shared by the whole process. A clock that
 * is ignored therefore shows as an offset left over from an earlier answer, which makes the order
 * of the answers within a clock test matter.
 */
#include "PlimoCore/Requests/ResponseHandler.hpp"

#include <chrono>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Requests/ServerClock.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"

namespace plimo {
namespace {

using Code = SyncError::Code;

// Keeps the fraction of the second, and uses the same unit as ServerClock::offset() so the two can
// be added.
double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string imfDate(std::int64_t seconds) { return test::CloudStandIn::httpDate(seconds); }

// Runs the handler and returns what its completion received. Capturing locals by reference works
// only because the completion runs before handleResponse returns. If it never ran, the count fails
// the test and a made-up unknown error is returned, so the caller does not read an empty optional.
Result<nlohmann::json> handled(const HttpResponse& response) {
    std::optional<Result<nlohmann::json>> outcome;
    int calls = 0;
    handleResponse(response, [&](Result<nlohmann::json> result) {
        ++calls;
        outcome.emplace(std::move(result));
    });
    EXPECT_EQ(calls, 1) << "the completion runs exactly once, before the handler returns";
    return outcome ? std::move(*outcome) : Result<nlohmann::json>(SyncError(Code::unknown, "no call"));
}

// Builds a response that arrived whole, with status 200 and no transport error, so the outcome
// depends on the body and headers given.
HttpResponse answer(std::string body, HttpHeaders headers = {}) {
    HttpResponse response;
    response.url = "http://127.0.0.1:9000/v4/me?token=secret";
    response.status = 200;
    response.body = std::move(body);
    response.headers = std::move(headers);
    return response;
}

TEST(SyncErrorCode, FromReadsTheServiceNumberOfAnyJSONValue) {
    struct Case {
        const char* name;
        std::optional<nlohmann::json> value;
        SyncError::Code expected;
    };
    // none means that no number could be read, as with null, an object or the text "forbidden".
    // unknown means that there was a number but the service's list does not have it, as with 7777.
    // Text is trimmed before it is read, so " 403\n" equals 403. The two Booleans differ: false
    // gives none and true gives unknown.
    const Case cases[] = {
        {"number 403", nlohmann::json(403), SyncError::Code::permissionDenied},
        {"text 403", nlohmann::json("403"), SyncError::Code::permissionDenied},
        {"padded text", nlohmann::json(" 403\n"), SyncError::Code::permissionDenied},
        {"text that is not a number", nlohmann::json("forbidden"), SyncError::Code::none},
        {"null", nlohmann::json(nullptr), SyncError::Code::none},
        {"absent", std::nullopt, SyncError::Code::none},
        {"object", nlohmann::json::object({{"code", 403}}), SyncError::Code::none},
        {"unlisted number", nlohmann::json(7777), SyncError::Code::unknown},
        {"case position, not a raw value", nlohmann::json(2), SyncError::Code::unknown},
        {"true", nlohmann::json(true), SyncError::Code::unknown},
        {"false", nlohmann::json(false), SyncError::Code::none},
        {"413 sits between 404 and 900", nlohmann::json(413), SyncError::Code::fileTooBig},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An absent code is passed as a null pointer, which is not the same as a pointer to a JSON
        // null, though both give none.
        EXPECT_EQ(syncErrorCodeFrom(c.value ? &*c.value : nullptr), c.expected);
    }
}

TEST(ResponseEnvelope, Table) {
    struct Case {
        const char* name;
        const char* envelope;
        std::optional<Code> error;  // none: success
        const char* message;
    };
    // An error object decides the outcome even next to "success":true, while "success":false with
    // a result and no error still counts as success. The success member must nevertheless be there
    // and be a Boolean: the text "true" is refused although a result is present. A null error or a
    // null result is treated as if it were missing.
    const Case cases[] = {
        {"success with result", R"({"success":true,"result":{"a":1}})", std::nullopt, ""},
        {"success false, result, no error", R"({"success":false,"result":{"a":1}})", std::nullopt, ""},
        {"success true but an error object", R"({"success":true,"error":{"code":403,"message":"no"},"result":{}})",
         Code::permissionDenied, "no"},
        {"null error is ignored", R"({"success":false,"error":null,"result":{"a":1}})", std::nullopt, ""},
        {"null result counts as missing", R"({"success":true,"result":null})", Code::serverError,
         "An empty response was received from the server."},
        {"error without code", R"({"success":false,"error":{"message":"Try later"}})", Code::none, "Try later"},
        {"error without message", R"({"success":false,"error":{"code":"5101"}})", Code::userAlreadyExists,
         "An unexpected error occured"},
        {"success not Boolean", R"({"success":"true","result":{}})", Code::serverError,
         "Invalid response. did not contain success"},
        {"success missing", R"({"result":{}})", Code::serverError, "Invalid response. did not contain success"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<nlohmann::json> result = parseJSON(nlohmann::json::parse(c.envelope));
        // A successful result has no error to compare, so these cases check the payload and go on
        // to the next.
        if (!c.error) {
            ASSERT_TRUE(result.ok());
            EXPECT_EQ((*result.value())["a"], 1);
            continue;
        }
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error()->code, *c.error);
        EXPECT_EQ(result.error()->message, c.message);
    }
}

TEST(ResponseEnvelope, RecoveryMovesOutOfTheRawError) {
    const Result<nlohmann::json> result = parseJSON(nlohmann::json::parse(
        R"({"success":false,"error":{"code":1100,"message":"Kit gone","recovery":{"space_kit":{"status":"deleted"}}}})"));
    ASSERT_FALSE(result.ok());
    const SyncError& error = *result.error();
    EXPECT_EQ(error.code, Code::kitNotFound);
    ASSERT_TRUE(error.recoveryResult());
    EXPECT_EQ((*error.recoveryResult())["space_kit"]["status"], "deleted");
    ASSERT_TRUE(error.rawError());
    // The recovery part is taken out of the raw error, not copied, so it is held in one place
    // only, while the other members, such as the code, stay.
    EXPECT_FALSE(error.rawError()->contains("recovery"));
    EXPECT_EQ((*error.rawError())["code"], 1100);
}

TEST(ResponseEnvelope, BodiesThatAreNotEnvelopes) {
    struct Case {
        const char* name;
        std::string body;
        const char* stringInfo;
    };
    // The body is kept as text in the error so that it can be looked at later, with "nil" standing
    // in when it is not valid UTF-8. A zero-length body with status 200 is a bad answer from the
    // service; the untouched HttpResponse in NoBodyIsAConnectionFailure is a failed connection
    // instead.
    const Case cases[] = {
        {"HTML error page", "<html><body>502 Bad Gateway</body></html>", "<html><body>502 Bad Gateway</body></html>"},
        {"top-level array", "[1,2]", "[1,2]"},
        {"zero-length body", "", ""},
        {"not UTF-8", std::string("\xff\xfe{", 3), "nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<nlohmann::json> result = handled(answer(c.body));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error()->code, Code::serverError);
        EXPECT_EQ(result.error()->message, "There was a problem processing your request.");
        const std::optional<std::any> text = result.error()->getInfo(SyncError::kStringKey);
        ASSERT_TRUE(text);
        // any_cast throws unless the stored type matches exactly, so the info must hold a
        // std::string and not a C string.
        EXPECT_EQ(std::any_cast<std::string>(*text), c.stringInfo);
    }
}

// Answers a hostile or broken service could send: each ends in serverError and
// the process lives on.
TEST(ResponseEnvelope, HostileBodiesEndInAServerError) {
    // Writes an envelope whose member is nested to the given depth. nested("error", 2) gives
    // {"success":false,"error":{"a":{"a":1}}}, where the last brace closes the envelope itself.
    const auto nested = [](const char* member, int levels) {
        std::string body = std::string(R"({"success":false,")") + member + R"(":)";
        for (int i = 0; i < levels; ++i) {
            body += R"({"a":)";
        }
        body += "1";
        body += std::string(static_cast<std::size_t>(levels), '}');
        return body + "}";
    };
    // A double ends near 1.8e308, so 1e309 and 1e400 do not fit. The nested bodies are well-formed
    // JSON, but code that calls itself once per level could run out of stack at 30000 levels. In
    // the UTF-8 case, the byte c3 announces a second byte that 28 cannot be.
    const std::pair<const char*, std::string> cases[] = {
        {"number beyond double", R"({"success":true,"result":{"x":1e400}})"},
        {"negative number beyond double", R"({"success":true,"result":{"x":-1e400}})"},
        {"array with a number beyond double", "[1e309]"},
        {"error nested 30000 levels", nested("error", 30000)},
        {"result nested 30000 levels", nested("result", 30000)},
        {"invalid UTF-8 in a string", std::string("{\"success\":true,\"result\":{\"x\":\"\xc3\x28\"}}")},
        {"only an opening bracket", "["},
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        const Result<nlohmann::json> result = handled(answer(body));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error()->code, Code::serverError);
    }
}

TEST(ResponseHandling, NoBodyIsAConnectionFailure) {
    // Nothing arrived and no transport error says why, so the result is a connection failure with
    // no underlying error attached.
    HttpResponse nothing;
    Result<nlohmann::json> result = handled(nothing);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error()->code, Code::connectionFailed);
    EXPECT_EQ(result.error()->message, "Unable to connect to the server. Check your connection and try again.");
    EXPECT_FALSE(result.error()->translatedError());

    HttpResponse refused;
    // With a transport error the code is still connectionFailed, but the original error is kept as
    // the translated error, so a caller can find out what went wrong below.
    refused.error = TransportError{TransportError::Kind::cannotConnect, 7, "Connection refused"};
    result = handled(refused);
    ASSERT_FALSE(result.ok());
    ASSERT_TRUE(result.error()->translatedError());
    EXPECT_EQ(std::any_cast<TransportError>(*result.error()->translatedError()).kind,
              TransportError::Kind::cannotConnect);
}

TEST(ResponseHandling, AnAnswerPastTheSizeCapIsTheServicesFaultNotTheConnections) {
    HttpResponse cut;
    cut.status = 200;
    // The kind of the transport error decides here: cannotConnect ends in connectionFailed,
    // whereas answerTooLarge ends in serverError with a message of its own. The status of 200 does
    // not turn the cut answer into a success.
    cut.error = TransportError{TransportError::Kind::answerTooLarge, 23, "The answer is larger than 67108864 bytes"};
    const Result<nlohmann::json> result = handled(cut);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error()->code, Code::serverError);
    EXPECT_EQ(result.error()->message, "The service sent an answer larger than allowed.");
}

TEST(ResponseHandling, TheStatusCodeIsNeverConsulted) {
    HttpResponse unauthorized = answer(R"({"success":true,"result":{"ok":1}})");
    // The envelope alone decides, so a 401 whose body reports success is passed on as a success.
    unauthorized.status = 401;
    EXPECT_TRUE(handled(unauthorized).ok());
}

// Bracketed by two readings of the local clock, so a stalled thread on a busy machine
// cannot fail it; the offset is whatever earlier answers in this process left.
TEST(ServerClock, NowIsTheLocalTimeShiftedByTheOffset) {
    using std::chrono::system_clock;
    // Converting seconds held as a double to the clock's own ticks can round, which the
    // millisecond of slack on either side allows for.
    const auto offset =
        std::chrono::duration_cast<system_clock::duration>(std::chrono::duration<double>(ServerClock::offset()));
    const auto before = system_clock::now();
    const auto shifted = ServerClock::now();
    const auto after = system_clock::now();
    EXPECT_GE(shifted, before + offset - std::chrono::milliseconds(1));
    EXPECT_LE(shifted, after + offset + std::chrono::milliseconds(1));
}

TEST(ServerClock, TheHandlersUpdateRunsAfterTheTopLevelOne) {
    // The clocks sent below hold whole seconds and local time moves on between the steps, so
    // offsets are compared with a tolerance of 2 seconds.
    const auto now = static_cast<std::int64_t>(nowSeconds());

    // Top-level clock only, no Date header: the offset comes from it, with the local
    // clock's fraction.
    EXPECT_TRUE(handled(answer(nlohmann::json{
                            {"success", true}, {"result", nlohmann::json::object()}, {"server_clock", now + 10}}
                                   .dump()))
                    .ok());
    EXPECT_NEAR(ServerClock::offset(), 10, 2);

    // The same answer with a Date header and no clock in the result: the header wins.
    EXPECT_TRUE(
        handled(
            answer(nlohmann::json{{"success", true}, {"result", nlohmann::json::object()}, {"server_clock", now + 10}}
                       .dump(),
                   {{"Date", imfDate(now - 100)}}))
            .ok());
    // The top-level clock first sets the offset to about 10, then the handler's own update
    // replaces it with the header's -100.
    EXPECT_NEAR(ServerClock::offset(), -100, 2);

    // A clock in the result wins over the header.
    EXPECT_TRUE(handled(answer(nlohmann::json{{"success", true}, {"result", {{"server_clock", now + 50}}}}.dump(),
                               {{"Date", imfDate(now - 100)}}))
                    .ok());
    EXPECT_NEAR(ServerClock::offset(), 50, 2);
    EXPECT_NEAR(std::chrono::duration<double>(ServerClock::now().time_since_epoch()).count(), nowSeconds() + 50, 2);

    // A clock given as text is ignored; a failed envelope keeps the top-level clock.
    EXPECT_TRUE(handled(answer(nlohmann::json{{"success", true}, {"result", {{"server_clock", "1"}}}}.dump())).ok());
    // Neither a usable clock nor a Date came with this answer, so the 50 from the step before must
    // still stand.
    EXPECT_NEAR(ServerClock::offset(), 50, 2);
    EXPECT_FALSE(
        handled(answer(nlohmann::json{{"success", false}, {"error", {{"code", 1}}}, {"server_clock", now - 7}}.dump(),
                       {{"Date", imfDate(now + 500)}}))
            .ok());
    // The Date header, 500 seconds ahead, is not used for a failed envelope. Only the top-level
    // clock has been applied, which leaves -7.
    EXPECT_NEAR(ServerClock::offset(), -7, 2);
}

TEST(ServerClock, TheDateHeaderIsReadWhateverTheLocale) {
    // A user's locale with other day and month names must not stop the header from
    // being read.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const auto now = static_cast<std::int64_t>(nowSeconds());
    EXPECT_TRUE(handled(answer(R"({"success":true,"result":{}})", {{"Date", imfDate(now + 300)}})).ok());
    // Put back before the offset is checked, so the tests that follow run in the C locale whatever
    // the outcome.
    std::setlocale(LC_ALL, "C");
    EXPECT_NEAR(ServerClock::offset(), 300, 2);
}

// The last Date read is kept for the answers that follow; a new one, an unreadable
// one or a return to an earlier one must each be read afresh.
TEST(ServerClock, EveryDateHeaderCountsInTurn) {
    const auto now = static_cast<std::int64_t>(nowSeconds());
    struct Step {
        std::string date;
        double expectedOffset;
    };
    // The unreadable dates leave the offset alone: -30 stays after the fourth step and 20 after
    // the sixth. The fifth step returns to the date of the first two, so a date seen before must
    // still move the offset away from -30.
    const Step steps[] = {
        {imfDate(now + 20), 20}, {imfDate(now + 20), 20}, {imfDate(now - 30), -30},
        {"not a date", -30},     {imfDate(now + 20), 20}, {"not a date", 20},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.date);
        EXPECT_TRUE(handled(answer(R"({"success":true,"result":{}})", {{"Date", step.date}})).ok());
        EXPECT_NEAR(ServerClock::offset(), step.expectedOffset, 2);
    }
}

// A clock that is not finite or lies years from ours is ignored: the offset and
// the next signature's timestamp stay sane.
TEST(ServerClock, FarClocksAreIgnored) {
    const auto now = static_cast<std::int64_t>(nowSeconds());
    // Sets a known offset of 5 first, so that a clock wrongly accepted below would show as a
    // change.
    EXPECT_TRUE(handled(answer(R"({"success":true,"result":{},"server_clock":)" + std::to_string(now + 5) + "}")).ok());
    // 20000000000 seconds after 1970 falls around the year 2603. 2^64-1 does not fit a signed
    // 64-bit integer, and a signed 64-bit count of nanoseconds since 1970 runs out in 2262, so
    // such values could overflow when converted to a time.
    const std::pair<const char*, HttpResponse> cases[] = {
        {"far future", answer(R"({"success":true,"result":{},"server_clock":20000000000})")},
        {"far past", answer(R"({"success":true,"result":{},"server_clock":-20000000000})")},
        {"2^64-1", answer(R"({"success":true,"result":{},"server_clock":18446744073709551615})")},
        {"Date past 2262", answer(R"({"success":true,"result":{}})", {{"Date", "Fri, 01 Jan 2300 00:00:00 GMT"}})},
        {"Date in 1900", answer(R"({"success":true,"result":{}})", {{"Date", "Mon, 01 Jan 1900 00:00:00 GMT"}})},
    };
    for (const auto& [name, response] : cases) {
        SCOPED_TRACE(name);
        // Only the clock is ignored; the answer that carried it still succeeds.
        EXPECT_TRUE(handled(response).ok());
        EXPECT_NEAR(ServerClock::offset(), 5, 2);
        EXPECT_NEAR(std::chrono::duration<double>(ServerClock::now().time_since_epoch()).count(), nowSeconds() + 5, 2);
    }
    // JSON has no way to write infinity or NaN, so these two are given to the clock directly.
    ServerClock::update(std::numeric_limits<double>::infinity());
    ServerClock::update(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NEAR(ServerClock::offset(), 5, 2);
    // Brings the offset back to about 0, so that tests running later in this process do not start
    // 5 seconds off.
    ServerClock::update(nowSeconds());
}

}  // namespace
}  // namespace plimo
