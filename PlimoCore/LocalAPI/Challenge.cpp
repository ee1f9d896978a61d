/*
 * Proves knowledge of the token without sending it. One side answers a nonce with an HMAC, and the
 * probe sends a fresh nonce to a port and compares the reply with the answer it computes itself.
 */
#include "PlimoCore/LocalAPI/Challenge.hpp"

#include <algorithm>
#include <cctype>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "Platform/Crypto/ConstantTime.hpp"
#include "Platform/Crypto/Digest.hpp"
#include "Platform/Crypto/Hmac.hpp"
#include "Platform/Crypto/Random.hpp"

#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/LocalAPI/RequestGuard.hpp"

namespace plimo {
namespace {

// These limits count hex digits, not bytes: 16 digits stand for 8 bytes.
constexpr std::size_t kMinNonceDigits = 16;
constexpr std::size_t kMaxNonceDigits = 128;

// A listener that takes its time is no live server of ours; start-up waits no longer.
constexpr time_t kProbeConnectSeconds = 1;
constexpr time_t kProbeAnswerSeconds = 2;

}  // namespace

std::optional<std::string> Challenge::answer(std::string_view nonce, std::string_view token) {
    const bool hex = std::all_of(nonce.begin(), nonce.end(),
                                 [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    if (!hex || nonce.size() < kMinNonceDigits || nonce.size() > kMaxNonceDigits) {
        return std::nullopt;
    }
    // The key is the token and the message is the nonce's text, not its decoded bytes, so "AB" and
    // "ab" give different answers.
    return hexString(hmacSha256(token, nonce));
}

bool Challenge::answeredOn(int port, const std::string& token) {
    try {
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(kProbeConnectSeconds);
        client.set_read_timeout(kProbeAnswerSeconds);
        client.set_write_timeout(kProbeAnswerSeconds);
        // 16 bytes make 32 hex digits, within the accepted range, so the answer() dereferenced
        // below has a value.
        const std::string nonce = hexString(randomBytes(16));
        const httplib::Result result = client.Get(std::string(kPath) + "?nonce=" + nonce);
        if (!result || result->status != 200) {
            return false;
        }
        const nlohmann::json body = readJSON(result->body);
        // find() returns end() for JSON that is not an object, so such a body counts as no answer.
        const auto hmac = body.find("hmac");
        return hmac != body.end() && hmac->is_string() &&
               constantTimeEquals(hmac->get_ref<const std::string&>(), *answer(nonce, token));
    } catch (const std::exception&) {
        return false;  // not JSON: not ours
    }
}

}  // namespace plimo
