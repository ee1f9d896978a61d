#include "PlimoCore/AppLink.hpp"

#include <array>
#include <map>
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

using Query = std::map<std::string, std::string>;

// The host exactly as written: URLComponents gives it lower-cased, but hosts of
// the application's links compare in their letter case.
std::string_view writtenHost(std::string_view url) {
    std::string_view authority = url.substr(url.find("://") + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    if (authority.starts_with('[')) {
        return authority.substr(0, authority.find(']') + 1);
    }
    return authority.substr(0, authority.find(':'));
}

const std::string* lookup(const Query& query, const std::string& name) {
    const auto found = query.find(name);
    return found == query.end() ? nullptr : &found->second;
}

// "v" trimmed and read as a decimal number; a bad "v" only drops the version.
std::optional<double> versionFrom(const Query& query) {
    const std::string* text = lookup(query, "v");
    return text != nullptr ? parseDouble(trimmingWhitespaceAndNewlines(*text)) : std::nullopt;
}

std::optional<AppLink> openLink(const Query& query) {
    const std::string* space = lookup(query, "space");
    if (space == nullptr) {
        return std::nullopt;
    }
    if (const std::string* item = lookup(query, "item")) {
        return AppLink::item(*space, *item, versionFrom(query));
    }
    if (const std::string* section = lookup(query, "section")) {
        return AppLink::section(*space, *section, versionFrom(query));
    }
    if (const std::string* kit = lookup(query, "kit")) {
        return AppLink::kit(*space, *kit, versionFrom(query));
    }
    return std::nullopt;
}

// The web site's page patterns, read case-insensitively anywhere in a path.
// Compiled once, on first use; matching with them is safe on any thread.
struct WebPaths {
    static constexpr RegexOptions kOptions{.caseInsensitive = true};
    Regex section{R"(space\/([0-9]*)\/k\/[0-9a-zA-Z-]*/([0-9a-zA-Z-]*))", kOptions};
    Regex kit{R"(space\/([0-9]*)\/k\/([0-9a-zA-Z-]*))", kOptions};
    Regex space{"space/([0-9]*)", kOptions};
    Regex item{R"(a\/([0-9a-zA-Z-]*))", kOptions};
};

const WebPaths& webPaths() {
    static const WebPaths paths;
    return paths;
}

// The web site's pages, by path; the first pattern that matches anywhere decides.
std::optional<AppLink> webLink(std::string_view path, const Query& query) {
    path = trimmingWhitespaceAndNewlines(path);
    if (path.empty()) {
        return std::nullopt;
    }
    const WebPaths& paths = webPaths();
    // Groups that match empty text still take part, so each match has all its groups.
    if (const auto match = paths.section.firstMatch(path)) {
        return AppLink::section(std::string(match->groups[0]), std::string(match->groups[1]), versionFrom(query));
    }
    if (const auto match = paths.kit.firstMatch(path)) {
        return AppLink::kit(std::string(match->groups[0]), std::string(match->groups[1]), versionFrom(query));
    }
    if (const auto match = paths.space.firstMatch(path)) {
        return AppLink::scope(std::string(match->groups[0]));
    }
    if (const auto match = paths.item.firstMatch(path)) {
        if (const std::string* space = lookup(query, "s")) {
            return AppLink::item(*space, std::string(match->groups[0]), versionFrom(query));
        }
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
    const std::optional<URLComponents> components = URLComponents::parse(url, URLComponents::Mode::anyScheme);
    if (!components) {
        return std::nullopt;
    }
    const std::string_view host = writtenHost(url);
    const Query query = queryParameters(*components);
    if (host == "update") {
        return update();
    }
    if (host == "feedback") {
        return sendFeedback();
    }
    if (host == "debug") {
        const std::string* action = lookup(query, "action");
        return debug(action != nullptr ? std::optional<std::string>(*action) : std::nullopt);
    }
    if (host == "open") {
        return openLink(query);
    }
    try {
        return webLink(components->path, query);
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
