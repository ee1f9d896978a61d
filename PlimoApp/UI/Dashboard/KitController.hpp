// The page of a kit as seen from a space, in its first form: a content navigator
// titled with the kit's name whose column lists the active version's sections
// (KitNavigatorColumn); choosing one shows its section page. Sync status and the
// section and version menus come with the kit page's own work. GUI thread only.
#pragma once

#include "PlimoApp/UI/Dashboard/ContentNavigator.hpp"

namespace plimo::app {

class KitNavigatorColumn;

class KitController : public ContentNavigator {
    Q_OBJECT

public:
    explicit KitController(QWidget* parent = nullptr);

    void restoreState() override;
    Page* makePage(const std::shared_ptr<PageDescription>& description) override;
    KitNavigatorColumn* column() const { return column_; }

private:
    KitNavigatorColumn* column_;
};

}  // namespace plimo::app
