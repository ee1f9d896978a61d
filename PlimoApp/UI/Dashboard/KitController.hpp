// The page of a kit as seen from a space, in its first form: a content navigator
// titled with the kit's name. Its column, sections and versions come with the kit
// page's own work. GUI thread only.
#pragma once

#include "PlimoApp/UI/Dashboard/ContentNavigator.hpp"

namespace plimo::app {

class KitController : public ContentNavigator {
    Q_OBJECT

public:
    explicit KitController(QWidget* parent = nullptr);

    void restoreState() override;
};

}  // namespace plimo::app
