// Screen cases of the dashboard's frames: the navigation column of a content
// navigator with a menu title (caret) and a plain one, and the title bar of a
// content page, empty and titled with two toolbar items.
#include <QLabel>
#include <QStringListModel>
#include <QVBoxLayout>

#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/Dashboard/ContentNavigationView.hpp"
#include "PlimoApp/UI/Dashboard/TitleBar.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

std::unique_ptr<QWidget> navigationColumn(bool hasSubmenu) {
    auto column = std::make_unique<ContentNavigationView>();
    column->titleLabel()->setText(QStringLiteral("Brand Basics"));
    column->button()->setTitle(QStringLiteral("Version 3"));
    column->setHasSubmenu(hasSubmenu);
    column->updateButton();
    auto* model = new QStringListModel(
        {QStringLiteral("Overview"), QStringLiteral("Logos"), QStringLiteral("Colors"), QStringLiteral("Typography")},
        column.get());
    column->collectionView()->setModel(model);
    return column;
}

// The bar on a white page, as content pages show it.
std::unique_ptr<QWidget> titleBarOnPage(bool titled) {
    auto page = std::make_unique<QWidget>();
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Qt::white);
    page->setPalette(palette);
    auto* bar = new TitleBar(page.get());
    if (titled) {
        bar->toolbar()->items = {Toolbar::makeButtonItem(QStringLiteral("Share Kit")),
                                 Toolbar::makeButtonItem(QStringLiteral("Options"))};
        bar->setTitle(QStringLiteral("Logos and Marks"));
        bar->titleLabel()->show();
        bar->reloadItems();
    }
    auto* layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addStretch();
    return page;
}

const ScreenCaseRegistrar kDashboardCases({
    {QStringLiteral("dashboard"),
     QStringLiteral("navigation-column-caret"),
     {180, 360},
     [] { return navigationColumn(true); }},
    {QStringLiteral("dashboard"),
     QStringLiteral("navigation-column-plain"),
     {180, 360},
     [] { return navigationColumn(false); }},
    {QStringLiteral("dashboard"), QStringLiteral("title-bar-empty"), {640, 80}, [] { return titleBarOnPage(false); }},
    {QStringLiteral("dashboard"), QStringLiteral("title-bar-titled"), {640, 80}, [] { return titleBarOnPage(true); }},
});

}  // namespace
}  // namespace plimo::app::screens
