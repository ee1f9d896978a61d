#include "PlimoApp/UI/Shell/ShellAlert.hpp"

#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/NoTitleWindow.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"

namespace plimo::app {
namespace {

AlertController* build(const ShellAlert& alert, const ShellAlert::Answer& answered) {
    auto* controller =
        new AlertController(alert.title, StyledText(toStdString(alert.message)), alert.option,
                            alert.cancelTitle.isEmpty() ? std::nullopt : std::optional<QString>(alert.cancelTitle));
    controller->setObjectName(ShellAlert::kObjectName);
    for (std::size_t i = 0; i < alert.actions.size(); ++i) {
        const ShellAlert::Action& action = alert.actions[i];
        controller->addAction(action.title,
                              action.primary ? AlertAction::Style::primary : AlertAction::Style::defaultStyle,
                              [answered, index = static_cast<int>(i)](AlertAction&, bool optionSelected) {
                                  if (answered) {
                                      answered(index, optionSelected);
                                  }
                              });
    }
    return controller;
}

}  // namespace

void ShellAlert::present(QWidget* host, Answer answered) const {
    AlertController* controller = build(*this, answered);
    // Held by the host until the modal takes it; a host in no visible window shows
    // nothing, and the alert goes with the host.
    controller->setParent(host);
    controller->hide();
    controller->present(host);
}

void ShellAlert::runModal() const {
    AlertController* controller = build(*this, nullptr);
    const std::unique_ptr<NoTitleWindow> window = controller->runModal();
}

}  // namespace plimo::app
