/*
 * Turns a plain description of an alert into an AlertController with a button for each action, and
 * shows it or hands it back. present(), make() and runModal() all go through build(). An answer
 * comes back as the action's position in the list plus the state of the option, so callers depend
 * on the order in which the buttons are listed. The ready-made alerts leave the cancel title empty
 * and offer their two actions instead.
 */
#include "PlimoApp/UI/Shell/ShellAlert.hpp"

#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/NoTitleWindow.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"

namespace plimo::app {
namespace {

// Copies what the buttons need into their handlers, so the ShellAlert can be a temporary that is
// gone before a button is pressed. An empty cancel title is passed on as no title at all.
AlertController* build(const ShellAlert& alert, const ShellAlert::Answer& answered) {
    auto* controller =
        new AlertController(alert.title, StyledText(toStdString(alert.message)), alert.option,
                            alert.cancelTitle.isEmpty() ? std::nullopt : std::optional<QString>(alert.cancelTitle));
    controller->setObjectName(ShellAlert::kObjectName);
    for (std::size_t i = 0; i < alert.actions.size(); ++i) {
        const ShellAlert::Action& action = alert.actions[i];
        // The index is the position in the list: with finishingSync(), "Keep Open" answers 0 and
        // "Quit Now" answers 1.
        controller->addAction(action.title,
                              action.primary ? AlertAction::Style::primary : AlertAction::Style::defaultStyle,
                              [answered, index = static_cast<int>(i)](AlertAction&, bool optionSelected) {
                                  // Callers may leave the answer out, as runModal() does; calling
                                  // an empty std::function would throw.
                                  if (answered) {
                                      answered(index, optionSelected);
                                  }
                              });
    }
    return controller;
}

}  // namespace

AlertController* ShellAlert::present(QWidget* host, Answer answered) const {
    AlertController* controller = build(*this, answered);
    // Held by the host until the modal takes it; a host in no visible window shows
    // nothing, and the alert goes with the host.
    controller->setParent(host);
    controller->hide();
    controller->present(host);
    return controller;
}

AlertController* ShellAlert::make(Answer answered) const { return build(*this, answered); }

ShellAlert ShellAlert::finishingSync() {
    return {QStringLiteral("Finishing Sync"),
            QStringLiteral("Your changes are being synced to the Plimo cloud. Plimo quits as soon as they have "
                           "arrived."),
            std::nullopt,
            QString(),
            {{QStringLiteral("Keep Open"), false}, {QStringLiteral("Quit Now"), true}}};
}

// Only the opening sentence depends on the flag. The parentheses around the choice make the shared
// remainder follow either sentence.
ShellAlert ShellAlert::changesNotSynced(bool offline) {
    return {QStringLiteral("Your changes could not be synced"),
            (offline ? QStringLiteral("Plimo could not reach the Plimo cloud. ")
                     : QStringLiteral("Something went wrong syncing to the Plimo cloud. ")) +
                QStringLiteral("Plimo stays open so you can try again; if you quit, your changes are kept on this "
                               "computer and sync the next time you open Plimo."),
            std::nullopt,
            QString(),
            {{QStringLiteral("Quit Anyway"), false}, {QStringLiteral("Keep Open"), true}}};
}

ShellAlert ShellAlert::keyringDismissed() {
    return {QStringLiteral("Plimo could not remember your sign-in"),
            QStringLiteral("The keyring's prompt was dismissed, so your sign-in could not be saved in it. You stay "
                           "signed in until you quit Plimo; the next time it starts, it asks you to sign in again."),
            std::nullopt,
            QString(),
            {{QStringLiteral("Try Again"), false}, {QStringLiteral("Okay"), true}}};
}

void ShellAlert::runModal() const {
    AlertController* controller = build(*this, nullptr);
    // The window handed back is owned here and destroyed as the function returns.
    const std::unique_ptr<NoTitleWindow> window = controller->runModal();
}

}  // namespace plimo::app
