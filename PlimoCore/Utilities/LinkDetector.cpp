#include "PlimoCore/Utilities/LinkDetector.hpp"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "Platform/Diagnostics/Fatal.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "PlimoCore/Utilities/URLExtensions.hpp"

namespace plimo {
namespace {

struct CodeFree {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};

struct MatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// Compiled once; PCRE2 allows matching with one compiled pattern on many threads.
const pcre2_code* linkPattern() {
    static const std::unique_ptr<pcre2_code, CodeFree> code = [] {
        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kLinkPattern.data()), kLinkPattern.size(),
                                             PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS, &errorCode, &errorOffset, nullptr);
        if (!compiled) {
            fatal("link pattern does not compile");
        }
        return std::unique_ptr<pcre2_code, CodeFree>(compiled);
    }();
    return code.get();
}

bool isTrailingPunctuation(char c) { return std::string_view(".,:;!?'").find(c) != std::string_view::npos; }

// `link` without trailing punctuation and without closing brackets that close
// nothing inside it: "(see http://a.example/x)." gives "http://a.example/x".
std::string_view trimmed(std::string_view link) {
    while (!link.empty()) {
        const char last = link.back();
        if (isTrailingPunctuation(last)) {
            link.remove_suffix(1);
            continue;
        }
        const std::string_view closers = ")]}";
        const std::size_t kind = closers.find(last);
        if (kind != std::string_view::npos) {
            const char opener = "([{"[kind];
            if (std::count(link.begin(), link.end(), opener) < std::count(link.begin(), link.end(), last)) {
                link.remove_suffix(1);
                continue;
            }
        }
        break;
    }
    return link;
}

// Whether a "mailto:" link names an address: something, "@", something.
bool namesMailbox(std::string_view link) {
    constexpr std::string_view kScheme = "mailto:";
    if (link.size() <= kScheme.size()) {
        return false;
    }
    std::string_view address = link.substr(kScheme.size());
    address = address.substr(0, address.find('?'));
    const std::size_t at = address.find('@');
    return at != std::string_view::npos && at > 0 && at + 1 < address.size();
}

std::optional<std::string> urlOf(std::string_view link, int kind) {
    switch (kind) {
    case 1: {
        const bool bare = lowercased(link.substr(0, 4)) == "www.";
        // Only an http or https address with a host becomes a link.
        return remoteResourceURL(bare ? "http://" + std::string(link) : std::string(link));
    }
    case 2:
        if (!namesMailbox(link)) {
            return std::nullopt;
        }
        return std::string(link);
    case 3: return "mailto:" + std::string(link);
    }
    fatal("link kind out of range");
}

}  // namespace

std::vector<DetectedLink> detectLinks(std::string_view text) {
    std::vector<DetectedLink> links;
    if (text.empty() || !isValidUTF8(text)) {
        return links;
    }
    const pcre2_code* code = linkPattern();
    // One per thread, reused by every call on it: a note list finds links in
    // thousands of texts one after another.
    thread_local std::unique_ptr<pcre2_match_data, MatchDataFree> data;
    if (!data) {
        data.reset(pcre2_match_data_create_from_pattern(code, nullptr));
        if (!data) {
            throw std::bad_alloc();
        }
    }
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    PCRE2_SIZE offset = 0;
    while (offset < text.size()) {
        // The text was checked once above; each later search starts inside it.
        const int result = pcre2_match(code, subject, text.size(), offset, PCRE2_NO_UTF_CHECK, data.get(), nullptr);
        if (result <= 0) {
            break;
        }
        const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data.get());
        const PCRE2_SIZE matchEnd = offsets[1];
        for (int kind = 1; kind <= 3; ++kind) {
            const PCRE2_SIZE start = offsets[2 * kind];
            if (start == PCRE2_UNSET) {
                continue;
            }
            const std::string_view link = trimmed(text.substr(start, offsets[2 * kind + 1] - start));
            if (std::optional<std::string> url = urlOf(link, kind)) {
                links.push_back(DetectedLink{start, link.size(), std::move(*url)});
            }
            break;
        }
        offset = std::max(matchEnd, offset + 1);
        // Never resume inside a UTF-8 sequence.
        while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
            ++offset;
        }
    }
    return links;
}

}  // namespace plimo
