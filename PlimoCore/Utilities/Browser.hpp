// Where the framework opens web pages: the desktop's default browser, unless the
// application (or a test) installs an opener of its own. Any thread may open or
// install; the installed opener is guarded by a lock and called outside it.
#pragma once

#include <functional>
#include <string>

namespace plimo {

class Browser {
public:
    // Opens `url` and answers whether it was accepted. Must not throw.
    using Opener = std::function<bool(const std::string& url)>;

    Browser() = delete;

    // Hands `url` to the installed opener; true when it accepted the address.
    static bool open(const std::string& url);

    // Installs `opener` (empty: the desktop's default again) and returns the one it
    // replaces (empty for the default).
    static Opener setOpener(Opener opener);
};

}  // namespace plimo
