// The screen colour loupe of the colour picker's dropper.
//
// VQColorMagnifierWindowController starts and ends one pick over a LoupeBackend.
// With a window backend it shows VQColorMagnifierWindow: a frameless, stay-on-top
// 500 x 500 window centred on the pointer, with a blank cursor, whose content
// (VQColorMagnifierController) shows the screen around the pointer five times
// enlarged in a disc. The screen is captured once per pick (a later capture would
// show the loupe itself) and magnified from that snapshot as the pointer moves.
// A click (on release), Return, Enter or Space commits the colour under the
// pointer; arrows move the pointer 1 pixel, 5 with Shift; Escape cancels; losing
// the focus closes the loupe. With a pick backend the desktop's own picker runs
// instead and no window of ours shows. GUI thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "PlimoApp/PUIKit/ColorPicker/LoupeBackend.hpp"

namespace plimo::app {

class VQColorMagnifierWindowController;

class VQColorMagnifierWindowDelegate {
public:
    virtual ~VQColorMagnifierWindowDelegate() = default;
    // A colour was committed (opaque).
    virtual void colorMagnifierDidSelect(VQColorMagnifierWindowController* controller, const QColor& color) = 0;
    // The pick ended without a colour.
    virtual void colorMagnifierDidCancel(VQColorMagnifierWindowController* controller) = 0;
    // The modifier keys changed while the loupe had the focus.
    virtual void colorMagnifierFlagsChanged(VQColorMagnifierWindowController* controller) = 0;
};

// The loupe's content: the magnified image, centred, in a thin ring.
class VQColorMagnifierController : public QWidget {
    Q_OBJECT

public:
    static constexpr int kImageSide = 200;

    explicit VQColorMagnifierController(QWidget* parent = nullptr);

    const QImage& image() const { return image_; }
    void setImage(QImage image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

class VQColorMagnifierWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSide = 500;

    VQColorMagnifierWindow(VQColorMagnifierWindowController& controller, LoupeBackend& backend);

    // Takes a new snapshot of the screen under the pointer and follows it.
    void begin();
    VQColorMagnifierController* content() const { return content_; }
    // The last magnified image.
    const QImage& displayImage() const { return displayImage_; }

    // Re-centres on the pointer and magnifies around it.
    void followCursor();
    void updateMagnifiedImage();
    // The snapshot's pixel under the pointer, opaque; none without a snapshot or
    // when the pointer is outside it.
    std::optional<QColor> colorAtCenter() const;
    // Reports colorAtCenter() to the controller's delegate, when there is one.
    void commitWithColor();
    // Moves the pointer by (dx, dy) and follows it.
    void nudge(int dx, int dy);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void reportFlags();

    VQColorMagnifierWindowController& controller_;
    LoupeBackend& backend_;
    VQColorMagnifierController* content_;
    LoupeBackend::Snapshot snapshot_;
    QImage displayImage_;
    bool wasActive_ = false;
};

class VQColorMagnifierWindowController : public QObject {
    Q_OBJECT

public:
    explicit VQColorMagnifierWindowController(std::unique_ptr<LoupeBackend> backend, QObject* parent = nullptr);
    ~VQColorMagnifierWindowController() override;

    VQColorMagnifierWindowDelegate* pickerDelegate() const { return pickerDelegate_; }
    void setPickerDelegate(VQColorMagnifierWindowDelegate* delegate) { pickerDelegate_ = delegate; }
    LoupeBackend& backend() const { return *backend_; }
    // The loupe window; null with a pick backend or before the first pick.
    VQColorMagnifierWindow* window() const { return window_.get(); }

    // Starts a pick: shows the loupe, or asks the desktop.
    void showWindow();
    // Tells the delegate the pick was cancelled, then closes.
    void cancelOperation();
    // Hides the loupe (the pick ends without a report).
    void close();

private:
    std::unique_ptr<LoupeBackend> backend_;
    std::unique_ptr<VQColorMagnifierWindow> window_;
    VQColorMagnifierWindowDelegate* pickerDelegate_ = nullptr;
};

}  // namespace plimo::app
