/*
 * Lets the user take a colour from the screen, through a magnifying window or the desktop's own
 * picker; showWindow() chooses the path. In the window path begin() captures the screen, pointer
 * moves and arrow keys magnify other parts of that capture, and a commit reads its pixel from the
 * capture, not from the live screen. Outcomes reach the delegate through the controller, which
 * owns both the backend and the window. A commit leaves the window open until the delegate calls
 * close(), while a cancel closes it here.
 */
#include "PlimoApp/PUIKit/ColorPicker/VQColorMagnifier.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "PlimoCore/Logging/Logger.hpp"

#include "PlimoApp/PUIKit/KeyCommand.hpp"

namespace plimo::app {

VQColorMagnifierController::VQColorMagnifierController(QWidget* parent) : QWidget(parent) {
    // This widget covers the whole window, so mouse events must pass through it to reach the
    // window's own move and release handlers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VQColorMagnifierController::setImage(QImage image) {
    image_ = std::move(image);
    update();
}

void VQColorMagnifierController::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // In the 500 x 500 window this places the disc at (150, 150).
    const QRectF disc((width() - kImageSide) / 2.0, (height() - kImageSide) / 2.0, kImageSide, kImageSide);
    if (!image_.isNull()) {
        painter.drawImage(disc, image_);
    }
    painter.setPen(QPen(QColor(255, 255, 255, 230), 2));
    painter.drawEllipse(disc.adjusted(1, 1, -1, -1));
    // The centre pixel's block, so the user sees what a commit reads.
    painter.setPen(QPen(QColor(0, 0, 0, 160), 1));
    // With the disc at (150, 150) the box starts at (250, 250): the disc's centre is the box's
    // top-left corner, not its middle.
    painter.drawRect(QRectF(disc.topLeft() + QPointF(kImageSide / 2.0, kImageSide / 2.0), QSizeF(5, 5)));
}

VQColorMagnifierWindow::VQColorMagnifierWindow(VQColorMagnifierWindowController& controller, LoupeBackend& backend)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      controller_(controller),
      backend_(backend),
      content_(new VQColorMagnifierController(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setFixedSize(kSide, kSide);
    // Without tracking, move events would arrive only while a button is held down.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::BlankCursor);
    content_->setGeometry(0, 0, kSide, kSide);
}

void VQColorMagnifierWindow::begin() {
    // A reused window may still hold true from the last pick; a deactivation counts only once this
    // pick has been active.
    wasActive_ = false;
    snapshot_ = backend_.grabScreen(backend_.cursorPosition());
    followCursor();
}

void VQColorMagnifierWindow::followCursor() {
    const QPoint cursor = backend_.cursorPosition();
    // Half of 500 is 250, so a pointer at (800, 600) puts the window's corner at (550, 350).
    move(cursor - QPoint(kSide / 2, kSide / 2));
    updateMagnifiedImage();
}

void VQColorMagnifierWindow::updateMagnifiedImage() {
    if (snapshot_.image.isNull()) {
        content_->setImage(QImage());
        return;
    }
    const QPoint local = backend_.cursorPosition() - snapshot_.geometry.topLeft();
    const double ratio = snapshot_.image.devicePixelRatio();
    // Logical offsets become device pixels: on a screen starting at (1920, 0) with ratio 2, a
    // pointer at (1930, 20) is offset by (10, 20) and lands on pixel (20, 40).
    displayImage_ = magnifyLoupe(snapshot_.image, QPoint(qRound(local.x() * ratio), qRound(local.y() * ratio)));
    content_->setImage(displayImage_);
}

std::optional<QColor> VQColorMagnifierWindow::colorAtCenter() const {
    if (snapshot_.image.isNull()) {
        return std::nullopt;
    }
    const QPoint local = backend_.cursorPosition() - snapshot_.geometry.topLeft();
    const double ratio = snapshot_.image.devicePixelRatio();
    const QPoint pixel(qRound(local.x() * ratio), qRound(local.y() * ratio));
    // The snapshot holds one screen; with the pointer beyond it there is no pixel to read.
    if (!snapshot_.image.rect().contains(pixel)) {
        return std::nullopt;
    }
    QColor color = snapshot_.image.pixelColor(pixel);
    color.setAlpha(255);
    return color;
}

void VQColorMagnifierWindow::commitWithColor() {
    const std::optional<QColor> color = colorAtCenter();
    // Nothing was read, so nothing is reported and the loupe stays open for another try.
    if (!color) {
        return;
    }
    Logger::debug([&] { return "Loupe picked " + color->name().toStdString(); });
    if (VQColorMagnifierWindowDelegate* delegate = controller_.pickerDelegate()) {
        delegate->colorMagnifierDidSelect(&controller_, *color);
    }
}

void VQColorMagnifierWindow::nudge(int dx, int dy) {
    backend_.setCursorPosition(backend_.cursorPosition() + QPoint(dx, dy));
    // The position is asked of the backend again, so the view follows where the pointer really
    // ended up.
    followCursor();
}

void VQColorMagnifierWindow::keyPressEvent(QKeyEvent* event) {
    switch (keyCommand(*event)) {
    case KeyCommand::returnKey: commitWithColor(); return;
    case KeyCommand::escape: controller_.cancelOperation(); return;
    case KeyCommand::left: nudge(-1, 0); return;
    case KeyCommand::right: nudge(1, 0); return;
    case KeyCommand::up: nudge(0, -1); return;
    case KeyCommand::down: nudge(0, 1); return;
    case KeyCommand::shiftLeft: nudge(-5, 0); return;
    case KeyCommand::shiftRight: nudge(5, 0); return;
    case KeyCommand::shiftUp: nudge(0, -5); return;
    case KeyCommand::shiftDown: nudge(0, 5); return;
    default: break;
    }
    if (event->key() == Qt::Key_Space) {
        commitWithColor();
        return;
    }
    if (isModifierKey(*event)) {
        reportFlags();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VQColorMagnifierWindow::keyReleaseEvent(QKeyEvent* event) {
    if (isModifierKey(*event)) {
        reportFlags();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void VQColorMagnifierWindow::reportFlags() {
    if (VQColorMagnifierWindowDelegate* delegate = controller_.pickerDelegate()) {
        delegate->colorMagnifierFlagsChanged(&controller_);
    }
}

void VQColorMagnifierWindow::mouseMoveEvent(QMouseEvent*) { followCursor(); }

void VQColorMagnifierWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        commitWithColor();
    }
}

void VQColorMagnifierWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) {
        return;
    }
    // Only a loss of activation after a gain cancels. The isVisible() test leaves out a window
    // already hidden by close(), so a finished pick doesn't report a cancel as well.
    if (isActiveWindow()) {
        wasActive_ = true;
    } else if (wasActive_ && isVisible()) {
        // Another window or application took the focus: the pick ends unreported.
        controller_.cancelOperation();
    }
}

VQColorMagnifierWindowController::VQColorMagnifierWindowController(std::unique_ptr<LoupeBackend> backend,
                                                                   QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {}

// The window is declared after the backend and so is destroyed first, while the backend it refers
// to still exists.
VQColorMagnifierWindowController::~VQColorMagnifierWindowController() = default;

void VQColorMagnifierWindowController::showWindow() {
    if (!backend_->showsLoupeWindow()) {
        // With the controller as context, the answer is dropped if the controller is gone by then.
        // The delegate is read when the answer arrives, so one cleared in the meantime hears
        // nothing.
        backend_->pickColor(this, [this](std::optional<QColor> color) {
            if (!pickerDelegate_) {
                return;
            }
            if (color) {
                pickerDelegate_->colorMagnifierDidSelect(this, *color);
            } else {
                pickerDelegate_->colorMagnifierDidCancel(this);
            }
        });
        return;
    }
    if (!window_) {
        window_ = std::make_unique<VQColorMagnifierWindow>(*this, *backend_);
    }
    // Has to come before show(): it captures the screen without the loupe and moves the window to
    // the pointer.
    window_->begin();
    window_->show();
    window_->raise();
    window_->activateWindow();
    window_->setFocus(Qt::OtherFocusReason);
}

void VQColorMagnifierWindowController::cancelOperation() {
    if (pickerDelegate_) {
        pickerDelegate_->colorMagnifierDidCancel(this);
    }
    close();
}

// With a pick backend there is no window, so this does nothing and the desktop's picker is not
// recalled.
void VQColorMagnifierWindowController::close() {
    if (window_) {
        window_->hide();
    }
}

}  // namespace plimo::app
