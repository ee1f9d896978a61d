// A scroll bar that draws only its knob, over the content: no track behind it.
#pragma once

#include <QScrollBar>

namespace skp {

class SKPTransparentScroller : public QScrollBar {
    Q_OBJECT
public:
    explicit SKPTransparentScroller(Qt::Orientation orientation, QWidget* parent = nullptr);
};

}  // namespace skp
