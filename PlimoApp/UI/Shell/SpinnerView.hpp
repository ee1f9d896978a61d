// A spinning ring: a light track with an accent quarter arc that turns once a
// second while the view is shown and running. The shell's busy states use it.
// GUI thread only.
#pragma once

#include <QWidget>

namespace plimo::app {

class SpinnerView : public QWidget {
    Q_OBJECT

public:
    explicit SpinnerView(int diameter, QWidget* parent = nullptr);

    bool isAnimating() const { return timer_ != 0; }
    void startAnimating();
    void stopAnimating();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int timer_ = 0;
    int angle_ = 0;  // of the arc's start, in degrees clockwise from twelve o'clock
};

}  // namespace plimo::app
