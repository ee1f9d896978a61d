// Reading links into in-app destinations against the bare regular expression
// matches the web forms need, in one run:
//   AppLinkParse      AppLink::fromURL() over 10,000 links of every form: the
//                     application's own links by host (open with item, section or
//                     kit, debug, update, feedback) and the web site's addresses by
//                     path (section, kit, space, item)
//   BarePathMatches   the same four PCRE2 patterns with the same options, compiled
//                     once, run over the paths of the same links, first match wins
// Their ratio is the reader's overhead (aim: within 2x).
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "PlimoCore/AppLink.hpp"

namespace {

constexpr std::size_t kLinkCount = 10'000;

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
        std::vector<std::string> all;
        all.reserve(kLinkCount);
        for (std::size_t i = 0; i < kLinkCount; ++i) {
            std::string link = forms[i % forms.size()];
            for (std::size_t at = link.find("%1"); at != std::string::npos; at = link.find("%1")) {
                link.replace(at, 2, std::to_string(i));
            }
            all.push_back(std::move(link));
        }
        return all;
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

}  // namespace
