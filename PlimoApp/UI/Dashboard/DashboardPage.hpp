// The base of the pages the dashboard shows as whole places (a space's home, a
// kit, search, the space form): a white page never narrower than 600, with three
// hooks through which the dashboard asks which space the page belongs to, asks it
// to reload, and hands it a place inside it. GUI thread only.
#pragma once

#include <memory>

#include "PlimoApp/Misc/NavPoint.hpp"
#include "PlimoApp/PUIKit/Page.hpp"

namespace plimo {
class Scope;
}

namespace plimo::app {

class DashboardPage : public Page {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 600;

    explicit DashboardPage(QWidget* parent = nullptr);

    // The space of the place this page shows (its description's point): the space
    // of a home or search, a kit row's space; none for the space form.
    virtual std::shared_ptr<Scope> scope() const;
    virtual void refresh() {}
    // Shows `target` (a place inside this page) instead of a new page being pushed.
    virtual void goTo(const SubNavPoint& target, bool animated);
};

}  // namespace plimo::app
