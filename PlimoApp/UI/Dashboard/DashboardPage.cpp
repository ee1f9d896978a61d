/*
 * Paints the page white, holds its minimum width and finds its space through the navigation point
 * in its description.
 */
#include "PlimoApp/UI/Dashboard/DashboardPage.hpp"

#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"

namespace plimo::app {

DashboardPage::DashboardPage(QWidget* parent) : Page(parent) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setMinimumWidth(kMinimumWidth);
}

// A description of another type carries no navigation point, so the page then has no space.
std::shared_ptr<Scope> DashboardPage::scope() const {
    const auto* description = dynamic_cast<const DashboardPageDescription*>(pageDescription().get());
    return description != nullptr ? description->navPoint().scope() : nullptr;
}

void DashboardPage::goTo(const SubNavPoint&, bool) {}

}  // namespace plimo::app
