// The notifications that the application and the design-tool plug-in exchange
// across processes: the names, and the one way of posting them. Every post carries
// the fixed object "com.plimoapp.Plimo" (the same in every build flavour) and no
// other information, and is sent at once. Any thread.
#pragma once

#include <string_view>

namespace plimo {

struct DistributedNotification {
    // The object of every post.
    static constexpr std::string_view kObject = "com.plimoapp.Plimo";

    struct Name {
        // The local HTTP API accepts requests; the plug-in asks "/ping" again.
        static constexpr std::string_view serverDidStart = "PlimoLocalServerDidStart";
        // The local HTTP API is stopping.
        static constexpr std::string_view serverDidStop = "PlimoLocalServerDidStop";
        // Catalog items were dragged out of the application's window and dropped
        // elsewhere; the plug-in looks for the document that received them.
        static constexpr std::string_view didDragOutside = "DragDidEndOutside";
        // The paste target is on the clipboard; the plug-in that last copied design
        // objects sends them to the upload route.
        static constexpr std::string_view didPasteSketchData = "DidPasteSketchData";
        // The plug-in was installed or updated.
        static constexpr std::string_view didInstallPlugin = "DidInstallPlugin";
    };

    // Posts `name` to the user's other programs. Never fails: without a session bus
    // nothing is sent (the platform layer logs that once).
    static void post(std::string_view name);
};

}  // namespace plimo
