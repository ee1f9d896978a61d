// The desktop's handlers for addresses: opening a web page (or any URI) in the
// application the user chose for its scheme. Any thread; returns without waiting
// for the opened application.
#pragma once

#include <string>

namespace plimo {

// Hands `uri` to the desktop's default application for its scheme (GIO's launch of
// the default handler; never a shell). True when the desktop accepted it; false for
// an empty or malformed URI, a scheme without a handler, or no desktop session.
[[nodiscard]] bool openURI(const std::string& uri);

}  // namespace plimo
