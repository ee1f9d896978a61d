// A scroll area whose content the scroll wheel never moves (the content scrolls
// only when code asks). GUI thread only.
#pragma once

#include <QScrollArea>

namespace plimo::app {

class VQClipView_NoScroll : public QScrollArea {
    Q_OBJECT

public:
    explicit VQClipView_NoScroll(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace plimo::app
