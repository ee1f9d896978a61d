#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "PlimoCore/Logging/LogRedaction.hpp"

namespace plimo {
namespace {

TEST(LogRedaction, SecretKeysAreTheNamedOnesAndTheirCompounds) {
    const std::pair<std::string_view, bool> cases[] = {
        {"token", true},
        {"Token", true},
        {"secret", true},
        {"password", true},
        {"access_token", true},
        {"oauth_signature", true},
        {"oauth_token", true},
        {"oauth_token_secret", true},
        {"new_password", true},
        {"PASSWORD", true},
        {"accessToken", true},
        {"refreshToken", true},
        {"clientSecret", true},
        {"newPassword", true},
        {"apiKey", true},
        {"api_key", true},
        {"Tokens", false},
        {"Token_count", false},
        {"tokens", false},
        {"token_count", false},
        {"has_more", false},
        {"_token", false},
        {"", false},
        {"x-plimo-local-token", true},
        {"X-Plimo-App-Secret", true},
        {"new-password", true},
        {"Authorization", true},
        {"cookie", true},
        {"content-type", false},
        {"-token", false},
        {"tokenizer", false},
        {"session_id", true},
        {"session", true},
        {"Set-Cookie", true},
        {"private_key", true},
        {"auth", true},
        {"signature", true},
        {"sessions", false},
        {"author", false},
        {"oauth", false},
        {"id", false},
        // By their words, whatever joins them and whatever their case.
        {"passwd", true},
        {"x-api-key", true},
        {"X-API-KEY", true},
        {"secretKey", true},
        {"secret_key", true},
        {"privateKey", true},
        {"sessionId", true},
        {"my.token", true},
        {"ACCESS_TOKEN", true},
        {"monkey", false},
        {"cache_key", false},
        {"apiKeys", false},
        {"passwords", false},
        // Words joined by a space, as people write them.
        {"api key", true},
        {"Access Token", true},
        {"session id", true},
        {"token count", false},
        {"api keys", false},
    };
    for (const auto& [key, secret] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(isSecretKey(key), secret);
    }
}

TEST(LogRedaction, TextFormsOfKeysAndValues) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"no secrets here: a=1 b=2", "no secrets here: a=1 b=2"},
        {"/v4/me?token=abc&x=1", "/v4/me?token=[redacted]&x=1"},
        {"password=hunter2", "password=[redacted]"},
        {"a=1 Password=hunter2\nb=2", "a=1 Password=[redacted]\nb=2"},
        {R"(OAuth oauth_token="t1", oauth_signature="s%3D", oauth_nonce="n")",
         R"(OAuth oauth_token="[redacted]", oauth_signature="[redacted]", oauth_nonce="n")"},
        {R"({"token":"abc","name":"Kit"})", R"({"token":"[redacted]","name":"Kit"})"},
        {R"({"secret" : "a \"quoted\" b", "n": 1})", R"({"secret" : "[redacted]", "n": 1})"},
        {R"({"password": 1234, "id": 5})", R"({"password": [redacted], "id": 5})"},
        {R"({"access_token": null})", R"({"access_token": [redacted]})"},
        {R"(body "{\"token\":\"abc\",\"id\":\"7\"}")", R"(body "{\"token\":\"[redacted]\",\"id\":\"7\"}")"},
        {R"({'secret': 'x'})", R"({'secret': '[redacted]'})"},
        {"Token: expired", "Token: [redacted]"},
        {"token=", "token="},
        {R"({"token":"unterminated)", R"({"token":"[redacted])"},
        {"tokens=5 my_token=9", "tokens=5 my_token=[redacted]"},
        {"=== token ===", "=== token ==="},
        {"Authorization: Bearer abc.def-1", "Authorization: Bearer [redacted]"},
        {"authorization:basic dXNlcjpwdw==\nnext line", "authorization:basic [redacted]\nnext line"},
        {R"({"Authorization": "Bearer xyz"})", R"({"Authorization": "Bearer [redacted]"})"},
        {"Authorization: Bearer [redacted]", "Authorization: Bearer [redacted]"},
        {R"({"accessToken":"a1","refreshToken":"r1"})", R"({"accessToken":"[redacted]","refreshToken":"[redacted]"})"},
        // Header lines: the value runs to the end of the line.
        {"x-plimo-local-token: abc\nnext", "x-plimo-local-token: [redacted]\nnext"},
        {"X-Plimo-App-Secret: s", "X-Plimo-App-Secret: [redacted]"},
        {R"(Authorization: OAuth oauth_consumer_key="k", oauth_token="t")", "Authorization: OAuth [redacted]"},
        {"Cookie: a=b; session=c\r\nHost: x", "Cookie: [redacted]\r\nHost: x"},
        {"content-type: application/json", "content-type: application/json"},
        {R"({"new-password": "pw", "name": "n"})", R"({"new-password": "[redacted]", "name": "n"})"},
        // A value ends at a closer without taking it.
        {"(token=abc)", "(token=[redacted])"},
        {"[token=abc] {password=x}", "[token=[redacted]] {password=[redacted]}"},
        {"{Authorization: Bearer abc} (Authorization: Basic dXM=)",
         "{Authorization: Bearer [redacted]} (Authorization: Basic [redacted])"},
        // Objects and arrays under a secret key go whole.
        {R"({"token": {"token": "t", "secret": "s"}, "id": 1})", R"({"token": [redacted], "id": 1})"},
        {R"({"access_token":{"token":"t","secret":"s"},"user":{"id":3}})",
         R"({"access_token":[redacted],"user":{"id":3}})"},
        {R"({"oauth": {"token": "t", "x": "}"}})", R"({"oauth": {"token": "[redacted]", "x": "}"}})"},
        {R"({"secret": ["a", "b]"], "n": 2})", R"({"secret": [redacted], "n": 2})"},
        {R"("{\"token\":{\"secret\":\"s\"},\"id\":\"7\"}")", R"("{\"token\":[redacted],\"id\":\"7\"}")"},
        {R"({"token": {"unclosed": "x")", R"({"token": [redacted])"},
        // Percent-encoded forms and queries inside addresses.
        {"next=https%3A%2F%2Fx%2F%3Ftoken%3Dabc%26y%3D1", "next=https%3A%2F%2Fx%2F%3Ftoken%3D[redacted]%26y%3D1"},
        {"a%26oauth_token%3dT1%20b", "a%26oauth_token%3d[redacted]%20b"},
        {"GET https://h/v4/x?a=1&token=abc&b=2", "GET https://h/v4/x?a=1&token=[redacted]&b=2"},
        {"https://h/?accessToken=a.b-c", "https://h/?accessToken=[redacted]"},
        // Spacing and line breaks between key and value.
        {R"({"token" : "x"})", R"({"token" : "[redacted]"})"},
        {"{\"token\":\n  \"x\"}", "{\"token\":\n  \"[redacted]\"}"},
        {"{\"token\"\n: \"x\"}", "{\"token\"\n: \"[redacted]\"}"},
        {"token = abc", "token = [redacted]"},
        {"password=  x", "password=  [redacted]"},
        {"if token == other", "if token == other"},
        // Any case, and keys that only end in a secret word.
        {"API_KEY = k&PassWord=p", "API_KEY = [redacted]&PassWord=[redacted]"},
        {R"({"OAUTH_SIGNATURE":"s","X-Cookie":"c"})", R"({"OAUTH_SIGNATURE":"[redacted]","X-Cookie":"c"})"},
        {"apikey=k ApiKeys=n", "apikey=[redacted] ApiKeys=n"},
        // Session ids, cookies set, keys, signatures.
        {R"({"session_id": "s1", "id": 2})", R"({"session_id": "[redacted]", "id": 2})"},
        {R"({"session": {"id": "s1"}, "n": 1})", R"({"session": [redacted], "n": 1})"},
        {"Set-Cookie: sid=abc; Path=/; HttpOnly\r\nHost: x", "Set-Cookie: [redacted]\r\nHost: x"},
        {R"({"private_key": "-----BEGIN KEY-----"})", R"({"private_key": "[redacted]"})"},
        {"auth=abc&x=1", "auth=[redacted]&x=1"},
        {R"({"signature": "s", "author": "Ann"})", R"({"signature": "[redacted]", "author": "Ann"})"},
        // The user information of an address.
        {"POST https://user:secret@errors.example/api/1 failed",
         "POST https://user:[redacted]@errors.example/api/1 failed"},
        {"https://key@errors.example/1", "https://[redacted]@errors.example/1"},
        {"mail ann@example.com or see https://h/u/ann@example.com",
         "mail ann@example.com or see https://h/u/ann@example.com"},
        // A password's value may hold spaces: it runs to the end of the line.
        {"password=pa ss S", "password=[redacted]"},
        {"password=pa ss S\nnext line", "password=[redacted]\nnext line"},
        {"{password=pa ss} x", "{password=[redacted]} x"},
    };
    for (const auto& [text, redacted] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(redactSecrets(text), redacted);
        // Redacting again changes nothing.
        EXPECT_EQ(redactSecrets(redacted), redacted);
    }
}

// A key is known by its name whatever stands between it and its value: "=" with or
// without spacing, ":" touching the key, in any case, in a line of its own or
// within a longer one.
TEST(LogRedaction, KeysByNameWhateverTheSeparatorAndCase) {
    const std::string_view keys[] = {"token",  "password",      "x-api-key",  "passwd",     "secretKey",
                                     "TOKEN",  "Password",      "X-Api-Key",  "PASSWD",     "SECRET_KEY",
                                     "apiKey", "client_secret", "session_id", "auth_token", "private-key"};
    const std::string_view separators[] = {"=", ": ", ":", " = "};
    for (const std::string_view key : keys) {
        for (const std::string_view separator : separators) {
            const std::string line = std::string(key) + std::string(separator) + "S3cr3t";
            SCOPED_TRACE(line);
            for (const std::string& text : {line, "before " + line + " after", "a=1&" + line + "\nnext"}) {
                const std::string redacted = redactSecrets(text);
                EXPECT_EQ(redacted.find("S3cr3t"), std::string::npos) << redacted;
                EXPECT_NE(redacted.find(kRedactedValue), std::string::npos) << redacted;
            }
        }
    }
    // What is no key of a secret keeps its value.
    for (const std::string_view text : {"monkey: banana", "cache_key=k1", "time: 12:30", "tokens: 5",
                                        "Error saving access token : no Secret Service"}) {
        EXPECT_EQ(redactSecrets(text), text);
    }
}

// Keys whose words a space joins, values in quotes of any kind, and the forms an
// address's query gives keys and values: each secret goes, and the ordinary lines
// that only speak of tokens, keys or passwords stay as they are.
TEST(LogRedaction, KeysJoinedBySpacesQuotedValuesAndQueryForms) {
    const std::pair<std::string_view, std::string_view> secrets[] = {
        {"api key=S3", "api key=[redacted]"},
        {"API Key: S3", "API Key: [redacted]"},
        {"session id=S3 next", "session id=[redacted] next"},
        {"private key = S3", "private key = [redacted]"},
        {"secret key: S3", "secret key: [redacted]"},
        {"x api key=S3", "x api key=[redacted]"},
        {"api key: 'S3'", "api key: '[redacted]'"},
        {R"({"api key": "S3", "n": 1})", R"({"api key": "[redacted]", "n": 1})"},
        {R"({"session id": "S3"})", R"({"session id": "[redacted]"})"},
        {"{'api key': 'S3'}", "{'api key': '[redacted]'}"},
        {"user.session.id = S3", "user.session.id = [redacted]"},
        {"oauth.token=S3&x=1", "oauth.token=[redacted]&x=1"},
        {"token='S3 and more'", "token='[redacted]'"},
        {R"(password: "a S3 c")", R"(password: "[redacted]")"},
        {R"("token"='S3')", R"("token"='[redacted]')"},
        {"token%3D%22S3%22&x=1", "token%3D%22[redacted]%22&x=1"},
        {"token%3D%27S3%27", "token%3D%27[redacted]%27"},
        {"token%253DS3%2526x", "token%253D[redacted]%2526x"},
        {"token%3aS3", "token%3a[redacted]"},
        {"d=%7B%22access_token%22%3A%22S3%22%7D", "d=%7B%22access_token%22%3A%22[redacted]%22%7D"},
        {"?ids=1&token[]=S3&x=1", "?ids=1&token[]=[redacted]&x=1"},
        {"password+=+S3&x=1", "password+=[redacted]&x=1"},
    };
    for (const auto& [text, redacted] : secrets) {
        SCOPED_TRACE(text);
        EXPECT_EQ(redactSecrets(text), redacted);
        EXPECT_EQ(redactSecrets(redacted), redacted);
    }
    for (const std::string_view text :
         {"Token count: 5", "Refreshing the access token failed: timeout", "Using api key from settings", "api keys: 2",
          "session 42 started", "password reset mail sent to a@b.c", "sessions=4", "a list ids[]=1&n=2",
          "x+=1 y%3D2 z%253D3", "Error saving access token : no Secret Service"}) {
        EXPECT_EQ(redactSecrets(text), text);
    }
}

// Long texts are searched many bytes at a time: a secret is found at every
// position, whatever byte stands before its separator, also with the two on either
// side of a block, after a line full of separators that hold none.
TEST(LogRedaction, SecretsAtEveryPositionOfALongText) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"token=abc", "token=[redacted]"},
        {"PASSWORD=abc", "PASSWORD=[redacted]"},
        {"api_key=abc", "api_key=[redacted]"},
        {"oauth_signature=abc", "oauth_signature=[redacted]"},
        {"X-Plimo-App-Secret: abc", "X-Plimo-App-Secret: [redacted]"},
        {"Authorization: Bearer abc", "Authorization: Bearer [redacted]"},
        {"Cookie: abc", "Cookie: [redacted]"},
        {"token =abc", "token =[redacted]"},
        {"token\t= abc", "token\t= [redacted]"},
        {"{\"token\"\n: \"abc\"}", "{\"token\"\n: \"[redacted]\"}"},
        {"{'secret': 'abc'}", "{'secret': '[redacted]'}"},
        {R"({\"cookie\":\"abc\"})", R"({\"cookie\":\"[redacted]\"})"},
        {"a%26token%3Dabc", "a%26token%3D[redacted]"},
        {"session_id=abc", "session_id=[redacted]"},
        {"AUTH=abc", "AUTH=[redacted]"},
        {"private_key=abc", "private_key=[redacted]"},
        {"https://u:abc@h/", "https://u:[redacted]@h/"},
        {"api key=abc", "api key=[redacted]"},
        {"token[]=abc", "token[]=[redacted]"},
        {"token+=abc", "token+=[redacted]"},
        {"token%3D%22abc%22", "token%3D%22[redacted]%22"},
        {"access_token%22%3A%22abc%22", "access_token%22%3A%22[redacted]%22"},
    };
    const std::string filler = "at 12:00:01 get=1 put%3D2 n: e= d:t= y%20 \\:x 'a':1 \"b\" = 2 ";
    for (std::size_t length = 1; length <= 48; ++length) {
        const std::string before = filler.substr(0, length - 1) + "\n";
        for (const auto& [text, redacted] : cases) {
            SCOPED_TRACE(before + std::string(text));
            EXPECT_EQ(redactSecrets(before + std::string(text) + "\n" + filler),
                      before + std::string(redacted) + "\n" + filler);
        }
    }
}

// A text searched piece by piece as it is read, whatever the pieces, is redacted
// as the whole text is.
TEST(LogRedaction, ATextSearchedPieceByPieceIsRedactedAsAWhole) {
    std::string withSecrets;
    std::string without;
    for (int line = 0; line < 400; ++line) {
        const std::string n = std::to_string(line);
        without += "12:00:0" + n + " INFO name=kit page=" + n + " took: 3 ms\n";
        withSecrets += line % 50 == 7   ? "GET /v4/me?access_token=t" + n + "&x=1\n"
                       : line % 50 == 8 ? "{\"password\" :\n \"p" + n + "\"}\n"
                       : line % 50 == 9 ? "Authorization: Bearer b" + n + "\n"
                                        : "12:00:0" + n + " INFO name=kit page=" + n + " took: 3 ms\n";
    }
    const std::string kept = "token=";  // before the range: never looked at
    for (const std::size_t piece : {1UL, 7UL, 32UL, 33UL, 4'096UL}) {
        SCOPED_TRACE(piece);
        for (const std::string* text : {&withSecrets, &without}) {
            std::size_t searched = 0;
            for (std::size_t end = std::min(piece, text->size());; end = std::min(end + piece, text->size())) {
                searched = firstPossibleSecret(std::string_view(*text).substr(0, end), searched);
                ASSERT_LE(searched, end);
                if (end == text->size()) {
                    break;
                }
            }
            std::string whole = kept + *text;
            EXPECT_EQ(redactSecretsInPlace(whole, kept.size(), searched), text == &withSecrets);
            EXPECT_EQ(whole, kept + redactSecrets(*text));
        }
    }
    EXPECT_EQ(redactSecrets(withSecrets).find("t7&"), std::string::npos);
}

TEST(LogRedaction, InPlaceFromAnOffsetTheTextBeforeItStaysAsItIs) {
    // {kept text, redacted text, result}: the range is redacted as a text of its
    // own, from its first byte to its last.
    const std::array<std::array<std::string_view, 3>, 4> cases = {{
        {"token=", "abc token=x", "token=abc token=[redacted]"},
        {"head\r\n\r\n", "password=pw\nline", "head\r\n\r\npassword=[redacted]\nline"},
        {"password=pw\n", "no secrets", "password=pw\nno secrets"},
        {"", "x=1 secret=s", "x=1 secret=[redacted]"},
    }};
    for (const auto& [kept, text, result] : cases) {
        SCOPED_TRACE(text);
        std::string whole = std::string(kept) + std::string(text);
        redactSecretsInPlace(whole, kept.size());
        EXPECT_EQ(whole, result);
    }
    // A secret at the very end of a long text without any before it.
    std::string log;
    while (log.size() < 100'000) {
        log += "12:00:01 INFO Fetched /v4/kits?page=2 status=200 took: 35 ms\n";
    }
    std::string withSecret = log + "oauth_token=t1";
    redactSecretsInPlace(withSecret, 0);
    EXPECT_EQ(withSecret, log + "oauth_token=[redacted]");
}

TEST(LogRedaction, JsonValuesOfSecretKeysAtAnyDepth) {
    const nlohmann::json item = {
        {"uuid", "I1"},
        {"asset", {{"token", "share-token"}, {"name", "Logo"}, {"colors", {{{"secret", 1}}, {{"hex", "FF0000"}}}}}},
        {"links", {"https://x/?oauth_signature=abc", "plain"}},
        {"Password", {{"nested", "whole value goes"}}},
        {"session", {{"id", "s1"}}},
        {"meta", {{"session_id", "s2"}, {"auth", "a"}, {"private_key", "k"}, {"signature", "g"}}},
        {"report_url", "https://user:secret@errors.example/1"},
    };
    const nlohmann::json expected = {
        {"uuid", "I1"},
        {"asset",
         {{"token", "[redacted]"}, {"name", "Logo"}, {"colors", {{{"secret", "[redacted]"}}, {{"hex", "FF0000"}}}}}},
        {"links", {"https://x/?oauth_signature=[redacted]", "plain"}},
        {"Password", "[redacted]"},
        {"session", "[redacted]"},
        {"meta",
         {{"session_id", "[redacted]"},
          {"auth", "[redacted]"},
          {"private_key", "[redacted]"},
          {"signature", "[redacted]"}}},
        {"report_url", "https://user:[redacted]@errors.example/1"},
    };
    EXPECT_EQ(redactSecretsInJSON(item), expected);
    EXPECT_EQ(redactSecretsInJSON(nlohmann::json(42)), nlohmann::json(42));
}

}  // namespace
}  // namespace plimo
