#include "PlimoCore/Logging/LogRedaction.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "Platform/Text/AsciiCase.hpp"

namespace plimo {
namespace {

// A key is read as words: split at '-', '_', '.' and ' ', and before a capital that
// follows a small letter ("accessToken" is "access" "Token"), compared without
// regard to case ("PassWord" is the one word). A key whose last word is one of
// these is secret, alone or ending a compound ("x-plimo-local-token",
// "clientSecret", "oauth_token_secret")...
constexpr std::array<std::string_view, 6> kSecretLastWords = {"token",  "secret",    "password",
                                                              "passwd", "signature", "authorization"};
// ...and so is a key whose last two words are one of these pairs ("x-api-key",
// "secretKey", "session_id")...
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kSecretLastPairs = {
    {{"api", "key"}, {"private", "key"}, {"secret", "key"}, {"session", "id"}, {"set", "cookie"}}};
// ...or a key that is one of these words alone.
constexpr std::array<std::string_view, 7> kSecretWords = {"auth",      "session",    "cookie",   "apikey",
                                                          "sessionid", "privatekey", "secretkey"};

// Every secret key ends in one of these texts, compared without regard to case
// (checked below against the lists above): text whose separators follow none of
// them holds no secret, and most separators of a log are turned away by them.
constexpr std::array<std::string_view, 29> kSecretKeyEndings = {
    "token",       "secret",     "password",   "passwd",      "signature",   "authorization",
    "cookie",      "auth",       "session",    "apikey",      "api_key",     "api-key",
    "api.key",     "api key",    "privatekey", "private_key", "private-key", "private.key",
    "private key", "secretkey",  "secret_key", "secret-key",  "secret.key",  "secret key",
    "sessionid",   "session_id", "session-id", "session.id",  "session id"};

constexpr bool endsWithIgnoringCase(std::string_view text, std::string_view lowerCase) {
    if (text.size() < lowerCase.size()) {
        return false;
    }
    for (std::size_t i = 1; i <= lowerCase.size(); ++i) {
        if (asciiLowercased(text[text.size() - i]) != lowerCase[lowerCase.size() - i]) {
            return false;
        }
    }
    return true;
}

constexpr bool endsInSecretKeyEnding(std::string_view name) {
    return std::any_of(kSecretKeyEndings.begin(), kSecretKeyEndings.end(),
                       [&](std::string_view ending) { return endsWithIgnoringCase(name, ending); });
}

bool isWordSeparator(char c) { return c == '-' || c == '_' || c == '.' || c == ' '; }

bool isAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Where `name` ends in the word `lowerCase` (compared without regard to case) that
// begins a word of its own: at the start, after a separator, or as a capital after
// a small letter ("accessToken"); npos otherwise ("mytoken", "tokens").
std::size_t wordAtEnd(std::string_view name, std::string_view lowerCase) {
    if (name.size() < lowerCase.size() ||
        !asciiLowercasedEquals(name.substr(name.size() - lowerCase.size()), lowerCase)) {
        return std::string_view::npos;
    }
    const std::size_t at = name.size() - lowerCase.size();
    const bool begins = at == 0 || isWordSeparator(name[at - 1]) ||
                        (name[at] >= 'A' && name[at] <= 'Z' && name[at - 1] >= 'a' && name[at - 1] <= 'z');
    return begins ? at : std::string_view::npos;
}

constexpr bool isSecretLastLetter(char lowerCase) {
    return lowerCase == 'n' || lowerCase == 't' || lowerCase == 'd' || lowerCase == 'e' || lowerCase == 'y' ||
           lowerCase == 'h';
}

constexpr bool endsInSecretLetter(std::string_view name) { return isSecretLastLetter(asciiLowercased(name.back())); }

bool isKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (asciiLowercased(c) >= 'a' && asciiLowercased(c) <= 'f'); }

bool isQuote(char c) { return c == '"' || c == '\''; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isSpace(char c) { return isBlank(c) || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

constexpr std::string_view kValueEnds = " \t\n\r\f\v&,;\"')]}\\";

bool endsUnquotedValue(char c) { return kValueEnds.find(c) != std::string_view::npos; }

// The value of the hexadecimal digit `c`.
int hexValue(char c) { return c <= '9' ? c - '0' : asciiLowercased(c) - 'a' + 10; }

// The byte that the escape "%XY" at `at` stands for, or -1 when there is none.
int percentEscapeAt(std::string_view text, std::size_t at) {
    if (at + 2 >= text.size() || text[at] != '%' || !isHexDigit(text[at + 1]) || !isHexDigit(text[at + 2])) {
        return -1;
    }
    return hexValue(text[at + 1]) * 16 + hexValue(text[at + 2]);
}

// Whether the percent escape at `at` stands for a quote (an encoded JSON text or a
// quoted value in an address's query).
bool isEscapedQuoteAt(std::string_view text, std::size_t at) {
    const int escaped = percentEscapeAt(text, at);
    return escaped == '"' || escaped == '\'';
}

// True when an unquoted value ends at `at`: at one of kValueEnds, or at the percent
// escape of one (an address carried, encoded, inside another one's query).
bool endsUnquotedValueAt(std::string_view text, std::size_t at) {
    if (endsUnquotedValue(text[at])) {
        return true;
    }
    int escaped = percentEscapeAt(text, at);
    if (escaped == '%' && at + 4 < text.size() && isHexDigit(text[at + 3]) && isHexDigit(text[at + 4])) {
        // Encoded twice ("%2526"), as in an address inside another one's query.
        escaped = hexValue(text[at + 3]) * 16 + hexValue(text[at + 4]);
    }
    return escaped > 0 && endsUnquotedValue(static_cast<char>(escaped));
}

// The number of backslashes directly before position `end` (exclusive).
std::size_t backslashesBefore(std::string_view text, std::size_t end, std::size_t floor) {
    std::size_t count = 0;
    while (end > floor && text[end - 1] == '\\') {
        --end;
        ++count;
    }
    return count;
}

// A quote closes a value opened at escape depth `depth` when the backslashes before
// it make it that depth's quote: at depth 0 an even run (none, or escaped
// backslashes), at depth 1 a run of 1, 5, 9, ... (one escaping backslash, plus
// escaped backslashes that are themselves escaped).
bool closesAtDepth(std::size_t backslashes, std::size_t depth) {
    return depth == 0 ? backslashes % 2 == 0 : backslashes % 4 == 1;
}

// Where the separator between a key and its value is, and how long it is.
enum class Separator { none, equals, colon };

// The bytes that can begin a separator: '=', ':' and the '%' of "%3D"; and '@',
// which ends the user information of an address ("https://user:secret@host").
constexpr std::array<bool, 256> kMaySeparate = [] {
    std::array<bool, 256> table{};
    table['='] = table[':'] = table['%'] = table['@'] = true;
    return table;
}();

// The bytes that may stand between a key and its separator: spacing, a closing
// quote and the backslashes that escape it.
constexpr std::array<bool, 256> kMayFollowKey = [] {
    std::array<bool, 256> table{};
    for (const char c : std::string_view(" \t\n\r\f\v\"'\\")) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}();

bool mayFollowKey(char c) { return kMayFollowKey[static_cast<unsigned char>(c)]; }

// Where the key ends that a separator at `at` follows, past what may stand between
// them: spacing, quotes and their escapes, the '+' that a form's spaces become,
// and the "[]" of a list in a query ("token[]=").
std::size_t keyEndBefore(std::string_view text, std::size_t at) {
    for (;;) {
        if (at > 0 && (mayFollowKey(text[at - 1]) || text[at - 1] == '+')) {
            --at;
        } else if (at >= 2 && text.substr(at - 2, 2) == "[]") {
            at -= 2;
        } else {
            return at;
        }
    }
}

// The index of the last two bytes of a name in kEndsInSecretPair: five bits of each,
// which are the same for a letter in either case.
constexpr std::size_t pairIndex(char last, char beforeLast) {
    return (static_cast<std::size_t>(static_cast<unsigned char>(last) & 31) << 5) |
           (static_cast<std::size_t>(static_cast<unsigned char>(beforeLast) & 31));
}

// Set for the last two letters of every secret key ending (and, sharing their
// index, a few pairs that are not): a name whose last two bytes miss it ends in
// none of them. One look-up turns away most keys before any comparison.
constexpr std::array<bool, 1024> kEndsInSecretPair = [] {
    std::array<bool, 1024> table{};
    for (const std::string_view ending : kSecretKeyEndings) {
        table[pairIndex(ending[ending.size() - 1], ending[ending.size() - 2])] = true;
    }
    return table;
}();

// Whether the separator at `at` may follow a secret key (or an "Authorization"
// header): whether a secret key ending comes before it, past any spacing and
// quotes. False means the separator is certainly no secret's; true only that the
// full check must look.
bool mayFollowSecretKey(std::string_view text, std::size_t at) {
    if (text[at] == '@') {
        return true;  // what comes before it is no key: the exact check looks for an address
    }
    at = keyEndBefore(text, at);
    return at > 1 && kEndsInSecretPair[pairIndex(text[at - 1], text[at - 2])] &&
           endsInSecretKeyEnding(text.substr(0, at));
}

// The first of the separators flagged in `mask` (bit i for the byte at `from + i`)
// that may follow a secret key, or npos.
template <typename Mask>
std::size_t firstMayFollowSecretKey(std::string_view text, std::size_t from, Mask mask) {
    for (; mask != 0; mask &= mask - 1) {
        const std::size_t at = from + static_cast<std::size_t>(__builtin_ctz(mask));
        if (mayFollowSecretKey(text, at)) {
            return at;
        }
    }
    return std::string_view::npos;
}

#if defined(__SSE2__)
// Searches sixteen bytes at a time from `from` (at least 2) while as many are left;
// answers as nextMaySeparateSecret() does, or npos with `from` where it stopped.
std::size_t searchSixteenAtATime(std::string_view text, std::size_t& from) {
    for (; from + 16 <= text.size(); from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
        const __m128i separators = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('=')), _mm_cmpeq_epi8(block, _mm_set1_epi8(':'))),
            _mm_cmpeq_epi8(block, _mm_set1_epi8('%')));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(separators));
        if (mask == 0) {
            continue;
        }
        // The bytes before them that may stand before a secret's separator (a few
        // others pass too, which the exact check turns away): the last letters of
        // the secret key endings, lower-cased by setting one bit (which maps no
        // other byte onto them); every byte up to '\'' (the spacing and both
        // quotes); the backslash; and the ']' and '+' of a query's "token[]=" and
        // "token+=".
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from - 1));
        const __m128i lowered = _mm_or_si128(before, _mm_set1_epi8(0x20));
        const __m128i letters = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(lowered, _mm_set1_epi8('n')), _mm_cmpeq_epi8(lowered, _mm_set1_epi8('t'))),
            _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(lowered, _mm_set1_epi8('d')), _mm_cmpeq_epi8(lowered, _mm_set1_epi8('e'))),
                _mm_or_si128(_mm_cmpeq_epi8(lowered, _mm_set1_epi8('y')),
                             _mm_cmpeq_epi8(lowered, _mm_set1_epi8('h')))));
        const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(before, _mm_set1_epi8('\'')), before);
        const __m128i backslash = _mm_or_si128(
            _mm_cmpeq_epi8(before, _mm_set1_epi8('\\')),
            _mm_or_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8(']')), _mm_cmpeq_epi8(before, _mm_set1_epi8('+'))));
        mask &= static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(letters, _mm_or_si128(low, backslash))));
        mask |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('@'))));
        if (const std::size_t at = firstMayFollowSecretKey(text, from, mask); at != std::string_view::npos) {
            return at;
        }
    }
    return std::string_view::npos;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define PLIMO_REDACTION_AVX2 1
// For thirty-two bytes, the bits of each that both its halves' entries have (see
// below).
__attribute__((target("avx2"))) __m256i classes(__m256i bytes, __m256i low, __m256i high) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    return _mm256_and_si256(_mm256_shuffle_epi8(low, _mm256_and_si256(bytes, nibble)),
                            _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble)));
}

// As searchSixteenAtATime(), thirty-two bytes at a time, on processors with AVX2,
// and with the byte before the last too: most separators after a letter that
// ends a secret key ("page=", "name=") are turned away here.
__attribute__((target("avx2"))) std::size_t searchThirtyTwoAtATime(std::string_view text, std::size_t& from) {
    // Bytes are sorted by the two halves of each: a byte is in a class when the
    // entries of its low and its high half share its bit. Bits 0 to 3: the last
    // letters N; T or Y; D; E (either case); bit 7: H. Bits 4 to 6: below 0x20;
    // 0x20 to 0x27 (space and quotes) and '+'; the backslash and ']' (and '|' and
    // '}', which the exact check turns away).
    constexpr char kH = static_cast<char>(0x80);
    const __m256i lastLow = _mm256_setr_epi8(0x30, 0x30, 0x30, 0x30, 0x36, 0x38, 0x30, 0x30, 0x10 | kH, 0x12, 0x10,
                                             0x30, 0x50, 0x50, 0x11, 0x10, 0x30, 0x30, 0x30, 0x30, 0x36, 0x38, 0x30,
                                             0x30, 0x10 | kH, 0x12, 0x10, 0x30, 0x50, 0x50, 0x11, 0x10);
    const __m256i lastHigh =
        _mm256_setr_epi8(0x10, 0x10, 0x20, 0x00, 0x0D | kH, 0x42, 0x0D | kH, 0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x10,
                         0x20, 0x00, 0x0D | kH, 0x42, 0x0D | kH, 0x42, 0, 0, 0, 0, 0, 0, 0, 0);
    // The byte before it, by the last letters it may come before in a secret key
    // ending ("en", "et", "ey", "on", "rd", "id", "wd", "re", "ie", "th"); bits 4
    // to 6 for any byte, since spacing and quotes before a separator say nothing of
    // the key's letters.
    const __m256i beforeLastLow = _mm256_setr_epi8(
        0x70, 0x70, 0x7C, 0x70, 0x70 | kH, 0x73, 0x70, 0x74, 0x70, 0x7C, 0x70, 0x70, 0x70, 0x70, 0x70, 0x71, 0x70, 0x70,
        0x7C, 0x70, 0x70 | kH, 0x73, 0x70, 0x74, 0x70, 0x7C, 0x70, 0x70, 0x70, 0x70, 0x70, 0x71);
    const __m256i beforeLastHigh = _mm256_setr_epi8(
        0x70, 0x70, 0x70, 0x70, 0x7F, 0x7C | kH, 0x7F, 0x7C | kH, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70,
        0x70, 0x70, 0x70, 0x7F, 0x7C | kH, 0x7F, 0x7C | kH, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70);
    for (; from + 32 <= text.size(); from += 32) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + from));
        const __m256i separators = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8('=')),
                                                                   _mm256_cmpeq_epi8(block, _mm256_set1_epi8(':'))),
                                                   _mm256_cmpeq_epi8(block, _mm256_set1_epi8('%')));
        auto mask = static_cast<unsigned>(_mm256_movemask_epi8(separators));
        if (mask == 0) {
            continue;
        }
        const __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + from - 1));
        const __m256i beforeLast = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + from - 2));
        const __m256i both =
            _mm256_and_si256(classes(last, lastLow, lastHigh), classes(beforeLast, beforeLastLow, beforeLastHigh));
        mask &= ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(both, _mm256_setzero_si256())));
        mask |= static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, _mm256_set1_epi8('@'))));
        if (const std::size_t at = firstMayFollowSecretKey(text, from, mask); at != std::string_view::npos) {
            return at;
        }
    }
    return std::string_view::npos;
}
#endif

// The first position at or after `from` that may begin a separator and may follow
// a secret key (see mayFollowSecretKey()), or the end: the only places where a
// secret may follow. Most of a long log holds none, and most of its separators
// (those of times, counts and paths) stand after bytes that end no secret key:
// many bytes at a time are searched for both where the processor allows, else with
// table look-ups a byte, and the few left are checked where they are found.
std::size_t nextMaySeparateSecret(std::string_view text, std::size_t from) {
    // A secret key ends before a separator: there is none at the first two bytes.
    from = std::max<std::size_t>(from, 2);
#if defined(PLIMO_REDACTION_AVX2)
    static const bool hasAVX2 = __builtin_cpu_supports("avx2");
    if (hasAVX2) {
        if (const std::size_t at = searchThirtyTwoAtATime(text, from); at != std::string_view::npos) {
            return at;
        }
    }
#endif
#if defined(__SSE2__)
    if (const std::size_t at = searchSixteenAtATime(text, from); at != std::string_view::npos) {
        return at;
    }
#endif
    while (from < text.size() &&
           !(kMaySeparate[static_cast<unsigned char>(text[from])] && mayFollowSecretKey(text, from))) {
        ++from;
    }
    return std::min(from, text.size());
}

// The length of the percent-encoded '=' or ':' at `at` ("%3D", "%3a"), also encoded
// twice as an address inside another one's query carries it ("%253D"); 0 when
// there is none.
std::size_t encodedSeparatorLength(std::string_view text, std::size_t at) {
    const int escaped = percentEscapeAt(text, at);
    if (escaped == '=' || escaped == ':') {
        return 3;
    }
    if (escaped == '%' && at + 4 < text.size() && text[at + 3] == '3' &&
        (text[at + 4] == 'D' || text[at + 4] == 'd' || text[at + 4] == 'A' || text[at + 4] == 'a')) {
        return 5;
    }
    return 0;
}

Separator separatorAt(std::string_view text, std::size_t at, std::size_t& length) {
    length = 1;
    if (text[at] == '=') {
        return Separator::equals;
    }
    if (text[at] == ':') {
        return Separator::colon;
    }
    // An encoded separator reads as '=' whichever it stands for: its value is one word
    // of an address. The closing quote of an encoded JSON key comes with it
    // ("%22token%22%3A%22value%22").
    const std::size_t quote = isEscapedQuoteAt(text, at) ? 3 : 0;
    if (const std::size_t encoded = encodedSeparatorLength(text, at + quote); encoded != 0) {
        length = quote + encoded;
        return Separator::equals;
    }
    return Separator::none;
}

struct KeyMatch {
    bool secret = false;
    bool header = false;     // an unquoted header name: the value runs to the end of the line
    bool onItsLine = false;  // an unquoted key before ':': its value starts on the same line
    bool authorization = false;
    bool password = false;  // a password's unquoted value may hold spaces: it runs to the end of the line
    char quote = 0;         // the quote around the key, 0 when unquoted
    std::size_t depth = 0;  // how many backslashes escape the key's quotes
};

// Header names whose whole value is a secret: "Authorization", "Cookie" and the
// hyphenated names such as "X-Plimo-Local-Token". Any other secret key before a
// ':' ("token: S") has a value of one word.
bool isSecretHeaderName(std::string_view name) {
    return isSecretKey(name) && (name.find('-') != std::string_view::npos ||
                                 asciiLowercasedEquals(name, "authorization") || asciiLowercasedEquals(name, "cookie"));
}

// Reads the key that ends just before the separator at `separator`, with the
// spacing, quotes and escapes around it.
KeyMatch keyBefore(std::string_view text, std::size_t separator, Separator kind) {
    KeyMatch match;
    std::size_t end = separator;
    while (end > 0 && (kind == Separator::colon ? isSpace(text[end - 1]) : isBlank(text[end - 1]))) {
        --end;
    }
    if (kind == Separator::equals) {
        // A form's "token+=+value" and a query's "token[]=value".
        while (end > 0 && text[end - 1] == '+') {
            --end;
        }
        if (end >= 2 && text.substr(end - 2, 2) == "[]") {
            end -= 2;
        }
    }
    if (end > 0 && isQuote(text[end - 1])) {
        match.quote = text[end - 1];
        --end;
        match.depth = backslashesBefore(text, end, 0);
        if (match.depth > 1) {
            return {};
        }
        end -= match.depth;
    } else if (kind == Separator::colon && end != separator) {
        return {};  // an unquoted key touches its colon: "access token : x" is prose
    }
    std::size_t begin = end;
    while (begin > 0 && isKeyChar(text[begin - 1])) {
        --begin;
    }
    // "%3Ftoken": the two hex digits belong to the escape before the key.
    if (begin > 0 && text[begin - 1] == '%' && end - begin > 2 && isHexDigit(text[begin]) &&
        isHexDigit(text[begin + 1])) {
        begin += 2;
    }
    if (begin == end) {
        return {};
    }
    // Two words joined by a space, the first needed for the key to be secret ("api
    // key=", "\"session id\": ").
    if (begin >= 2 && text[begin - 1] == ' ' && isKeyChar(text[begin - 2]) &&
        !isSecretKey(text.substr(begin, end - begin))) {
        std::size_t first = begin - 1;
        while (first > 0 && isKeyChar(text[first - 1])) {
            --first;
        }
        if (isSecretKey(text.substr(first, end - first))) {
            begin = first;
        }
    }
    if (match.quote != 0) {
        // The opening quote must match the closing one, at the same depth.
        if (begin < 1 + match.depth || text[begin - 1] != match.quote ||
            backslashesBefore(text, begin - 1, 0) != match.depth) {
            return {};
        }
    }
    const std::string_view key = text.substr(begin, end - begin);
    match.password = endsWithIgnoringCase(key, "password");
    match.secret = isSecretKey(key);
    if (match.quote == 0 && kind == Separator::colon) {
        match.header = isSecretHeaderName(key);
        match.authorization = asciiLowercasedEquals(key, "authorization");
        match.onItsLine = true;
    }
    return match;
}

}  // namespace

bool isSecretKey(std::string_view key) {
    static_assert(std::all_of(kSecretLastWords.begin(), kSecretLastWords.end(), endsInSecretLetter));
    static_assert(std::all_of(kSecretWords.begin(), kSecretWords.end(), endsInSecretLetter));
    static_assert(std::all_of(kSecretKeyEndings.begin(), kSecretKeyEndings.end(), endsInSecretLetter));
    static_assert(std::all_of(kSecretLastWords.begin(), kSecretLastWords.end(), endsInSecretKeyEnding));
    static_assert(std::all_of(kSecretWords.begin(), kSecretWords.end(), endsInSecretKeyEnding));
    // A log holds many keys, and most are turned away here without a comparison.
    if (key.empty() || !isSecretLastLetter(asciiLowercased(key.back())) || !isAlphanumeric(key.front())) {
        return false;
    }
    const auto endsInWord = [&key](std::string_view word) { return wordAtEnd(key, word) != std::string_view::npos; };
    if (std::any_of(kSecretLastWords.begin(), kSecretLastWords.end(), endsInWord) ||
        std::any_of(kSecretWords.begin(), kSecretWords.end(),
                    [&key](std::string_view word) { return asciiLowercasedEquals(key, word); })) {
        return true;
    }
    return std::any_of(kSecretLastPairs.begin(), kSecretLastPairs.end(), [&key](const auto& pair) {
        const std::size_t last = wordAtEnd(key, pair.second);
        if (last == std::string_view::npos || last == 0) {
            return false;
        }
        const std::size_t beforeEnd = isWordSeparator(key[last - 1]) ? last - 1 : last;
        return wordAtEnd(key.substr(0, beforeEnd), pair.first) != std::string_view::npos;
    });
}

namespace {

// Characters of Bearer tokens and Basic credentials (token68).
bool isCredentialChar(char c) { return isKeyChar(c) || c == '~' || c == '+' || c == '/' || c == '='; }

// The end of the credentials of an "Authorization: Bearer ..." or "... Basic ..."
// header whose ':' is at `separator`, and in `begin` where they start; 0 when the
// text there is no such header. Other schemes are redacted as a whole header line.
std::size_t bearerCredentials(std::string_view text, std::size_t separator, std::size_t& begin) {
    constexpr std::string_view kHeader = "authorization";
    std::size_t keyEnd = separator;
    while (keyEnd > 0 && isBlank(text[keyEnd - 1])) {
        --keyEnd;
    }
    if (keyEnd > 0 && isQuote(text[keyEnd - 1])) {
        --keyEnd;
    }
    if (keyEnd < kHeader.size() ||
        !asciiLowercasedEquals(text.substr(keyEnd - kHeader.size(), kHeader.size()), kHeader) ||
        (keyEnd > kHeader.size() && isKeyChar(text[keyEnd - kHeader.size() - 1]))) {
        return 0;
    }
    std::size_t at = separator + 1;
    while (at < text.size() && isBlank(text[at])) {
        ++at;
    }
    if (at < text.size() && isQuote(text[at])) {
        ++at;
    }
    std::size_t word = at;
    while (word < text.size() && isKeyChar(text[word])) {
        ++word;
    }
    const std::string_view scheme = text.substr(at, word - at);
    if (!asciiLowercasedEquals(scheme, "bearer") && !asciiLowercasedEquals(scheme, "basic")) {
        return 0;
    }
    begin = word;
    while (begin < text.size() && isBlank(text[begin])) {
        ++begin;
    }
    if (text.substr(begin).starts_with(kRedactedValue)) {
        return begin + kRedactedValue.size();
    }
    std::size_t end = begin;
    while (end < text.size() && isCredentialChar(text[end])) {
        ++end;
    }
    return end;
}

// The end of the object or array that opens at `begin`, its closer included;
// brackets inside strings (quoted at escape depth `depth`) do not count. An
// unclosed one runs to the end of `text`.
std::size_t endOfStructure(std::string_view text, std::size_t begin, std::size_t depth) {
    std::size_t nesting = 0;
    bool inString = false;
    for (std::size_t j = begin; j < text.size(); ++j) {
        const char c = text[j];
        if (c == '"') {
            if (closesAtDepth(backslashesBefore(text, j, begin), depth)) {
                inString = !inString;
            }
        } else if (inString) {
            continue;
        } else if (c == '{' || c == '[') {
            ++nesting;
        } else if ((c == '}' || c == ']') && --nesting == 0) {
            return j + 1;
        }
    }
    return text.size();
}

// The secret value that follows the separator ending at `valueBegin`: its bounds,
// or an empty range when there is none to redact.
struct ValueRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

ValueRange valueAfter(std::string_view text, std::size_t valueBegin, Separator kind, const KeyMatch& key) {
    if (key.header) {
        while (valueBegin < text.size() && isBlank(text[valueBegin])) {
            ++valueBegin;
        }
        std::size_t end = valueBegin;
        while (end < text.size() && !isLineEnd(text[end])) {
            ++end;
        }
        if (key.authorization) {
            // The scheme ("OAuth", "Digest") says nothing secret; what follows does.
            std::size_t word = valueBegin;
            while (word < end && isKeyChar(text[word])) {
                ++word;
            }
            if (word > valueBegin && word < end && text[word] == ' ') {
                valueBegin = word + 1;
            }
        }
        return {valueBegin, end};
    }
    while (valueBegin < text.size() &&
           (kind == Separator::colon && !key.onItsLine ? isSpace(text[valueBegin]) : isBlank(text[valueBegin]))) {
        ++valueBegin;
    }
    if (valueBegin >= text.size()) {
        return {};
    }
    if (text.substr(valueBegin).starts_with(kRedactedValue)) {
        return {valueBegin, valueBegin + kRedactedValue.size()};
    }
    if (text[valueBegin] == '{' || text[valueBegin] == '[') {
        return {valueBegin, endOfStructure(text, valueBegin, key.depth)};
    }
    // A value quoted with percent escapes ("token%3D%22value%22"): it ends at the
    // same escape, or where an unquoted one would.
    if (isEscapedQuoteAt(text, valueBegin)) {
        const int quote = percentEscapeAt(text, valueBegin);
        valueBegin += 3;
        if (text.substr(valueBegin).starts_with(kRedactedValue)) {
            return {valueBegin, valueBegin + kRedactedValue.size()};
        }
        std::size_t end = valueBegin;
        while (end < text.size() && percentEscapeAt(text, end) != quote && !endsUnquotedValue(text[end])) {
            ++end;
        }
        return {valueBegin, end};
    }
    // A quoted value: its quote sits behind as many backslashes as the key's.
    std::size_t depth = 0;
    while (valueBegin + depth < text.size() && text[valueBegin + depth] == '\\' && depth < 2) {
        ++depth;
    }
    if (depth <= 1 && valueBegin + depth < text.size() && isQuote(text[valueBegin + depth])) {
        const char quote = text[valueBegin + depth];
        valueBegin += depth + 1;
        for (std::size_t j = valueBegin; j < text.size(); ++j) {
            if (text[j] == quote && closesAtDepth(backslashesBefore(text, j, valueBegin), depth)) {
                return {valueBegin, j - depth};
            }
        }
        return {valueBegin, text.size()};
    }
    std::size_t end = valueBegin;
    while (end < text.size() && !endsUnquotedValueAt(text, end)) {
        ++end;
    }
    if (key.password) {
        // "password=pa ss S": spaces do not end it, the line or a closer does.
        while (end < text.size() && isBlank(text[end])) {
            std::size_t next = end;
            while (next < text.size() && isBlank(text[next])) {
                ++next;
            }
            if (next == text.size() || endsUnquotedValueAt(text, next)) {
                break;
            }
            end = next;
            while (end < text.size() && !endsUnquotedValueAt(text, end)) {
                ++end;
            }
        }
    }
    return {valueBegin, end};
}

// The bytes of the user information of an address: unreserved, sub-delimiters,
// ':' and percent escapes. '[' and ']' are none, so a redacted one is not found again.
bool isUserInformationChar(char c) {
    return isKeyChar(c) || std::string_view("~!$&'()*+,;=:%").find(c) != std::string_view::npos;
}

// The part of the user information before the '@' at `at` that is secret: the
// password of "scheme://user:password@", or the whole of "scheme://user@" (a
// token is often sent as the user); an empty range when `at` ends no address's
// user information.
ValueRange userInformationBefore(std::string_view text, std::size_t at) {
    std::size_t begin = at;
    while (begin > 0 && isUserInformationChar(text[begin - 1])) {
        --begin;
    }
    if (begin == at || begin < 4 || text.substr(begin - 3, 3) != "://" || !isKeyChar(text[begin - 4])) {
        return {};
    }
    const std::size_t colon = text.substr(begin, at - begin).find(':');
    if (colon == std::string_view::npos) {
        return {begin, at};
    }
    return {begin + colon + 1, at};
}

// Writes `text` with its secret values redacted to `result` and answers true, or
// answers false, leaving `result` alone, when `text` holds no secret value. The
// search starts at `start`, before which nextMaySeparateSecret() found nothing.
bool redactInto(std::string_view text, std::string& result, std::size_t start = 0) {
    std::size_t copied = 0;  // text before this position is already in `result`
    bool changed = false;
    const auto replace = [&](std::size_t begin, std::size_t end) {
        result.append(text.substr(copied, begin - copied));
        result.append(kRedactedValue);
        copied = end;
        changed = true;
    };
    std::size_t i = start;
    while (i < text.size()) {
        i = nextMaySeparateSecret(text, i);
        if (i == text.size()) {
            break;
        }
        if (text[i] == '@') {
            const ValueRange information = userInformationBefore(text, i);
            if (information.end > information.begin && information.begin >= copied) {
                replace(information.begin, information.end);
            }
            ++i;
            continue;
        }
        std::size_t length = 1;
        const Separator kind = separatorAt(text, i, length);
        if (kind == Separator::none) {
            ++i;
            continue;
        }
        std::size_t credentials = 0;
        if (const std::size_t end = kind == Separator::colon ? bearerCredentials(text, i, credentials) : 0;
            end > credentials) {
            replace(credentials, end);
            i = end;
            continue;
        }
        // "==" is an operator, not a key and its value.
        if (kind == Separator::equals && length == 1 &&
            ((i > 0 && text[i - 1] == '=') || (i + 1 < text.size() && text[i + 1] == '='))) {
            ++i;
            continue;
        }
        const KeyMatch key = keyBefore(text, i, kind);
        if (!key.secret) {
            i += length;
            continue;
        }
        const ValueRange value = valueAfter(text, i + length, kind, key);
        if (value.end > value.begin) {
            replace(value.begin, value.end);
            i = value.end;
        } else {
            i += length;
        }
    }
    if (!changed) {
        return false;
    }
    result.append(text.substr(copied));
    return true;
}

}  // namespace

std::string redactSecrets(std::string_view text) {
    std::string result;
    return redactInto(text, result) ? result : std::string(text);
}

void redactSecretsInPlace(std::string& text, std::size_t from) { redactSecretsInPlace(text, from, 0); }

std::size_t firstPossibleSecret(std::string_view text, std::size_t from) {
    return std::min(nextMaySeparateSecret(text, from), text.size());
}

bool redactSecretsInPlace(std::string& text, std::size_t from, std::size_t searchFrom) {
    std::string result;
    if (!redactInto(std::string_view(text).substr(from), result, searchFrom)) {
        return false;
    }
    if (from == 0) {
        text = std::move(result);
    } else {
        text.resize(from);
        text.append(result);
    }
    return true;
}

nlohmann::json redactSecretsInJSON(nlohmann::json value) {
    if (value.is_object()) {
        for (auto& [key, member] : value.items()) {
            member = isSecretKey(key) ? nlohmann::json(kRedactedValue) : redactSecretsInJSON(std::move(member));
        }
    } else if (value.is_array()) {
        for (auto& element : value) {
            element = redactSecretsInJSON(std::move(element));
        }
    } else if (value.is_string()) {
        // A value can itself hold a query string or JSON text with secrets in it.
        redactSecretsInPlace(value.get_ref<std::string&>());
    }
    return value;
}

}  // namespace plimo
