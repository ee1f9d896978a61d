// The clipboard as the host and its plug-ins share it with the application: JSON
// under the application's MIME names (one item as itself, several as one array),
// added beside whatever else the clipboard holds. Header-only over QClipboard;
// main thread.
#pragma once

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <nlohmann/json.hpp>

namespace sk {

class Pasteboard {
public:
    // The items under `mimeType`: an array as it is, one object as a list of one;
    // empty when there are none or they are not JSON.
    static nlohmann::json items(const char* mimeType) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (data == nullptr || !data->hasFormat(mimeType)) {
            return nlohmann::json::array();
        }
        const nlohmann::json value = nlohmann::json::parse(data->data(mimeType).toStdString(), nullptr, false);
        if (value.is_array()) {
            return value;
        }
        return value.is_object() ? nlohmann::json::array({value}) : nlohmann::json::array();
    }

    // Puts `value` as compact JSON under `mimeType`, keeping the other formats.
    static void setData(const char* mimeType, const nlohmann::json& value) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        auto* data = new QMimeData;
        if (const QMimeData* current = clipboard->mimeData()) {
            for (const QString& format : current->formats()) {
                data->setData(format, current->data(format));
            }
        }
        data->setData(mimeType, QByteArray::fromStdString(value.dump()));
        clipboard->setMimeData(data);
    }
};

}  // namespace sk
