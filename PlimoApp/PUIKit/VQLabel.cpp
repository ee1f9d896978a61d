/*
 * Sets up a plain QLabel whose own enabled flag works through a mouse attribute.
 */
#include "PlimoApp/PUIKit/VQLabel.hpp"

namespace plimo::app {

VQLabel::VQLabel(QWidget* parent) : VQLabel(QString(), parent) {}

VQLabel::VQLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setAutoFillBackground(false);
    setFrameShape(QFrame::NoFrame);
    setTextInteractionFlags(Qt::NoTextInteraction);
    // The field already starts false; the call is needed to set the mouse attribute.
    setLabelEnabled(false);
}

void VQLabel::setLabelEnabled(bool enabled) {
    labelEnabled_ = enabled;
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

}  // namespace plimo::app
