/*
 * Fetches an XML feed of releases, picks the one with the highest build number and tells the user
 * how it compares with the running build. Background and user checks share one transfer at a time,
 * and a user's request made during a transfer is remembered so that its result gets shown. The
 * response is handed to the main queue, where a weak token tells whether the checker still exists
 * before its state is touched. There finish() reads the feed, picks the alert, if any, and signals
 * the end.
 */
#include "PlimoApp/UI/Shell/UpdateChecker.hpp"

#include <charconv>
#include <utility>
#include <pugixml.hpp>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Net/HttpClient.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Utilities/Browser.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/UI/Shell/ShellAlert.hpp"

namespace plimo::app {
namespace {

constexpr std::string_view kSparkleNamespace = "http://www.andymatuschak.org/xml-namespaces/sparkle";
// Passed as the request's body limit, since the whole feed is held in memory and parsed at once.
constexpr std::size_t kMaxFeedBytes = std::size_t{1} << 20;

// The feed's sparkle prefix as the document declares it ("sparkle" when undeclared).
std::string sparklePrefix(const pugi::xml_node& root) {
    // pugixml keeps names as written and does not resolve namespaces, so the prefix is looked up
    // here: xmlns:sp bound to this address gives "sp".
    for (const pugi::xml_attribute& attribute : root.attributes()) {
        const std::string_view name = attribute.name();
        if (name.starts_with("xmlns:") && kSparkleNamespace == attribute.value()) {
            return std::string(name.substr(6));
        }
    }
    return "sparkle";
}

// The element's text, else the enclosure's attribute of the same name.
std::string itemValue(const pugi::xml_node& item, const std::string& name) {
    if (const pugi::xml_node node = item.child(name.c_str())) {
        return node.text().as_string();
    }
    return item.child("enclosure").attribute(name.c_str()).as_string();
}

// Accepts only a whole decimal number: "2041" gives 2041, while "2.1", " 7", an empty text and a
// value beyond 64 bits give none.
std::optional<std::int64_t> parseBuild(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? std::optional(value)
                                                                                     : std::nullopt;
}

// Only web addresses are handed to the browser: the feed is outside input.
std::string webAddress(std::string url) {
    return url.starts_with("https://") || url.starts_with("http://") ? url : std::string();
}

}  // namespace

FeedReading readUpdateFeed(std::string_view xml) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        return {std::nullopt, std::string("The update feed could not be read (") + parsed.description() + ")."};
    }
    const pugi::xml_node rss = document.child("rss");
    const std::string prefix = sparklePrefix(rss) + ":";
    std::optional<FeedRelease> newest;
    for (const pugi::xml_node& item : rss.child("channel").children("item")) {
        const std::optional<std::int64_t> build = parseBuild(itemValue(item, prefix + "version"));
        // Feed order does not matter, and of equal builds the first stays: 10, 12, 12, 11 picks
        // the first 12. An item without a readable build is skipped rather than failing the feed.
        if (!build || (newest && newest->build >= *build)) {
            continue;
        }
        std::string version = itemValue(item, prefix + "shortVersionString");
        std::string link = item.child("link").text().as_string();
        if (link.empty()) {
            link = item.child("enclosure").attribute("url").as_string();
        }
        newest = FeedRelease{*build, version.empty() ? std::to_string(*build) : std::move(version),
                             webAddress(std::move(link))};
    }
    if (!newest) {
        return {std::nullopt, "The update feed lists no version."};
    }
    return {std::move(newest), {}};
}

// An empty token: what counts is its lifetime, which ends with the checker's and which queued
// completions watch through a weak_ptr.
struct UpdateChecker::Alive {};

UpdateChecker::UpdateChecker(std::string feedURL, std::int64_t currentBuild, std::function<QWidget*()> host)
    : feedURL_(std::move(feedURL)),
      currentBuild_(currentBuild),
      host_(std::move(host)),
      alive_(std::make_shared<Alive>()) {
    timer_.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(kInterval));
    connect(&timer_, &QTimer::timeout, this, &UpdateChecker::checkInBackground);
}

UpdateChecker::~UpdateChecker() {
    // A completion may already be queued when the cancel comes, so the token is dropped as well;
    // that block then finds it expired and leaves `this` alone.
    alive_.reset();
    if (transfer_) {
        HttpClient::shared().cancel(*transfer_);
    }
}

// The first check comes one interval after this call, not at once.
void UpdateChecker::startAutomaticChecks() { timer_.start(); }

void UpdateChecker::checkInBackground() { check(false); }

void UpdateChecker::checkNow() { check(true); }

void UpdateChecker::check(bool interactive) {
    // Set before the early return, so a user's check made during a background transfer still gets
    // its answer from that transfer.
    interactiveWaiting_ = interactiveWaiting_ || interactive;
    if (transfer_) {
        return;
    }
    HttpRequest request;
    request.url = feedURL_;
    request.maxRedirects = 5;
    request.maxBodyBytes = kMaxFeedBytes;
    // The completion reaches the GUI thread only while this checker lives.
    transfer_ = HttpClient::shared().send(
        std::move(request), [this, weak = std::weak_ptr<Alive>(alive_)](HttpResponse response) {
            std::string failure;
            if (response.error) {
                failure = "The update feed could not be reached: " + response.error->message;
            } else if (response.status != 200) {
                failure = "The update feed answered with status " + std::to_string(response.status) + ".";
            }
            DispatchQueue::main().async([this, weak, body = std::move(response.body), failure = std::move(failure)] {
                if (weak.lock()) {
                    // Cleared before finish(), so that a slot on checkFinished() can start another
                    // check instead of running into the early return in check().
                    transfer_.reset();
                    finish(std::exchange(interactiveWaiting_, false), failure.empty() ? body : std::nullopt, failure);
                }
            });
        });
}

void UpdateChecker::finish(bool interactive, std::optional<std::string> body, std::string failure) {
    FeedReading reading = body ? readUpdateFeed(*body) : FeedReading{std::nullopt, std::move(failure)};
    // Without a host no alert is shown, but the logging and checkFinished() still happen.
    QWidget* host = host_ ? host_() : nullptr;
    if (!reading.newest) {
        log::warning("Update check failed: " + reading.error);
        if (interactive && host != nullptr) {
            ShellAlert{QStringLiteral("Update Check Failed"),
                       toQString(reading.error),
                       std::nullopt,
                       QStringLiteral("Okay"),
                       {}}
                .present(host);
        }
    } else if (reading.newest->build > currentBuild_) {
        const FeedRelease release = *reading.newest;
        log::info("Update check: version " + release.version + " is available");
        if (host != nullptr) {
            ShellAlert alert{QStringLiteral("Version %1 is available").arg(toQString(release.version)),
                             QStringLiteral("Your package manager installs it with the rest of your system."),
                             std::nullopt,
                             QStringLiteral("Later"),
                             {}};
            if (!release.downloadURL.empty()) {
                alert.actions.push_back({QStringLiteral("Download"), true});
            }
            // Download is the only action, so index 0 is that button and cancel arrives as -1. The
            // address is copied because the answer comes after this function has returned.
            alert.present(host, [url = release.downloadURL](int action, bool) {
                if (action == 0) {
                    Browser::open(url);
                }
            });
        }
    } else if (interactive && host != nullptr) {
        // Reached for an equal or older feed build too: running 50 against a newest 48 counts as
        // up to date, and the version named is the feed's.
        ShellAlert{QStringLiteral("You're up to date."),
                   QStringLiteral("Plimo %1 is the newest version available.").arg(toQString(reading.newest->version)),
                   std::nullopt,
                   QStringLiteral("Okay"),
                   {}}
            .present(host);
    }
    emit checkFinished();
}

}  // namespace plimo::app
