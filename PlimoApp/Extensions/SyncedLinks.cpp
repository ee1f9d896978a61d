/*
 * Filters links by scheme before they reach the browser. Opening repeats the check itself, so a
 * caller need not ask first.
 */
#include "PlimoApp/Extensions/SyncedLinks.hpp"

#include <QUrl>
#include <string>

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Utilities/Browser.hpp"

namespace plimo::app {

bool isOpenableLink(const QUrl& url) {
    // Lower-cased for the exact comparisons below; a relative link has an empty scheme and is
    // refused.
    const QString scheme = url.scheme().toLower();
    return url.isValid() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"));
}

bool openSyncedLink(const QUrl& url) {
    if (!isOpenableLink(url)) {
        Logger::debug("A link of another scheme than http, https or mailto was not opened");
        return false;
    }
    const std::string address = url.toString().toStdString();
    Logger::debug([&] { return "Selected link: " + address; });
    return Browser::open(address);
}

}  // namespace plimo::app
