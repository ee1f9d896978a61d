// A view that strokes and fills one path, whose path can move to a new shape by
// animation (points of the old and the new path move in step when both have the
// same elements; otherwise the new path shows at once). GUI thread only.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

namespace plimo::app {

class ShapeView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPainterPath path READ path WRITE setPath)

public:
    explicit ShapeView(QWidget* parent = nullptr);

    QPainterPath path() const { return path_; }
    void setPath(const QPainterPath& path);
    // Sets the path; with `animated`, moves to it over `duration` from the path
    // shown now, under the key "animatePath" (a new call replaces a running one).
    void setPath(const QPainterPath& path, bool animated, double duration);
    void animatePath(const QPainterPath& path, double duration) { setPath(path, true, duration); }

    QColor strokeColor;
    QColor fillColor;
    double lineWidth = 1;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPainterPath path_;
};

}  // namespace plimo::app
