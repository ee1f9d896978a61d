/*
 * Asks the file manager over the session bus to show a file, and opens the parent folder instead
 * when that call fails.
 */
#include "PlimoApp/Extensions/RevealInFolder.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

#include "PlimoApp/Extensions/TextConversion.hpp"

namespace plimo::app {

void revealInFolder(const std::filesystem::path& path) {
    const QUrl file = QUrl::fromLocalFile(toQString(path.string()));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{file.toString()} << QString();
    // Blocks the calling thread for up to 3000 ms; a timeout or a missing service also comes back
    // as an error message and leads to the fallback.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ErrorMessage) {
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(toQString(path.parent_path().string())));
}

}  // namespace plimo::app
