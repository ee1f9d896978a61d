// A plain button that moves a frameless window when dragged and still sends its
// click: a release within 5 pixels of the press clicks. A press less than 0.2 s
// after the previous release measures from the screen origin instead, so as a
// rule the second click of a double click sends nothing. Times come from the UI
// clock. GUI thread only.
#pragma once

#include <QPointF>
#include <QPushButton>

namespace plimo::app {

class DragButton : public QPushButton {
    Q_OBJECT

public:
    explicit DragButton(QWidget* parent = nullptr);

    static constexpr double kClickDistance = 5;
    static constexpr double kDoubleClickInterval = 0.2;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointF start_;  // pointer on the screen at the last press
    double upAt_;    // UI clock time of the last release
    bool moving_ = false;
};

}  // namespace plimo::app
