/*
 * Creates the panel's one list, makes the panel its owner, and gives the list the panel's whole
 * area again on each resize.
 */
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorPanel.hpp"

#include <QResizeEvent>

namespace plimo::app {

InspectorPanel::InspectorPanel(QWidget* parent) : QWidget(parent), list_(new InspectorListView(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    list_->setOwner(this);
}

InspectorPanel::~InspectorPanel() = default;

void InspectorPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    list_->setGeometry(rect());
}

}  // namespace plimo::app
