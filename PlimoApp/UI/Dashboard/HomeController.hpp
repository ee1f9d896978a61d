// A space's home: a content navigator without its column, nesting the space's kits
// page or its members page. It keeps that nested history in its own description,
// so coming back to a space's home shows the page left there; a first visit shows
// the home point's sub-place, or the kits page. One HomeController may serve
// several spaces over time (the dashboard reuses its pages): each install restores
// from the description it was given. GUI thread only.
#pragma once

#include "PlimoApp/UI/Dashboard/ContentNavigator.hpp"

namespace plimo::app {

class HomeController : public ContentNavigator {
    Q_OBJECT

public:
    explicit HomeController(QWidget* parent = nullptr);

    void restoreState() override;
    void goTo(const SubNavPoint& target, bool animated) override;
    // Pushes only a nested page of another kind than the one shown.
    bool shouldPush(const PageDescription& description) override;
};

}  // namespace plimo::app
