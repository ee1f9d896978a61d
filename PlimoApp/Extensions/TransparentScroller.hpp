// A scroll bar without a track: only its handle is painted, as a rounded bar.
// GUI thread only.
#pragma once

#include <QScrollBar>

namespace plimo::app {

class TransparentScroller : public QScrollBar {
    Q_OBJECT

public:
    explicit TransparentScroller(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The size of a scroll area's viewport less its content insets, and less the
// height of a leading view that sits above the content (none: 0).
QSize insetContentSize(const QSize& bounds, const QMargins& contentInsets, int leadingViewHeight = 0);

}  // namespace plimo::app
