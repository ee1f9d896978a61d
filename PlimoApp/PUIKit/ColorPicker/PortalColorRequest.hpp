// One colour pick asked of the desktop portal: receives the request's Response
// signal and hands its colour on once. Deletes itself when answered; a child of
// the asking context, so it goes with it. GUI thread only.
#pragma once

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace plimo::app {

class PortalColorRequest : public QObject {
    Q_OBJECT

public:
    PortalColorRequest(QObject* context, std::function<void(std::optional<QColor>)> done);

    // Hands `color` to the asker (the first call only) and deletes the request later.
    void finish(std::optional<QColor> color);

public slots:
    // The portal's answer: code 0 with a "color" of three doubles is a pick.
    void response(uint code, const QVariantMap& results);

private:
    std::function<void(std::optional<QColor>)> done_;
};

}  // namespace plimo::app
