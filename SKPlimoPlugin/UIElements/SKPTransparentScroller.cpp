#include "SKPlimoPlugin/UIElements/SKPTransparentScroller.hpp"

namespace skp {

SKPTransparentScroller::SKPTransparentScroller(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Only the knob: the groove, the pages either side and the arrows draw nothing.
    setStyleSheet(
        "QScrollBar { background: transparent; border: none; width: 8px; height: 8px; }"
        "QScrollBar::handle { background: rgba(0, 0, 0, 90); border-radius: 3px; margin: 1px; min-height: 20px; "
        "min-width: 20px; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }");
}

}  // namespace skp
