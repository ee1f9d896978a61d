#include "PlimoApp/UI/Dashboard/DashboardPage.hpp"

namespace plimo::app {

DashboardPage::DashboardPage(QWidget* parent) : Page(parent) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setMinimumWidth(kMinimumWidth);
}

void DashboardPage::goTo(const QVariant&, bool) {}

}  // namespace plimo::app
