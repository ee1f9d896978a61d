// The base of every screen a main window shows as its whole content (a sign-in
// form, a progress or error screen, the dashboard). A white view; the type lets the
// window controller tell a screen from any other widget. GUI thread only.
#pragma once

#include "PlimoApp/PUIKit/Controller.hpp"

namespace plimo::app {

class RootController : public Controller {
    Q_OBJECT

public:
    explicit RootController(QWidget* parent = nullptr);
};

}  // namespace plimo::app
