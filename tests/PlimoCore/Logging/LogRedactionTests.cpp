#include <gtest/gtest.h>

#include "PlimoCore/Logging/LogRedaction.hpp"

namespace plimo {
namespace {

TEST(LogRedaction, SecretKeysAreTheNamedOnesAndTheirCompounds) {
    const std::pair<std::string_view, bool> cases[] = {
        {"token", true},        {"Token", true},           {"secret", true},      {"password", true},
        {"access_token", true}, {"oauth_signature", true}, {"oauth_token", true}, {"oauth_token_secret", true},
        {"new_password", true}, {"PASSWORD", true},        {"accessToken", true}, {"refreshToken", true},
        {"clientSecret", true}, {"newPassword", true},     {"apiKey", true},      {"api_key", true},
        {"Tokens", false},      {"Token_count", false},    {"tokens", false},     {"token_count", false},
        {"has_more", false},    {"_token", false},         {"", false},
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
        {"a=1 Password=hunter2 b=2", "a=1 Password=[redacted] b=2"},
        {R"(OAuth oauth_token="t1", oauth_signature="s%3D", oauth_nonce="n")",
         R"(OAuth oauth_token="[redacted]", oauth_signature="[redacted]", oauth_nonce="n")"},
        {R"({"token":"abc","name":"Kit"})", R"({"token":"[redacted]","name":"Kit"})"},
        {R"({"secret" : "a \"quoted\" b", "n": 1})", R"({"secret" : "[redacted]", "n": 1})"},
        {R"({"password": 1234, "id": 5})", R"({"password": [redacted], "id": 5})"},
        {R"({"access_token": null})", R"({"access_token": [redacted]})"},
        {R"(body "{\"token\":\"abc\",\"id\":\"7\"}")", R"(body "{\"token\":\"[redacted]\",\"id\":\"7\"}")"},
        {R"({'secret': 'x'})", R"({'secret': '[redacted]'})"},
        {"Token: expired", "Token: expired"},
        {"token=", "token="},
        {R"({"token":"unterminated)", R"({"token":"[redacted])"},
        {"tokens=5 my_token=9", "tokens=5 my_token=[redacted]"},
        {"=== token ===", "=== token ==="},
        {"Authorization: Bearer abc.def-1", "Authorization: Bearer [redacted]"},
        {"authorization:basic dXNlcjpwdw==\nnext line", "authorization:basic [redacted]\nnext line"},
        {R"({"Authorization": "Bearer xyz"})", R"({"Authorization": "Bearer [redacted]"})"},
        {"Authorization: Bearer [redacted]", "Authorization: Bearer [redacted]"},
        {R"({"accessToken":"a1","refreshToken":"r1"})", R"({"accessToken":"[redacted]","refreshToken":"[redacted]"})"},
    };
    for (const auto& [text, redacted] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(redactSecrets(text), redacted);
    }
}

TEST(LogRedaction, JsonValuesOfSecretKeysAtAnyDepth) {
    const nlohmann::json item = {
        {"uuid", "I1"},
        {"asset", {{"token", "share-token"}, {"name", "Logo"}, {"colors", {{{"secret", 1}}, {{"hex", "FF0000"}}}}}},
        {"links", {"https://x/?oauth_signature=abc", "plain"}},
        {"Password", {{"nested", "whole value goes"}}},
    };
    const nlohmann::json expected = {
        {"uuid", "I1"},
        {"asset",
         {{"token", "[redacted]"}, {"name", "Logo"}, {"colors", {{{"secret", "[redacted]"}}, {{"hex", "FF0000"}}}}}},
        {"links", {"https://x/?oauth_signature=[redacted]", "plain"}},
        {"Password", "[redacted]"},
    };
    EXPECT_EQ(redactSecretsInJSON(item), expected);
    EXPECT_EQ(redactSecretsInJSON(nlohmann::json(42)), nlohmann::json(42));
}

}  // namespace
}  // namespace plimo
