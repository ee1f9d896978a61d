#include "PlimoCore/Utilities/RegexMatch.hpp"

#include <algorithm>
#include <memory>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "Platform/Diagnostics/Fatal.hpp"

namespace plimo {
namespace {

struct CodeFree {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};

struct MatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

std::string errorText(int code) {
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) {
        return "error " + std::to_string(code);
    }
    return reinterpret_cast<const char*>(buffer);
}

uint32_t compileFlags(const RegexOptions& options) {
    uint32_t flags = PCRE2_UTF;
    if (options.caseInsensitive) {
        flags |= PCRE2_CASELESS;
    }
    if (options.ignoreMetacharacters) {
        // A literal pattern takes no other options: there is nothing for them to change.
        return flags | PCRE2_LITERAL;
    }
    flags |= PCRE2_UCP;
    if (options.allowCommentsAndWhitespace) {
        flags |= PCRE2_EXTENDED;
    }
    if (options.dotMatchesLineSeparators) {
        flags |= PCRE2_DOTALL;
    }
    if (options.anchorsMatchLines) {
        flags |= PCRE2_MULTILINE;
    }
    return flags;
}

// Match data of the calling thread, large enough for `pairs` offset pairs: a
// match needs its own, and making one for every match would cost an allocation.
pcre2_match_data* threadMatchData(uint32_t pairs) {
    thread_local std::unique_ptr<pcre2_match_data, MatchDataFree> data;
    if (!data || pcre2_get_ovector_count(data.get()) < pairs) {
        data.reset(pcre2_match_data_create(pairs, nullptr));
        if (!data) {
            throw std::bad_alloc();
        }
    }
    return data.get();
}

}  // namespace

struct Regex::Compiled {
    std::unique_ptr<pcre2_code, CodeFree> code;
    uint32_t groupCount = 0;
};

Regex::Regex(std::string_view pattern, RegexOptions options) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    auto compiled = std::make_unique<Compiled>();
    compiled->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                       compileFlags(options), &errorCode, &errorOffset, nullptr));
    if (!compiled->code) {
        throw RegexError("invalid regular expression at offset " + std::to_string(errorOffset) + ": " +
                         errorText(errorCode));
    }
    pcre2_pattern_info(compiled->code.get(), PCRE2_INFO_CAPTURECOUNT, &compiled->groupCount);
    compiled_ = std::move(compiled);
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::optional<RegexMatch> Regex::firstMatch(std::string_view text, std::optional<RegexRange> range) const {
    const RegexRange searched = range.value_or(RegexRange{0, text.size()});
    if (searched.location > text.size() || searched.length > text.size() - searched.location) {
        fatal("Regex::firstMatch: range outside the text");
    }
    // An empty view may carry no pointer, which PCRE2 refuses even at length 0.
    const std::string_view subject =
        text.data() ? text.substr(searched.location, searched.length) : std::string_view("");

    const uint32_t groupCount = compiled_->groupCount;
    pcre2_match_data* const data = threadMatchData(groupCount + 1);
    const int result = pcre2_match(compiled_->code.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                                   0, 0, data, nullptr);
    if (result == PCRE2_ERROR_NOMATCH) {
        return std::nullopt;
    }
    if (result <= PCRE2_ERROR_UTF8_ERR1 && result >= PCRE2_ERROR_UTF8_ERR21) {
        return std::nullopt;  // ill-formed UTF-8 in the text holds no match
    }
    if (result < 0) {
        // A pattern that backtracks past the match limit, or memory ran out: the caller
        // cannot tell "no match" from this, so it is told.
        throw RegexError("regular expression match failed: " + errorText(result));
    }

    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data);
    const auto slice = [&](uint32_t group) -> std::optional<std::string_view> {
        const PCRE2_SIZE start = offsets[2 * group];
        const PCRE2_SIZE end = offsets[2 * group + 1];
        if (start == PCRE2_UNSET || end == PCRE2_UNSET || end < start) {
            return std::nullopt;
        }
        return subject.substr(start, end - start);
    };

    RegexMatch match;
    match.match = slice(0).value_or(std::string_view());
    // Groups past the highest one that took part are not reported at all.
    const auto reported = static_cast<uint32_t>(result);
    match.groups.reserve(std::min(groupCount, reported - 1));
    for (uint32_t group = 1; group <= groupCount && group < reported; ++group) {
        if (const std::optional<std::string_view> captured = slice(group)) {
            match.groups.push_back(*captured);
        }
    }
    return match;
}

std::optional<RegexMatch> firstRegexMatch(std::string_view text, std::string_view pattern, RegexOptions options,
                                          std::optional<RegexRange> range) {
    return Regex(pattern, options).firstMatch(text, range);
}

}  // namespace plimo
