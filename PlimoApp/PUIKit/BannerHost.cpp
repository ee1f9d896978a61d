/*
 * Keeps one weak host slot, created on first use, which install(), uninstall() and current()
 * share.
 */
#include "PlimoApp/PUIKit/BannerHost.hpp"

namespace plimo::app {

WeakDelegate<BannerHost>& BannerHost::slot() {
    static WeakDelegate<BannerHost> host;
    return host;
}

BannerHost* BannerHost::current() { return slot().get(); }

}  // namespace plimo::app
