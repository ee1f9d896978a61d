// A base view that reports the pointer entering, leaving and (when asked) moving
// over it through one callback. Its own enabled flag switches the reports off at
// once: a view disabled while the pointer is inside hears no exit. GUI thread only.
#pragma once

#include <QPointF>
#include <functional>

#include "PlimoApp/PUIKit/VQView.hpp"

namespace plimo::app {

class VQInteractionView : public VQView {
    Q_OBJECT

public:
    enum class Interaction { moved, entered, exited };

    explicit VQInteractionView(QWidget* parent = nullptr);

    // `moved` reports only with this on (off at first).
    bool reportsMoves() const { return reportsMoves_; }
    void setReportsMoves(bool reports);
    bool isTrackingEnabled() const { return trackingEnabled_; }
    void setTrackingEnabled(bool enabled);

    // The interaction, and for `moved` the pointer in the view's coordinates.
    std::function<void(Interaction, QPointF)> onInteraction;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool reportsMoves_ = false;
    bool trackingEnabled_ = true;
};

}  // namespace plimo::app
