// What the screen colour loupe needs from the desktop, one backend per kind of
// display server, chosen by Qt's platform name.
//
// A window backend (X11, and Xvfb) lets the loupe show its own window: it takes a
// snapshot of the screen under the pointer and reads and moves the pointer. A
// pick backend (Wayland, which refuses captures and pointer moves to clients)
// asks the desktop's own colour picker instead. Tests install a fake. GUI thread.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace plimo::app {

class LoupeBackend {
public:
    // A picture of one screen: `image` in device pixels (its devicePixelRatio set),
    // `geometry` the screen's rectangle in global logical coordinates.
    struct Snapshot {
        QImage image;
        QRect geometry;
    };

    virtual ~LoupeBackend() = default;

    // True: the loupe shows its own window over snapshots; false: pickColor().
    virtual bool showsLoupeWindow() const = 0;

    // Window backends. The pointer in global logical coordinates.
    virtual QPoint cursorPosition() const { return {}; }
    virtual void setCursorPosition(QPoint position) { (void)position; }
    // The screen under `position`; a null image when it cannot be captured.
    virtual Snapshot grabScreen(QPoint position) {
        (void)position;
        return {};
    }

    // Pick backends: asks the desktop for a colour; `done` runs once, on the GUI
    // thread, with the colour or none (cancelled, or no desktop answered), unless
    // `context` is gone by then.
    virtual void pickColor(QObject* context, std::function<void(std::optional<QColor>)> done) {
        (void)context;
        done(std::nullopt);
    }

    // The backend of the running platform: a window backend on X11, a pick backend
    // on Wayland when the desktop portal is on the session bus, else null.
    static std::unique_ptr<LoupeBackend> forPlatform();
};

// The magnified view of `snapshot` around `center` (in the snapshot's device
// pixels): a 200 x 200 image whose disc of radius 100 shows the 40-point square
// around the centre, each captured pixel a hard-edged block; clear outside.
QImage magnifyLoupe(const QImage& snapshot, QPoint center);

}  // namespace plimo::app
