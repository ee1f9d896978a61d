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
// "access_token", "oauth_signature", "signature", "private_key", "auth",
// "session", "session_id" and the header names "authorization", "cookie" and
// "set-cookie", compared without regard to case, and any key ending in "_token",
// "_secret", "_password" or "_signature" (so "oauth_token_secret" and
// "new_password" are covered too) or in "-token", "-secret" or "-password" (header
// names such as "x-plimo-local-token"), the camel-case forms ending in "Token",
// "Secret", "Password" or "Signature" ("accessToken", "clientSecret"), and
// "api_key" / "apiKey".
[[nodiscard]] bool isSecretKey(std::string_view key);

// A copy of `value` in which the value of every object member with a secret key,
// at any depth, is replaced by kRedactedValue. Nothing else changes.
[[nodiscard]] nlohmann::json redactSecretsInJSON(nlohmann::json value);

// `text` with the value after every secret key replaced by kRedactedValue, in the
// forms in which keys appear in messages:
//   key=value, key = value and key="value"   (query strings, form bodies, OAuth
//   headers), also percent-encoded as key%3Dvalue inside another address;
//   "key": value and "key": "value"   (JSON text, with any spacing or line breaks
//   around the colon, also when itself escaped inside a JSON string, as in
//   {\"token\":\"abc\"});
//   Name: value   (a header line whose name is "Authorization", "Cookie" or a
//   hyphenated secret key such as "Set-Cookie": the value runs to the end of the
//   line; an Authorization header keeps its scheme word, "Bearer [redacted]");
//   scheme://user:password@host   (the password of an address's user
//   information; without a password, the whole user information goes).
// A password's unquoted value may hold spaces: it ends at the end of the line or
// at one of the characters below other than spacing.
// An unquoted value ends at whitespace or one of & , ; " ' ) ] } (or its percent
// escape), without taking it; a quoted value at its closing quote; an object or
// array value goes whole, up to its matching closer. A "==" is no key=value pair.
// Text without secret keys comes back unchanged, and redacting a redacted text
// changes nothing.
[[nodiscard]] std::string redactSecrets(std::string_view text);
// redactSecrets() on `text` itself, from `from` on (the bytes before it are kept
// as they are); a text without secrets is not copied.
// Requires: from <= text.size().
void redactSecretsInPlace(std::string& text, std::size_t from = 0);

// For a text read in pieces, looked at while each piece is fresh in the
// processor's caches: the first position at or after `from` where redaction may
// find a secret in `text`, whatever text comes after it; text.size() when there is
// none. Call it again with the longer text from where it stopped.
[[nodiscard]] std::size_t firstPossibleSecret(std::string_view text, std::size_t from = 0);
// redactSecretsInPlace(text, from) when firstPossibleSecret() answered `searchFrom`
// for the text from `from` on: the search starts there. Answers whether anything
// was redacted.
// Requires: from + searchFrom <= text.size().
bool redactSecretsInPlace(std::string& text, std::size_t from, std::size_t searchFrom);

}  // namespace plimo
