// Links from text that other users write (notes, names, notices) open only as web
// or mail addresses: a file:, smb: or custom-scheme link could open a local file or
// start a program through the desktop's handlers. GUI thread.
#pragma once

class QUrl;

namespace plimo::app {

// True for a valid http, https or mailto address.
bool isOpenableLink(const QUrl& url);
// Opens `url` in the browser when it is openable; anything else is only logged
// (debug). True when the browser accepted it.
bool openSyncedLink(const QUrl& url);

}  // namespace plimo::app
