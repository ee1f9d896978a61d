/*
 * Sets up a frameless, read-only list with single selection; mouse tracking lets it follow the
 * pointer without a pressed button.
 */
#include "PlimoApp/UI/Panels/PanelListView.hpp"

namespace plimo::app {

PanelListView::PanelListView(QWidget* parent) : QListView(parent) {
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

}  // namespace plimo::app
