// Reading links into in-app destinations against the bare regular expression
// matches the web forms need, in one run:
//   AppLinkParse      AppLink::fromURL() over 10,000 links of every form: the
//                     application's own links by host (open with item, section or
//                     kit, debug, update, feedback) and the web site's addresses by
//                     path (section, kit, space, item)
//   BarePathMatches   the same four PCRE2 patterns with the same options, compiled
//                     once, run over the paths of the same links, first match wins
// Their ratio is the reader's overhead (aim: within 2x).
//
// Finding the links in note texts, in the same run:
//   DetectLinks       detectLinks() over 2,000 notes of about 200 bytes, most with
//                     a web address, some with a bare "www." one, an e-mail address
//                     or a "mailto:" link, a few with none
//   BareLinkMatches   the detector's PCRE2 pattern (kLinkPattern) with the same
//                     options, compiled once: every match in the same notes, with
//                     its group's byte range kept
// Their ratio is the detector's overhead (aim: within 2x).
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "PlimoCore/AppLink.hpp"
#include "PlimoCore/Utilities/LinkDetector.hpp"

namespace {

constexpr std::size_t kLinkCount = 10'000;

// `count` texts made from `forms` in turn, each "%1" replaced by the text's number.
std::vector<std::string> numbered(std::span<const std::string> forms, std::size_t count) {
    std::vector<std::string> all;
    all.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string text = forms[i % forms.size()];
        for (std::size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1")) {
            text.replace(at, 2, std::to_string(i));
        }
        all.push_back(std::move(text));
    }
    return all;
}

const std::vector<std::string>& links() {
    static const std::vector<std::string> made = [] {
        const std::array<std::string, 11> forms = {"plimo://open?space=%1&kit=k-%1&v=2",
                                                   "plimo://open?space=%1&section=s-%1&v=0",
                                                   "plimo://open?space=%1&item=i-%1",
                                                   "plimo://debug?action=a%1",
                                                   "plimo://update",
                                                   "plimo://feedback",
                                                   "https://plimo.app/space/%1/k/k-%1/s-%1?v=3",
                                                   "https://plimo.app/space/%1/k/k-%1",
                                                   "https://plimo.app/space/%1",
                                                   "https://plimo.app/a/i-%1?s=%1&v=0",
                                                   "https://plimo.app/about/%1"};
        return numbered(forms, kLinkCount);
    }();
    return made;
}

void AppLinkParse(benchmark::State& state) {
    std::size_t found = 0;
    for (auto _ : state) {
        for (const std::string& link : links()) {
            found += plimo::AppLink::fromURL(link).has_value() ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLinkCount));
}
BENCHMARK(AppLinkParse)->Unit(benchmark::kMillisecond);

struct CodeFree {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};

void BarePathMatches(benchmark::State& state) {
    const std::array<const char*, 4> patterns = {R"(space\/([0-9]*)\/k\/[0-9a-zA-Z-]*/([0-9a-zA-Z-]*))",
                                                 R"(space\/([0-9]*)\/k\/([0-9a-zA-Z-]*))", "space/([0-9]*)",
                                                 R"(a\/([0-9a-zA-Z-]*))"};
    std::vector<std::unique_ptr<pcre2_code, CodeFree>> codes;
    for (const char* pattern : patterns) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        codes.emplace_back(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                                         PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS, &error, &offset, nullptr));
        if (!codes.back()) {
            state.SkipWithError("a pattern does not compile");
            return;
        }
    }
    pcre2_match_data* data = pcre2_match_data_create(8, nullptr);
    std::size_t found = 0;
    for (auto _ : state) {
        for (const std::string& link : links()) {
            // The path: from the first "/" after the authority up to the query.
            const std::size_t path = link.find('/', link.find("://") + 3);
            if (path == std::string::npos) {
                continue;
            }
            const std::size_t end = link.find('?', path);
            const std::size_t length = (end == std::string::npos ? link.size() : end) - path;
            for (const auto& code : codes) {
                if (pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(link.data() + path), length, 0, 0, data,
                                nullptr) >= 0) {
                    ++found;
                    break;
                }
            }
        }
    }
    pcre2_match_data_free(data);
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLinkCount));
}
BENCHMARK(BarePathMatches)->Unit(benchmark::kMillisecond);

constexpr std::size_t kNoteCount = 2'000;

const std::vector<std::string>& notes() {
    static const std::vector<std::string> made = [] {
        const std::array<std::string, 6> forms = {
            "Logo files for the %1 launch are final, see https://brand.example.com/kits/%1/logos?v=2 before "
            "you export anything for print.",
            "Colours follow the guide (https://guide.example.org/colour/%1). Ask on the channel if a swatch "
            "looks off on your screen.",
            "Mockups moved to www.example.net/mockups/%1, the old folder stays read-only until the end of the "
            "month, then it goes.",
            "Questions about the icon grid go to design-%1@example.com; answers within a day, usually the same "
            "afternoon anyway.",
            "Feedback form: mailto:feedback-%1@example.com?subject=Kit%20%1 and the review notes are at "
            "http://review.example.com/%1/notes.",
            "Nothing to link here: spacing is 8 points, corners are 4 points, and the type scale is 1.25 "
            "throughout the kit %1."};
        return numbered(forms, kNoteCount);
    }();
    return made;
}

void DetectLinks(benchmark::State& state) {
    std::size_t found = 0;
    for (auto _ : state) {
        for (const std::string& note : notes()) {
            found += plimo::detectLinks(note).size();
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kNoteCount));
}
BENCHMARK(DetectLinks)->Unit(benchmark::kMillisecond);

void BareLinkMatches(benchmark::State& state) {
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    const std::unique_ptr<pcre2_code, CodeFree> code(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(plimo::kLinkPattern.data()), plimo::kLinkPattern.size(),
                      PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS, &error, &errorOffset, nullptr));
    if (!code) {
        state.SkipWithError("the pattern does not compile");
        return;
    }
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code.get(), nullptr);
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t found = 0;
    for (auto _ : state) {
        for (const std::string& note : notes()) {
            ranges.clear();
            const auto* subject = reinterpret_cast<PCRE2_SPTR>(note.data());
            PCRE2_SIZE offset = 0;
            std::uint32_t options = 0;  // the text is checked by the first search only
            while (offset < note.size() &&
                   pcre2_match(code.get(), subject, note.size(), offset, options, data, nullptr) > 0) {
                options = PCRE2_NO_UTF_CHECK;
                const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data);
                for (int group = 1; group <= 3; ++group) {
                    if (offsets[2 * group] != PCRE2_UNSET) {
                        ranges.emplace_back(offsets[2 * group], offsets[2 * group + 1] - offsets[2 * group]);
                        break;
                    }
                }
                offset = std::max(offsets[1], offset + 1);
            }
            found += ranges.size();
        }
    }
    pcre2_match_data_free(data);
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kNoteCount));
}
BENCHMARK(BareLinkMatches)->Unit(benchmark::kMillisecond);

}  // namespace
