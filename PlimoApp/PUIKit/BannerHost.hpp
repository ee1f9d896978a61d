// Where in-app banners show: the screen that has a page area (the dashboard)
// implements it and installs itself while it is up. With no host installed (the
// sign-in form), a banner shows nothing, keeps no handler and sets no timer.
//
// The host is held weakly: it must be a QObject. GUI thread only.
#pragma once

#include <QRect>

#include "PlimoApp/PUIKit/WeakDelegate.hpp"

class QWidget;

namespace plimo::app {

class NotificationController;

class BannerHost {
public:
    virtual ~BannerHost() = default;

    // The widget banners become children of.
    virtual QWidget* bannerContainer() = 0;
    // The page area in the container's coordinates: a banner's right edge sits 12
    // inside its right edge, its bottom 12 above the container's bottom.
    virtual QRect bannerArea() = 0;
    // The banner shown last (dismissed ones stay until the next replaces them).
    virtual NotificationController* shownBanner() = 0;
    virtual void setShownBanner(NotificationController* banner) = 0;

    // The installed host, or null.
    static BannerHost* current();
    template <typename Host>
    static void install(Host* host) {
        slot().set(host);
    }
    static void uninstall() { slot().clear(); }

private:
    static WeakDelegate<BannerHost>& slot();
};

}  // namespace plimo::app
