#include "Platform/Desktop/Desktop.hpp"

#include <memory>

#include <gio/gio.h>

namespace plimo {

bool openURI(const std::string& uri) {
    // GIO refuses text without a scheme itself; checking first keeps such text from
    // being read as a path of the working folder.
    if (uri.empty() || g_uri_peek_scheme(uri.c_str()) == nullptr) {
        return false;
    }
    GError* error = nullptr;
    const bool launched = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error) != FALSE;
    // The reason is of no use to the caller, who only learns whether the page opened.
    std::unique_ptr<GError, decltype(&g_error_free)> owned(error, &g_error_free);
    return launched;
}

}  // namespace plimo
