// The panel that creates a kit in a space: "Create Kit", a "Name" field and the
// button "Create Kit". Confirming trims the name; a blank one shakes the field and
// creates nothing. Otherwise the kit and its draft are made in the space, the
// session is asked to push, the panel closes and the dashboard opens the new kit at
// its draft. A refused creation (the space does not let the user create kits)
// keeps the panel open with the text as typed and says why in a toast.
//
// Names take at most Config::kMaxNameLength characters. The space is held weakly:
// a sync may delete it while the panel is up, which then refuses the creation.
// GUI thread only.
#pragma once

#include <memory>

#include "PlimoApp/UI/Menus/InputModalController.hpp"

namespace plimo {
class Scope;
class ScopeKit;
}  // namespace plimo

namespace plimo::app {

class CreateKitController : public InputModalController {
    Q_OBJECT

public:
    explicit CreateKitController(std::shared_ptr<Scope> scope, QWidget* parent = nullptr);

    std::shared_ptr<Scope> scope() const { return scope_.lock(); }

    // Creates the kit from the field's name; never calls `completion`.
    void confirmSelected() override;

signals:
    // A kit was created (and the push asked for), before the panel closes.
    void kitCreated(std::shared_ptr<plimo::ScopeKit> kit);

private:
    void showFailure(const QString& message);

    std::weak_ptr<Scope> scope_;
};

}  // namespace plimo::app
