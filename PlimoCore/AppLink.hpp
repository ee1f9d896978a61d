// An in-app destination named by a link: a space, a kit, a section or an item (the
// last three at an optional kit version; 0 is the shared draft), a developer
// action, the software-update check or the feedback panel.
//
// Two families of address name one: the application's own links, told apart by
// their host ("plimo://open?space=12&kit=ab-3&v=2", "plimo://update"; the scheme
// is not examined), and web addresses of the service's site, told apart by their
// path ("https://…/space/12/k/ab-3"), so a web link a user opens or pastes leads to
// the same place in the application. Links come from outside the program, so
// fromURL() reads them strictly and refuses whatever is not one of these forms.
//
// Links reach the program through the application's URL scheme handler, which
// passes them to dispatch(); the application installs the AppLinkHandler that acts
// on the destination. Debug links are obeyed only in debug mode and only after the
// handler's confirmation step, which shows the user the command; nothing in the
// framework runs a command.
//
// Values; parsing is stateless and runs on any thread. dispatch() and the page
// openers run on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plimo {

class AppLinkHandler;

class AppLink {
public:
    enum class Kind { debug, scope, kit, section, item, update, sendFeedback };

    // The help pages of the web site.
    enum class HelpArticle { noteFormatting };
    // "note-formatting"
    static std::string_view rawValue(HelpArticle article);
    // The article whose raw value is exactly `rawValue`, or none.
    static std::optional<HelpArticle> helpArticle(std::string_view rawValue);

    static AppLink debug(std::optional<std::string> action);
    static AppLink scope(std::string spaceID);
    static AppLink kit(std::string spaceID, std::string kitID, std::optional<double> version);
    static AppLink section(std::string spaceID, std::string sectionID, std::optional<double> version);
    // The link the local HTTP API gives for an item it created or updated.
    static AppLink item(std::string spaceID, std::string itemID, std::optional<double> version);
    static AppLink update();
    static AppLink sendFeedback();

    // The destination `url` names, or none for any other text. The host decides
    // first: "update", "feedback", "debug" (with the query's "action"), "open" (with
    // "space" and then "item", "section" or "kit", in that order of precedence);
    // hosts compare exactly, in their letter case. Any other host leaves it to the
    // path, read case-insensitively anywhere in it: "space/<digits>/k/<kit>/<section>",
    // "space/<digits>/k/<kit>", "space/<digits>", or "a/<item>" with the query's "s"
    // as the space. Query names match in any letter case, values are taken as
    // written; the version is "v" read as a decimal number, none when it is not one.
    static std::optional<AppLink> fromURL(std::string_view url);

    // Parses `url` and hands the destination to the installed handler. Unusable
    // links, links while no handler is installed, and debug links outside debug
    // mode or refused at confirmation are logged and dropped.
    // Requires: the main thread.
    static void dispatch(std::string_view url);

    // Installs the handler that acts on destinations (nullptr: none) and returns the
    // one it replaces. Any thread.
    static std::shared_ptr<AppLinkHandler> setHandler(std::shared_ptr<AppLinkHandler> handler);

    // Pages of the web site, opened in the browser (Browser): the dashboard, the
    // account settings, and the help pages or one help article.
    // Requires: an installed Config.
    static void openWebDashboard();
    static void openAccountSettings();
    static void openHelp(std::optional<HelpArticle> article = std::nullopt);

    Kind kind() const { return kind_; }
    // debug: the action, when the link names one.
    const std::optional<std::string>& action() const { return action_; }
    // Every kind but debug, update and sendFeedback.
    const std::string& spaceID() const { return spaceID_; }
    // The kit, section or item id of those kinds; empty for the others.
    const std::string& objectID() const { return objectID_; }
    const std::optional<double>& version() const { return version_; }

    // Same kind and equal payloads (versions both none or numerically equal).
    bool operator==(const AppLink&) const = default;

private:
    explicit AppLink(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::optional<std::string> action_;
    std::string spaceID_;
    std::string objectID_;
    std::optional<double> version_;
};

// What the application does with a destination. Called on the main thread.
class AppLinkHandler {
public:
    virtual ~AppLinkHandler() = default;

    // Shows the user the command a debug link names (none: the link names none) and
    // calls `answer` once, on the main thread, with true only when the user agrees.
    virtual void confirmDebugAction(const std::optional<std::string>& action,
                                    std::function<void(bool confirmed)> answer) = 0;
    // Takes the user to `link`'s destination.
    virtual void open(const AppLink& link) = 0;
};

}  // namespace plimo
