#include "PlimoCore/AppLink.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Net/URLComponents.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Utilities/Browser.hpp"
#include "PlimoCore/Utilities/NumberParsing.hpp"
#include "PlimoCore/Utilities/RawValueTable.hpp"
#include "PlimoCore/Utilities/RegexMatch.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "PlimoCore/Utilities/URLExtensions.hpp"

namespace plimo {
namespace {

using HelpArticleTable = RawValueTable<AppLink::HelpArticle, 1>;
constexpr HelpArticleTable helpArticles(std::array<HelpArticleTable::Entry, 1>{{
    {AppLink::HelpArticle::noteFormatting, "note-formatting"},
}});

using URLView = URLComponents::View;

// The entries of `url`'s query named `names`, found in one pass; a view with no
// data for a name the query lacks. Each reader asks only for the few names it
// uses: the lookup runs for every link.
template <std::size_t N>
std::array<std::string_view, N> queryEntries(const URLView& url, const std::array<std::string_view, N>& names) {
    std::array<std::string_view, N> values;
    findQueryParameters(url, names, values);
    return values;
}

// The "v" entry trimmed and read as a decimal number; a bad "v" only drops the version.
std::optional<double> versionFrom(std::string_view entry) {
    return entry.data() != nullptr ? parseDouble(trimmingWhitespaceAndNewlines(entry)) : std::nullopt;
}

std::optional<AppLink> openLink(const URLView& url) {
    const auto [space, item, section, kit, version] = queryEntries<5>(url, {"space", "item", "section", "kit", "v"});
    if (space.data() == nullptr) {
        return std::nullopt;
    }
    if (item.data() != nullptr) {
        return AppLink::item(std::string(space), std::string(item), versionFrom(version));
    }
    if (section.data() != nullptr) {
        return AppLink::section(std::string(space), std::string(section), versionFrom(version));
    }
    if (kit.data() != nullptr) {
        return AppLink::kit(std::string(space), std::string(kit), versionFrom(version));
    }
    return std::nullopt;
}

// The web site's page patterns, read case-insensitively anywhere in a path.
// Compiled once, on first use; matching with them is safe on any thread.
struct WebPaths {
    static constexpr RegexOptions kOptions{.caseInsensitive = true};
    // The three pages of a space in one pattern: "space/<digits>", then optionally
    // "/k/<kit>", then optionally "/<section>". At any one place it takes the longest
    // of the three, so one search finds each place and what stands there.
    Regex spacePages{R"(space\/([0-9]*)(?:\/k\/([0-9a-zA-Z-]*)(?:\/([0-9a-zA-Z-]*))?)?)", kOptions};
    Regex item{R"(a\/([0-9a-zA-Z-]*))", kOptions};
};

const WebPaths& webPaths() {
    static const WebPaths paths;
    return paths;
}

// Whether `path` holds "pace/" in any letter case. Every space page needs
// "space/"; of its letters only "s" has a case variant outside ASCII, so a path
// without "pace/" in ASCII letters names no space page.
bool mayNameSpace(std::string_view path) {
    constexpr std::string_view kNeeded = "pace/";
    const auto sameLetter = [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + ('a' - 'A') : a) == b; };
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
        if (slash + 1 >= kNeeded.size() &&
            std::equal(kNeeded.begin(), kNeeded.end(),
                       path.begin() + static_cast<std::ptrdiff_t>(slash + 1 - kNeeded.size()),
                       [&](char needed, char c) { return sameLetter(c, needed); })) {
            return true;
        }
    }
    return false;
}

// The space page `path` names: a section page anywhere before a kit page anywhere
// before a space page, each the leftmost of its kind; its groups are the space
// and then the kit and section as far as the page has them.
std::optional<RegexMatch> spacePageIn(std::string_view path) {
    std::optional<RegexMatch> best;
    std::size_t from = 0;
    // No later place begins inside this one: only a kit id could hold "space", and a
    // kit followed by "/" is a section page, which ends the search.
    while (mayNameSpace(path.substr(from))) {
        std::optional<RegexMatch> match = webPaths().spacePages.firstMatch(path, RegexRange{from, path.size() - from});
        if (!match) {
            break;
        }
        from = static_cast<std::size_t>(match->match.data() + match->match.size() - path.data());
        if (!best || match->groups.size() > best->groups.size()) {
            best = std::move(match);
        }
        if (best->groups.size() == 3 || from >= path.size()) {
            break;  // a section page decides at once
        }
    }
    return best;
}

// The web site's pages, by path; the first pattern that matches anywhere decides.
std::optional<AppLink> webLink(const URLView& url) {
    const std::string_view path = trimmingWhitespaceAndNewlines(url.path);
    if (path.empty()) {
        return std::nullopt;
    }
    const auto [space, version] = queryEntries<2>(url, {"s", "v"});
    // Groups that match empty text still take part, so each match has all its groups.
    if (const auto page = spacePageIn(path)) {
        const std::vector<std::string_view>& groups = page->groups;
        switch (groups.size()) {
        case 3: return AppLink::section(std::string(groups[0]), std::string(groups[2]), versionFrom(version));
        case 2: return AppLink::kit(std::string(groups[0]), std::string(groups[1]), versionFrom(version));
        default: return AppLink::scope(std::string(groups[0]));
        }
    }
    if (const auto match = webPaths().item.firstMatch(path); match && space.data() != nullptr) {
        return AppLink::item(std::string(space), std::string(match->groups[0]), versionFrom(version));
    }
    return std::nullopt;
}

std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<AppLinkHandler>& installedHandler() {
    static std::shared_ptr<AppLinkHandler> handler;
    return handler;
}

std::shared_ptr<AppLinkHandler> currentHandler() {
    const std::lock_guard lock(handlerMutex());
    return installedHandler();
}

}  // namespace

std::string_view AppLink::rawValue(HelpArticle article) { return helpArticles.rawValue(article); }

std::optional<AppLink::HelpArticle> AppLink::helpArticle(std::string_view rawValue) {
    return helpArticles.value(rawValue);
}

AppLink AppLink::debug(std::optional<std::string> action) {
    AppLink link(Kind::debug);
    link.action_ = std::move(action);
    return link;
}

AppLink AppLink::scope(std::string spaceID) {
    AppLink link(Kind::scope);
    link.spaceID_ = std::move(spaceID);
    return link;
}

AppLink AppLink::kit(std::string spaceID, std::string kitID, std::optional<double> version) {
    AppLink link(Kind::kit);
    link.spaceID_ = std::move(spaceID);
    link.objectID_ = std::move(kitID);
    link.version_ = version;
    return link;
}

AppLink AppLink::section(std::string spaceID, std::string sectionID, std::optional<double> version) {
    AppLink link = kit(std::move(spaceID), std::move(sectionID), version);
    link.kind_ = Kind::section;
    return link;
}

AppLink AppLink::item(std::string spaceID, std::string itemID, std::optional<double> version) {
    AppLink link = kit(std::move(spaceID), std::move(itemID), version);
    link.kind_ = Kind::item;
    return link;
}

AppLink AppLink::update() { return AppLink(Kind::update); }

AppLink AppLink::sendFeedback() { return AppLink(Kind::sendFeedback); }

std::optional<AppLink> AppLink::fromURL(std::string_view url) {
    // Read as views: a link is looked at once and little of it is kept.
    const std::optional<URLView> parts = URLComponents::parseView(url, URLComponents::Mode::anyScheme);
    if (!parts) {
        return std::nullopt;
    }
    // The host as written: hosts of the application's links compare in their letter case.
    const std::string_view host = parts->host;
    if (host == "update") {
        return update();
    }
    if (host == "feedback") {
        return sendFeedback();
    }
    if (host == "debug") {
        const auto [action] = queryEntries<1>(*parts, {"action"});
        return debug(action.data() != nullptr ? std::optional<std::string>(action) : std::nullopt);
    }
    if (host == "open") {
        return openLink(*parts);
    }
    try {
        return webLink(*parts);
    } catch (const RegexError&) {
        // Only a match that runs past PCRE2's limits throws: no link, as for any other text.
        return std::nullopt;
    }
}

std::shared_ptr<AppLinkHandler> AppLink::setHandler(std::shared_ptr<AppLinkHandler> handler) {
    const std::lock_guard lock(handlerMutex());
    return std::exchange(installedHandler(), std::move(handler));
}

void AppLink::dispatch(std::string_view url) {
    assertOnQueue(DispatchQueue::main());
    // The address itself stays out of the log: a web address may carry a kit's share token.
    const std::optional<AppLink> link = fromURL(url);
    if (!link) {
        log::info("An opened link names no destination in the application; dropped");
        return;
    }
    const std::shared_ptr<AppLinkHandler> handler = currentHandler();
    if (!handler) {
        log::info("An opened link arrived while nothing handles links; dropped");
        return;
    }
    if (link->kind() != Kind::debug) {
        handler->open(*link);
        return;
    }
    if (!Config::isDebugMode()) {
        log::warning("A debug link arrived outside debug mode; dropped");
        return;
    }
    const std::weak_ptr<AppLinkHandler> weakHandler = handler;
    handler->confirmDebugAction(link->action(), [weakHandler, link = *link](bool confirmed) {
        const std::shared_ptr<AppLinkHandler> confirmedBy = weakHandler.lock();
        if (!confirmed || !confirmedBy) {
            log::info("A debug link was not confirmed; dropped");
            return;
        }
        confirmedBy->open(link);
    });
}

void AppLink::openWebDashboard() { (void)Browser::open(Config::current()->wwwURL() + "/space/"); }

void AppLink::openAccountSettings() { (void)Browser::open(Config::current()->wwwURL() + "/settings/profile"); }

void AppLink::openHelp(std::optional<HelpArticle> article) {
    std::string url = appendingPathComponent(Config::current()->wwwURL(), "help");
    if (article) {
        url = appendingPathComponent(url, rawValue(*article));
    }
    (void)Browser::open(url);
}

}  // namespace plimo
