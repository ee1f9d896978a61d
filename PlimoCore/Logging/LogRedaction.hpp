// Removes secrets from text and JSON before they are logged or leave the machine.
//
// Log lines reach the log file, which feedback reports upload, and the error-report
// service. The logger runs every record through these helpers; the request layer
// uses them for bodies and addresses it logs. Pure functions: any thread.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace plimo {

// What a redacted value is replaced with.
inline constexpr std::string_view kRedactedValue = "[redacted]";

// True for the keys whose values are secrets: "token", "secret", "password",
// "access_token" and "oauth_signature", compared without regard to case, and any
// key ending in "_token", "_secret", "_password" or "_signature" (so
// "oauth_token_secret" and "new_password" are covered too), the camel-case forms
// ending in "Token", "Secret", "Password" or "Signature" ("accessToken",
// "clientSecret"), and "api_key" / "apiKey".
[[nodiscard]] bool isSecretKey(std::string_view key);

// A copy of `value` in which the value of every object member with a secret key,
// at any depth, is replaced by kRedactedValue. Nothing else changes.
[[nodiscard]] nlohmann::json redactSecretsInJSON(nlohmann::json value);

// `text` with the value after every secret key replaced by kRedactedValue, in the
// forms in which keys appear in messages:
//   key=value and key="value"   (query strings, form bodies, OAuth headers);
//   "key": value and "key": "value"   (JSON text, also when itself escaped
//   inside a JSON string, as in {\"token\":\"abc\"}).
// An unquoted value ends at whitespace or one of & , ; " ' ) ] }; a quoted value at
// its closing quote. Text without secret keys comes back unchanged.
[[nodiscard]] std::string redactSecrets(std::string_view text);
// redactSecrets() on `text` itself; a text without secrets is not copied.
void redactSecretsInPlace(std::string& text);

}  // namespace plimo
